// The large hosted world of the host benchmarks: the sample module's definitions copied into
// a scratch program folder, its map replaced by the generator's world (2,000 regions unless
// asked otherwise), its
// four factions copied five times (twenty, tags F00 to F19), the program's start-up run there
// and the game simulation created with the twenty factions at turn 1.
#pragma once

#include <cstdint>
#include <string>

class TGameSim;

// Folder: the scratch folder (program form). Nil, with Error, when a step failed.
TGameSim* MakeBigWorld(const std::string& Folder, std::string& Error, int32_t Regions = 2000);

class THost;

// Ready for hosting: the game named "Big.hst" in a "Big" folder of the Saves folder (made),
// and one empty request faction for each of its factions, as orders files without requests
// give them to the host.
void PrepareBigHosting(TGameSim& G, THost& Host);
