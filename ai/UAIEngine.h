// The computer player: one engine, owned by the turn host, that plays the computer factions
// once per hosted turn. Execute prepares the AI log and dump folder, refreshes every faction's
// power totals and posture ratios, settles every faction's AI level for the turn and runs the
// per-faction sequence (Process) for each faction it may play, in the game's faction order.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "database/URegionRange.h"
#include "platform/UStringList.h"
#include "host/UHost.h"

class TAIAgenda;
class TArea;
class TAreas;
class TFaction;
class TGameSim;
class TGroup;
class TRandomBag;
class TRegion;
class TTheaterIndex;
class TWorld;
struct TAIADesc;
namespace aidock {
class TTables;
}

// The AI log channel ("!AILog.txt" of the Logs folder).
constexpr int32_t AILogChannel = 3;

// Where the hosting screen shows the computer player's progress; none while hosting in the
// background, where nothing is drawn.
class TAIProgressView {
public:
  virtual ~TAIProgressView() = default;
  // The progress bar's value, 0..100 (-1 after a faction's pass).
  virtual void ShowProgress(int32_t Value) = 0;
  // The caption: Prefix + a loading tip (a new one drawn when NewTip) + Suffix.
  virtual void SetProgressCaption(const std::string& Prefix, const std::string& Suffix, bool NewTip) = 0;
  // One export-and-draw pass of the window.
  virtual void RenderFrame() = 0;
};

class TAIEngine : public THostAI {
public:
  explicit TAIEngine(THost& Host);
  ~TAIEngine() override;
  TAIEngine(const TAIEngine&) = delete;
  TAIEngine& operator=(const TAIEngine&) = delete;
  // The maker the program installs into the host.
  static std::unique_ptr<THostAI> Make(THost& Host);

  // ---- read by the movement rules while the computer plays ----
  bool AIRunning = false;
  int32_t PathTargetRegion = -1;
  bool PathIgnoresThreat = false;

  THost* pHost = nullptr;
  TGameSim* pGameSim = nullptr;  // the host's game simulation; nil for a bare world (reported)

  // ---- the current faction's scratch state ----
  TDoubleList TheaterOrder;              // theater UID -> prevalence, highest first
  std::vector<TRegion*> StagingRegions;  // not owned
  TListGen PathCache;
  int64_t PathSearches = 0;  // searches GetPathCost ran (neither cache answered); read by the benches
  bool FullDebugAI = false;
  int32_t AllOwnPowLand = 0, AllOppPowLand = 0, AllOwnPowNav = 0, AllOppPowNav = 0;
  int32_t ProgressValue = 0;
  int32_t StrategicMovesOther = 0, StrategicMovesRank2 = 0, StrategicMovesRank1 = 0;
  TIntList RailRepairRegions;
  // The docking picks' theater tables while one fleet operations pass runs (nil otherwise).
  aidock::TTables* DockingTables = nullptr;
  bool AtPeace = false;
  bool Dormant = false;
  TDoubleList MilitaryStocks, CivilStocks;

  // The hosting screen's progress display; nil headless (no frame is drawn).
  TAIProgressView* ProgressView = nullptr;

  // The pass of one hosted turn; true when every faction it processed succeeded.
  bool Execute() override;
  // The per-faction sequence.
  virtual bool Process(int32_t FactionUID);
  // One line on the AI log channel, the values as given, the first not padded.
  static void AILog(const TLogValues& Values, int32_t Severity = sevReport);
  void StepProgress(int32_t Step, int32_t Max);
  void SetProgress(int32_t Value);
  // The faction guide's land and naval posture ratios from every faction's power totals.
  void CalcPostureRatios(TFaction& F);

  // The AI's dump folder is emptied of the AI's own files (or made) at the start of a pass.
  static bool IsAIDumpFile(const std::string& FileName);
  static void PrepareDumpFolder(const std::string& Folder);

  // ---- one faction's data, its theaters evaluated and dumped ----
  bool InitAndDumpData(TFaction& F);
  // A theater's prevalence entry: weighed toward what the faction owns there while it is
  // outmatched (Ratio at most 1), by the whole value divided by its superiority otherwise.
  static int32_t TheaterPrevalence(double Ratio, int32_t OwnValue, int32_t AllValue);
  // Order := the theaters' UIDs with their prevalence, highest first, equal values by UID,
  // the higher first.
  static void OrderTheaters(const TAreas& Theaters, TDoubleList& Order);
  // The faction's theater of that UID; nil when it has none.
  static TArea* GetTheater(const TFaction& F, int32_t TheaterUID);
  // A name of module data made fit for a file name of the AI folder: letters, digits, "_", "-"
  // and "." only; the empty text when nothing is left.
  static std::string PlainFileName(const std::string& Name);
  // Saves a dump into the AI folder as "!" + Tag (+ "_" + Theater when given) + Suffix, both
  // names made plain; refused, with a log line, when a name leaves nothing.
  bool SaveDump(const std::string& Tag, const std::string& Theater, const std::string& Suffix,
                const TStringList& Lines);

  // ---- evaluation and group utilities ----
  int32_t GetHostilePower(TFaction& F, TRegion& R);
  int32_t CalcInitialThreat(TFaction& F, const TArea& T);
  TRegion* GetMaxNeedRegion(TFaction& F, const TIntList& Regions);
  TRegion* GetMaxValueRegion(TFaction& F, const TArea& T);
  TRegion* GetMaxPickRegion(TFaction& F, const TArea& T);
  TRegion* PickHQRegion(TFaction& F, const TArea& T, bool SearchNeighbours);
  int32_t GetAvgEnemyOwnerVal(TFaction& F, const TArea& T);
  int32_t GetEnemyOwnerValTotal(TFaction& F, const TArea& T, int32_t DiscardPct);
  static int32_t GetMatchPercent(int32_t Have, int32_t Need, int32_t UnderWeight, int32_t OverWeight);
  bool CanStrategicMove(TGroup& G, int32_t Target);
  void StrategicMoveToGroup(TGroup& G, TGroup& Target);
  void StrategicMoveToRegion(TGroup& G, int32_t RegionUID);
  int32_t GetCommittedForce(TFaction& F, int32_t RegionUID, int32_t GoalKind, int32_t Measure, int32_t Kind,
                            bool InRegion, bool Elsewhere);
  static bool HasImmobileUnit(const TGroup& G);
  void CalcMilitaryBudget(TFaction& F);

  // ---- coast and fleet utilities ----
  bool HasNavalControl(TFaction& F, TRegion& R, int32_t Percent);
  void GetAdjNavalTheaters(TFaction& F, int32_t RegionUID, std::vector<TArea*>& List);
  // The same, reading the faction's theater index the caller holds: a step that asks them for
  // many regions without changing the theaters reads the index once.
  bool HasNavalControl(TFaction& F, const TTheaterIndex& Index, TRegion& R, int32_t Percent);
  void GetAdjNavalTheaters(const TTheaterIndex& Index, int32_t RegionUID, std::vector<TArea*>& List);
  TRegion* PickNavalGatheringRegion(TFaction& F, const TArea& T);
  void GetHarborLevels(TFaction& F, int32_t RegionUID, int32_t& OwnHarbor, int32_t& OppHarbor);
  bool LoadIntoFleet(TGroup& G, TGroup& Fleet);
  TRegion* GetLandingSeaRegion(TFaction& F, int32_t RegionUID);
  static bool IsFleetAwaited(const TRegion& R);

  // ---- land theater evaluation ----
  void CalcLocalThreats(TFaction& F);
  void SpreadThreats(TFaction& F, const TDoubleList& Order);
  // One spreading pass: every land view sends Factor percent of its threat to its land links.
  void SpreadThreatsPass(TFaction& F, double Factor);
  bool PrepareLandTheater(TFaction& F, TArea& T);
  bool CalcLandRegionValues(const TArea& T, TFaction& F, TRegion& R, double& SelfVal, double& OwnerVal);
  // What an objective adds to a region's value: 150 while the last turn is more than ten turns
  // away, then by its class a growing share, 350 percent of it on the last turn.
  static double ObjectiveValueTerm(int32_t CurrentTurn, int32_t LastTurn, int32_t ObjectiveValue);
  int32_t CalcRegionNeed(TFaction& F, const TArea& T, TRegion& R, int32_t EnemyOwnerTotal);
  bool CalcLandPickValues(TFaction& F, TArea& T, bool DoLog);
  // ---- theater maxima, naval values ----
  bool CalcMaxRegionsAndDump(TFaction& F, TArea& T);
  void CalcNavalValues(TFaction& F, TArea& T);
  // A sea's naval value from its naval sum: the square, div 1000, squared in 64 bits and
  // clamped to the 32-bit range.
  static int32_t NavalValueOfSum(int32_t Sum);

  // ---- force evaluation and path cost ----
  // Fitness of G (reinforced by ExtraPower) to attack (mode 1) or hold (mode 2) the faction's
  // view R; 0 when unfit, unreachable or not needed.
  virtual int32_t EvaluateForce(TFaction& F, const TArea* Theater, TRegion& R, int32_t Mode, TGroup& G,
                                int32_t ExtraPower);
  // Days for G to reach the region: 0 for its own region, 3000 when unreachable. Refresh drops
  // G's cached cost first; KeepPath leaves the found path planned; UseSharedCache lets a path
  // found for a stronger group of the same kind and orders serve, either way.
  int32_t GetPathCost(TGroup& G, int32_t RegionUID, bool Refresh, bool KeepPath, bool UseSharedCache);
  void ApplyTravelDecay(int32_t Days, int32_t Rate, double& Value);
  // By how many percent the longer travel time of two moving groups exceeds the shorter.
  int32_t CompareMoveTimes(TGroup& A, TGroup& B);
  static int32_t AIDaysPerTurn();
  // The harshness of a region's weather; 0 without weather data.
  int32_t RegionHarshness(int32_t RegionUID) const;

  // ---- main attack-defense, agendas aimed at a group or a region ----
  struct TOperation;
  // Regions of every land theater drawn by pick value; each given the group fittest to take
  // or hold it.
  void MainAttackDefense(TFaction& F, TRandomBag& Bag);
  // The group given an operation on R (attack when the faction does not own it, defence
  // otherwise); nil when none.
  TGroup* CheckRegionForOperation(TFaction& F, TArea& T, TRegion& R);
  // Fitness -1: from the travel estimate between the regions, at least 10.
  TAIAgenda* AddMergeAgenda(TGroup& G, TGroup& Target, int32_t Kind, int32_t Value, int32_t Priority, int32_t Fitness);
  TAIAgenda* AddRegionAgenda(TGroup& G, int32_t RegionUID, int32_t Kind, int32_t Value, int32_t Priority,
                             int32_t Fitness);
  static int32_t FitnessByDistance(int32_t From, int32_t To);

  // ---- need levels and option requests ----
  // Free stock against target on the scale 0 (nothing left) .. 6 (plenty); 6 without target.
  static int32_t RatioToLevel(int32_t A, int32_t T);
  int32_t GetConscriptLevel(TFaction& F);
  int32_t GetWSULevel(TFaction& F);
  int32_t GetMoneyLevel(TFaction& F);
  // As above with the sum of the faction's city levels (CityLevels) given: a caller reading the
  // levels again while no city changes hands, level or blockade sums it once.
  int32_t GetConscriptLevel(TFaction& F, int32_t Cities);
  int32_t GetWSULevel(TFaction& F, int32_t Cities);
  int32_t GetMoneyLevel(TFaction& F, int32_t Cities);
  // The levels of the faction's cities outside blockaded regions, summed.
  int32_t CityLevels(TFaction& F);
  int32_t GetVPLevel(TFaction& F);
  int32_t GetMoraleLevel(TFaction& F);
  // Morale against the margin between the win and lose levels (at most 100): 6 at the margin,
  // one level per 12 points, never below 1.
  static int32_t MoraleLevelOf(int32_t FreeMorale, int32_t WinLevel, int32_t LoseLevel);
  // Asks for one use of the option; false when it cannot be asked now.
  bool RequestActor(TFaction& F, int32_t ActorUID);

  // ---- depot building ----
  bool BuildAssets(TFaction& F, TArea& T);
  // A region's value as a depot site, 0..100.
  int32_t RateDepotSite(TFaction& F, int32_t RegionUID);
  // Own structures around R less the enemy-held ones, plus 1 or 2 when R itself is calm.
  int32_t GetDepotAreaBalance(TFaction& F, TRegion& R);

  // ---- agendas turned into orders ----
  // Rail and river orders kept only where they shorten the path, forced march by a roll; the
  // destination as it was.
  void AdjustMoveOrders(TGroup& G, int32_t RegionUID);
  void SetAgendaOrders(TFaction& F, TAIAgenda& A, TGroup& G);
  // The orders of the chosen agenda, which stays the group's only one.
  void FinalizeGroupAgenda(TFaction& F, TGroup& G, TAIAgenda& A);
  bool IsOutmatched(TFaction& F, TGroup& G);
  // Power over threat an assault needs: 1.4, or the enemy fort's level + 1, less a fifth in winter.
  static double AssaultRatio(int32_t EnemyFortLevel, bool Winter);
  // Every group's agenda chosen and turned into orders, the stacks travelling together merged,
  // the agenda dumps written; false when an exception stopped it.
  bool ApplyAgenda(TFaction& F);
  // A text fit for one field of the group record: separators and line breaks become blanks.
  static std::string RecordSafeText(const std::string& S);

  // ---- purchases, promotion, locked garrisons, the capital, landing preparation, pickers ----
  // Replacement requests (actor 5100) for the shortfalls of the faction's units.
  bool BuildReplacements(TFaction& F);
  // New unit requests, by region (rulRegionalBuild) or by the AI pool ratios.
  bool BuildNewUnits(TFaction& F);
  bool BuildNewUnitsRegional(TFaction& F);
  bool BuildNewUnitsByRatios(TFaction& F);
  // How many draws the regional purchase makes: from the victory point gain, at war or not,
  // scaled by the share still available of the force pool; at least 5 once above 0.
  static int32_t RegionalPurchaseCount(int32_t VPGain, bool AtWar, int64_t SumAvail, int64_t SumHave);
  // The copies a family gets in the pool-ratio draw (at most 255): its ratio weighed by how far
  // its elements on the map fall short of, or exceed, its share.
  static int32_t PoolRatioCoefficient(int32_t Family, int32_t Ratio, int32_t Expected, int32_t OnMap, int32_t WSULevel,
                                      int32_t ConscriptLevel, bool Danger);
  // Special order 26 for the groups whose leader is worth promoting.
  bool PromoteLeaders(TFaction& F);
  // A Garrison agenda of that priority on Region (nil: the group's own), booked in the view.
  void AddGarrisonAgenda(TFaction& F, TArea* Theater, TGroup& G, TRegion* Region, int32_t Priority);
  // Fixed (then static) units split off and locked in place with a priority-1000 garrison.
  bool LockFixedGroups(TFaction& F);
  bool SplitStaticUnits(TFaction& F);
  // Plain field groups standing in a core capital locked there until its need is covered.
  bool DefendCapitalRegion(TFaction& F, TArea& Theater);
  // The land units of a loaded fleet at sea split off with a Landing agenda; true when planned.
  bool PrepareForDisembark(TFaction& F, TGroup& Fleet, TArea* Theater);
  void ReserveLandingRegion(TRegion& R, TGroup& G, const TAIADesc& Desc);
  // The faction's view of the best region of the list by the criteria (aipick::rpc...); nil
  // when none weighs above 0, or for contradictory criteria (logged). Group is the one to go.
  TRegion* PickRegion(TFaction& F, const TIntList& Regions, TGroup* Group, int32_t Criteria, const TIntList* Exclude);
  TRegion* PickRegionInRange(TFaction& F, int32_t Center, int32_t Range, TGroup* Group, int32_t Criteria,
                             const TIntList* Exclude);
  // The best group of the faction within Range links of Center by the criteria
  // (aipick::gpc...); nil when none weighs above 0 or the best holds no unit. Ref is the group
  // the pick is for (never picked itself); Kind 0 land, 2 naval; candidates hold no agenda above
  // MaxPriority and, unless AgendaKinds is empty or only kind 15, one of those kinds.
  TGroup* PickGroup(TFaction& F, TGroup* Ref, int32_t Center, int32_t Range, int32_t Kind, int32_t MaxPriority,
                    const std::bitset<256>& AgendaKinds, int32_t Criteria, const TIntList* Exclude);

  // ---- the headquarters chain and combining: armies pooled and formed, HQ stacks re-formed,
  // kept in step and declared, headquarters units filled ----
  // Each is true when it ran to its end or had nothing to do, false when an exception stopped it.
  bool PoolToGHQStack(TFaction& F, TArea& T);
  // FirstTheater: the faction's most prevalent theater, the only one that redeploys GHQ elements.
  bool ManageGHQ(TFaction& F, TArea& T, bool FirstTheater);
  bool ManageHQStacks(TFaction& F, TArea& T);
  bool SynchHQStacks(TFaction& F, TArea& T);
  bool DeclareNewHQStacks(TFaction& F, TArea& T);
  // Headquarters units filled while the combined-units rules are off.
  bool CombineUnitsHQ(TFaction& F, TArea& T);
  // The formation levels of the combined-units rules.
  bool PrivilegedCombine(TFaction& F, TArea& T);

  // ---- fleets and amphibious operations: fleet composition, fleet calls and box pickers,
  // landing plans, evacuation and simple landing, amphibious staging and launching ----
  // Fleets reshaped: land units ashore, one fleet per harbour or box, riverine, transport,
  // damaged and oversized parts apart; false when an exception stopped it.
  bool ManageFleetsComposition(TFaction& F);
  // Land groups in safe harbours marked as calling a fleet; false after an exception.
  bool CallFleet(TFaction& F);
  // The best box for one naval mission and the chance (0..100) that it is wanted; Region nil
  // and 0 when no box scores above 0.
  int32_t PickConvoyTransportBox(TFaction& F, TRegion*& Region);
  int32_t PickConvoyPatrolBox(TFaction& F, TRegion*& Region);
  int32_t PickBlockadePatrolBox(TFaction& F, TRegion*& Region);
  int32_t PickBlockadeRunBox(TFaction& F, TRegion*& Region);
  int32_t PickConvoyHuntBox(TFaction& F, TRegion*& Region);
  // The enemy-held coasts worth a landing, best first, kept in the faction guide.
  void CalcPlannedLandingRegions(TFaction& F);
  // At most one land theater whose gathering harbour stages a landing this turn.
  void EnableStagingRegions(TFaction& F);
  TRegion* PickStagingLanding(TFaction& F, TRegion& StagingRegion);
  // A landing region for the fleet and the land group it carries (nil: the fleet's own units).
  TRegion* PickLandingRegion(TFaction& F, TGroup& Fleet, TGroup* LandGroup, bool Cautious);
  bool EvacuateForce(TFaction& F, TArea& Theater);
  bool CheckSimpleLanding(TFaction& F, TArea& Theater);
  // The mission agenda given to a fleet, logged; does not catch.
  TAIAgenda* AddFleetAgenda(TGroup& Fleet, int32_t GoalKind, TRegion& TargetRegion, int32_t Fitness, int32_t Priority);
  void AmpibiousStaging(TFaction& F, TArea& Theater);
  void AmphibiousLaunching(TFaction& F, TArea& Theater);

  // ---- naval missions, harbour blockade, rail repair and the option decisions ----
  // Volunteers and conscription; war bonds, taxes and paper printing; rail, river and area
  // investments; capital, foreign entry, prisoners and minorities. Silent while the option
  // actors are switched off (the program keeps them off).
  bool HandleDraftingOptions(TFaction& F);
  bool HandleFinancialsOptions(TFaction& F);
  bool HandleEconomicalOptions(TFaction& F);
  bool HandlePoliticalOptions(TFaction& F);
  static bool OptionActorsEnabled();
  static void SetOptionActorsForTest(bool On);
  // The rule lists of the option decisions: the actor picked from the levels and the members
  // of the set in the pool; -1 when no rule holds.
  static int32_t PickVolunteers(int32_t C, int32_t M, int32_t Mo, const std::vector<int32_t>& Pool);
  static int32_t PickConscription(int32_t C, int32_t Mo, const std::vector<int32_t>& Pool);
  static int32_t PickWarBonds(int32_t M, int32_t V, const std::vector<int32_t>& Pool);
  static int32_t PickTaxes(int32_t M, int32_t Mo, const std::vector<int32_t>& Pool);
  // Investment rounds before the random rounding, and whether an area with that many requests
  // may take one more at the level Min(money, WSU).
  static double InvestmentRoundsReal(int32_t MinLevel, int32_t MidAreas);
  static bool MayInvestAgain(int32_t Requested, int32_t Level);
  // The percent chance to move the capital; the index of the candidate to move it to (-1 none).
  static int32_t CapitalMoveChance(double LocalRatio, bool HasStructure, bool Besieged);
  static int32_t PickCapitalTarget(const std::vector<double>& Ratios);
  // Whether a minority is recruited at conscript level C for that morale cost on the roll.
  static bool RecruitMinorityRoll(int32_t C, int32_t MoraleCost, int32_t Roll);
  // Small detachments sent to repair destroyed railways of the theater's core.
  bool RepairRailNetwork(TFaction& F, TArea& Theater);
  // Repairs the rail points and war supplies (or steel) pay for this turn.
  static int32_t RailRepairBudget(int32_t WSU, int32_t Steel, int32_t Rail);
  // Naval Blockade agendas for fleets against the theater's enemy harbours.
  void BlockadeHarbors(TFaction& F, TArea& Theater);
  // The harbour a fleet should make for (repair, gathering, staging); nil when none.
  TRegion* PickDockingRegion(TGroup& Fleet, bool Repair, bool Gather);
  void AssignNavalSuperiority(TFaction& F, TArea& Theater, TGroup& Fleet);
  void AssignDocking(TFaction& F, TArea& Theater, TGroup& Fleet);
  // The naval superiority chance of a fleet from its weighted combat and support units.
  static int32_t NavalSuperiorityChance(int32_t Combat, int32_t Support, double NavRatio);
  // Every fleet of the theater's core given its candidate agendas; false on an exception.
  bool AssignFleetsOperations(TFaction& F, TArea& Theater);
  // ---- damaged units, leaders, splitting, support reserves and reception, threatened stacks,
  // land resupply, gathering ----
  // Worn-out stacks of the theater (or their worst units, split off) recover nearby.
  bool DetachDamagedUnits(TFaction& F, TArea& T);
  // Lone leaders detached where not needed, then placed with stacks short of command.
  bool CheckLeaders(TFaction& F, TArea& T);
  void SplitGroups(TFaction& F, TArea& T);
  // Artillery (type 4) or supply (type 5) units the stack should keep.
  int32_t GetNeededSupport(TGroup& G, int32_t SupportType);
  void SplitSupports(TFaction& F, TArea& T);
  // The artillery reserves sent to the stacks that fight or hold; with Supply, the supply
  // reserves to the stacks short of supply or ammunition.
  bool ReceiveSupports(TFaction& F, TArea& T, bool Supply);
  void MergeThreathenedGroups(TFaction& F, TArea& T);
  void CheckForLandResupply(TFaction& F, TArea& T);
  bool GatherUnits(TFaction& F, TArea& T);
  bool GatherGarrisons(TFaction& F, TArea& T);
  // The reserve agenda of a group split off as artillery or supply reserve.
  void MakeReserveAgenda(TGroup& G);

  // ---- land missions: ReconAndRaids, CheckBesiegedGroups, CheckBesieging, GarrisonObjectives,
  // DistantGarrison, KeepPosition, CheckLocalOpportunities, MakeSuperiorGroup ----
  bool ReconAndRaids(TFaction& F, TArea& T);
  bool CheckBesiegedGroups(TFaction& F, TArea& T);
  bool CheckBesieging(TFaction& F, TArea& T);
  bool GarrisonObjectives(TFaction& F, TArea& T);
  bool DistantGarrison(TFaction& F, TArea& T);
  bool KeepPosition(TFaction& F, TArea& T);
  bool CheckLocalOpportunities(TFaction& F, TArea& T);
  bool MakeSuperiorGroup(TFaction& F, TArea& T);
  // The hold multiplier and threat of a "Keep Position" agenda's base value.
  static int32_t KeepPositionValue(int32_t Power, int32_t Threat, int32_t Multiplier);
  // The power a master and its recruits must gather against an enemy stack.
  static int32_t SuperiorNeed(int32_t PowerAround, int32_t EnemyPower, int32_t EnemyEntrench);
  // The land group picker as the missions call it: no reference group, land groups, no
  // agenda-kind filter.
  virtual TGroup* PickLandGroup(TFaction& F, int32_t Center, int32_t Range, int32_t MaxPriority, int32_t Criteria,
                                const TIntList* Exclude);

protected:
  // The faction list of the hosted world.
  TWorld& World() const;
  // Writes the faction's record as its orders file in the game folder; raises when it cannot.
  void WriteOrdersFile(TFaction& F);

private:
  // The pickers' regions in range: a walk over the map's links marked by stamp, so that a pick
  // allocates no list; the regions come out in the order the map's range query lists them.
  struct TRangeScratch {
    TRegionRange Walk;
    std::vector<int32_t> Regions;
  };
  TRangeScratch RangeScratch;
  // The waters beside a region and the naval theaters around it, kept between the naval
  // control questions (asked for many regions a pass) so that each asks no new lists.
  TIntList AdjWaterScratch;
  std::vector<TArea*> NavalTheatersScratch;
  // Center and the regions within Range links of it into RangeScratch.Regions, in the order of
  // the map's query when InOrder, else in the walk's; false (nothing listed) when the walk meets
  // a region or link outside the map, which the map's own query reports.
  bool ListRegionsInRange(int32_t Center, int32_t Range, bool InOrder);
  // The engine path cache indexed by unordered region pair. Per record indexed so far (record
  // I is key I), the fields a lookup compares and the next record of the same pair; per pair,
  // a slot of an open-addressed table holding its first and last record, so that a lookup
  // reads one slot and the pair's keys in insertion order. A record is not changed once looked
  // up: the keys copy it.
  struct TPathKey {
    int32_t From, To, Kind, Power, Order21, Order20;
    int32_t Next;  // -1: the pair's last record
  };
  struct TPathSlot {
    uint64_t Pair = 0;
    int32_t First = -1, Last = -1;  // First -1: an empty slot
  };
  std::vector<TPathKey> PathKeys;
  std::vector<TPathSlot> PathSlots;  // a power of two in size (or none), at most half full
  void ClearPathIndex();
  // Appends the record as the next key.
  void IndexPathRecord(const TClassGen& Rec);
  // The pair's slot, or the empty slot where it would go.
  TPathSlot& PathSlotOf(uint64_t Pair);
  // The first engine path record that serves G toward the region (-1 none); Backward when it
  // was found for the opposite way.
  int32_t FindCachedPath(TGroup& G, int32_t RegionUID, bool& Backward);
  TGroup* CheckRegionForOperation(TFaction& F, TArea& T, TRegion& R, const std::vector<char>& InTheater);
  TGroup* FindBestGroup(TOperation& Op, TRegion& Source, int32_t& BestFitness);
  void CreateOperation(TOperation& Op, TGroup& G, TGroup* Auxiliary);
  bool CanCombine(TOperation& Op, TGroup& Main, TGroup& A);
  void AddAuxMergeAgenda(TOperation& Op, TGroup& Main, TGroup& A, int32_t Value);
  void ApplyGroupAgenda(TFaction& F, TGroup& G, std::string& Label, std::vector<TStringList>& PerKind,
                        TStringList& Csv, int32_t WarnLevel);
  void AutoMerge(TFaction& F, std::string& Label);
  // Saves Lines into the AI folder under Name made plain; refused with a log line when the
  // name leaves nothing.
  bool SaveAIFile(const std::string& Name, const TStringList& Lines);
  // AILevel of F for this turn: "DiffLevel" for all under "AllAI"; else 0 when the merge
  // takes its orders file, "DiffLevel" when it has none, its stored level when refused.
  void SettleAILevel(TFaction& F);
};
