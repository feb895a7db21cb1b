#pragma once
// F1 help: one table of texts keyed by screen and, on the worksheet, by field. Each
// prompt says which screen it is before it reads keys; F1 then shows that screen's text
// in a pop-up box and is consumed, so the prompt goes on as if it had not been pressed.

// The screens with a help text. HELP_NONE leaves F1 to the prompt itself.
constexpr int HELP_NONE = 0;
constexpr int HELP_KEY_WINDOW = 1;   // "Press a KEY" after the title
constexpr int HELP_MAIN_MENU = 2;    // A, C or X
constexpr int HELP_INPUT_MODE = 3;   // K = Keyboard or B = Batch File
constexpr int HELP_PICKER = 4;       // the list of .dat files
constexpr int HELP_BATCH_QUIT = 5;   // Q after the batch set-up
constexpr int HELP_RECORD_NAME = 6;  // file name for the keyboard recording
constexpr int HELP_REPORT_NAME = 7;  // file name for the detailed output
constexpr int HELP_REPORT_QUIT = 8;  // Q after the report set-up
constexpr int HELP_SHOW_LIMITS = 9;  // show the specification limits [Y|n]
constexpr int HELP_OBSERVATION = 10; // one observation per prompt
constexpr int HELP_WORKSHEET = 11;   // the text of the field the cursor is in
constexpr int HELP_ENTRY_DONE = 12;  // "Data Entry Complete", before the listing
constexpr int HELP_STATISTICS = 13;  // the listing and the sample's figures
constexpr int HELP_HISTOGRAM = 14;   // the 20-line histogram
constexpr int HELP_NO_DATA = 15;     // "Sorry No Data Entered", nothing to list
constexpr int HELP_CHART = 16;       // F3's control chart of the sample
constexpr int HELP_NONNORMAL = 17;   // F2's second page, "Not normal?" (its own F1)

// Makes F1 show the help of the current screen (installs the F1 hook).
void help_install();
// The screen whose help F1 shows from now on.
void help_at(int screen);
// The screen help_at named last.
int help_current();
// The title and text F1 would show now, with the worksheet's figures for the current
// inputs filled in; nullptr when the screen has none. The text stays valid until the
// next call.
const char *help_text_now(const char **title_out);
