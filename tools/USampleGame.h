// The sample module's sample game: its four factions at turn 1 with their headquarters,
// armies raised from their own unit definitions in their home regions, a fleet, cities,
// forts, depots and harbours, and relations between them, built through the game's own
// operations and saved with the game-file writer.
#pragma once

#include <string>

// Loads the module's definitions from ModuleFolder (with a trailing separator), builds the
// sample world in a new game simulation and saves it as a host file to GameFile; everything
// is freed again. The same module gives the same file byte for byte. False after a report
// when a step failed; Why says which.
bool MakeSampleGame(const std::string& ModuleFolder, const std::string& GameFile, std::string& Why);
