// The large hosted world of the host benchmarks: the sample module's definitions copied into
// a scratch program folder, its map replaced by the generator's world (2,000 regions unless
// asked otherwise), its
// four factions copied five times (twenty, tags F00 to F19), the program's start-up run there
// and the game simulation created with the twenty factions at turn 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFaction;
class TGameSim;
class TGroup;

// Folder: the scratch folder (program form). Nil, with Error, when a step failed. The module's
// areas cover only the sample map's first regions; with AreasEverywhere every other region gets
// a Mid Area and a theater as well (blocks of the grid), as a real map's regions have.
TGameSim* MakeBigWorld(const std::string& Folder, std::string& Error, int32_t Regions = 2000,
                       bool AreasEverywhere = false);

// The land regions of the loaded map, by UID.
std::vector<int32_t> BigWorldLand();
// The module's land unit definitions a stack may hold: a first model that is no leader, raised
// by the ordinary build category.
std::vector<int32_t> BigWorldLineDefs();

// A structure of that definition and level for the faction in the region (its view made when
// missing); false when the region has no view or refuses it. The caller computes the region
// commons anew once its structures are placed.
bool AddBigWorldStructure(TFaction& F, int32_t Region, int32_t StrucDef, int32_t Level);

// Every faction gets StacksPerFaction stacks of UnitsPerStack line units, spread over the land
// regions (stack S of faction K in land region (97 K + 13 S) mod the land count), each unit
// filled from its definition; Each, when given, sees every stack once it is made. False, with
// Error, when the map has no land or the module no line definition.
struct TBigWorldStacks {
  int32_t Stacks = 0, Units = 0;  // units filled from their definitions
};
bool AddBigWorldStacks(TGameSim& G, int32_t StacksPerFaction, int32_t UnitsPerStack, TBigWorldStacks& Made,
                       std::string& Error,
                       const std::function<void(TFaction& F, TGroup& Stack, int32_t Region, int32_t S)>& Each = {});

// The module's naval unit definitions a fleet may hold: a first model that is no leader.
std::vector<int32_t> BigWorldNavalDefs();

// Navies: every faction holds HarboursPerFaction coastal land regions (control 100), each with a
// harbour of level 2 and a fort, faction K's harbours spread over the coast apart from the
// others'; Fleets fleets of ShipsPerFleet ships are shared out over the factions in turn, fleet S
// of a faction in a sea next to its harbour S mod HarboursPerFaction (that harbour's water
// neighbours taken in turn). False, with Error, when the coast is too short for the harbours or
// the module has no ship; the caller computes the region commons anew afterwards.
struct TBigWorldNavies {
  int32_t Harbours = 0, Fleets = 0, Ships = 0;
};
bool AddBigWorldNavies(TGameSim& G, int32_t HarboursPerFaction, int32_t Fleets, int32_t ShipsPerFleet,
                       TBigWorldNavies& Made, std::string& Error);

// The world of the computer player's benches: MakeBigWorld with every faction computer-played
// (AILevel 2) and StacksPerFaction stacks of UnitsPerStack units each, the region commons made,
// every faction viewing every region, the AI log folder made and the game named "Big.hst" in a
// "Big" folder of the Saves folder. With Fleets above 0 the navies of AddBigWorldNavies come
// too (two harbours a faction, three ships a fleet). Nil, with Error, when a step failed.
TGameSim* MakeBigAIWorld(const std::string& Folder, std::string& Error, int32_t Regions, bool AreasEverywhere,
                         int32_t StacksPerFaction, int32_t UnitsPerStack, int32_t Fleets = 0);

class THost;

// Ready for hosting: the game named "Big.hst" in a "Big" folder of the Saves folder (made),
// and one empty request faction for each of its factions, as orders files without requests
// give them to the host.
void PrepareBigHosting(TGameSim& G, THost& Host);

class TAIEngine;
class THostedGameSim;

// "--regions N" among the arguments (at least 500), else Default.
int32_t BigWorldRegionsArg(int argc, char** argv, int32_t Default = 2000);

// The opening the computer player's benches share: the world of MakeBigAIWorld, the hosted game
// on it, its host and an engine for the computer player (freed in that order backwards).
struct TAIBenchWorld {
  TAIBenchWorld();
  ~TAIBenchWorld();
  TAIBenchWorld(const TAIBenchWorld&) = delete;
  TAIBenchWorld& operator=(const TAIBenchWorld&) = delete;
  int32_t Regions = 0;
  TGameSim* Game = nullptr;  // not owned
  std::unique_ptr<THostedGameSim> Hosted;
  std::unique_ptr<THost> Host;
  std::unique_ptr<TAIEngine> Engine;
};
// MakeBigAIWorld's arguments; false, with Error, when the world could not be made.
bool PrepareAIBenchWorld(TAIBenchWorld& Out, const std::string& Folder, std::string& Error, int32_t Regions,
                         bool AreasEverywhere, int32_t StacksPerFaction, int32_t UnitsPerStack, int32_t Fleets = 0);
