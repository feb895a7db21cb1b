// Choice A of the main menu: the set-up of the batch and report files, the entry or
// replay of the observations, and the listing, statistics and histogram of the sample.
// Typed values reach the recording at once, so a killed terminal loses none of them.
#include "app/analysis.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/help.h"
#include "report/listing.h"
#include "input/numparse.h"
#include "app/picker.h"
#include "app/program.h"
#include "input/replay.h"
#include "base/colour.h"
#include "base/fmt.h"
#include "base/keys.h"
#include "base/name.h"
#include "platform/platform.h"
#include "report/report.h"
#include "state/run_state.h"
#include "stats/sample.h"
#include "tui/kbd.h"
#include "tui/scr.h"
#include "tui/win.h"

// ==== File names ====

// Copies src into dst of NAME_LEN bytes, cut to fit.
static void
name_copy(char *dst, const char *src)
{
    fmt_snprintf(dst, NAME_LEN, "%s", src);
}

static void
name_append(char *dst, const char *ext)
{
    size_t n = std::strlen(dst);
    fmt_snprintf(dst + n, NAME_LEN - n, "%s", ext);
}

// Applies the answer in answer_buf to name: its first word replaces the name, then the
// name is cut before its first "." or blank after at most 8 bytes (never inside a UTF-8
// character); nothing left reads "<<none>>".
static void
name_rule(char *name, const char *answer)
{
    const char *word = answer;
    while (*word == ' ')
        word++;
    if (*word != '\0') {
        size_t n = std::strcspn(word, " ");
        if (n > NAME_LEN - 1) n = NAME_LEN - 1;
        std::memcpy(name, word, n);
        name[n] = '\0';
    }
    name[base_name_len(name)] = '\0';
    if (name[0] == '\0') std::strcpy(name, "<<none>>");
}

// A typed name must stay a file of the current directory: no path separators, and none
// of the characters DOS names cannot hold ("<<none>>" among them).
static bool
name_usable(const char *name)
{
    if (name[0] == '\0' || std::strpbrk(name, "/\\:<>|*?\"") != nullptr) return false;
    for (const char *p = name; *p; p++) // control characters would reach the terminal
        if (static_cast<unsigned char>(*p) < 32 || *p == 127) return false;
    return true;
}

// Opens name for writing, replacing the file; only a usable name of the current directory.
static FILE *
open_for_write(const char *name)
{
    return name_usable(name) ? plat_open_file(name, 1) : nullptr;
}

namespace {
// What the user is told when a file to be written cannot be opened under its name.
struct Fallback {
    const char *cannot;        // with the name that failed
    const char *fallback;      // the name tried instead
    const char *using_it;      // the fallback opened
    const char *cannot_either; // the fallback failed too
};
} // namespace

static const Fallback recording_fallback = {"\tCannot write to Keyboard save file : %s\n",
                                            "zorvik.dat",
                                            "\t...using default Keyboard file name : zorvik.dat.\n",
                                            "\tCannot open default Keyboard file : zorvik.dat.\n"};
static const Fallback report_fallback = {"\tCannot write to Output filename : %s\n", "zorvik.out",
                                         "\t...using default Outfile name : zorvik.out\n",
                                         "\tCannot write to Output filename : zorvik.out\n"};

// Opens name for writing, or else the fallback name, which then becomes the name; tells
// the user in the dialogue window. nullptr when neither opens (name keeps what failed).
static FILE *
open_with_fallback(char *name, const Fallback *fb)
{
    FILE *f = open_for_write(name);
    if (f != nullptr) return f;
    win_printf(run.screen_win, 1, fb->cannot, name);
    f = open_for_write(fb->fallback);
    if (f != nullptr) {
        win_printf(run.screen_win, 1, "%s", fb->using_it);
        name_copy(name, fb->fallback);
    } else {
        win_printf(run.screen_win, 1, "%s", fb->cannot_either);
    }
    return f;
}

// Opens a listed batch file for reading; it may have vanished or changed into something
// other than a regular file since it was listed.
static FILE *
open_for_read(const char *name)
{
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr) return nullptr;
    return plat_open_file(name, 0);
}

// ==== Answer line ====

// Whether char_class lets the character ch (32 to 127) into an answer.
static bool
char_accepted(int ch, int char_class, const char *accepted)
{
    bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    bool digit = ch >= '0' && ch <= '9';
    switch (char_class) {
    case 1:
        return true;
    case 2:
        return digit || ch == '+' || ch == '-';
    case 3:
        return digit || ch == '+' || ch == '-' || ch == '.';
    case 4:
    case 5:
        return letter;
    case 6:
        return accepted != nullptr && std::strchr(accepted, ch) != nullptr;
    default:
        return false;
    }
}

void
win_get_line(Window *win, char *buf, int char_class, const char *accepted, int max_len)
{
    win_raise(win);
    int count = 0;
    buf[0] = '\0';
    while (count < max_len) {
        uint16_t key = kbd_wait_key();
        int ch = key & 0x7F;
        if ((key & 0xFF) == 0 && key_scan(key) == SC_DELETE) ch = 8;
        if (ch == 0) continue;
        if (ch == 13 || ch == 27) {
            win_printf(win, 1, "%c", 13);
            win_printf(win, 1, "%c", 10);
            return;
        }
        if (ch == 8) {
            if (count > 0) {
                win_printf(win, 1, "\b \b");
                buf[--count] = '\0';
            }
            continue;
        }
        if (ch == 24 || ch == 21 || ch == 3) {
            for (; count > 0; count--)
                win_printf(win, 1, "\b \b");
            buf[0] = '\0';
            continue;
        }
        if (ch < 32) continue;
        if (!char_accepted(ch, char_class, accepted)) {
            beep();
            continue;
        }
        if (char_class == 5 && ch >= 'a' && ch <= 'z') ch -= 32;
        buf[count++] = static_cast<char>(ch);
        buf[count] = '\0';
        win_printf(win, 0, "%c", ch);
    }
}

// ==== Set-up ====

static void
ask_input_mode()
{
    run.data_win = win_open(14, 3, 4, 72, CLR_BLACK, CLR_CYAN, 3, CLR_BLACK, CLR_CYAN, "",
                            CLR_BLACK, CLR_CYAN, "", CLR_BLACK, CLR_CYAN);
    win_printf(run.data_win, 1, "\n\tWill Data be Input via K = Keyboard ? ...or");
    win_printf(run.data_win, 1, "\n\t                       B = Batch File ?");
    win_printf(run.data_win, 1, "\n\n\tPress the   K   or   B   key now --> ");
    help_at(HELP_INPUT_MODE);
    for (;;) {
        run.last_scan = static_cast<int16_t>(key_scan(kbd_wait_key()));
        if (run.last_scan == SC_K || run.last_scan == SC_B) break;
        win_set_cursor(3, 0);
        win_printf(win_top, 1, "\tPress either K  or  B  ...Try Again --> ");
    }
    win_destroy(run.data_win);
    run.data_win = nullptr;
    win_raise(run.screen_win);
    win_clear(run.screen_win);
}

// Q (by scan code) ends the program with the given status; any other key clears the
// dialogue window.
static void
quit_prompt(bool through_leave_program, int status)
{
    win_printf(run.screen_win, 1, "\n\n\t\tPress Q to QUIT now...Other Key to Continue...");
    help_at(through_leave_program ? HELP_BATCH_QUIT : HELP_REPORT_QUIT);
    if (key_scan(kbd_wait_key()) == SC_Q) {
        if (through_leave_program) leave_program(status);
        std::exit(status);
    }
    win_clear(run.screen_win);
}

// With pick false, batch_name already holds the chosen base name and pick_listed_name
// the file (from the command line); the screens are those after a pick from the list.
static void
batch_setup(bool pick)
{
    Window *sw = run.screen_win;
    win_printf(sw, 1, "\n\n\tMENU of ZORVIK .DAT files in Current Directory.\n\n");
    win_printf(sw, 1, "\n\n\n\t\t\tArrow Keys: Move Highlight Bar Up / Down.");
    win_printf(sw, 1, "\n\n\t\t\tReturn Key: Selects the Highlighted File.");
    win_printf(sw, 1, "\n\n\t\t\tEscape Key: Abandon BATCH Input to ZORVIK.\n\n");
    if (pick) {
        name_copy(run.batch_name, "dat");
        pick_file(run.batch_name);
    }
    cursor_shape(1, 0, 0);
    win_printf(sw, 1, "\n\n\tThe ZORVIK Batch Input file is to be: %s .DAT\n", run.batch_name);

    if (pick && (std::strcmp(run.batch_name, "ESCKEY") == 0 ||
                 std::strcmp(run.batch_name, "notfound") == 0)) {
        name_copy(run.batch_name, "keyboard");
        run.last_scan = SC_K;
    } else {
        name_copy(run.report_name, run.batch_name);
        name_append(run.batch_name, ".dat");
        if (run.replay_file != nullptr) std::fclose(run.replay_file);
        run.replay_file = open_for_read(pick_listed_name);
        if (run.replay_file != nullptr) {
            run.batch_save_file = nullptr;
            run.batch_recorded = 0;
        } else {
            win_printf(sw, 1, "\n\n\tCannot read .DAT file: %s\n", run.batch_name);
            run.last_scan = SC_K;
        }
    }
    quit_prompt(true, 1);
}

static void
keyboard_setup()
{
    Window *sw = run.screen_win;
    win_printf(sw, 1, "\n\n\tKeyboard Input of Parameters Selected...");
    win_printf(sw, 1, "\n\n\tAt colon Prompts : ...simply press ENTER to get the [default].");
    win_printf(sw, 1, "\n\n\tSpecify filename to save Keyboard Input [%s] : ", run.batch_name);
    run.replay_file = nullptr;
    help_at(HELP_RECORD_NAME);
    win_get_line(sw, run.answer_buf, 1, nullptr, 9);
    name_rule(run.batch_name, run.answer_buf);
    if (strcasecmp(run.batch_name, "<<none>>") != 0) name_copy(run.report_name, run.batch_name);
    name_append(run.batch_name, ".dat");
    win_printf(sw, 1, "\n\tThe filename for saving Keyboard input is to be : %s\n", run.batch_name);

    // A recording of an earlier analysis was closed when its entry ended.
    if (run.batch_save_file != nullptr) std::fclose(run.batch_save_file);
    run.batch_save_file = open_with_fallback(run.batch_name, &recording_fallback);
    run.batch_recorded = run.batch_save_file != nullptr ? 1 : 0;
}

static void
report_setup()
{
    Window *sw = run.screen_win;
    name_append(run.report_name, ".out");
    win_printf(sw, 1, "\n\n\tSpecify filename for Detailed Output [%s] : ", run.report_name);
    help_at(HELP_REPORT_NAME);
    win_get_line(sw, run.answer_buf, 1, nullptr, 9);
    name_rule(run.report_name, run.answer_buf);
    name_append(run.report_name, ".out");
    win_printf(sw, 1, "\n\tThe ZORVIK Output file is to be: %s\n", run.report_name);

    if (run.report_file != nullptr) std::fclose(run.report_file);
    run.report_file = open_with_fallback(run.report_name, &report_fallback);
    run.report_made = run.report_file != nullptr ? 1 : 0;
    // This exit leaves the screen as it is; the end of the process closes the streams.
    quit_prompt(false, 0);
    run.data_win =
        win_open(0, 0, 23, 78, CLR_BLACK, CLR_GREEN, 2, CLR_BLACK, CLR_GREEN,
                 " Process Data Analyses ", CLR_BLACK, CLR_GREEN, "", CLR_BLACK, CLR_GREEN);
}

// ==== Observation entry ====

static void
tell_sample_full()
{
    win_printf(run.data_win, 1,
               "\n\tThe sample is full at %d values: no more can be kept, entry ends.\n", OBS_MAX);
}

// Stores v as the next observation. Returns -1, after telling the user, when the sample
// is full: the value is refused and entry ends.
static int
store_value(double v)
{
    if (run.sample_size >= OBS_MAX) {
        tell_sample_full();
        return -1;
    }
    run.obs_values[run.sample_size] = v;
    run.sample_size++;
    return 0;
}

static void
keyboard_intro()
{
    Window *dw = run.data_win;
    char show = 'Y';
    win_printf(dw, 1, "\n\n\tShow Default Specification Limits [Y|n] ? : ");
    help_at(HELP_SHOW_LIMITS);
    win_get_line(dw, run.answer_buf, 6, "yYnN", 1);
    if (run.answer_buf[0] != '\0') show = run.answer_buf[0];
    if (show != 'n' && show != 'N') {
        win_printf(dw, 1, "\n\n\tUpper Specification Limit = %9.7g", run.spec_upper);
        win_printf(dw, 1, "\n\tLower Specification Limit = %9.7g", run.spec_lower);
        win_printf(dw, 1, "\n\tProcess Target Value      = %9.7g", run.target);
    }
    win_printf(dw, 1, "\n\n\tRespond to the following prompts for Data...\n");
    win_printf(dw, 1, "\n\tQuit data entry at any time by entering a letter...  Q\n");
}

static void
keyboard_entry()
{
    Window *dw = run.data_win;
    for (;;) {
        win_printf(dw, 1, "\n\t\t\t\t     <<");
        run.prompt_row = dw != nullptr ? dw->cur_row : 0;
        win_set_cursor(run.prompt_row, 0);
        cursor_shape(1, 0, 0);
        win_printf(dw, 1, "\tObservation %d : ", run.sample_size);
        help_at(HELP_OBSERVATION);
        win_get_line(dw, run.answer_buf, 6, "qQ-+.0123456789eE", 14);
        double v;
        int rc = num_parse(run.answer_buf, sizeof run.answer_buf, &v);
        if (rc == NUM_OK) {
            if (store_value(v) != 0) return;
            win_printf(dw, 1, "\tInput Value = %9.7g\n", v);
            if (run.batch_save_file != nullptr) {
                report_record_value(run.batch_save_file, v);
                file_check_written(&run.batch_save_file, run.batch_name);
            }
        } else if (rc == NUM_TOO_LARGE) {
            win_printf(dw, 1, "\n\tThat value is too large to use: please enter actual values.\n");
        } else if (run.answer_buf[0] == 'Q' || run.answer_buf[0] == 'q') {
            return;
        } else {
            win_printf(dw, 1, "\n\tPlease enter actual values.\n");
        }
    }
}

static void
tell_too_large(long line, void *ctx)
{
    win_printf(static_cast<Window *>(ctx), 1,
               "\n\tLine %ld: a value too large to use is skipped.\n", line);
}

// A huge file takes a while: Ctrl-C, SIGTERM and SIGHUP are still answered.
static void
answer_signals()
{
    kbd_key_ready();
}

static void
replay_entry()
{
    Window *dw = run.data_win;
    ReplayHooks hooks = {tell_too_large, answer_signals, dw};
    int end = replay_read(run.replay_file, run.answer_buf, run.obs_values, &run.sample_size,
                          OBS_MAX, &hooks);
    if (end == REPLAY_FULL) tell_sample_full();
    if (end == REPLAY_ERROR)
        win_printf(dw, 1, "\n\tThe batch file could not be read to its end.\n");
    if (end == REPLAY_EOF) win_printf(dw, 1, "\n\tThe batch file ended without a Q line.\n");
}

// ==== Statistics, listing, histogram ====

// Destroys the data window and hands the screen back to the dialogue window.
static void
analysis_end()
{
    win_destroy(run.data_win);
    run.data_win = nullptr;
    win_raise(run.screen_win);
    win_clear(run.screen_win);
}

static void
to_window(const char *text, int raw, void *ctx)
{
    win_printf(static_cast<Window *>(ctx), raw ? 0 : 1, "%s", text);
}

static void
show_statistics()
{
    Window *dw = run.data_win;
    const int n = run.sample_size;
    SampleSummary sum;
    sample_summarise(std::span<const double>(run.obs_values, n), &sum);

    win_printf(dw, 1, "\n\tData Entry Complete.");
    win_printf(dw, 1, "\n\tPress a Key to Display a Data Listing...");
    help_at(HELP_ENTRY_DONE);
    kbd_wait_key();

    run.proc_mean = sum.mean;
    run.proc_sigma = sum.sd;
    listing_figures(run.obs_values, &sum, to_window, dw);
    help_at(HELP_STATISTICS);
    if (n == 1) {
        win_printf(dw, 1, "\n\tOnly One Value was Entered...Press a Key.");
        kbd_wait_key();
        analysis_end();
        return;
    }

    if (!sum.spread) {
        // No range to divide into classes: the figures stay up until a key is pressed.
        win_printf(dw, 1, "\n\tAll Values are Equal: No Histogram...Press a Key.");
        kbd_wait_key();
        analysis_end();
        return;
    }

    win_printf(dw, 1, "\n\tPress a Key to Display a 20-Line Data Histogram...");
    kbd_wait_key();
    listing_histogram(&sum, to_window, dw);
    win_printf(dw, 1, "\n\t LowLimit Freq       Press a Key...");
    if (run.report_file != nullptr) {
        report_sample(run.report_file, &sum);
        file_check_written(&run.report_file, run.report_name);
    }
    help_at(HELP_HISTOGRAM);
    kbd_wait_key();
    analysis_end();
}

// Entry, statistics, listing and histogram, once the files are set up.
static void
analyse_after_setup()
{
    run.sample_size = 0;
    if (run.replay_file == nullptr) {
        keyboard_intro();
        keyboard_entry();
    } else {
        replay_entry();
        std::fclose(run.replay_file);
        run.replay_file = nullptr;
    }
    if (run.batch_save_file != nullptr) {
        report_record_end(run.batch_save_file);
        if (file_check_written(&run.batch_save_file, run.batch_name) == 0)
            std::fclose(run.batch_save_file);
        run.batch_save_file = nullptr;
    }
    if (run.sample_size < 1) {
        win_printf(run.data_win, 1, "\n\tSorry No Data Entered...Press a Key.");
        help_at(HELP_NO_DATA);
        kbd_wait_key();
        analysis_end();
        return;
    }
    show_statistics();
}

void
analyse_sample_data()
{
    ask_input_mode();
    if (run.last_scan == SC_B) batch_setup(true);
    if (run.last_scan == SC_K) keyboard_setup();
    report_setup();
    analyse_after_setup();
}

void
analyse_named_batch(const char *base)
{
    // As after the B key: the input-mode question has gone and the dialogue is clear.
    win_raise(run.screen_win);
    win_clear(run.screen_win);
    run.last_scan = SC_B;
    if (pick_named(base, "dat", pick_listed_name) == 0) {
        // The name as the directory spells it, as the list would show it.
        name_copy(run.batch_name, pick_listed_name);
        run.batch_name[base_name_len(run.batch_name)] = '\0';
    } else {
        name_copy(run.batch_name, base);
        pick_listed_name[0] = '\0'; // nothing to open: the set-up says it cannot read it
    }
    batch_setup(false);
    if (run.last_scan != SC_B) return; // not readable: back to the main menu
    report_setup();
    analyse_after_setup();
}
