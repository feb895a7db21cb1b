#pragma once
#include <cstdio>
// The program's spine: start-up, the main menu, the exit path, and the routines that end
// the program or answer Ctrl-C.

// Runs the program: start-up, then the main menu until the user leaves. Never returns.
[[noreturn]] void program_main();
// The same with a batch file named on the command line: after the title's key, the
// sample-data analysis replays base.dat as if picked from the list, then the main menu.
[[noreturn]] void program_main_batch(const char *base);
// Start-up up to the opened main menu window (title, key window, defaults, picture).
void program_start();
// The main menu loop; X takes the exit path.
[[noreturn]] void main_menu_loop();
// One turn of the main menu: draws it, waits for A, C or X and runs A or C, after which
// the menu window is raised again. Returns the choice's scan code; X only returns.
int main_menu_once();
// Writes the exit reminders for the files this run made, at the bottom of the screen.
void write_reminders(int recorded, int reported);

[[noreturn]] void fatal_error(const char *msg);
[[noreturn]] void leave_program(int status);
// The SIGINT handler: only records the request; the question is asked in normal code.
extern "C" void on_ctrl_c(int sig);
// The Ctrl-C question: Escape ends the program with status 1, any other key goes on
// with the screen as it was.
void ctrl_c_question();
// Closes every file stream the program opened (report, recording, replay) and sets
// them to nullptr.
void close_all_files();
