// Fixture of the layering check: the world-model folders may include each other.
#pragma once

#include "factions/UFaction.h"
#include "regions/URegionCommon.h"
