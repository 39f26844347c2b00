// Global settings read from the option files; each built-in value is the default.
#pragma once

#include <cstdint>

extern int32_t LogBatch;                // buffered log lines at which a channel is written out
extern bool FullDebug;                  // error values shown in message boxes, no end on critical
extern bool SendByMail;                 // crash reports offered by mail
extern int32_t Language;                // column of the localized strings: 0 English, 1 French ...
extern int32_t sysMapCoordinatesCoeff;  // coordinates read from files are scaled by this / 100
extern int32_t TextLengthCoeff;         // text widths measured by fonts are scaled by this / 100
