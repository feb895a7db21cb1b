// The page's upload reads a file as the shell does: the columns it offers, the one it
// offers first (the measurement, not the part numbers), and the batch file it stores.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "tests/app/sample_dir.h"
#include "tests/fake_platform.h"

extern "C" const char *web_upload_columns(const char *path);
extern "C" const char *web_upload_read(const char *path, int column, const char *dat_name);
extern "C" const char *web_upload_check_dat(const char *path);
extern "C" std::atomic<int32_t> *web_upload_start(int which, const unsigned char *bytes, int len,
                                                  int column);
extern "C" const char *web_upload_answer();
extern "C" const char *web_upload_stored();
extern "C" int web_upload_stored_size();

class WebUpload : public SampleDirTest {};

namespace {
struct Case {
    const char *name;
    const char *text;
    const char *want_columns;
    int column; // stored
    const char *want_read;
    const char *want_dat;
};
} // namespace
static const Case cases[] = {
    {"European", "Teil;Durchmesser\r\n1;50,258\r\n2;50,261\r\n3;x\r\n",
     "columns 2 choose 2\n1\t3\tTeil\n2\t2\tDurchmesser\n", 2,
     "stored 2\nline 4: 'x' is not a number: skipped\n", "   50.258\n   50.261\nQ\n"},
    {"one column of decimal commas", "50,258\n50,261\n", "columns 1 choose 1\n1\t2\t\n", 1,
     "stored 2\n", "   50.258\n   50.261\nQ\n"},
    {"a line of numbers between blanks", "50.1  50.2 50.3\n", "columns 1 choose 1\n1\t3\t\n", 1,
     "stored 3\n", "     50.1\n     50.2\n     50.3\nQ\n"},
    {"empty", "", "columns 0 choose 0\n", 1, "none\n", nullptr},
};

TEST_F(WebUpload, ColumnsOfferedAndStored)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file("UP.CSV", c.text);
        EXPECT_STREQ(web_upload_columns("UP.CSV"), c.want_columns);
        std::remove("UP.DAT");
        EXPECT_STREQ(web_upload_read("UP.CSV", c.column, "UP.DAT"), c.want_read);
        if (c.want_dat != nullptr) {
            EXPECT_EQ(read_file("UP.DAT"), c.want_dat);
        }
    }
    // A batch file without a number is refused as such; one of plain numbers is not told.
    write_file("E.DAT", "");
    EXPECT_STREQ(web_upload_check_dat("E.DAT"), "none");
    write_file("E.DAT", "# nothing yet\nQ\n");
    EXPECT_STREQ(web_upload_check_dat("E.DAT"), "none");
    write_file("E.DAT", "50.1\n50.2\nQ\n");
    EXPECT_STREQ(web_upload_check_dat("E.DAT"), "bad 0\n");
}

// The page's way: the upload's bytes read as a job (at once in this build), the batch file
// kept in memory: the same answers and bytes as from the files.
TEST(WebUploadJob, BytesAsTheFiles)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto *bytes = reinterpret_cast<const unsigned char *>(c.text);
        const int len = static_cast<int>(std::strlen(c.text));
        std::atomic<int32_t> *done = web_upload_start('c', bytes, len, 0);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->load(), 1);
        EXPECT_STREQ(web_upload_answer(), c.want_columns);
        ASSERT_NE(web_upload_start('r', bytes, len, c.column), nullptr);
        EXPECT_STREQ(web_upload_answer(), c.want_read);
        if (c.want_dat != nullptr) {
            EXPECT_EQ(std::string(web_upload_stored(), web_upload_stored_size()), c.want_dat);
        }
    }
    const struct {
        const char *text, *want;
    } dats[] = {{"", "none"},
                {"# nothing yet\nQ\n", "none"},
                {"50.1\n50.2\nQ\n", "bad 0\n"},
                {"1\t12.5\n2\t13,5\nQ\n", "bad 2\nline 1: '1\t12.5'\nline 2: '2\t13,5'\n"}};
    for (const auto &d : dats) {
        SCOPED_TRACE(d.text);
        ASSERT_NE(web_upload_start('d', reinterpret_cast<const unsigned char *>(d.text),
                                   static_cast<int>(std::strlen(d.text)), 0),
                  nullptr);
        EXPECT_STREQ(web_upload_answer(), d.want);
    }
}
