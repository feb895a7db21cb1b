/*
 * Runs the file pick-list against real files in the current directory and checks the name it hands
 * back and the screen it leaves behind. A test makes the files, queues keys or sets an idle hook,
 * then calls pick_file, whose buffer goes in holding the extension and comes out holding a base
 * name, "notfound" or "ESCKEY". The expected names come from a separate readdir scan, because
 * their order is the directory's own and cannot be written down beforehand. Tests that call
 * pick_file more than once empty the directory and reset the fake platform between calls. The
 * directory search and the base-name cut are also tested directly.
 */
#include "app/picker.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <strings.h>

#include "base/name.h"
#include "tests/app/sample_dir.h"
#include "tui/shadow.h"

namespace {
class Picker : public SampleDirTest {};
} // namespace

// The ".dat" files of the current directory in directory order, the way a user's `ls -U`
// would show them: an oracle apart from the platform's search.
static std::vector<std::string>
dat_files_in_dir_order()
{
    std::vector<std::string> names;
    DIR *d = opendir(".");
    while (const dirent *e = readdir(d)) {
        std::string n = e->d_name;
        struct stat st;
        // The length test has to come before the comparison, which steps four bytes back from the
        // end of the name.
        if (n[0] == '.' || n.size() < 4 || strcasecmp(n.c_str() + n.size() - 4, ".dat") != 0)
            continue;
        // A directory can carry a matching name too, as OLD.DAT does below, so only regular files
        // count.
        if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(n);
    }
    closedir(d);
    return names;
}

static std::string
base_of(const std::string &name)
{
    // Without a dot or blank find_first_of gives npos, and the minimum then leaves the cut at 8.
    // This counts bytes, which is enough for the ASCII names made here.
    return name.substr(0, std::min(name.find_first_of(". "), size_t{8}));
}

static std::string
numbered(const char *lead, int i, const char *ext)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%d%s", lead, i, ext);
    return name;
}

static void
make_files(const std::vector<std::string> &names)
{
    for (const std::string &n : names)
        write_file(n.c_str(), "1\nQ\n");
}

// The items the pick-list shows, read off the screen from its first item row.
static std::vector<std::string>
shown_items(const std::string &shot, int rows)
{
    std::vector<std::string> items;
    for (int r = 0; r < rows; r++) {
        // A screen row takes 81 characters in the shot, so row 8, column 9 starts at 8 * 81 + 9 =
        // 657. Nine characters are one more than the longest base name.
        std::string line = shot.substr((8 + r) * 81 + 9, 9);
        // On an all-blank row find_last_not_of gives npos, npos + 1 wraps to 0, and the item
        // becomes empty.
        items.push_back(line.erase(line.find_last_not_of(' ') + 1));
    }
    return items;
}

// Keeps the screen with the pick-list up, then chooses the last name.
static void
snap_then_end()
{
    // Runs while the list waits for a key, so the list is still on the screen. The keys are typed
    // only after the shot, and the hook does not set itself again: the test expects exactly one
    // shot.
    shots.push_back(screen_text());
    fake_type(KEY_CODE_END);
    fake_type(KEY_CODE_ENTER);
}

namespace {
struct ListCase {
    const char *name;
    std::vector<std::string> files; // .dat and others
    int want_count;                 // names listed
};
} // namespace

TEST_F(Picker, ListsDatFilesOfTheCurrentDirectory)
{
    std::vector<std::string> eleven, twenty_five;
    for (int i = 0; i < 11; i++)
        eleven.push_back(numbered("S", i, ".dat"));
    for (int i = 0; i < 25; i++)
        twenty_five.push_back(numbered("T", i, i % 2 ? ".DAT" : ".dat"));
    const ListCase cases[] = {
        {"two, mixed case", {"RUN1.DAT", "run2.Dat", "NOTES.TXT", "RUN3.BAK", ".old.dat"}, 2},
        {"eleven", eleven, 11},
        {"twenty-five", twenty_five, 20},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::system("rm -rf ./* ./.[a-z]* 2>/dev/null");
        fake_reset();
        make_files(c.files);
        ASSERT_EQ(mkdir("OLD.DAT", 0755), 0);
        std::vector<std::string> order = dat_files_in_dir_order();
        // Checks the scan itself before it serves as the measure: in the first case five files
        // less NOTES.TXT, RUN3.BAK and .old.dat leave 2, and in the others every file counts.
        ASSERT_EQ(order.size(), c.files.size() - (c.want_count == 2 ? 3 : 0));

        // End chooses the last listed name.
        shots.clear();
        fake_set_idle_hook(snap_then_end);
        char buf[NAME_LEN] = "dat";
        pick_file(buf);
        ASSERT_EQ(shots.size(), 1u);
        // The box shows ten rows at most, so with 25 files 20 are listed, 10 are seen, and End
        // must reach order[19].
        int rows = std::min(c.want_count, 10);
        std::vector<std::string> want;
        for (int k = 0; k < rows; k++)
            want.push_back(base_of(order[k]));
        EXPECT_EQ(shown_items(shots[0], rows), want);
        // The box: double line from (7, 8), the title on its top border, one row per item.
        EXPECT_EQ(shots[0].substr(7 * 81 + 8, 1), "\xc9");
        EXPECT_NE(shots[0].find("FileNames"), std::string::npos);
        EXPECT_EQ(shots[0].substr((8 + rows) * 81 + 8, 1), "\xc8");
        EXPECT_STREQ(buf, base_of(order[c.want_count - 1]).c_str());
        EXPECT_STREQ(pick_listed_name, order[c.want_count - 1].c_str());
    }
}

TEST_F(Picker, NoFileShowsTheRedBoxAndRestoresTheScreen)
{
    make_files({"NOTES.TXT", "RUN3.BAK", ".hidden.dat"});
    ASSERT_EQ(mkdir("OLD.DAT", 0755), 0);
    // With a shadow on, the comparison at the end also proves that the cells under the shadow come
    // back.
    win_set_shadow(1, 8, 0, 0);
    win_printf(run.screen_win, 1, "\n\n\tMENU of ZORVIK .DAT files in Current Directory.\n\n");
    std::vector<uint16_t> before(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
    script("", {{" ", nullptr}});
    fake_set_idle_hook(stage_hook);
    char buf[NAME_LEN] = "dat";
    pick_file(buf);
    EXPECT_STREQ(buf, "notfound");
    ASSERT_EQ(shots.size(), 1u);
    // Box corners at (4, 23) and (8, 67), the text from (6, 25), the shadow beside it.
    EXPECT_EQ(shots[0].substr(4 * 81 + 23, 1), "\xc9");
    EXPECT_EQ(shots[0].substr(8 * 81 + 67, 1), "\xbc");
    // Columns 25 to 66, up to the right border at 67. The directory is too long for the box, so
    // "..." stands for its front while the end of the pattern must still show.
    std::string text = shots[0].substr(6 * 81 + 25, 42);
    EXPECT_EQ(text.rfind("No Files Found with .EXT = ...", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "\\*.dat");
    std::vector<uint16_t> after(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
    EXPECT_EQ(after, before);
    shadow_placement = 0;
}

// In the root directory the pattern is the drive, the colon, a backslash and *.dat, and
// short enough to be shown whole.
TEST_F(Picker, RootDirectoryPatternShownWhole)
{
    ASSERT_EQ(chdir("/"), 0);
    if (!dat_files_in_dir_order().empty()) GTEST_SKIP() << "the root holds .dat files";
    script("", {{" ", nullptr}});
    fake_set_idle_hook(stage_hook);
    char buf[NAME_LEN] = "dat";
    pick_file(buf);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].substr(6 * 81 + 25, 35), "No Files Found with .EXT = C:\\*.dat");
    EXPECT_STREQ(buf, "notfound");
}

namespace {
struct KeyCase {
    const char *name;
    int files;                  // F0.dat ... in the directory
    std::vector<uint16_t> keys; // then Enter
    int want;                   // index into the listing, or -1 for ESCKEY
};
} // namespace

static std::vector<uint16_t>
times(int n, uint16_t key)
{
    // Parentheses ask for n copies of key; braces would make n and key the elements.
    return std::vector<uint16_t>(n, key);
}

TEST_F(Picker, PickListKeys)
{
    const uint16_t D = KEY_CODE_DOWN, U = KEY_CODE_UP, PD = KEY_CODE_PGDN, PU = KEY_CODE_PGUP;
    // The wanted index counts from 0 in directory order. With 20 names, ten Downs scroll on to
    // index 10, but one Up from the top wraps to 9, the last row in view, and not to 19. Page Down
    // from index 0 gives 10, while from index 1 it goes to the last name, 19.
    const KeyCase cases[] = {
        {"enter takes the first", 3, {}, 0},
        {"down wraps to the first", 3, times(3, D), 0},
        {"up wraps to the last", 3, {U}, 2},
        {"blank moves down", 3, {key_code_for_char(' ')}, 1},
        {"down scrolls past the last row", 20, times(10, D), 10},
        {"up from the top of a scrolled view",
         20,
         {D, D, D, D, D, D, D, D, D, D, D, U, U, U, U, U, U, U, U, U, U, U},
         0},
        {"up wraps on a list that scrolls", 20, {U}, 9},
        {"page down keeps the row", 20, {PD}, 10},
        {"page down near the end goes to the last", 20, {D, PD}, 19},
        {"page down twice", 20, {PD, PD}, 19},
        {"page up from the end to the top", 20, {KEY_CODE_END, PU}, 0},
        {"page up near the start goes home", 12, {PD, PU}, 0},
        {"home", 20, {KEY_CODE_END, KEY_CODE_HOME}, 0},
        {"escape", 20, {D, KEY_CODE_ESC}, -1},
    };
    // With shadows on, the list's shadow must go with it.
    win_set_shadow(1, 8, 0, 0);
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::system("rm -f ./* 2>/dev/null");
        fake_reset();
        for (int i = 0; i < c.files; i++)
            write_file(numbered("F", i, ".dat").c_str(), "Q\n");
        std::vector<std::string> order = dat_files_in_dir_order();
        for (uint16_t k : c.keys)
            fake_type(k);
        fake_type(KEY_CODE_ENTER);
        // Taken after the reset and before the list opens, so any cell of the list or its shadow
        // left behind shows up as a difference.
        std::vector<uint16_t> before(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
        char buf[NAME_LEN] = "dat";
        pick_file(buf);
        if (c.want < 0) {
            EXPECT_STREQ(buf, "ESCKEY");
            EXPECT_EQ(fake_keys_left(), 1); // Escape closed the list before the Enter
        } else {
            EXPECT_STREQ(buf, base_of(order[c.want]).c_str());
            EXPECT_EQ(fake_keys_left(), 0);
        }
        std::vector<uint16_t> after(plat_screen, plat_screen + PLAT_ROWS * PLAT_COLS);
        EXPECT_EQ(after, before);
    }
}

TEST_F(Picker, FirstLetterChoosesOnlyWhenLettersDiffer)
{
    make_files({"ALPHA.dat", "BETA.dat"});
    // No Enter is queued: the letter alone must choose BETA, as no other name starts with it.
    type_keys("b");
    char buf[NAME_LEN] = "dat";
    pick_file(buf);
    EXPECT_STREQ(buf, "BETA");
    EXPECT_EQ(fake_beeps, 0);

    std::system("rm -f ./*");
    fake_reset();
    make_files({"RUN1.dat", "RUN2.dat"});
    // Two names start with R, so the letter only beeps and the bar stays on the first name, which
    // Enter then takes.
    type_keys("r\r");
    // The buffer holds BETA from the call before, and pick_file reads the extension from it.
    std::strcpy(buf, "dat");
    pick_file(buf);
    EXPECT_EQ(fake_beeps, 1);
    EXPECT_STREQ(buf, base_of(dat_files_in_dir_order()[0]).c_str());
}

namespace {
struct SplitCase {
    const char *pattern;
    const char *want_name; // the one name listed, or nullptr for none
};
} // namespace

TEST_F(Picker, DirListJoinsTheDirectoryPartToEachName)
{
    make_files({"A.dat", "B.txt"});
    // The files lie in the current directory whatever path the pattern names; the wanted name
    // shows the pattern's directory part put before the file's. A backslash is added where the
    // pattern has none, so "C:*.dat" gives "C:\A.dat" and "*.dat" gives "\A.dat".
    const SplitCase cases[] = {
        {"C:\\home\\x\\*.dat", "C:\\home\\x\\A.dat"},
        {"C:\\*.DAT", "C:\\A.dat"},
        {"C:*.dat", "C:\\A.dat"},
        {"*.dat", "\\A.dat"},
        {"C:\\x\\?.txt", "C:\\x\\B.txt"},
        {"C:\\x\\*.out", nullptr},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.pattern);
        char *names[PICK_MAX];
        char *store = static_cast<char *>(std::malloc(dir_store_size(c.pattern, PICK_MAX)));
        // Starts at -1 so that a count never written cannot pass for the 0 wanted when nothing
        // matches.
        int16_t count = -1;
        ASSERT_EQ(dir_list(c.pattern, PICK_MAX, names, store, &count), 0);
        ASSERT_EQ(count, c.want_name != nullptr ? 1 : 0);
        if (count == 1) {
            EXPECT_STREQ(names[0], c.want_name);
        }
        std::free(store);
    }
}

TEST_F(Picker, DirListStopsAtMaxNames)
{
    make_files({"A.dat", "B.dat", "C.dat"});
    char *names[2];
    char *store = static_cast<char *>(std::malloc(dir_store_size("*.dat", 2)));
    int16_t count = -1;
    ASSERT_EQ(dir_list("*.dat", 2, names, store, &count), 0);
    EXPECT_EQ(count, 2);
    // Which two of the three files come first depends on the directory, so the test asks only that
    // they differ.
    EXPECT_STRNE(names[0], names[1]);
    std::free(store);
}

TEST(BaseName, CutsBeforeTheFirstDotOrBlankAndNeverInsideACharacter)
{
    struct Case {
        const char *name;
        size_t want;
    };
    // The limit is 8 bytes, moved back to the start of a character it would split: seven letters
    // and a two-byte character make 9 bytes, so the cut falls at 7. In the last case every byte
    // looks like a continuation byte; stepping back would find no start, and the cut stays at 8.
    const Case cases[] = {
        {"RUN1.DAT", 4},
        {"ab cd.dat", 2},
        {"abcdefghij.dat", 8},
        {"abcdefgh\xC3\xA9.dat", 8},                     // the cut falls between characters
        {"abcdefg\xC3\xA9.dat", 7},                      // two-byte character across the cut
        {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.dat", 6}, // three-byte one
        {"abcde\xF0\x9F\x98\x80.dat", 5},                // four-byte one, its last byte at 8
        {"abcdef\xF0\x9F\x98\x80.dat", 6},               // its third byte at 8
        {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0", 8}, // no UTF-8: cut where it stands
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base_name_len(c.name), c.want);
    }
}
