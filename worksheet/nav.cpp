// Placeholder until the worksheet lands.
#include "worksheet/nav.h"

void
worksheet_run()
{
}
