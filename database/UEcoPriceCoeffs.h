// The market phase's price coefficients moved by one area's trade entries held side by side (the
// trade phase's copies); the module's own method takes a list of entries owned one by one.
#pragma once

#include <span>

#include "database/UEcoModule.h"
#include "database/UEcoResources.h"

// As TEcoModule::AlterPriceCoeffs over the same entries.
void AlterPriceCoeffs(TEcoModule& Eco, std::span<const TEcoResourceInfos> Demand,
                      std::span<const TEcoResourceInfos> Supply);
