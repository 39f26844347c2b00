// Fixture of the layering check: a database header that reaches the game simulation.
#pragma once

#include "control/UGameSim.h"
#include "core/UProfiler.h"
