// The running game as the world model sees it: the state that regions, stacks and factions
// read of the game they belong to. The game simulation is this world plus what only it holds
// (merchandises, economy module, the host and the windows' state); tests build a bare world.
//
// The world model's objects reach their world through the pointer their owners hand them
// where they can, and through GameWorld where a rule reads "the game" with no owner at hand.
#pragma once

#include <cstdint>
#include <memory>

#include <string>
#include <vector>

#include "core/UKeyedLists.h"
#include "core/USymMatrix.h"

class TFactions;
class TFaction;
class TRegionCmns;
class TMerchandises;
class TEcoModule;
class TGroup;
class TFactionMods;
class TFacAttribDefs;
class TRulerDefList;
class TResearchDefs;
class TAgendaDefs;
class TDiplomacyDefList;
class TTreatyMatrix;
class TCrisisList;

// What the turn host keeps on the world while it resolves a turn.
struct THostState {
  bool Resolving = false;          // a turn is being resolved
  int32_t Day = 0;                 // the current day of the turn
  bool FullWrite = false;          // the host writes every faction's whole record
  int32_t WritingFactionUID = -1;  // the faction whose files are being written, -1 none
};

class TWorld {
public:
  TWorld();
  virtual ~TWorld();
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  // ---- owned world ----
  std::unique_ptr<TFactions> Factions;
  std::unique_ptr<TRegionCmns> RegionCmns;
  // The crises the host merges from the factions' copies and resolves; not saved.
  std::unique_ptr<TCrisisList> Crises;

  // ---- orders being read ----
  // While an orders file is read, faction look-ups go to the request factions and no new
  // game UID is drawn.
  TFactions* RequestFactions = nullptr;
  bool ReadingRequests = false;
  // The faction list current for look-ups: the request factions while an orders file is
  // read, else the game's.
  TFactions* LookupFactions() const;

  // ---- game state saved with the game ----
  int32_t TurnNumber = 1;
  bool LoyaltyRule = false;  // off: loyalty does not change, VPs go to the owner untested
  bool IsTutorial = false;

  // ---- run state ----
  bool BackgroundHosting = false;
  bool AllAIWatch = false;
  bool ShowingReplay = false;
  THostState Host;

  // ---- regions: the local player's faction ----
  // The faction whose view is loaded (the player's); the region commons make its views of
  // every region, and a structure of faction UID 0 belongs to it. Not owned.
  TFaction* CurrentFaction = nullptr;

  // ---- economy: merchandises and markets ----
  // The game's merchandise definitions (kind 0 foods, 1 goods, 2 luxuries for the population
  // markets) and its economy module (trade areas and market prices); nil in a world without
  // an economy. The game simulation answers its own; a bare world answers those set here
  // (not owned).
  TMerchandises* WorldMerchandises = nullptr;
  TEcoModule* WorldEcoModule = nullptr;
  virtual TMerchandises* GetMerchandises() const { return WorldMerchandises; }
  virtual TEcoModule* GetEcoModule() const { return WorldEcoModule; }

  // ---- factions: national values ----
  // The definitions that a faction's modifiers, attributes and rulers name (faction
  // modifiers, faction attributes, rulers, research); nil in a world without them. The game
  // simulation answers its own; a bare world answers those set here (not owned).
  TFactionMods* WorldFactionMods = nullptr;
  TFacAttribDefs* WorldFacAttribDefs = nullptr;
  TRulerDefList* WorldRulerDefs = nullptr;
  TResearchDefs* WorldResearchDefs = nullptr;
  virtual TFactionMods* GetFactionMods() const { return WorldFactionMods; }
  virtual TFacAttribDefs* GetFacAttribDefs() const { return WorldFacAttribDefs; }
  virtual TRulerDefList* GetRulerDefs() const { return WorldRulerDefs; }
  virtual TResearchDefs* GetResearchDefs() const { return WorldResearchDefs; }
  // The agenda definitions whose clearing rules the stacks' agendas follow; nil in a world
  // without them (the game simulation answers its own).
  TAgendaDefs* WorldAgendaDefs = nullptr;
  virtual TAgendaDefs* GetAgendaDefs() const { return WorldAgendaDefs; }
  // The scenario's last turn (the game simulation answers its own), and the leader and the
  // runner-up by victory points among the factions of kind 0, ranked when a game file is
  // read: the references of the victory-point target (not owned).
  int32_t LastTurn = 0;
  virtual int32_t GetLastTurn() const { return LastTurn; }
  TFaction* LeaderFaction = nullptr;
  TFaction* RunnerUpFaction = nullptr;
  // 4 (the game is over) once some faction's victory state is set, or once the turn number is
  // more than one past the last turn; else 0.
  int32_t IsGameOver() const;
  // ---- end of factions: national values ----

  // ---- factions: history, diplomacy ----
  // The game's first turn and turns per year (the history's slots count from them), its
  // diplomatic option definitions and its treaty matrix. The game simulation answers its own;
  // a bare world answers those set here (not owned).
  int32_t WorldStartTurn = 0;
  int32_t WorldTurnsPerYear = 12;
  TDiplomacyDefList* WorldDiplomacyDefs = nullptr;
  TTreatyMatrix* WorldTreaties = nullptr;
  virtual int32_t GetStartTurn() const { return WorldStartTurn; }
  virtual int32_t GetTurnsPerYear() const { return WorldTurnsPerYear; }
  virtual TDiplomacyDefList* GetDiplomacyDefs() const { return WorldDiplomacyDefs; }
  virtual TTreatyMatrix* GetTreaties() const { return WorldTreaties; }
  // ---- end of factions: history, diplomacy ----

  // ---- stacks on the map ----
  // The game-space UID of the main map: stacks elsewhere have no region views.
  int32_t MainMapUID = 0;
  // The map view's centre; stack cycling moves it to the stack it selects.
  int32_t ViewCenterX = 0, ViewCenterY = 0;
  // The width in pixels of the stacks' map labels, given by the front end.
  int32_t LabelWidth = 80;
  // The map coordinates of the faction's display slot in the region for a stack of that
  // kind (0 land, 2 naval). The game simulation places the slots; a world without a map
  // view answers the region's centre.
  virtual void GetCoo(int32_t FactionUID, int32_t RegionUID, int32_t& X, int32_t& Y,
                      int32_t Kind);
  // The symbol image of a land or naval leader of that rank (ranks 2 to 5 have their own,
  // any other rank shows the rank-1 symbol), as the game presentation names it.
  virtual void GetLeaderRankSymbol(bool IsLandLeader, int32_t Rank, std::string& ImageName) const;

  // ---- factions: relations, fog of war ----
  // Relation of each pair of faction UIDs, -100 .. 100; -999 marks a pair never set.
  TIntSymMatrix Relations;
  // Whether a faction sees a stack: the visibility rules (GroupSeenByFactionUID) unless a
  // caller puts another test in their place. While none is set no foreign stack counts as
  // seen, so a turn file never shows what fog hides.
  bool (*GroupSeenBy)(const TGroup& Group, int32_t FactionUID) = nullptr;

  // ---- battle services ----
  // What the battle services record for the battle engine and the map export: the battle's
  // actions (key 1 support, 2 initiative, 3 reserve commitment; the parts joined by "|"),
  // and the strait fire being shown (its marker and the midpoint of the two regions).
  TMixedDoubleList BattleActions;
  int32_t StraitFireMarker = 0;
  int32_t StraitFireX = 0, StraitFireY = 0;
  // One redraw of the screen from inside a long computation; the front end sets it, a
  // headless run leaves it nil (nothing is drawn and nothing waits).
  void (*RedrawScreen)() = nullptr;
  // The game's event states read by the factions' attack rules, by trimmed name: the game
  // simulation answers from its event states; a bare world keeps the states of
  // AttackRuleStates. GetEventState is false when there is none of that name.
  struct TEventStateRef {
    std::string Name;
    int32_t Current = 0;
    int32_t Maximum = 0;
  };
  std::vector<TEventStateRef> AttackRuleStates;
  virtual bool GetEventState(const std::string& Name, int32_t& Current, int32_t& Maximum);
  virtual void SetEventStateMaximum(const std::string& Name, int32_t Maximum);
  virtual void AddEventState(const std::string& Name, int32_t Current, int32_t Maximum);
  // ---- end of battle services ----
  // ---- movement: what the move costs read of the AI engine and the host ----
  // The AI engine's state while it plans (off outside its pass of a hosted turn): its
  // running flag, the region whose path it is costing (-1 none) and its sea-planning flag.
  struct TAIMoveState {
    bool Running = false;
    int32_t CostRegion = -1;
    bool SeaPlanning = false;
  } AIMove;
  // The host's daily-step record: its marker is set when a stack's path is planned again
  // during the daily movement.
  bool DailyStepReplanned = false;
  // ---- end of movement ----
};

// The world of the running game; nil while no game exists. Set by the game simulation.
extern TWorld* GameWorld;
