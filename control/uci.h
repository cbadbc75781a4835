// The UCI mode, on the same game core as the xboard mode.
#pragma once

// The UCI mode, after its first word "uci": answers it and runs its commands until "quit" or the
// end of input.
int UciLoop();
