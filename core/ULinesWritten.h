// The count of the lines the log writer has written.
#pragma once

#include <cstdint>

// Lines written so far on every channel (WriteLine), never cleared: a computation during which
// none was written reported nothing, and what it gave may be taken again without the logs
// changing.
extern uint64_t LinesWritten;
