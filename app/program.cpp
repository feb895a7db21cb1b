// The program's spine: start-up with the title screen, the main menu, the exit path with
// its reminders, and the three ways out (fatal_error, leave_program, the Ctrl-C question).
#include "app/program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/analysis.h"
#include "app/chart_screen.h"
#include "app/figures_box.h"
#include "app/help.h"
#include "base/colour.h"
#include "base/keys.h"
#include "base/name.h"
#include "platform/platform.h"
#include "state/run_state.h"
#include "stats/numerr.h"
#include "tui/kbd.h"
#include "tui/popup.h"
#include "tui/scr.h"
#include "tui/shadow.h"
#include "tui/win.h"
#include "worksheet/image.h"
#include "worksheet/nav.h"
#include "worksheet/sheet.h"

// The banner, one win_printf each. The fifth line credits the tool's makers.
static const char *const title_lines[] = {
    "\n\n\t                  ZORVIK.EXE...Version 9312",
    "\n\n\t ***   Capability Calculations, Bounds and Simulations  ***\n",
    "\n\n\t              A Quality Assurance Training Tool:",
    "\n\t      Statistics Committee of the QA Section of the GVR",
    "\n\n\t         Built by the training-tool developers of the QA Section\n\n",
};

extern "C" void
on_ctrl_c(int sig)
{
    plat_break_pending = 1;
}

void
close_all_files()
{
    FILE **streams[] = {&run.report_file, &run.batch_save_file, &run.replay_file};
    for (FILE **f : streams) {
        if (*f != nullptr) std::fclose(*f);
        *f = nullptr;
    }
}

// Console output goes to the bottom line, which the rest of the screen scrolls up to.
static void
console_to_bottom(const char *text)
{
    cursor_set(24, 0);
    con_printf("%s", text);
    scr_clear_to_end(2, 0);
}

void
fatal_error(const char *msg)
{
    cursor_set(24, 0);
    con_printf("\n%s", msg);
    scr_clear_to_end(2, 0);
    close_all_files();
    std::exit(1);
}

void
leave_program(int status)
{
    console_to_bottom("\n");
    close_all_files();
    std::exit(status);
}

void
ctrl_c_question()
{
    std::signal(SIGINT, SIG_IGN);
    // The question scrolls the screen; a "go on" answer puts it back as it was.
    static Cell saved[SCREEN_CELLS];
    int row, col;
    scr_save(SCREEN_CELLS, 0, saved);
    cursor_get(&row, &col);
    static constexpr char QUESTION[] =
        "...Hit the ESCape Key to Quit, any other key to Continue...";
    con_printf("\n\n%s\n\n", QUESTION);
    // A cursor that cannot be hidden waits after the question, not on the frame below it.
    int below_row, below_col;
    cursor_get(&below_row, &below_col);
    cursor_park(below_row - 2, static_cast<int>(sizeof QUESTION) - 1);
    uint16_t key = kbd_read_key();
    if (key_scan(key) == SC_ESC) {
        close_all_files();
        std::exit(1);
    }
    scr_restore(SCREEN_CELLS, 0, saved);
    cursor_set(row, col);
    std::signal(SIGINT, on_ctrl_c);
}

// A signal that ends the process: nothing is asked; the files are closed, the terminal
// restored, and the process ends by the signal as the sender expects. Leaving the "too
// small" message ends it the same way, with status 1.
static void
quit_on_signal(int sig)
{
    close_all_files();
    plat_close();
    if (sig == PLAT_QUIT_LEAVE) std::exit(1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

void
write_reminders(int recorded, int reported)
{
    con_printf("\n\nREMINDER(S) :\n");
    if (recorded) {
        con_printf("\nZORVIK created a Batch Input file... %s\n", run.batch_name);
        run.batch_name[base_name_len(run.batch_name)] = '\0';
        con_printf("\n\tYou can invoke ZORVIK and specify %s [.dat]", run.batch_name);
        con_printf("\n\tas Batch History Input file to replay the present session.\n\n");
    }
    if (reported) {
        con_printf("\nThe last output file created by ZORVIK was named... %s\n", run.report_name);
        con_printf("\n\tUse the DOS invocation... TYPE %s | MORE", run.report_name);
        con_printf("\n\tto review detailed computational results from");
        con_printf("\n\tthis last part of your ZORVIK run.\n\n");
    }
}

[[noreturn]] static void
exit_path()
{
    int recorded = run.batch_recorded;
    int reported = run.report_made;
    close_all_files();
    console_to_bottom("\n");
    write_reminders(recorded, reported);
    std::exit(0);
}

void
program_start()
{
    if (std::signal(SIGINT, on_ctrl_c) == SIG_ERR) {
        int err = errno;
        std::fprintf(stderr, "Couldn't set SIGINT...Abort!\n\n");
        std::fprintf(stderr, ": %s\n", std::strerror(err));
        std::exit(1);
    }
    if (plat_open() != 0) std::exit(1);
    kbd_set_break_hook(ctrl_c_question);
    kbd_set_quit_hook(quit_on_signal);
    numerr_set_hook(fatal_error); // a numeric failure ends the program with its message
    help_install();
    figures_box_install();
    chart_screen_install();

    win_lib_init();
    cursor_shape(1, 0, 0);
    run.screen_win =
        win_open(0, 0, 23, 78, CLR_LIGHT_GREY, CLR_BLUE, 1, CLR_LIGHT_GREY, CLR_BLUE,
                 " Capability Statistics ", CLR_LIGHT_GREY, CLR_BLUE, "", CLR_LIGHT_GREY, CLR_BLUE);
    for (const char *line : title_lines)
        win_printf(run.screen_win, 1, "%s", line);
    cursor_shape(1, 0, 0);
    win_set_shadow(1, CLR_DARK_GREY, CLR_BLACK, 0);

    run.menu_win = win_open(15, 3, 3, 72, CLR_BLUE, CLR_LIGHT_GREY, 7, CLR_BLUE, CLR_LIGHT_GREY, "",
                            CLR_BLUE, CLR_LIGHT_GREY, "", CLR_BLUE, CLR_LIGHT_GREY);
    win_printf(run.menu_win, 1, "\n\tPress a KEY to start at the MAIN MEMU...");
    help_at(HELP_KEY_WINDOW);
    kbd_wait_key();
    win_destroy(run.menu_win);
    win_clear(run.screen_win);

    run_state_defaults();
    scr_unpack(ws.image, ws_image_data);
    run.menu_win = win_open(3, 2, 10, 36, CLR_BLUE, CLR_LIGHT_GREY, 7, CLR_BLUE, CLR_LIGHT_GREY, "",
                            CLR_BLUE, CLR_LIGHT_GREY, "", CLR_BLUE, CLR_LIGHT_GREY);
}

int
main_menu_once()
{
    cursor_shape(1, 0, 0);
    win_clear(run.menu_win);
    win_printf(run.menu_win, 0, "           Main Menu");
    win_printf(run.menu_win, 1, "\n\n   A = Analyses of Sample Data");
    win_printf(run.menu_win, 1, "\n\n   C = Capability Calculations");
    win_printf(run.menu_win, 1, "\n\n   X = eXit Zorvik");
    win_printf(run.menu_win, 1, "\n\n   choice --> ");
    run.prompt_row = run.menu_win != nullptr ? run.menu_win->cur_row : 0;

    for (;;) {
        help_at(HELP_MAIN_MENU);
        run.last_scan = static_cast<int16_t>(key_scan(kbd_wait_key()));
        if (run.last_scan == SC_A) {
            win_printf(run.menu_win, 0, "A");
            analyse_sample_data();
            break;
        }
        if (run.last_scan == SC_C) {
            win_printf(run.menu_win, 0, "C");
            help_at(HELP_WORKSHEET);
            worksheet_run();
            break;
        }
        if (run.last_scan == SC_X) {
            win_printf(run.menu_win, 0, "X");
            return SC_X;
        }
        win_set_cursor(run.prompt_row, 0);
        win_printf(win_top, 1, "   Press A C or X --> ");
    }
    win_raise(run.menu_win);
    return run.last_scan;
}

void
main_menu_loop()
{
    for (;;)
        if (main_menu_once() == SC_X) exit_path();
}

void
program_main()
{
    program_start();
    main_menu_loop();
}

void
program_main_batch(const char *base)
{
    program_start();
    analyse_named_batch(base);
    win_raise(run.menu_win);
    main_menu_loop();
}
