#pragma once
// The program's spine: start-up, the main menu, the exit path, and the routines that end
// the program or answer Ctrl-C.

// Runs the program; never returns.
[[noreturn]] void program_main();
[[noreturn]] void fatal_error(const char *msg);
[[noreturn]] void leave_program(int status);
// The SIGINT handler: only records the request.
extern "C" void on_ctrl_c(int sig);
// Closes every file stream the program opened (report, recording, replay).
void close_all_files();
