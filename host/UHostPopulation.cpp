// The population phases of the pre-turn: cities that grow, shrink or are founded after the
// urban population of their region; the growth, social mobility and emigration of the
// population; the militancy and contentment of each region and the behaviour they lead to
// (strikes, riots, plundered stockpiles, uprisings); the education of the population and its
// slow conversion to the capital's religion and ethnic group. The driver's pre-turn table in
// UHost.cpp runs them in this order.
//
// They work only in the full social mode and a few times a year: on the turns whose place in
// the year is a multiple of "stcPopDynamicFreq". Every draw they make is in region-UID order,
// so that the same files give the same turn.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UEcoModule.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// The most rebel units one uprising raises: a population per unit of 1 in a large region
// would otherwise fill the map with millions of units.
constexpr int32_t MaxUprisingUnits = 1000;
// Class positions of TRegionCmn::PopClass.
constexpr int32_t clServiles = 0, clPeasants = 1, clWorkers = 2, clMiddle = 3, clUpper = 4, clAristos = 5;

// The phases' common gate: the full social mode and a turn the frequency selects.
bool PopPhasesDue(const TWorld& W) {
  // The frequency is tested for 0 before it divides in the next line, so a setting of 0 turns the
  // population phases off instead of failing. With a frequency of 3, the turns at places 0, 3, 6
  // and so on of the year pass the gate.
  if (rulSocialMode <= 1 || stcPopDynamicFreq == 0) return false;
  return GetTurnInYear(W.TurnNumber) % stcPopDynamicFreq == 0;
}

// A missing map or a UID outside it counts as water as well. Callers skip water, so this test also
// keeps them from using a region that the map does not know.
bool IsWater(int32_t RegionUID) {
  const TRegionDefs* M = GetRegionDefs();
  return !M || RegionUID < 0 || RegionUID >= M->Count() || M->IsWater(RegionUID);
}

std::string RegionName(const TRegionCmn& C) {
  if (!C.Name.empty()) return C.Name;
  if (const TRegionDef* D = C.GetRegionDef()) return D->Name;
  return std::to_string(C.UID);
}

// The faction a region's population answers to: its structures' owner, else the faction of
// highest control.
TFaction* RegionFaction(const TRegionCmns& Cmns, int32_t RegionUID) {
  if (TFaction* F = Cmns.GetStrucOwner(RegionUID)) return F;
  return Cmns.GetMaxControlFaction(RegionUID, -1);
}

// A class count changed by Delta, held within 0 .. the largest 32-bit count.
void AddToClass(TRegionCmn& C, int32_t Class, int64_t Delta) {
  // The sum is made in 64 bits and only then clamped, so neither end can wrap: a count of 0
  // changed by -1 stays 0.
  int32_t& P = C.PopClass(Class);
  P = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(P) + Delta, 0, INT32_MAX));
}

// The four class balances (need less count; positive is a shortage) of a region, the
// capital test asked of the faction's view.
struct TBalances {
  // Serviles and aristocrats have no balance, so no rule can test them for a shortage or a
  // surplus.
  int64_t Upper = 0, Middle = 0, Workers = 0, Peasants = 0;
};

// A region the faction has no view of is reckoned as no capital. A need of 120 with 100 people
// gives 20, a shortage; a need of 80 gives -20, a surplus that may emigrate.
TBalances BalancesOf(TRegionCmn& C, TRegion* View) {
  TBalances B;
  const bool Capital = View && View->IsCapital();
  B.Upper = static_cast<int64_t>(C.GetUpperClassNeed(Capital)) - C.PopUpper;
  B.Middle = static_cast<int64_t>(C.GetMiddleClassNeed()) - C.PopMiddle;
  B.Workers = static_cast<int64_t>(C.GetWorkersNeed()) - C.PopWorkers;
  B.Peasants = static_cast<int64_t>(C.GetPeasantsNeed()) - C.PopPeasants;
  return B;
}

// The modifiers of one effect lie in a row in class order, so First is the number for the
// serviles: with 117, the peasants take 118 and the aristocrats 122.
TRegionCmn::TClassValues Kinds(const TFaction& F, int32_t First) {
  TRegionCmn::TClassValues V{};
  for (int32_t I = 0; I < TRegionCmn::PopClassCount; ++I) V[static_cast<size_t>(I)] = F.FM_GetFacModValue(First + I);
  return V;
}

// The error report of a failed phase on the main log.
void ReportPhaseFailure(const char* Phase, const std::exception& E, const std::string& Step) {
  Log({std::string("THost.") + Phase, "Exception caught:", E.what(), Step}, sevError);
}

std::string StepText(const char* Prefix, const TRegionCmn& C) {
  return std::string(Prefix) + std::to_string(C.UID) + " " + RegionName(C);
}

// A weighted draw over merchandises whose weights may be large: the draw of a bag holding
// every copy, without holding the copies.
class TWeightedDraw {
public:
  void Add(int32_t Value, double Weight) {
    // Only a NaN differs from itself. It must be dropped here, because it would pass the test for
    // N <= 0 and has no integer value to convert to.
    if (!(Weight == Weight)) return;
    const double N = std::nearbyint(Weight);
    if (N <= 0) return;
    // The bag stays addressable by a 32-bit count.
    const int64_t Room = static_cast<int64_t>(INT32_MAX) - FTotal;
    // The weight is capped as a double before the conversion, as a larger one might not fit an
    // integer. The room left then keeps FTotal within the 32-bit range that Random is called with.
    const int64_t Copies = std::min<int64_t>(static_cast<int64_t>(std::min(N, 1073741823.0)), Room);
    if (Copies <= 0) return;
    FValues.push_back(Value);
    FWeights.push_back(Copies);
    FTotal += Copies;
  }
  bool Empty() const { return FTotal <= 0; }
  // One draw; the drawn value leaves with all its copies.
  int32_t DrawAndRemove() {
    // The drawn position is walked down through the weights. With weights 3 and 5, position 4
    // passes the first value, becomes 1 and falls within the second.
    int64_t At = Random(static_cast<int32_t>(FTotal));
    for (size_t I = 0; I < FValues.size(); ++I) {
      if (At < FWeights[I]) {
        const int32_t V = FValues[I];
        FTotal -= FWeights[I];
        FValues.erase(FValues.begin() + static_cast<std::ptrdiff_t>(I));
        FWeights.erase(FWeights.begin() + static_cast<std::ptrdiff_t>(I));
        return V;
      }
      At -= FWeights[I];
    }
    // Answered when no entry covers the position; PlunderStockpile stops its loop on this value.
    return MinInt;
  }

private:
  // The two vectors run in parallel, one entry per added value, and FTotal is the sum of FWeights.
  // Whoever changes one of the three must change the others, or the draws lose their proportions.
  std::vector<int32_t> FValues;
  std::vector<int64_t> FWeights;
  int64_t FTotal = 0;
};

}  // namespace

// ---- cities ---------------------------------------------------------------------------------

bool THost::CheckCityDynamic() {
  TWorld& W = Game.World();
  // A turn that is not due counts as a success; false is kept for a phase that an exception ended.
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  try {
    HostLog({"Starting CheckCityDynamic"});
    // The thresholds are walked upward to the first one above the population; a table out
    // of order is taken as it stands, but said once.
    for (size_t L = 2; L < CityPop.size(); ++L)
      if (CityPop[L] < CityPop[L - 1]) {
        Log({"THost.CheckCityDynamic", "CityPop thresholds out of order at level", static_cast<int64_t>(L)},
            sevWarning);
        break;
      }
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      TStructure* City = C->Structures ? C->Structures->GetCity() : nullptr;
      TStructure* Harbor = C->Structures ? C->Structures->GetHarbor() : nullptr;
      double P = C->GetUrbanPop();
      // Each harbor level adds stcHarborModPop percent to the urban population. With 10 percent
      // per level, a level 2 harbor makes 1000 count as 1200; a development of 50 then halves that
      // to 600 in the next step.
      if (Harbor) P = RoundHalfEven(P * (static_cast<double>(Harbor->Level) * stcHarborModPop + 100.0) / 100.0);
      P = RoundHalfEven(static_cast<double>(C->Development) * P / 100.0);
      // The index into CityPop is the city level, and the walk starts at 1. With thresholds 500,
      // 1000 and 2000 for levels 1 to 3, a population of 1200 gives level 2; below 500 it stays 0,
      // which means no city is expected.
      int32_t Expected = 0;
      for (size_t L = 1; L < CityPop.size(); ++L) {
        if (CityPop[L] > P) break;
        Expected = static_cast<int32_t>(L);
      }
      TFaction* Owner = RegionFaction(*Cmns, C->UID);
      if (City) {
        const int32_t L = City->Level;
        // A city at or above the highest level does not grow, and one at level 1 does not shrink,
        // so this phase never removes a city however small its population gets.
        const bool Grow = L < Expected && L < stcCityMaxLevel;
        const bool Shrink = L > Expected && L > 1;
        if (!Grow && !Shrink) continue;
        // The chance rises with the distance to the expected level: 3 levels away at 20 percent
        // each gives 60, and a roll above 60 leaves the city as it is. The distance affects only
        // the chance; a change is one level at a time.
        const int64_t Chance =
            static_cast<int64_t>(std::abs(Expected - L)) * (Grow ? stcCityPopGrowth : stcCityPopShrink);
        const int32_t Roll = Dice(100);
        if (Roll > Chance) continue;
        City->SetLevel(Grow ? L + 1 : L - 1);
        HostLog({"CheckCityDynamic", City->Name, "in", C->UID, RegionName(*C),
                 Grow ? "has gained a level and is now level" : "has lost a level and is now level", City->Level});
        // The city's own faction gets the event; the region's faction stands in only when the city
        // has none.
        TFaction* CityOwner = City->StrucFaction ? City->StrucFaction : Owner;
        if (CityOwner) CityOwner->Events.MakeCityEvent(C->UID, City->Name, City->Level, Grow, !Grow, 0);
        continue;
      }
      // A city is founded only where the population supports at least level 1 and some faction
      // answers for the region. No die is thrown otherwise, so a change to this test shifts the
      // random draws of the regions after it.
      if (Expected <= 0 || !Owner) continue;
      const int32_t Roll = Dice(100);
      if (Roll > static_cast<int64_t>(stcCityPopGrowth) * Expected) continue;
      const TStrucDef* Def = StrucDefs ? StrucDefs->GetCity() : nullptr;
      if (!Def) {
        Log({"THost.CheckCityDynamic", "No city definition to found a city in region", C->UID}, sevWarning);
        continue;
      }
      TRegion* View = Owner->Regions.Fetch(C->UID, true);
      if (!View || !View->RegionStructures) continue;
      TStructureStruc Rec;
      UStructures::MakeStructureStruc(Def->UID, Owner->UID, Rec);
      // A name a script planned for the region's city, else the region's own.
      const std::string Planned = Trim(C->PlannedCityName);
      // The text "NULL" counts as no planned name, like an empty one.
      Rec.Name = Planned.empty() || Planned == "NULL" ? RegionName(*C) : Planned;
      auto S = std::make_unique<TStructure>(View->RegionStructures.get(), Rec, false);
      // AddStruc is given the owning pointer itself, so the steps after it work through Raw and do
      // not rely on S still holding the structure. They must stay behind the test that the
      // structure was added.
      TStructure* Raw = S.get();
      if (!View->RegionStructures->AddStruc(S, true)) continue;
      Raw->LinkFaction();
      // A new city starts at the build level of its definition, not at the expected level; the
      // difference is closed by later passes, one level each.
      Raw->SetLevel(Def->BuildLevel);
      Owner->Events.MakeCityEvent(C->UID, Raw->Name, Raw->Level, false, false, 0);
    }
    HostLog({"Ending CheckCityDynamic"});
    return true;
  } catch (const std::exception& E) {
    // An exception ends the phase for the remaining regions as well. Nothing is rolled back: the
    // regions handled before it keep their changes.
    ReportPhaseFailure("CheckCityDynamic", E, "");
    return false;
  }
}

// ---- growth, social mobility and emigration ------------------------------------------------

namespace {

// Both tables are indexed by the class positions clServiles to clAristos and must keep that order.
const char* const ClassGainText[] = {"Serviles gained 1", "Peasants gained 1", "Workers gained 1",
                                     "Middle-Class gained 1", "Upper-Class gained 1", "Aristocrat gained 1"};
const char* const ClassLossText[] = {"Serviles lost 1", "Peasants lost 1", "Workers lost 1",
                                     "Middle-Class lost 1", "Upper-Class lost 1", "Aristocrat lost 1"};

// One person moves from class From to class To, and the host log says so.
void MoveClass(TRegionCmn& C, int32_t From, int32_t To) {
  // The losing class stops at 0 while the other still gains, so the caller must make sure that
  // From has people; otherwise the move would create a person.
  AddToClass(C, From, -1);
  AddToClass(C, To, 1);
  HostLog({"Social Class change in", C.UID, RegionName(C), ClassGainText[To], C.PopClass(To), ClassLossText[From],
           C.PopClass(From)});
}

// A rule of a single test: one die when it applies.
void SingleRule(TRegionCmn& C, bool Applies, int64_t Chance, int32_t From, int32_t To) {
  // No die is thrown for a rule that does not apply, so which rules apply also decides the random
  // numbers that later rules and regions get.
  if (!Applies) return;
  if (Chance >= Dice(100)) MoveClass(C, From, To);
}

// A repeated rule: a further die while the last one fell within the chance left over the next
// hundred, as long as the losing class has people.
void RepeatedRule(TRegionCmn& C, bool Applies, int64_t Chance, int32_t From, int32_t To) {
  // Applies must include that From has people, since the first throw comes before the loop tests
  // it. With a chance of 250 and a first roll of 40, one person moves and 150 is left; 40 is
  // within 150 - 100, so a second die follows. After that 50 is left and the loop ends.
  if (!Applies) return;
  int32_t Roll = 0;
  do {
    Roll = Dice(100);
    if (Chance >= Roll) MoveClass(C, From, To);
    Chance -= 100;
  } while (Roll <= Chance - 100 && C.PopClass(From) > 0);
}

// One class that can emigrate. Balance points to the member of TBalances for that class, so one
// loop can read and update the same balance in both regions. OwnKind is looked up in the faction
// the people leave, DestKind in the one they go to.
struct TFlow {
  int32_t Class;
  int64_t TBalances::*Balance;
  int32_t OwnKind, DestKind;
  const char* Text;
};

// The rows are tried in this order for each neighbour, so reordering them changes which class gets
// which dice. Serviles and aristocrats have no row and do not emigrate.
const TFlow Flows[] = {
    {clUpper, &TBalances::Upper, 104, 108, "New Upper-Class count:"},
    {clMiddle, &TBalances::Middle, 103, 107, "New Middle-Class count:"},
    {clWorkers, &TBalances::Workers, 102, 106, "New Worker-Class count:"},
    {clPeasants, &TBalances::Peasants, 101, 105, "New Peasant-Class count:"},
};

}  // namespace

// Three passes over the regions, each finished before the next starts: growth changes the counts,
// mobility shifts people between classes by the balances those counts give, and emigration sends
// what is still in surplus to neighbours. Merging the loops would let a region emigrate into
// neighbours that have not grown yet.
bool THost::CheckPopulationDynamic() {
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  // Step follows the work so that the report of an exception can name the pass and the region it
  // stopped in.
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopulationDynamic"});
    const int32_t Count = Cmns ? Cmns->Count() : 0;
    Step = "Population Variation";
    for (int32_t R = 0; R < Count; ++R) {
      if (IsWater(R)) continue;
      TRegionCmn* C = Cmns->Get(R);
      // Growth goes by the faction of highest control alone; the two passes below ask the owner of
      // the structures first.
      TFaction* F = Cmns->GetMaxControlFaction(R, -1);
      if (!F) continue;
      TRegion* View = F->Regions.Fetch(R, true);
      const double Rate = View ? View->GetPopGrowthRate() : 0.0;
      const int64_t Total = C->GetPopTotal();
      // 20000 people at a rate of 1.5 give a change of 300. Without a view of the region the rate
      // is 0.
      int64_t Change = RandomRound(static_cast<double>(Total) * Rate / 100.0);
      // A people cannot lose more than it counts nor grow past the largest count.
      Change = std::clamp<int64_t>(Change, -Total, static_cast<int64_t>(INT32_MAX) - Total);
      if (Change == 0) continue;
      char RateText[32];
      std::snprintf(RateText, sizeof RateText, "%.2f", Rate);
      HostLog({"Population Variation in region", C->UID, RegionName(*C), ":", static_cast<int64_t>(Change),
               "Prev Total:", Total, "Growth Rate:", RateText, "%"});
      C->ChgPopulation(static_cast<int32_t>(Change), {true, true, true, true, true, true});
    }

    Step = "Social Mobility";
    for (int32_t R = 0; R < Count; ++R) {
      if (IsWater(R)) continue;
      TRegionCmn* C = Cmns->Get(R);
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F) continue;
      Step = StepText("Social Mobility Region ", *C);
      TRegion* View = F->Regions.Fetch(R, true);
      // The balances are read once per region. The rules below test them as they stood here,
      // except for Upper, which the aristocrats' rule updates.
      TBalances B = BalancesOf(*C, View);
      const int64_t Edu = C->PopEducation;
      // Widened to 64 bits because the rules multiply the modifier by a balance and by the
      // education, which could pass the 32-bit range.
      auto FM = [F](int32_t K) { return static_cast<int64_t>(F->FM_GetFacModValue(K)); };
      // Brings a product with the education back to a percent chance: a modifier of 30 at an
      // education of 40 gives 1200, hence 12.
      auto Pct = [](int64_t X) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(X) / 100.0)); };
      SingleRule(*C, C->PopUpper > 0 && C->PopUpper > C->PopAristos, Pct(FM(100) * Edu), clUpper, clAristos);
      // Written out instead of calling SingleRule because a move must also lower the upper-class
      // shortage. If that shortage was 1, the rise from the middle class just below no longer
      // applies.
      if (C->PopAristos > 0 && B.Upper > 0 && FM(99) >= Dice(100)) {
        MoveClass(*C, clAristos, clUpper);
        --B.Upper;
      }
      SingleRule(*C, C->PopMiddle > 0 && B.Upper > 0 && C->PopMiddle > C->PopUpper && B.Middle <= 0,
                 Pct(FM(98) * Edu), clMiddle, clUpper);
      SingleRule(*C, C->PopWorkers > 0 && B.Middle > 0 && C->PopWorkers > C->PopMiddle && B.Workers <= 0,
                 Pct(FM(97) * Edu), clWorkers, clMiddle);
      // The step down from worker to peasant does not depend on education, unlike the steps up: a
      // modifier of 5 with 30 peasants short gives a chance of 150.
      RepeatedRule(*C, C->PopWorkers > 0 && B.Peasants > 0 && B.Workers < 0, FM(96) * B.Peasants, clWorkers,
                   clPeasants);
      // The step up is scaled by education: a modifier of 2, 50 workers short and an education of
      // 40 give 4000, hence a chance of 40. With no education the chance is 0.
      RepeatedRule(*C, C->PopPeasants > 0 && B.Workers > 0 && B.Peasants < 0, Pct(FM(95) * B.Workers * Edu),
                   clPeasants, clWorkers);
      // Serviles are offered to the workers first. The next rule reads their count anew, so it
      // does not apply when this one has used up the last of them.
      RepeatedRule(*C, C->PopServiles > 0 && B.Workers > 0, Pct(FM(94) * B.Workers * Edu), clServiles, clWorkers);
      RepeatedRule(*C, C->PopServiles > 0 && B.Peasants > 0, FM(93) * B.Peasants, clServiles, clPeasants);
      C->GetPopTotal();
    }

    Step = "Population Emigration";
    TRandomBag Bag;
    const TRegionDefs* Map = GetRegionDefs();
    for (int32_t R = 0; R < Count; ++R) {
      if (IsWater(R)) continue;
      TRegionCmn* C = Cmns->Get(R);
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F) continue;
      Step = StepText("Emigration Checks, Region ", *C);
      TBalances B = BalancesOf(*C, F->Regions.Fetch(R, true));
      // Only a negative balance, more people than needed, makes a class leave. A region without
      // any surplus throws no dice here.
      if (B.Upper >= 0 && B.Middle >= 0 && B.Workers >= 0 && B.Peasants >= 0) continue;
      const TRegionDef* Def = Map ? Map->Get(R) : nullptr;
      if (!Def) continue;
      Bag.Clear();
      // Each link goes in with the same weight, so the order in which neighbours are tried is left
      // to the draw. The order matters because B carries over from one neighbour to the next, and
      // those drawn first meet the larger surplus.
      for (int32_t I = 0; I < Def->Links.Count(); ++I) Bag.Add(I, 1, false);
      while (Bag.Count() > 0) {
        const int32_t I = Bag.Draw(true, false);
        const TRegionLink* L = Def->Links.Get(I);
        // IsWater also rejects a UID outside the map; the test against Count then covers a map
        // with more regions than the world holds, before Cmns->Get is reached.
        if (!L || L->Crossing == 21 || IsWater(L->RegionUID) || L->RegionUID >= Count) continue;
        TFaction* DF = RegionFaction(*Cmns, L->RegionUID);
        // People do not move to a region whose faction is an enemy of their own, nor to one that
        // no faction answers for.
        if (!DF || DF->IsEnemy(F)) continue;
        TRegionCmn* D = Cmns->Get(L->RegionUID);
        // Read afresh for each neighbour, so people who arrived there from regions handled earlier
        // already count against its shortage.
        TBalances DB = BalancesOf(*D, DF->Regions.Fetch(L->RegionUID, true));
        for (const TFlow& Fl : Flows) {
          int64_t& Own = B.*Fl.Balance;
          int64_t& Dest = DB.*Fl.Balance;
          // The class must be in surplus here, short there and have people left. The last test is
          // needed for the first throw, which comes before the loop checks the count.
          if (Own >= 0 || Dest <= 0 || C->PopClass(Fl.Class) <= 0) continue;
          // Both factions' modifiers are added and multiplied by the shortage at the destination:
          // 2 and 3 with 40 people missing give 200. Widening the first operand keeps the whole
          // product in 64 bits.
          int64_t Chance = (static_cast<int64_t>(F->FM_GetFacModValue(Fl.OwnKind)) +
                            DF->FM_GetFacModValue(Fl.DestKind)) *
                           Dest;
          int32_t Roll = 0;
          do {
            Roll = Dice(100);
            if (Chance >= Roll) {
              AddToClass(*C, Fl.Class, -1);
              AddToClass(*D, Fl.Class, 1);
              HostLog({"Population migration from", C->UID, RegionName(*C), "to", D->UID, RegionName(*D), Fl.Text,
                       D->PopClass(Fl.Class)});
            }
            // Chance and both balances move on after each throw, whether or not somebody left. Own
            // and Dest refer into B and DB, so the next neighbour sees the reduced surplus.
            Chance -= 100;
            ++Own;
            --Dest;
          } while (Roll <= Chance - 100 && Own < 0 && Dest >= 0 && C->PopClass(Fl.Class) > 0);
        }
        D->GetPopTotal();
      }
      C->GetPopTotal();
    }
    HostLog({"Ending CheckPopulationDynamic"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopulationDynamic", E, Step);
    return false;
  }
}

// ---- militancy, contentment and unrest -------------------------------------------------------

bool THost::CheckPopMilitantism() {
  // A region that is not national only drifts toward the middle; a national one takes the change
  // of each class, and martial law then acts on the result. CheckPopContentment reads the
  // militancy that is left here, so the order of the two phases matters.
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopMilitantism"});
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      // Cleared before the tests that skip a region, so that a region without a faction or a
      // drifting one does not keep the changes of an earlier pass.
      C->MilitancyChange = C->PoliceMilitancyChange = C->PoliceContentmentChange = 0;
      if (IsWater(R)) continue;
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F) continue;
      if (!F->IsNationalRegion(R)) {
        // One point per pass toward 50, from either side: 47 becomes 48 and 53 becomes 52. The
        // drift is not recorded in MilitancyChange.
        if (C->PopMilitancy != 50) C->SetPopMilitancy(C->PopMilitancy + (C->PopMilitancy < 50 ? 1 : -1));
        continue;
      }
      Step = StepText("Militantism check, Region ", *C);
      TRegion* View = F->Regions.Fetch(R, true);
      TRegionCmn::TClassValues V{};
      // Education scales the class modifiers 109 and up: at 50 they count in full, at 0 by half
      // and at 100 one and a half times.
      for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K)
        V[static_cast<size_t>(K)] =
            RandomRound(static_cast<double>(F->FM_GetFacModValue(109 + K)) * (C->PopEducation + 50) / 100.0);
      const int32_t Old = C->PopMilitancy;
      C->ChgPopMilitancyEx(V, true);
      // Measured from the stored value instead of summed from V, so it shows what the region
      // really took.
      C->MilitancyChange = C->PopMilitancy - Old;
      if (View && View->IsMartialLawApplied()) {
        const double P = Cmns->GetPoliceValue(R, F->UID, false);
        int32_t Wm = RandomRound(P / 100.0 * F->FM_GetFacModValue(115) / 100.0 * C->PopMilitancy / 100.0);
        Wm = std::min(Wm, C->PopMilitancy);
        int32_t Cc = RandomRound(static_cast<double>(Wm) * F->FM_GetFacModValue(116) / 100.0);
        Cc = std::min(Cc, C->PopContentment);
        C->PoliceMilitancyChange = Clamp32(-static_cast<int64_t>(Wm));
        C->PoliceContentmentChange = Clamp32(-static_cast<int64_t>(Cc));
        C->SetPopMilitancy(Clamp32(static_cast<int64_t>(C->PopMilitancy) + Wm));
        C->SetPopContentment(Clamp32(static_cast<int64_t>(C->PopContentment) + Cc));
      }
    }
    HostLog({"Ending CheckPopMilitantism"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopMilitantism", E, Step);
    return false;
  }
}

bool THost::CheckPopContentment() {
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopContentment"});
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      // Cleared ahead of the skips, as in CheckPopMilitantism, so that no figures of an earlier
      // pass remain.
      C->BaseContentmentChange = C->MilitancyContentmentChange = C->ReligionContentmentChange =
          C->EthnicContentmentChange = 0;
      if (IsWater(R)) continue;
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F) continue;
      if (!F->IsNationalRegion(R)) {
        if (C->PopContentment != 50) C->SetPopContentment(C->PopContentment + (C->PopContentment < 50 ? 1 : -1));
        continue;
      }
      Step = StepText("Contentment check, Region ", *C);
      TRegion* View = F->Regions.Fetch(R, true);
      // Four influences follow one another: the classes' base change, militancy, religion and
      // ethnic group. Old is taken again before each, so every field holds only its own share, and
      // each step starts from the contentment the previous one left.
      int32_t Old = C->PopContentment;
      C->ChgPopContentmentEx(Kinds(*F, 117), true);
      C->BaseContentmentChange = C->PopContentment - Old;
      // Militancy weighs on contentment, hence the minus sign: a class modifier of 500 at a
      // militancy of 40 gives 5 * 0.4 = 2, a change of -2.
      TRegionCmn::TClassValues M{};
      for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K)
        M[static_cast<size_t>(K)] =
            -RandomRound(static_cast<double>(F->FM_GetFacModValue(123 + K)) / 100.0 * C->PopMilitancy / 100.0);
      Old = C->PopContentment;
      C->ChgPopContentmentEx(M, false);
      C->MilitancyContentmentChange = C->PopContentment - Old;
      // The status selects one of the modifiers 141 to 143. The clamp keeps it from reaching the
      // ethnic modifiers that start at 144, and a region without a view counts as status 2.
      const int32_t RelStatus = View ? std::clamp(View->GetReligionStatus(), 0, 2) : 2;
      Old = C->PopContentment;
      C->SetPopContentment(
          Clamp32(static_cast<int64_t>(Old) + RandomRound(F->FM_GetFacModValue(141 + RelStatus) / 100.0)));
      C->ReligionContentmentChange = C->PopContentment - Old;
      const int32_t EthStatus = View ? std::clamp(View->GetEthnicStatus(), 0, 2) : 2;
      Old = C->PopContentment;
      C->SetPopContentment(
          Clamp32(static_cast<int64_t>(Old) + RandomRound(F->FM_GetFacModValue(144 + EthStatus) / 100.0)));
      C->EthnicContentmentChange = C->PopContentment - Old;
    }
    HostLog({"Ending CheckPopContentment"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopContentment", E, Step);
    return false;
  }
}

namespace {

// Percent of a national region's share of the stock value that a behaviour destroys.
int32_t PlunderPercent(int32_t Behavior) {
  // Meant for behaviours from 4 up, the only ones the caller passes; 7 takes the default.
  switch (Behavior) {
    case 4: return PopBhv_StockDestRiotLight;
    case 5: return PopBhv_StockDestRiotSevere;
    case 6: return PopBhv_StockDestRevoltLight;
    default: return PopBhv_StockDestRevoltSevere;
  }
}

// Rioters take one unit of one tradeable merchandise after another until their prices reach
// the budget; each merchandise at most once.
void PlunderStockpile(TFaction& F, TRegionCmn& C, int32_t Behavior) {
  const int32_t National = F.GetNationalRgns().Count();
  // The faction's stock value is spread evenly over its national regions, with at least 1 as
  // divisor. A value of 10000 over 20 regions gives a share of 500, and at 10 percent the rioters
  // have a budget of 50.
  const int32_t Share = RoundHalfEven(static_cast<double>(F.GetStockValue()) / std::max(1, National));
  int64_t Budget = RoundHalfEven(static_cast<double>(PlunderPercent(Behavior)) * Share / 100.0);
  if (Budget <= 0) return;
  const TWorld* W = F.GetWorld();
  const TMerchandises* Merchs = W ? W->GetMerchandises() : nullptr;
  const TEcoModule* Eco = W ? W->GetEcoModule() : nullptr;
  TWeightedDraw Bag;
  for (int32_t I = 0; I < F.Resources.Count(); ++I) {
    const int32_t K = F.Resources.Keys.GetInt(I);
    // Without a merchandise list nothing enters the bag, which is why the loop below can use
    // Merchs without testing it again.
    if (!Merchs || K < 0 || K >= Merchs->Count() || !Merchs->Get(K)->CanTrade) continue;
    // A tenth of the amount is the weight, so large stocks are hit more often: 57 counts as 6
    // copies, while 4 rounds to none and cannot be drawn.
    Bag.Add(K, F.Resources.IntValues.GetInt(I) / 10.0);
  }
  const int64_t Start = Budget;
  int32_t Taken = 0;
  // Taken is held below the starting budget, so a budget of 50 costs the faction at most 50 units
  // even where prices are below 1.
  while (!Bag.Empty() && Budget > 0 && Taken < Start) {
    const int32_t M = Bag.DrawAndRemove();
    if (M == MinInt) break;
    F.ChangeResource(M, -1);
    ++Taken;
    // The current price of the economy is used when there is one, else the merchandise's own. The
    // last unit may cost more than what is left, which takes the budget below 0 and ends the loop.
    Budget -= Eco ? Eco->GetPrice(M) : Merchs->Get(M)->Price;
  }
  if (Taken > 0) F.Events.MakeStockpilePlunderedEvent(C.UID, Taken);
}

// The rebels of an uprising join the uprising faction's stack in the region; militancy then
// moves by the uprising's size.
void RaiseUprising(TFaction& F, TRegionCmns& Cmns, TRegionCmn& C, int32_t Behavior) {
  int32_t UnitCity = -1, UnitWild = -1, UnitOther = -1, FacDefUID = -1, PopPerUnit = 0;
  F.GetUprisingInfos(UnitCity, UnitWild, UnitOther, FacDefUID, PopPerUnit);
  // A faction that names no rebels for wild or other terrain raises its city unit there. The city
  // unit itself has no substitute: without it the uprising is given up below.
  if (UnitWild < 0) UnitWild = UnitCity;
  if (UnitOther < 0) UnitOther = UnitCity;
  TFactions* List = Cmns.FactionList();
  const TFactionDef* RebelDef = FactionDefs && FacDefUID >= 0 ? FactionDefs->GetFactionByUID(FacDefUID, false) : nullptr;
  TFaction* Rebel = List && RebelDef ? List->GetFactionByDef(RebelDef) : nullptr;
  // The test on PopPerUnit also guards the division that gives the size. Leaving here skips the
  // change of militancy too.
  if (!Rebel || UnitCity < 0 || PopPerUnit <= 0) return;
  TRegion* View2 = Rebel->Regions.Fetch(C.UID, true);
  if (!View2) return;
  const int32_t Sides = std::max(1, Behavior == 6 ? PopBhV_RevoldDiceSidesLight : PopBhV_RevoldDiceSidesSev);
  std::bitset<256> All;
  All.set(255);
  // The die sets the share that rises, from 50 percent up, and units already standing there are
  // taken off. 50000 people at 1000 per unit with a die of 20 give 50 * 70 / 100 = 35; with 10
  // units present, 25 are raised.
  int64_t Size = RoundHalfEven(static_cast<double>(C.GetPopTotal()) / PopPerUnit * (Dice(Sides) + 50) / 100.0) -
                 static_cast<int64_t>(View2->GetNumOfUnitsOfTypes(All));
  if (Size > MaxUprisingUnits) {
    Log({"THost.CheckPopContentmentEffects", "Uprising of", Size, "units in region", C.UID, "reverting to",
         MaxUprisingUnits},
        sevWarning);
    Size = MaxUprisingUnits;
  }
  // Size is 0 or negative when enough rebels already stand in the region: then no units are raised
  // and no event is sent, but the militancy step at the end still runs with that size.
  if (Size > 0) {
    // The first stack of the region is joined only if its kind is 0; otherwise a new one is
    // created for the rebels.
    TGroup* G = View2->RegionGroups.empty() ? nullptr : View2->RegionGroups.front();
    if (!G || G->GetKind() != 0) G = Rebel->CreateGroup(View2, -2, "_genName", 0, 0, false, 0, 1);
    if (G) {
      // A city decides before the terrain does, so a city in wild terrain raises city rebels; the
      // other unit is left for what is neither.
      int32_t Def = UnitOther;
      if (Cmns.HasCityScapeStruc(C.UID))
        Def = UnitCity;
      else if (const TRegionDefs* Map = GetRegionDefs())
        if (const TTerrainDef* T = Map->GetTerrainDef(C.UID); T && T->IsWildTerrain()) Def = UnitWild;
      for (int64_t I = 0; I < Size; ++I)
        if (TUnit* U = G->CreateUnit(Def, -2, "_genName", 4)) U->FillFromUnitDef(-1, -1, -1, 0);
      // Updated once after the whole loop, not for each of up to MaxUprisingUnits units.
      G->Update(updMove);
    }
    Cmns.Update(C.UID, 16);
    F.Events.MakeSocialUprisingEvent(C.UID, static_cast<int32_t>(Size));
  }
  C.SetPopMilitancy(
      Clamp32(static_cast<int64_t>(C.PopMilitancy) + RandomRound(static_cast<double>(PopBhv_MilitModRevoltH_) * Size / 100.0)));
}

}  // namespace

bool THost::CheckPopContentmentEffects() {
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopContentmentEffects"});
    TRandomBag Bag;
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      if (IsWater(R)) continue;
      TRegionCmn* C = Cmns->Get(R);
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F || !F->IsNationalRegion(R)) continue;
      Step = StepText("Contentment Effect check, Region ", *C);
      Bag.Clear();
      // Each row of the matrix covers five points of contentment: 47 reads row 9, and 100 reads
      // row 20, the last.
      const int32_t Row = std::clamp(C->PopContentment / 5, 0, 20);
      for (int32_t I = 0; I < 10; ++I) Bag.Add(I, PopBehaviorMatrix[Row][I], false);
      // A row without any weight leaves the region's behaviour as it was.
      if (Bag.Count() == 0) continue;
      const int32_t Old = C->PopBehavior;
      // The bag holds column numbers, and behaviour is the column less 2, so the ten columns stand
      // for -2 to 7.
      int32_t New = Bag.Draw(true, false) - 2;
      // A jump as large as the threshold is shortened by one step toward the old behaviour: with a
      // threshold of 3, an old value of 0 and a draw of 5, the result is 4.
      if (std::abs(Old - New) >= PopBhvRubberBandThres) New += New < Old ? 1 : -1;
      if (New > 1) {
        // Enough police calm a behaviour above 1 by one step, and martial law adds to their
        // weight: 200 points with a modifier of 50 count as 300.
        int64_t P = Cmns->GetPoliceValue(R, F->UID, false);
        TRegion* View = F->Regions.Fetch(R, true);
        if (View && View->IsMartialLawApplied())
          P += RoundHalfEven(static_cast<double>(P) * F->FM_GetFacModValue(115) / 100.0);
        if (P >= PopBhv_PolicePtForBhvMod) --New;
      }
      C->PopBehavior = New;
      // This tests the behaviour after the police have acted, so a 4 lowered to 3 spares the
      // stockpile. Behaviours 6 and 7 both plunder and raise rebels.
      if (New >= 4) PlunderStockpile(*F, *C, New);
      if (New == 6 || New == 7) RaiseUprising(*F, *Cmns, *C, New);
    }
    HostLog({"Ending CheckPopContentmentEffects"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopContentmentEffects", E, Step);
    return false;
  }
}

// ---- education, religion and ethnic groups ---------------------------------------------------

bool THost::CheckPopEducation() {
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopEducation"});
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      // Cleared for skipped regions too, so that they show no change from an earlier pass.
      C->EducationChange = 0;
      if (IsWater(R)) continue;
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F || !F->IsNationalRegion(R)) continue;
      Step = StepText("Education check, Region ", *C);
      double Sum = 0;
      for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K)
        Sum += static_cast<double>(C->GetPopClassPerc(K)) * F->FM_GetFacModValue(135 + K) / 100.0;
      // The ceiling averages the six class terms, each a class's percent of the population times
      // its modifier. Shares of 60 and 40 percent with modifiers 600 and 300 give 360 + 120 = 480,
      // hence a ceiling of 80.
      const int32_t Ceiling = RoundHalfEven(Sum / 6.0);
      const int32_t Old = C->PopEducation;
      // An education above what the population supports sinks by one point per pass, and the
      // classes add nothing in that pass.
      if (Old > Ceiling) {
        C->SetPopEducation(Old - 1);
        C->EducationChange = -1;
        continue;
      }
      C->ChgPopEducationEx(Kinds(*F, 129), true);
      C->EducationChange = std::min(C->PopEducation, Ceiling) - Old;
    }
    HostLog({"Ending CheckPopEducation"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopEducation", E, Step);
    return false;
  }
}

bool THost::CheckPopEthnicsAndReligions() {
  TWorld& W = Game.World();
  if (!PopPhasesDue(W)) return true;
  TRegionCmns* Cmns = W.RegionCmns.get();
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckPopEthnicsAndReligions"});
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      if (IsWater(R)) continue;
      TRegionCmn* C = Cmns->Get(R);
      TFaction* F = RegionFaction(*Cmns, R);
      if (!F || !F->IsNationalRegion(R)) continue;
      const int32_t CapRel = F->GetCapitalReligion();
      const int32_t CapEth = F->GetCapitalEthnic();
      // Both values of the capital must be known; if either is -1 the region is left alone
      // altogether.
      if (CapRel == -1 || CapEth == -1) continue;
      TRegion* View = F->Regions.Fetch(R, true);
      if (!View) continue;
      Step = StepText("Religion check, Region ", *C);
      const int32_t RelStatus = View->GetReligionStatus();
      // The region's status picks one of the modifiers 147 to 149, held in hundredths: 300 means
      // three conversion steps in this pass.
      const int32_t N = RandomRound(F->FM_GetFacModValue(147 + std::clamp(RelStatus, 0, 2)) / 100.0);
      if (N == 0) continue;
      for (int32_t I = 0; I < N; ++I) {
        const int32_t Drawn = Cmns->GetRandomReligion(R, RelStatus == 0);
        // A step that draws the capital's own religion is used up without effect, so conversion
        // slows as that religion spreads.
        if (Drawn == CapRel) continue;
        // One point goes from the drawn religion to the capital's, so 60 and 40 become 59 and 41.
        // MinInt means that none was drawn; the capital's religion then gains without another
        // losing.
        if (Drawn != MinInt) C->ReligionPerc.SetValue(Drawn, -1, true, true);
        C->ReligionPerc.SetValue(CapRel, 1, true, true);
      }
      Step = StepText("Ethnic check, Region ", *C);
      const int32_t EthStatus = View->GetEthnicStatus();
      // The ethnic groups follow the same scheme with the modifiers 150 to 152 and their own
      // status.
      const int32_t NE = RandomRound(F->FM_GetFacModValue(150 + std::clamp(EthStatus, 0, 2)) / 100.0);
      for (int32_t I = 0; I < NE; ++I) {
        const int32_t Drawn = Cmns->GetRandomEthnic(R, EthStatus == 0);
        if (Drawn == CapEth) continue;
        if (Drawn != MinInt) C->EthnicPerc.SetValue(Drawn, -1, true, true);
        C->EthnicPerc.SetValue(CapEth, 1, true, true);
      }
    }
    HostLog({"Ending CheckPopEthnicsAndReligions"});
    return true;
  } catch (const std::exception& E) {
    ReportPhaseFailure("CheckPopEthnicsAndReligions", E, Step);
    return false;
  }
}
