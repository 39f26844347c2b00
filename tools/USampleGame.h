// The sample module's sample game: its four factions at turn 1 with their headquarters,
// armies raised from their own unit definitions in their home regions, a fleet, cities,
// forts, depots and harbours, and relations between them, built through the game's own
// operations and saved with the game-file writer.
#pragma once

#include <string>

class TGameSim;

// Loads the settings and definitions of the module in ModuleFolder (with a trailing
// separator) and creates the game simulation on them, from the same counters every time.
// False (Why says why) when a list could not be loaded or errors were reported.
bool LoadModuleForGame(const std::string& ModuleFolder, std::string& Why);
// Frees the game simulation and the module's definitions.
void FreeModuleForGame();
// Builds the sample world into the empty game G.
bool BuildSampleGame(TGameSim& G, std::string& Why);
// The orders files of the sample game beside GameFile, each saved by the game's orders save
// as its player would: Borvia's splits a stack and sends the new one to a neighbouring region,
// Calmaria's merges two stacks and asks for a depot, the Drevnian one is of turn 0.
bool WriteSampleOrders(TGameSim& G, const std::string& GameFile, std::string& Why);
// Not part of the shipped sample: the game in GameFile saved under the advanced diplomacy
// rules (their options loaded into G), with Ardenia's orders file of its turn offering
// Calmaria a non-aggression pact.
bool WriteSampleDiplomacy(TGameSim& G, const std::string& GameFile, std::string& Why);
// Calmaria's orders file for the turn of the hosted game in GameFile, accepting (or refusing)
// every request that waits for its answer; false when none waits.
bool WriteSampleDiplomacyAnswer(TGameSim& G, const std::string& GameFile, bool Accept, std::string& Why);
// The three steps, then the host file saved to GameFile with the orders files beside it, and
// everything freed again. The same module gives the same files byte for byte. False after a
// report when a step failed.
bool MakeSampleGame(const std::string& ModuleFolder, const std::string& GameFile, std::string& Why);
