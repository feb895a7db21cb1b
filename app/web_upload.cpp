// The page's upload of numbers (browser build only): a delimited file read by the same
// reader as `zorvik --report --column`, stored as a batch file the picker replays, and the
// check of an uploaded batch file whose lines would not replay as the numbers they show.
// Each answers in a text of lines that stays valid until the next call. The page reads the
// upload's bytes as a job (app/web_job.h), off its thread in the threaded build; the same
// readers of a file by its name serve the tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/web_job.h"
#include "base/fmt.h"
#include "input/csv.h"
#include "input/numparse.h"
#include "platform/platform.h"
#include "state/run_state.h"

namespace {
// The remarks of one reading, as the shell tells them after "zorvik: FILE: ".
struct Remarks {
    std::string text;
    long count;
};
} // namespace

static std::string answer; // the latest call's answer
static double values[OBS_MAX];

static void
remark(Remarks *r, const char *line)
{
    r->count++;
    r->text += line;
    r->text += '\n';
}

static void
tell_too_large(long line, void *ctx)
{
    char text[96];
    fmt_snprintf(text, sizeof text, "line %ld: a value too large to use is skipped", line);
    remark(static_cast<Remarks *>(ctx), text);
}

static void
tell_bad_cell(long line, const char *cell, void *ctx)
{
    char text[160];
    csv_bad_cell_text(line, cell, text, sizeof text);
    remark(static_cast<Remarks *>(ctx), text);
}

static CsvLayout layout; // the latest file's; large, kept off the stack

// The columns of the delimited file at path: a first line "columns N choose K" (K the
// column to offer first: the measurement, not a part number; 0 for none), then one line
// a column, "K<tab>NUMBERS<tab>HEADING" (NUMBERS the count of its cells that are numbers).
// A file that is no table is one column: its numbers, several on a line or one.
static const char *
upload_columns(FILE *f)
{
    if (f == nullptr) return "error cannot read it";
    int end = csv_layout(f, 0, &layout);
    std::fclose(f);
    if (end != CSV_END) return "error cannot read it to its end";
    char line[64 + CSV_HEADING_ROOM];
    if (!layout.table) {
        long numbers = 0;
        for (int k = 0; k < CSV_MOST_COLUMNS && k < layout.columns; k++)
            numbers += layout.numbers[k];
        const bool one_heading = layout.columns == 1 && layout.headed;
        fmt_snprintf(line, sizeof line, "columns %d choose %d\n1\t%ld\t%s\n",
                     layout.columns > 0 ? 1 : 0, numbers > 0 ? 1 : 0, numbers,
                     one_heading ? layout.headings[0] : "");
        answer = layout.columns > 0 ? line : "columns 0 choose 0\n";
        return answer.c_str();
    }
    const int columns = layout.columns < CSV_MOST_COLUMNS ? layout.columns : CSV_MOST_COLUMNS;
    fmt_snprintf(line, sizeof line, "columns %d choose %d\n", columns, csv_measurement(&layout));
    answer = line;
    for (int k = 0; k < columns; k++) {
        fmt_snprintf(line, sizeof line, "%d\t%ld\t%s\n", k + 1, layout.numbers[k],
                     layout.headings[k]);
        answer += line;
    }
    return answer.c_str();
}

extern "C" const char *
web_upload_columns(const char *path)
{
    return upload_columns(plat_open_file(path, 0));
}

// One value as a batch-file line: at least the recording's 7 digits, more where they are
// needed to read back the very same double.
static int
write_value(FILE *f, double v)
{
    char text[40];
    for (int digits = 7; digits <= 17; digits++) {
        fmt_snprintf(text, sizeof text, "%9.*g", digits, v);
        double back = 0.0;
        if (num_parse_whole(text, std::strlen(text), &back) == NUM_OK && back == v) break;
    }
    return fmt_fprintf(f, "%s\n", text) < 0 ? -1 : 0;
}

static char *stored;      // the latest batch file kept in memory (open_memstream's), or nullptr
static size_t stored_len; // its bytes

// The batch file to store: the file dat_name, or in memory (stored) when that is nullptr.
static FILE *
open_store(const char *dat_name)
{
    if (dat_name != nullptr) return plat_open_file(dat_name, 1);
    std::free(stored);
    stored = nullptr;
    stored_len = 0;
    return open_memstream(&stored, &stored_len);
}

// Column `column` (from 1) of the delimited file f stored as the batch file dat_name
// (open_store's): "stored N" and the remarks, one a line; or "none" and the remarks when
// no value was read; or "error WHY".
static const char *
upload_read(FILE *f, int column_number, const char *dat_name)
{
    if (f == nullptr) return "error cannot read it";
    Remarks remarks{"", 0};
    CsvHooks hooks = {tell_bad_cell, tell_too_large, &remarks, nullptr, nullptr};
    int end = csv_layout(f, 0, &layout);
    // A file that is no table has one column, its numbers.
    CsvColumn column = {layout.table ? column_number : csv_single_column(&layout), nullptr};
    int16_t n = 0;
    if (end == CSV_END) end = csv_read(f, &layout, &column, values, &n, OBS_MAX, &hooks);
    std::fclose(f);
    char line[96];
    if (end == CSV_FULL) {
        fmt_snprintf(line, sizeof line, "the sample is full at %d values: no more can be kept",
                     OBS_MAX);
        remark(&remarks, line);
    }
    if (end == CSV_ERROR) remark(&remarks, "the file could not be read to its end");
    if (end == CSV_NO_COLUMN) {
        fmt_snprintf(line, sizeof line, "no line has a column %d", column_number);
        remark(&remarks, line);
    }
    if (n < 1) {
        answer = "none\n" + remarks.text;
        return answer.c_str();
    }
    FILE *out = open_store(dat_name);
    if (out == nullptr) return "error cannot store it";
    int bad = 0;
    for (int k = 0; k < n && bad == 0; k++)
        bad = write_value(out, values[k]);
    if (bad == 0 && fmt_fprintf(out, "Q\n") < 0) bad = -1;
    if (std::fclose(out) != 0 || bad != 0) return "error cannot store it";
    fmt_snprintf(line, sizeof line, "stored %d\n", static_cast<int>(n));
    answer = line + remarks.text;
    return answer.c_str();
}

extern "C" const char *
web_upload_read(const char *path, int column_number, const char *dat_name)
{
    return upload_read(plat_open_file(path, 0), column_number, dat_name);
}

// The lines of the batch file at path, before its Q line, that are neither blank nor one
// plain number (a comma decimal, several values): "bad N" and the first five as
// "line L: 'TEXT'", one a line. "bad 0" when every line replays as it reads; "none" when
// no line before the Q line holds a number (an empty file), which is not stored.
static const char *
upload_check_dat(FILE *f)
{
    if (f == nullptr) return "error cannot read it";
    unsigned char head[3];
    if (std::fread(head, 1, 3, f) != 3 || head[0] != 0xEF || head[1] != 0xBB || head[2] != 0xBF)
        std::rewind(f);
    std::string shown;
    long bad = 0, line_no = 0, numbers = 0;
    std::string text;
    for (bool more = true; more;) {
        text.clear();
        int c;
        while ((c = std::getc(f)) != EOF && c != '\n')
            text += static_cast<char>(c);
        more = c != EOF;
        if (!more && text.empty()) break;
        line_no++;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text[0] == 'Q' || text[0] == 'q') break;
        double v;
        if (num_parse(text.data(), text.size(), &v) == NUM_OK) numbers++;
        if (text.find_first_not_of(" \t") == std::string::npos ||
            num_parse_whole(text.data(), text.size(), &v) == NUM_OK)
            continue;
        if (bad++ < 5) {
            char line[96];
            fmt_snprintf(line, sizeof line, "line %ld: '%.40s'\n", line_no, text.c_str());
            shown += line;
        }
    }
    std::fclose(f);
    if (numbers == 0) return "none";
    char first[32];
    fmt_snprintf(first, sizeof first, "bad %ld\n", bad);
    answer = first + shown;
    return answer.c_str();
}

extern "C" const char *
web_upload_check_dat(const char *path)
{
    return upload_check_dat(plat_open_file(path, 0));
}

// ==== The upload's bytes, read as a job ====
// The page hands over the uploaded file's bytes, which stay the job's until it is done;
// the batch file a read stores is kept in memory for the page to store.
constexpr int UPLOAD_COLUMNS = 'c'; // web_upload_columns
constexpr int UPLOAD_READ = 'r';    // web_upload_read
constexpr int UPLOAD_CHECK = 'd';   // web_upload_check_dat
namespace {
struct UploadAsk {
    int which;                  // UPLOAD_COLUMNS, UPLOAD_READ or UPLOAD_CHECK
    const unsigned char *bytes; // the uploaded file, the page's
    size_t len;
    int column; // UPLOAD_READ's column, from 1
    const char *answer;
};
} // namespace
static UploadAsk ask;
static WebJob upload_job;

static void
read_upload(void *)
{
    // An empty buffer is an empty file to fmemopen.
    FILE *f = fmemopen(const_cast<unsigned char *>(ask.bytes), ask.len, "rb");
    if (ask.which == UPLOAD_COLUMNS)
        ask.answer = upload_columns(f);
    else if (ask.which == UPLOAD_READ)
        ask.answer = upload_read(f, ask.column, nullptr);
    else if (ask.which == UPLOAD_CHECK)
        ask.answer = upload_check_dat(f);
    else if (f != nullptr)
        std::fclose(f);
}

// Starts `which` (UPLOAD_COLUMNS, UPLOAD_READ of column `column`, UPLOAD_CHECK) on the len
// bytes of the upload. Returns the word to wait on, or nullptr while another is read or
// when no thread could start. Its answer is web_upload_answer(), and a read's stored batch
// file web_upload_stored() (web_upload_stored_size() bytes).
extern "C" std::atomic<int32_t> *
web_upload_start(int which, const unsigned char *bytes, int len, int column)
{
    if (web_job_busy(&upload_job)) return nullptr;
    const size_t size = len > 0 ? static_cast<size_t>(len) : 0;
    ask = UploadAsk{which, bytes, size, column, "error cannot read it"};
    return web_job_start(&upload_job, read_upload, nullptr);
}

extern "C" const char *
web_upload_answer()
{
    return ask.answer;
}

extern "C" const char *
web_upload_stored()
{
    return stored;
}

extern "C" int
web_upload_stored_size()
{
    return static_cast<int>(stored_len);
}
