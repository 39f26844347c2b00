#include "core/USettings.h"

int32_t LogBatch = 1;
bool FullDebug = false;
bool SendByMail = false;
int32_t Language = 0;
int32_t sysMapCoordinatesCoeff = 100;
int32_t TextLengthCoeff = 100;
