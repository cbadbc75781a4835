// Start-up and the command loop.
#include "control/control.h"

bool Initialise() { return true; }
int CommandLoop() { return 0; }
