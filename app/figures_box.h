#pragma once
// F2: the further figures in the help's pop-up box, on the worksheet (the process as it
// holds it) and on the analysis's statistics and histogram screens (the sample just
// analysed). Elsewhere F2 goes to the prompt as before.

// Makes F2 show the figures of the current screen (installs the F2 hook).
void figures_box_install();
// The title and text F2 would show now, nullptr where it shows none or when there is no
// memory for the sample's figures. The text stays valid until the next call.
const char *figures_box_text_now(const char **title_out);
