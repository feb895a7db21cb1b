#pragma once
// The capability worksheet: choice C of the main menu.

void worksheet_run();
