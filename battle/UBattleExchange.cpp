// The exchange: one element fires at or assaults one enemy element. The first half builds
// the values of both sides factor by factor (terrain chart by fort level, breach,
// entrenchment, river crossing, beach landing, leaders, supply, ammunition, cohesion,
// losses); the second half turns them into chances, rolls the dice and books hits, routs and
// destroyed elements. Every factor goes to the battle log so that a reader can follow it.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "battle/UBattleEngine.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/ULocalize.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Two-decimal rounding of the exchange: half away from zero on the hundredths.
double RoundTo2(double X) { return std::trunc(X / 0.01 + 0.5) * 0.01; }

// printf's "%.2f", written without the format being read for every value.
std::string F2(double X) {
  char B[400];  // the longest finite double with two decimals fits
  // The error code needs no check: the longest value has a sign, 309 digits, a point and two
  // decimals, 313 characters in all, so the buffer cannot run out.
  const auto R = std::to_chars(B, B + sizeof B, X, std::chars_format::fixed, 2);
  return std::string(B, R.ptr);
}

// Values from the files can be large: products and sums stop at the 32-bit range.
int32_t Clamp32(double V) {
  // NaN and out-of-range values are caught before the cast, because converting them to an integer
  // is undefined. What passes is cut toward zero, so 2.9 gives 2.
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(V);
}
// The sum is formed in 64 bits and then clamped, so a full counter stays at its limit instead of
// wrapping to the other sign.
void Add32(int32_t& Counter, int64_t Amount) { Counter = Clamp32(static_cast<int64_t>(Counter) + Amount); }
int32_t Mul32(int64_t A, int64_t B) {
  // |A|, |B| < 2^31: the product fits 64 bits.
  return Clamp32(A * B);
}
// Half to even, kept within 32 bits.
int32_t Round32(double X) { return Clamp32(std::nearbyint(X)); }

// A penalty percentage scaled by a bonus percentage: 100 - ((100 - P) * F) div 100.
int32_t ScalePenalty(int32_t P, int32_t F) {
  // P is itself a percentage where 100 means no penalty. P = 60 is a penalty of 40; with F = 50
  // half of it remains and the result is 80, with F = 100 it stays 60, and with F = 0 it vanishes
  // to 100. The division cuts toward zero.
  return Clamp32(100 - (static_cast<int64_t>(100) - P) * F / 100);
}

// The flags one element books in a stretch of the exchange that changes nothing RecordFlag
// reads (stacks, units, factions, log entries): booked together when the stretch ends, or
// when it is left by an exception, as RecordFlag would have booked them one by one.
class TFlagBatch {
public:
  // The engine and the element are only referred to, so both must outlive the batch. A batch
  // serves one element; a second element needs its own.
  TFlagBatch(TBattleEngine& Engine, TSubUnit* Element) : FEngine(Engine), FElement(Element) {}
  // A copy would hold the same pending flags and book them a second time when destroyed, so
  // copying is ruled out.
  TFlagBatch(const TFlagBatch&) = delete;
  TFlagBatch& operator=(const TFlagBatch&) = delete;
  // Leaving the scope by an exception also books what was added so far, so the record matches the
  // steps that were really taken.
  ~TFlagBatch() { Flush(); }
  [[gnu::always_inline]] void Add(int32_t Flag, int32_t Value) {
    // A full array is booked early, which keeps the order of the flags and means a stretch with
    // more than twelve of them loses none.
    if (FCount == FFlags.size()) Flush();
    FFlags[FCount++] = {Flag, Value};
  }
  void Flush() {
    FEngine.RecordFlags(FElement, FFlags.data(), FCount);
    // Emptying the batch lets it be used again, and it keeps the destructor from booking the same
    // flags twice after an explicit call.
    FCount = 0;
  }

private:
  TBattleEngine& FEngine;
  TSubUnit* FElement;
  // Only the first FCount entries count; those behind them are left over from before the last
  // flush or were never set.
  std::array<std::pair<int32_t, int32_t>, 12> FFlags;
  size_t FCount = 0;
};

// The chart values of the exchange.
struct TChart {
  // Fire values are percentages that get multiplied, so 100 is neutral; protection and TQ are
  // points that get added, so 0 is. With no terrain these defaults are what the exchange uses.
  int32_t ATKFire = 100, DEFFire = 100;
  int32_t ATKProt = 0, DEFProt = 0;
  // The Atk or Def prefix tells whose element the value belongs to, the ATKTQ or DEFTQ part which
  // chart column it comes from. Both columns are kept, and the offensive or defensive one is
  // picked later for each side.
  int32_t AtkATKTQ = 0, AtkDEFTQ = 0;
  int32_t DefATKTQ = 0, DefDEFTQ = 0;
};

}  // namespace

// A unit whose first element that is no lone leader is of a family that is neither a supply
// family nor the mark of none is passed over there: its common family can only be that family
// or none.
bool StackHasSupplyUnit(const TGroup& G) {
  // Stops at the first supply unit found. Each unit is first judged by a cheap look at one
  // element, and the full question is put only to units this look cannot rule out.
  for (const auto& U : G) {
    bool Other = false;
    for (const auto& E : *U) {
      // A lone leader has a model of one hit: the model is looked up once.
      const TModel* M = E->GetModel();
      // The cheap test on the model's hits comes first, so the element is asked whether it is a
      // leader only when it could be one.
      if (M && M->Hits == 1 && E->IsLeaderOnly()) continue;
      const int32_t F = M ? M->Family : -1;
      Other = F != 72 && F != 95 && F != FamilyNone;
      break;
    }
    // A unit without elements, or made only of lone leaders, leaves Other false and still gets the
    // full question.
    if (!Other && U->IsSupplyUnit()) return true;
  }
  return false;
}

// Keeps one answer per group, found by the group's address, and walks the stack again only when
// the units or their elements have changed since the answer was taken.
bool TBattleEngine::SupplyUnitPresent(const TGroup& G) {
  TSupplyPresence* K = nullptr;
  for (TSupplyPresence& X : FSupplyPresence)
    if (X.Group == &G) {
      K = &X;
      break;
    }
  // The address alone proves nothing about the contents, so the kept unit list, the element list
  // marks and the two change counters are all handed over for comparison before the answer is
  // reused.
  if (K && forcesrules::UnitsStillAsRead(G, K->Units, K->Lists, K->UnitsAt, K->ElementsAt)) return K->Present;
  // An outdated entry is refilled in place; a new one is added only for a group that has none, so
  // no group gets two entries.
  if (!K) K = &FSupplyPresence.emplace_back();
  K->Group = &G;
  K->Present = StackHasSupplyUnit(G);
  // The old lists must go before the refill, or the entry would hold the units of both readings
  // and no longer describe the group.
  K->Units.clear();
  K->Lists.clear();
  for (int32_t I = 0; I < G.Count(); ++I) {
    // The unit and its element list mark are pushed together, so the same index in both lists
    // means the same unit.
    K->Units.push_back(G.Get(I));
    K->Lists.push_back(G.Get(I)->ElementsChanged());
  }
  K->UnitsAt = G.UnitsChanged();
  K->ElementsAt = TUnit::ElementsTouched();
  return K->Present;
}

// Runs one whole exchange. Range above 0 is fire, anything else an assault. It picks the chart
// values, works out both sides' strengths, turns them into the chances H and CC, rolls for each
// chance above 0, applies hits through Hit and then books destroyed elements. The result is true
// when the exchange ran to its end, even if both sides missed, and false when an element or the
// crossing terrain is missing.
bool TBattleEngine::MakeDamage(TSubUnit* Attacker, TSubUnit* Defender, int32_t Range, int32_t Round,
                               const TTerrainDef* Terrain, int32_t Weather, TStructure* Structure) {
  bool Result = false;
  // A. Header.
  BattleLine("");
  // The number shown is the count after this action. It goes up even if the exchange is then
  // abandoned, so numbers in the log are not reused.
  BattleLine("*** Start of action #", ActionCounter + 1, "***");
  ++ActionCounter;
  // Each way out after the header calls this, so that a started block in the log also gets its end
  // line.
  const auto Close = [&]() {
    BattleLine("*** End of action ***");
    BattleLine("");
  };
  if (!Attacker || !Defender) {
    Log({"TBattleEngine.MakeDamage", "No element to fight"}, sevError, true, false, 0);
    Close();
    return false;
  }
  // An exception abandons this exchange only. Whatever was booked before it, such as ammunition,
  // cohesion or hits, stays booked.
  try {
    TUnit* AU = Attacker->GetUnit();
    TUnit* DU = Defender->GetUnit();
    TGroup* AG = Attacker->GetGroup();
    TGroup* DG = Defender->GetGroup();
    TFaction* AF = Attacker->GetFaction();
    TFaction* DF = Defender->GetFaction();
    const TModel* AM = Attacker->GetModel();
    const TModel* DM = Defender->GetModel();
    // All eight are used without further checks below, so one missing pointer ends the exchange
    // here, by way of the handler at the bottom, before anything is spent.
    if (!AU || !DU || !AG || !DG || !AF || !DF || !AM || !DM)
      throw std::runtime_error("element without unit, group, faction or model");
    const bool Fire = Range > 0;
    // The records of this exchange go to these two elements' factions.
    BeginExchange(Attacker, Defender);
    const int32_t AST = AM->SubType, DST = DM->SubType;

    if (FullDebug)
      BattleLog({AG->Posture == 0 ? "Attacker belong to a attacking group" : "Attacker belong to a  defending group",
                 "SubType:", GetUnitTypeName(AST),
                 DG->Posture == 0 ? "Defender belong to a attacking group" : "Defender belong to a  defending group",
                 "SubType:", GetUnitTypeName(DST)});
    // The two consistency checks are errors of the data, not of the run: reported, the
    // exchange goes on.
    if (AG->GetRetreatState() == 3 && AG->Posture == 0) {
      const TLogValues V{"TBattleEngine.MakeDamage", "Erroneous logic: The group", AG->UID, AG->GetName(),
                         "is in offensive posture but is not staying in battle"};
      Log(V, sevError, true, false, 0);
      BattleLog(V, sevError, true);
    }
    if (DG->GetRetreatState() == 3) {
      const TLogValues V{"TBattleEngine.MakeDamage", "Erroneous logic: The group", DG->UID, DG->GetName(),
                         "is being fired upon /assaulted but is flagged has having retreated from battle"};
      Log(V, sevError, true, false, 0);
      BattleLog(V, sevError, true);
    }

    // B. Context.
    const bool AOwns = Structure && Structure->FactionUID == AF->UID;
    // The defender also counts as holding the structure when an ally owns it, while the attacker
    // must own it himself.
    const bool DHolds =
        Structure && (Structure->FactionUID == DF->UID || DF->IsAllyUID(Structure->FactionUID));
    // Posture alone does not decide: inside a structure that a side does not hold, it fights with
    // its offensive values even if its group stands on the defensive. These two flags pick the
    // chart columns and the kind of fire used further down.
    const bool AOff = AG->Posture == 0 || (Structure && !AOwns);
    const bool DOff = DG->Posture == 0 || (Structure && !DHolds);

    if (Fire) {
      // Clearing the mark makes elements of this kind pay ammunition for each shot. For the others
      // a mark still set from an earlier shot means that this one costs nothing.
      if (AM->Kind == 2) Attacker->NoActionMark = 0;
      // Despite its name, the mark at 1 says that the ammunition has been paid. If the stock does
      // not cover the usage, nothing is taken, the mark stays 0 and the fire value is halved
      // later.
      if (Attacker->NoActionMark == 0 && Attacker->GetAmmoUsage() <= Attacker->Ammo) {
        Attacker->Ammo -= Attacker->GetAmmoUsage();
        Attacker->NoActionMark = 1;
      }
    }
    // The effort of acting costs 2 points before any value is computed, so the flag booked next
    // and the cohesion factor below already see the lower figure.
    if (rulCohesion) Attacker->SetCohesion(Attacker->GetCohesion() - 2);
    RecordFlag(Attacker, 4, Attacker->GetCohesion());
    RecordFlag(Defender, 4, Defender->GetCohesion());

    const int32_t TerrainUID = Terrain ? Terrain->UID : -1;
    // The groups refill one record per call: the values are kept, not the record.
    TBattleBonusAbiDesc ABonus, DBonus;
    // The pointer is kept next to the copy because the assault branch reads the assault percentage
    // from the live record. A null pointer leaves the copy at its default values.
    TBattleBonusAbiDesc* ALive = AG->GetBattleBonuses(TerrainUID, Attacker, Defender);
    if (ALive) ABonus = *ALive;
    TBattleBonusAbiDesc* DLive = DG->GetBattleBonuses(TerrainUID, Defender, Attacker);
    if (DLive) DBonus = *DLive;

    int32_t WindPerc = 100;
    // The gauge must be strictly higher than the defender's; at equal gauges the percentage stays
    // 100 and the fire branch applies no bonus.
    if (AM->Kind == 2 && AM->UsesWindGauge && AG->WindGauge > DG->WindGauge) {
      WindPerc = 115;
      if (FullDebug) BattleLog({"Ship", Attacker->GetName(), "has the wind gauge over", Defender->GetName()});
    }
    if (FullDebug) {
      if (ABonus.HasEffect())
        BattleLog({"Leader Battle Bonus (attacker):", "OffFire(%):", BonusOff(ABonus), "DefFire(%):", BonusDef(ABonus),
                   "Assault(%):", BonusAslt(ABonus), "TQ Bonus(pts):", BonusDisc(ABonus), "Prot Bonus(pts):",
                   BonusProt(ABonus)});
      if (DBonus.HasEffect())
        BattleLog({"Leader Battle Bonus (receiver):", "OffFire(%):", BonusOff(DBonus), "DefFire(%):", BonusDef(DBonus),
                   "Assault(%):", BonusAslt(DBonus), "TQ Bonus(pts):", BonusDisc(DBonus), "Prot Bonus(pts):",
                   BonusProt(DBonus)});
    }

    // The level matters only for forts and is at least 1, so open ground, other structures and a
    // fort of level 0 all read the chart at level 1.
    const int32_t N = Structure && Structure->IsFort() ? std::max(1, Structure->Level) : 1;
    TChart C;
    if (Terrain) {
      // Fire is read for the attacker's subtype, protection for the defender's, and TQ for both.
      // The fort level goes into each column but the offensive fire one, which is read at level 1.
      C.ATKFire = Terrain->GetATKFire(Weather, AST, 1);
      C.DEFFire = Terrain->GetDEFFire(Weather, AST, N);
      C.ATKProt = Terrain->GetATKProt(Weather, DST, N);
      C.DEFProt = Terrain->GetDEFProt(Weather, DST, N);
      C.AtkATKTQ = Terrain->GetATKTQ(Weather, AST, N);
      C.AtkDEFTQ = Terrain->GetDEFTQ(Weather, AST, N);
      C.DefATKTQ = Terrain->GetATKTQ(Weather, DST, N);
      C.DefDEFTQ = Terrain->GetDEFTQ(Weather, DST, N);
    } else {
      Log({"TBattleEngine.MakeDamage", "No battleground terrain, neutral values used"}, sevWarning, true, false, 0);
    }
    if (Structure && Structure->IsBreached()) {
      // A breach takes away most of what the walls give: fire of 60 percent rises to 80 while 95
      // stays, and a protection of 6 drops to 1. The river and beach charts are skipped inside a
      // structure, so nothing is added on top of these limits.
      C.ATKFire = std::max(C.ATKFire, 80);
      C.DEFFire = std::max(C.DEFFire, 80);
      for (int32_t* V : {&C.ATKProt, &C.DEFProt, &C.AtkATKTQ, &C.AtkDEFTQ, &C.DefATKTQ, &C.DefDEFTQ})
        *V = std::clamp(*V, -1, 1);
      AddNote(14, AF, Attacker->GetName());
      if (!AOwns) RecordFlag(Attacker, 9, 1);
    }
    // The chart is captured by reference, so each call shows the values as they stand at that
    // moment, before or after a river or beach.
    const auto LogChart = [&]() {
      if (AG->Posture == 0)
        BattleLog({"Attacker", Attacker->GetName(), "(Fire:", C.ATKFire, "TQ:", C.AtkATKTQ, ")"});
      else
        BattleLog({"Attacker", Attacker->GetName(), "(Fire:", C.DEFFire, "TQ:", C.AtkDEFTQ, ")"});
      if (DG->Posture == 0)
        BattleLog({"Defender", Defender->GetName(), "(Prot:", C.ATKProt, "TQ:", C.DefATKTQ, ")"});
      else
        BattleLog({"Defender", Defender->GetName(), "(Prot:", C.DEFProt, "TQ:", C.DefDEFTQ, ")"});
    };
    if (FullDebug) {
      BattleLog({"Terrain:", Terrain ? Terrain->Name : std::string(), "Weather:",
                 Terrain ? Terrain->GetWeatherName(Weather) : std::string(), "Complete list of values from TEC:"});
      LogChart();
    }
    if (DHolds && C.DEFProt > 0) RecordFlag(Defender, 7, C.DEFProt);

    int32_t EntrProt = 0, EntrPenalty = 0;
    if (DG->Posture != 0 && DG->Entrenchment > 0) {
      const int32_t E = DG->Entrenchment;
      // Protection is the level plus one, but at most bmbMinEntrenchLevel. Were that 5, level 3
      // would give 4 and levels 4 and above would give 5.
      EntrProt = std::min(E, bmbMinEntrenchLevel - 1) + 1;
      // Taken from the assaulter's strength. The square root makes it grow slowly: level 4 has a
      // root of 2, level 9 one of 3. The fire branch does not use it.
      EntrPenalty = -RandomRound(std::sqrt(static_cast<double>(E)));
      RecordFlag(Defender, 10, E);
    }

    // A second chart (river or beach) on top of the first, its penalties scaled by a bonus.
    const auto Overlay = [&](const TTerrainDef& X, int32_t Perc) {
      // The two fire percentages are multiplied: 80 on the battleground and 50 from the river give
      // 40 with Perc at 100. With Perc at 50 the river counts as 75 and the result is 60.
      C.ATKFire = Mul32(C.ATKFire, ScalePenalty(X.GetATKFire(Weather, AST, 1), Perc)) / 100;
      C.DEFFire = Mul32(C.DEFFire, ScalePenalty(X.GetDEFFire(Weather, AST, 1), Perc)) / 100;
      // Protection and TQ are added as points and are not scaled by Perc; a leader's bonus softens
      // the fire penalty alone.
      Add32(C.ATKProt, X.GetATKProt(Weather, DST, 1));
      Add32(C.DEFProt, X.GetDEFProt(Weather, DST, 1));
      Add32(C.AtkATKTQ, X.GetATKTQ(Weather, AST, 1));
      Add32(C.AtkDEFTQ, X.GetDEFTQ(Weather, AST, 1));
      Add32(C.DefATKTQ, X.GetATKTQ(Weather, DST, 1));
      Add32(C.DefDEFTQ, X.GetDEFTQ(Weather, DST, 1));
    };
    if (AG->BattleCrossing != -1) {
      // Within a structure the fight is not at the river bank, so the crossing changes nothing.
      if (Structure) {
        if (FullDebug)
          BattleLog({"The group of the firing/assaulting unit is crossing an obstacle, but exchange is in a structure"});
      } else {
        // Looked up without the list's own critical report: a missing crossing terrain is an
        // error of the data that abandons this exchange only.
        const TTerrainDef* X = TerrainDefs && AG->BattleCrossing >= 0 && AG->BattleCrossing < TerrainDefs->Count()
                                   ? TerrainDefs->Get(AG->BattleCrossing)
                                   : nullptr;
        // This is found only after the attacker has paid ammunition and cohesion, and those stay
        // spent.
        if (!X) {
          Log({"TBattleEngine.MakeDamage", "Erroneous logic, this group", AG->GetName(),
               "is supposed to cross a river, but no river found"},
              sevError, true, false, 0);
          // This return skips the common end of the method, so the log block has to be closed
          // here.
          Close();
          return false;
        }
        Overlay(*X, BonusCrossingPerc(ABonus));
        if (FullDebug)
          BattleLog({"The group of the firing/assaulting unit is crossing a river, adjusted Terrains effects are:"});
        AddNote(15, AF, Attacker->GetName());
        RecordFlag(Attacker, 12, 1);
        LogChart();
      }
    }
    const TTerrainDef* Beach = TerrainDefs ? TerrainDefs->BeachTerrain : nullptr;
    // Compares the definition itself, not a property of it. The battleground chart is then already
    // the beach's, and the overlay applies it once more: fire of 80 with Perc at 100 ends at 64, a
    // protection of 2 at 4.
    if (Beach && Terrain == Beach) {
      if (Structure) {
        if (FullDebug) BattleLog({"The group of the firing/assaulting unit is landing, but exchange is in a structure"});
      } else {
        Overlay(*Beach, BonusLandingPerc(ABonus));
        if (FullDebug)
          BattleLog({"The group of the firing/assaulting unit is landing on a beach, adjusted Terrains effects are:"});
        AddNote(16, AF, Attacker->GetName());
        RecordFlag(Attacker, 13, 1);
        LogChart();
      }
    }

    // Picked after the river and beach have been added, so these totals hold everything the ground
    // does to TQ. They feed the assault TQ, the cohesion factors and the rout check.
    const int32_t AChartTQ = AOff ? C.AtkATKTQ : C.AtkDEFTQ;
    const int32_t DChartTQ = DOff ? C.DefATKTQ : C.DefDEFTQ;
    // Needs both the order and a surprise strictly above the attacker's defence against it; a tie
    // is no ambush.
    const bool Ambush = DG->HasSpecOrder(8) && DG->Surprise > AG->SurpriseDefence;
    // Each branch fills only its own values and the rest stay 0. In a fire exchange the receiver's
    // TQ is 0, so the penalties below leave it at 0.
    double FireValue = 0, AsltTQ = 0, AsltValue = 0, RecvProt = 0, RecvTQ = 0, RecvAslt = 0;
    // The values below read the two stacks' cohesion abilities many times over and change
    // nothing those read: the stacks are walked once for them all.
    std::optional<forcesrules::TCohesionWalk> CohesionWalk;
    // Its scope is wider than the two branches on purpose, so that both share one walk; it is
    // ended by hand before the dice are thrown.
    if (!PlainCohesionReads) CohesionWalk.emplace();

    if (Fire) {
      // C. Fire value.
      double F = AOff ? Attacker->GetOffFire(Range) : Attacker->GetDefFire(Range);
      // Inlined: a fire exchange takes a dozen steps, and the call cost more than the step.
      const auto Step = [&](double Factor, const char* Text) __attribute__((always_inline)) {
        // Rounding after each factor makes the result depend on the order of the steps: 3.33 at 80
        // percent goes on as 2.66, not 2.664. Moving a step can shift the final value by
        // hundredths.
        F = RoundTo2(F * Factor);
        if (FullDebug) BattleLog({Text, F2(F)});
      };
      if (FullDebug) BattleLog({"Firer base fire: ", F2(F)});
      Step((AOff ? C.ATKFire : C.DEFFire) / 100.0, "Firer value with terrain: ");
      // The firer's flags of its value, booked together below.
      TFlagBatch AFlags(*this, Attacker);
      const double L = LeaderCommandEffect(Attacker, Defender, Range);
      Step(L / 100.0, "Firer value with leader tactical rating: ");
      AFlags.Add(14, Round32(L));
      const int32_t BB = AOff ? BonusOff(ABonus) : BonusDef(ABonus);
      // A factor of 100 changes nothing, so the step and its log line are left out, but the flag
      // is booked with either value.
      if (BB != 100) Step(BB / 100.0, "Firer value with leader battle ability: ");
      AFlags.Add(16, BB);
      // A TQ of 5 is neutral and each point counts 5 percent: 7 gives 110 percent, 3 gives 90. The
      // leader's discipline bonus counts as TQ points here.
      Step(Clamp32((static_cast<int64_t>(Attacker->GetTQ()) + BonusDisc(ABonus) - 5) * 5 + 100) / 100.0,
           "Firer value with TQ correction: ");
      if (rulCohesion) Step(Attacker->GetCohesionEfficiency(Range, 10 * AChartTQ) / 100.0, "Firer value with cohesion: ");
      if (!AU->IsSupplied()) {
        Step((100 - Attacker->GetSupCbtPen()) / 100.0, "Lacking general supplies, Firer value: ");
        AddNote(17, AF, Attacker->GetName());
        AFlags.Add(18, 1);
      } else {
        AFlags.Add(18, 0);
      }
      // The mark is still 0 only when the ammunition could not be paid at the start, and such an
      // element fires at half value.
      if (Attacker->NoActionMark == 0) {
        Step((100 - 50) / 100.0, "Lacking Ammos, Firer value: ");
        AddNote(18, AF, Attacker->GetName());
        AFlags.Add(19, 1);
      } else {
        AFlags.Add(19, 0);
      }
      // Supply present: a supply unit of the group, or of a group standing in the same place.
      const char* SupplyText = nullptr;
      TRegion* Where = AG->pStartRegion();
      if (AG->GetKind() == 0) {
        if (SupplyUnitPresent(*AG)) SupplyText = "Firer value with Supply Unit presence: ";
        else if (AG->InCS == 1 && Where && (Where->GetRandomGroup(8 | 4096) || Where->GetRandomGroup(4096)))
          SupplyText = "Firer value with Supply Unit presence: ";
      }
      // The depot is looked for only if no supply unit was found. The text doubles as the sign
      // that a bonus is due, so the 110 percent is given once however many sources there are.
      if (!SupplyText && Where && Where->RegionStructures && Where->RegionStructures->GetDepot())
        SupplyText = "Firer value with Depot presence: ";
      if (SupplyText) {
        Step(110 / 100.0, SupplyText);
        AddNote(19, AF, Attacker->GetName());
        AFlags.Add(20, 1);
      }
      if (AG->HasSpecOrder(7)) {
        Step((100 - 20) / 100.0, "Force Marching, Firer value: ");
        AddNote(20, AF, Attacker->GetName());
        AFlags.Add(21, 1);
      } else {
        AFlags.Add(21, 0);
      }
      if (WindPerc > 100) {
        F = RoundTo2(F * WindPerc / 100.0);
        if (FullDebug) BattleLog({"NAVAL:", "Wind Gauge bonus, Firer value: ", F2(F)});
        AddNote(13, AF, Attacker->GetName());
        AFlags.Add(6, 1);
      } else {
        AFlags.Add(6, 0);
      }
      if (AST == 4 && AG->Posture != 0) {
        const int32_t E = AG->Entrenchment;
        // Each level of the firer's own entrenchment multiplies again: were cbtProtCoef 90, the
        // factor would be 1.10 and three levels would give 1.331. Rounding waits until after the
        // loop, so small gains are not lost at each level.
        for (int32_t I = 0; I < E; ++I) F = F * ((200 - cbtProtCoef) / 100.0);
        F = RoundTo2(F);
        if (FullDebug) BattleLog({"Artillery trench bonus, Firer value: ", F2(F)});
        if (E > 2) AddNote(21, AF, Attacker->GetName());
        AFlags.Add(22, 1);
      }
      if (Ambush) {
        // An ambush works on both sides of the sum: it halves the fire here and adds 2 to the
        // receiver's protection below.
        Step(50 / 100.0, "Defenser is ambushing us, Firer value: ");
        AddNote(22, DF, DG->GetName());
        AFlags.Add(23, 1);
      } else {
        AFlags.Add(23, 0);
      }
      Step(Attacker->GetHitsFactor() / 100.0, "Firer value with penalty from losses: ");
      if (DG->Posture == 2 || Defender->BattleMark != 0) {
        Step(115 / 100.0, "Firer value with bonus from firing on passive posture target: ");
        AFlags.Add(24, 1);
      } else {
        AFlags.Add(24, 0);
      }
      // Books the firer's flags before the receiver's part begins; otherwise they would wait for
      // the end of the branch.
      AFlags.Flush();
      FireValue = F;
      if (FullDebug) BattleLog({"Firer final fire value: ", F2(F)});

      // E. Receiver protection.
      double P = Defender->GetProtection();
      if (FullDebug) BattleLog({"Receiver base protection: ", F2(P)});
      // Unlike fire, protection is a sum of points, so the order of these additions does not
      // matter. The total may be negative, and the penalty step below allows for that.
      P += DOff ? C.ATKProt : C.DEFProt;
      if (FullDebug) BattleLog({"Receiver protection with terrain: ", F2(P)});
      P += EntrProt;
      if (FullDebug) BattleLog({"Receiver protection with entrenchment: ", F2(P)});
      if (BonusProt(DBonus) != 0) {
        P += BonusProt(DBonus);
        if (FullDebug) BattleLog({"Receiver protection with leader battle ability: ", F2(P)});
      }
      if (Ambush) {
        P += 2;
        if (FullDebug) BattleLog({"Defenser is ambushing , Protection with Ambush bonus: ", F2(P)});
        AddNote(22, DF, DG->GetName());
      }
      RecvProt = P;
      if (FullDebug) BattleLog({"Receiver final Prot value: ", F2(P)});
    } else {
      // D. Assaulter TQ and assault value.
      double T = Attacker->GetTQ() + BonusDisc(ABonus);
      if (FullDebug) BattleLog({"Assaulter base  + BB-abi TQ: ", F2(T)});
      // Terrain is added before the leader, supply and marching percentages, so those scale the
      // ground's points as well as the element's own.
      T = RoundTo2(T + AChartTQ);
      if (FullDebug) BattleLog({"Assaulter TQ with terrain: ", F2(T)});
      // The assaulter's flags of its values, booked together below.
      TFlagBatch AFlags(*this, Attacker);
      const double L = LeaderCommandEffect(Attacker, Defender, Range);
      T = RoundTo2(T * L / 100.0);
      if (FullDebug && L != 100) BattleLog({"Assaulter value with leader tactical rating: ", F2(T)});
      AFlags.Add(14, Round32(L));
      if (!AU->IsSupplied()) {
        T = RoundTo2(T * (100 - Attacker->GetSupCbtPen()) / 100.0);
        if (FullDebug) BattleLog({"Lacking general supplies, Assaulter value: ", F2(T)});
        AddNote(17, AF, Attacker->GetName());
        AFlags.Add(18, 1);
      } else {
        AFlags.Add(18, 0);
      }
      if (AG->HasSpecOrder(7)) {
        // Forced marching costs 15 percent of TQ in an assault, against 20 percent of the value
        // when firing.
        T = RoundTo2(T * (100 - 15) / 100.0);
        if (FullDebug) BattleLog({"Force Marching, Assaulter value: ", F2(T)});
        AddNote(20, AF, Attacker->GetName());
        AFlags.Add(21, 1);
      } else {
        AFlags.Add(21, 0);
      }
      AsltTQ = T;
      if (FullDebug) BattleLog({"Assaulter final TQ value: ", F2(T)});
      // The argument tells the attacking side from the defending one; the receiver asks with
      // false.
      double V = Attacker->GetAssault(true);
      if (FullDebug) BattleLog({"Assaulter base value : ", F2(V)});
      // The penalty is zero or negative and comes in first, so every later percentage acts on the
      // strength already reduced by the trenches.
      V += EntrPenalty;
      if (FullDebug && EntrPenalty != 0) BattleLog({"Assaulter Assault with entrench penalty from defender: ", F2(V)});
      if (rulCohesion) {
        V = RoundTo2(V * Attacker->GetCohesionEfficiency(Range, 10 * AChartTQ) / 100.0);
        if (FullDebug) BattleLog({"Assaulter value with cohesion: ", F2(V)});
      }
      // The cohesion query may have refilled the group's record: its assault percent is read.
      const int32_t AA = ALive ? BonusAslt(*ALive) : 100;
      if (AA != 100) {
        V = RoundTo2(V * AA / 100.0);
        if (FullDebug) BattleLog({"Assaulter value with leader battle ability: ", F2(V)});
        AFlags.Add(16, AA);
      }
      if (Ambush) {
        // An ambush leaves an assault a quarter of its strength, a harder cut than the half left
        // to fire.
        V = RoundTo2(V * 25 / 100.0);
        if (FullDebug) BattleLog({"Defenser is ambushing us, Assaulter value: ", F2(V)});
        AddNote(22, DF, DG->GetName());
        AFlags.Add(23, 1);
      } else {
        AFlags.Add(23, 0);
      }
      V = RoundTo2(V * Attacker->GetHitsFactor() / 100.0);
      if (FullDebug) BattleLog({"Assaulter value with penalty from losses: ", F2(V)});
      // The attacker's flags are booked here so that they come before the receiver's, whose batch
      // opens below.
      AFlags.Flush();
      AsltValue = V;
      if (FullDebug) BattleLog({"Assaulter final Assault value: ", F2(V)});

      // F. Receiver TQ and assault value.
      double Q = Defender->GetTQ() + BonusDisc(DBonus);
      if (FullDebug) BattleLog({"Receiver base  + BB-abi TQ: ", F2(Q)});
      Q = RoundTo2(Q + DChartTQ);
      if (FullDebug) BattleLog({"Receiver TQ with terrain: ", F2(Q)});
      // The receiver's flags of its values, booked together below.
      TFlagBatch DFlags(*this, Defender);
      const double LD = LeaderCommandEffect(Defender, Attacker, Range);
      Q = RoundTo2(Q * LD / 100.0);
      if (FullDebug && LD != 100) BattleLog({"Receiver TQ with leader tactical rating: ", F2(Q)});
      DFlags.Add(14, Round32(LD));
      if (!DU->IsSupplied()) {
        Q = RoundTo2(Q * (100 - Defender->GetSupCbtPen()) / 100.0);
        if (FullDebug) BattleLog({"Lacking general supplies, Receiver value: ", F2(Q)});
        DFlags.Add(18, 1);
      } else {
        DFlags.Add(18, 0);
      }
      if (DG->HasSpecOrder(7)) {
        Q = RoundTo2(Q * (100 - 15) / 100.0);
        if (FullDebug) BattleLog({"Force Marching, Reicever value: ", F2(Q)});
        DFlags.Add(21, 1);
      } else {
        DFlags.Add(21, 0);
      }
      RecvTQ = Q;
      if (FullDebug) BattleLog({"Receiver final TQ value: ", F2(Q)});
      double W = Defender->GetAssault(false);
      if (Attacker->Charging != 0 && Defender->HasAttribute("*countercharge*")) {
        int64_t S = Defender->GetTQ();
        // The leader of the unit helps with his full defensive rating. Only if the unit has none
        // does the group's leader step in, with half of his: a rating of 4 then adds 2.
        if (TSubUnit* UL = DU->GetLeader()) S += UL->GetDefensive();
        else if (TSubUnit* GL = DG->GetLeader()) S += Round32(GL->GetDefensive() * 50 / 100.0);
        S += BonusCChargeMod(DBonus);
        // Rolling at or under the sum forms the square. It cancels the attacker's charge bonus and
        // doubles the defender's counter hit, both in Hit.
        if (Dice(20) <= S) {
          Defender->BattleMark3 = 1;
          PlayBattleSound(FRegionUID, Defender, PresentationDice(2) == 1 ? 7 : 15, 30);
          if (FullDebug) BattleLog({Defender->GetName(), "is forming square."});
          DFlags.Add(25, 1);
        } else {
          Defender->BattleMark3 = 0;
          if (FullDebug) BattleLog({Defender->GetName(), "failed forming square."});
          DFlags.Add(25, 0);
        }
      } else {
        // Without a charge to answer, the mark is cleared, or a square from an earlier assault
        // would still count in this one.
        Defender->BattleMark3 = 0;
      }
      if (rulCohesion) {
        W = RoundTo2(W * Defender->GetCohesionEfficiency(Range, 10 * DChartTQ) / 100.0);
        if (FullDebug) BattleLog({"Receiver value with cohesion: ", F2(W)});
      }
      const int32_t DA = DLive ? BonusAslt(*DLive) : 100;
      if (DA != 100) {
        W = RoundTo2(W * DA / 100.0);
        if (FullDebug) BattleLog({"Receiver value with leader battle ability: ", F2(W)});
        DFlags.Add(16, DA);
      }
      W = RoundTo2(W * Defender->GetHitsFactor() / 100.0);
      if (FullDebug) BattleLog({"Receiver value with penalty from losses: ", F2(W)});
      DFlags.Flush();
      RecvAslt = W;
      if (FullDebug) BattleLog({"Receiver final Assault value: ", F2(W)});
    }

    // G. Penalties on the receiver.
    const auto Penalize = [&](int32_t Perc, const char* Text) {
      // A positive protection shrinks, but a negative one is divided so that it gets worse: at 80
      // percent, -2 becomes about -2.5, where multiplying would have improved it to -1.6.
      RecvProt = RecvProt > 0 ? RoundTo2(RecvProt * Perc / 100.0) : RoundTo2(RecvProt / Perc * 100.0);
      RecvTQ = RoundTo2(RecvTQ * Perc / 100.0);
      if (FullDebug) {
        BattleLog({Text});
        BattleLog({"Receiver adjusted Prot: ", F2(RecvProt)});
        if (!Fire) BattleLog({"Receiver adjusted TQ: ", F2(RecvTQ)});
      }
    };
    // The failed retreat comes first and excludes the passive posture, so a group in both states
    // loses 20 percent, not 28.
    if (DG->GetRetreatState() == 4) Penalize(80, "Defender get a prot and TQ penalty for failed retreat");
    else if (DG->Posture == 2 && DG->InCS != 1)
      Penalize(90, "Defender get a prot and TQ penalty for being in passive posture");

    // Hits, routs and cohesion losses follow, which can change what the walk has read, so it must
    // not outlive this point.
    CohesionWalk.reset();

    // H. Chances.
    TRegionCmns& Cmns = *FWorld.RegionCmns;
    // A chance of 0 means that no roll is made. Fire leaves CC at 0, so there is no counter blow,
    // and a failed quality check leaves both at 0.
    double H = 0, CC = 0;
    if (Fire) {
      const int32_t Own = Cmns.ROE_GetCombatCoeffOwn(AG, Round), Opp = Cmns.ROE_GetCombatCoeffOpp(DG, Round);
      if (FullDebug) BattleLog({"ToHitCoeff %:", cbtHitCoef, "ATK ROE %:", Own, "DEF ROE %:", Opp});
      // The coefficient and both rules of engagement are applied as percentages without rounding
      // in between: a fire value of 40, a coefficient of 50 and ROE values of 120 and 100 give 24.
      long double X = static_cast<long double>(cbtHitCoef) * FireValue / 100;
      X = Own * X / 100;
      const double XD = static_cast<double>(Opp * X / 100);
      const int32_t K = CompoundPercent(cbtProtCoef, Round32(RecvProt));
      // The chance is a whole percentage and does not fall below cbtMinToHit, however well the
      // target is protected. It may exceed 100; Hit turns the excess into more damage.
      H = std::max<double>(cbtMinToHit, std::nearbyint(K * XD / 100.0));
      if (FullDebug) BattleLog({"Attacker final To Hit (%): ", F2(H)});
    } else if (Dice(10) > AsltTQ) {
      // The roll was above the assaulter's final TQ, so the assault does not take place. Neither
      // side gets a chance, and the defender does not strike back either.
      ++AF->BattleSummary.TQFailedOwn;
      ++DF->BattleSummary.TQFailedOpp;
      if (FullDebug) BattleLog({"Attacker failed to assault (Quality check failed)"});
    } else {
      const int32_t Own = Cmns.ROE_GetCombatCoeffOwn(AG, Round), Opp = Cmns.ROE_GetCombatCoeffOpp(DG, Round);
      if (FullDebug) BattleLog({"AssaultCoeff %:", cbtAsltCoef, "Assaulter ROE %:", Own, "C-Assaulter ROE %:", Opp});
      // TQ and assault strength multiply: 6 times 5 gives 30 percent when the coefficient and both
      // ROE values are 100.
      H = ((cbtAsltCoef * (AsltTQ * AsltValue)) / 100 * Own) / 100 * Opp / 100;
      if (AsltTQ < RecvTQ) {
        // The side with the lower TQ keeps 66 percent of its chance, so 30 becomes 19.8. The
        // minimum is applied after the cut. At equal TQ neither side is reduced.
        H = std::max<double>(cbtMinToHit, RoundTo2(H * 66 / 100));
        if (FullDebug) BattleLog({"Attacker assaulting, TQ low, reduced value (%): ", F2(H)});
        RecordFlag(Attacker, 26, 1);
      } else {
        H = std::max<double>(cbtMinToHit, H);
        if (FullDebug) BattleLog({"Attacker assaulting, % chance: ", F2(H)});
        RecordFlag(Attacker, 26, 0);
      }
      // The roles turn round for the counter blow: the defender's own value and the attacker's
      // value as the opponent.
      const int32_t DOwn = Cmns.ROE_GetCombatCoeffOwn(DG, Round), AOpp = Cmns.ROE_GetCombatCoeffOpp(AG, Round);
      if (FullDebug)
        BattleLog({"AssaultCoeff %:", cbtAsltCoef, "C-Assaulter ROE %:", DOwn, "Assaulter ROE %:", AOpp});
      CC = ((cbtAsltCoef * (RecvTQ * RecvAslt)) / 100 * DOwn) / 100 * AOpp / 100;
      if (RecvTQ < AsltTQ) {
        CC = std::max<double>(cbtMinToHit, RoundTo2(CC * 66 / 100));
        if (FullDebug) BattleLog({"Defender defending against assault, TQ low, reduced value (%): ", F2(CC)});
        RecordFlag(Defender, 26, 1);
      } else {
        CC = std::max<double>(cbtMinToHit, CC);
        if (FullDebug) BattleLog({"Defender assaulting, % chance): ", F2(CC)});
        RecordFlag(Defender, 26, 0);
      }
    }

    const auto AIAdjust = [](TFaction* F) {
      // The result is added to the roll, and low rolls hit, so +10 handicaps the computer's side
      // and -15 helps it. Factions at AI level 0 are never adjusted.
      if (F->GetAILevel() == 0) return 0;
      switch (DiffLevel) {
        case 1: return 10;
        case 3: return -7;
        case 4: return -15;
        default: return 0;
      }
    };

    // J. The hit procedure; Counter: the defender's counter hit on the attacker.
    const auto Hit = [&](TSubUnit* Hitter, TSubUnit* Target, bool Counter, double Chance, int32_t Roll) {
      // Both directions share this code. The roles are swapped here once, and everything below
      // speaks of hitter and target, not of attacker and defender.
      TFaction* HF = Counter ? DF : AF;
      TFaction* TF = Counter ? AF : DF;
      TGroup* TG = Counter ? AG : DG;
      TUnit* TU = Counter ? AU : DU;
      const TModel* HM = Hitter->GetModel();
      const TModel* TM = Target->GetModel();
      if (!Counter) {
        // The voice is the presentation's choice: it draws no game number.
        const int32_t D = PresentationDice(3);
        PlayBattleSound(FRegionUID, Hitter, D == 1 ? 1 : D == 2 ? 9 : 5, 2);
      } else {
        PlayBattleSound(FRegionUID, Hitter, 11, 20);
      }
      // A counter hit is close combat, so it uses the assault damage and the assault counters.
      const bool ByFire = Fire && !Counter;
      int32_t Hits = ByFire ? Hitter->GetDmgDone(Range) : Hitter->AsltDmgDone(Range);
      int32_t Coh = ByFire ? Hitter->GetCohDone(Range) : Hitter->AsltCohDone(Range);
      // A roll cannot use a chance beyond 100, so the surplus raises the damage: at 150 percent, 4
      // hits become 6.
      if (Chance > 100) {
        Hits = Round32(static_cast<double>(Hits) * Chance / 100.0);
        Coh = Round32(static_cast<double>(Coh) * Chance / 100.0);
      }
      const bool Critical = CheckHitLuck(Round, TF, Target, Hits, Coh);
      RecordFlag(Target, 29, Critical ? 1 : 0);
      int32_t Mult = 100;
      if (!Fire) {
        if (!Counter) {
          // A charge does half as much damage again unless the target has formed square; a counter
          // hit struck from a square does double damage instead.
          const bool Charge = Hitter->Charging != 0 && Target->BattleMark3 == 0;
          if (Charge) Mult = 150;
          RecordFlag(Target, 30, Charge ? 1 : 0);
        } else if (Hitter->BattleMark3 != 0) {
          Mult = 200;
        }
      }
      Hits = Round32(static_cast<double>(Hits) * Mult / 100.0);
      // Hits are limited to what the target has left, so the totals and casualties count real
      // losses: 5 hits on an element with 3 left are booked as 3. The inner maximum keeps the
      // upper bound from falling below 0, which clamp does not allow.
      Hits = std::clamp(Hits, 0, std::max(0, Target->Hits));
      Coh = std::clamp(Coh, 0, Target->GetCohesion());
      Target->SetHits(Target->Hits - Hits);
      if (rulCohesion) {
        Coh = Round32(static_cast<double>(Coh) * Mult / 100.0);
        Target->SetCohesion(Target->GetCohesion() - Coh);
      }
      TBattleSummary& HS = HF->BattleSummary;
      TBattleSummary& TS = TF->BattleSummary;
      Add32(ByFire ? HS.FireHitsDone : HS.AssaultHitsDone, Hits);
      Add32(ByFire ? TS.FireHitsTaken : TS.AssaultHitsTaken, Hits);
      // Both factions' histories are kept under the hitter's family and attributes: what it has
      // dealt on one side, what was suffered from it on the other.
      HF->History.AddFamilyCbt(HM->Family, Hits);
      HF->History.AddAttribCbt(HM->Attributes, Hits);
      TF->History.AddFamilyCbt2(HM->Family, Hits);
      TF->History.AddAttribCbt2(HM->Attributes, Hits);
      // Turns hits into men, horses and guns by the target's model and books them as lost and as
      // killed. It is called a second time for the remaining hits if the element is wiped out.
      const auto Casualties = [&](int32_t N) {
        Add32(TS.MenLost, Mul32(TM->MenPerHit, N));
        Add32(TS.HorsesLost, Mul32(TM->HorsesPerHit, N));
        Add32(TS.GunsLost, Mul32(TM->GunsPerHit, N));
        Add32(HS.MenKilled, Mul32(TM->MenPerHit, N));
        Add32(HS.HorsesKilled, Mul32(TM->HorsesPerHit, N));
        Add32(HS.GunsKilled, Mul32(TM->GunsPerHit, N));
      };
      Casualties(Hits);
      // The target must already be marked as routing before this hit, since the rout check comes
      // later. The fewer hits it has left, the likelier its end: with 4 left, any roll above 20
      // destroys it.
      if (TG->Routed != 0 && Target->BattleMark != 0 && TU->IsMostlyMarked() &&
          Dice(100) > Mul32(5, Target->Hits)) {
        // Must run before the hits are set to 0, because it counts the men of those remaining hits
        // as lost.
        Casualties(Target->Hits);
        Target->SetHits(0);
        RecordFlag(Hitter, 31, 1);
      }
      RecordDamage(Hitter, Target, Hits, Coh);
      Hitter->SetExperience(Clamp32(static_cast<int64_t>(Hitter->Experience) + 1));
      TransferNationalMorale(HF, TF, TM->VPValue);
      // An element checks only while it is not yet routing and has half its hits or fewer: with a
      // maximum of 10, from 5 down.
      if (rulCohesion && Target->BattleMark == 0 && Target->Hits <= Target->MaxHits() / 2) {
        // Ground helps both sides to hold, but only the defender adds entrenchment, and at most 4
        // points of it.
        const int32_t TQ = Counter ? AChartTQ : DChartTQ + std::min(EntrProt, 4);
        // The check reads the target's maximum cohesion once: through a walk of its own, which
        // takes the day's kept walk of its stack while that holds, instead of walking the stack.
        bool Holds;
        {
          std::optional<forcesrules::TCohesionWalk> CheckWalk;
          if (!PlainCohesionReads) CheckWalk.emplace();
          // The TQ points go in tenfold, the same scale as in the cohesion factors above: a TQ of
          // 3 counts as 30.
          Holds = Target->CohesionCheck(Mul32(10, TQ));
        }
        if (!Holds) {
          // The mark also stops further checks, so a rout is counted once in the two summaries.
          Target->BattleMark = 1;
          ++HS.RoutedOpp;
          ++TS.RoutedOwn;
          if (Target->HasAttribute("*guard*")) {
            // Only state 1 moves on to 2; a faction in another state is left as it is when a guard
            // element routs.
            if (TF->CommitState == 1) TF->CommitState = 2;
            BattleLine(Counter ? "Assaulter is routing and is a Guard Element!" : "Receiver is routing and is a Guard Element!");
          } else {
            BattleLine(Counter ? "Assaulter is routing" : "Receiver is routing");
          }
          PlayBattleSound(FRegionUID, Target, 13, Counter ? 20 : 10);
        }
      }
      // Set at once, so that an exception later in the exchange still reports that a hit was made.
      if (!Counter) Result = true;
      BattleLine(Counter ? "Defender DmgDone:" : "Attacker DmgDone:", Hitter->GetDmgDone(Range), "CohDone:",
                 Hitter->GetCohDone(Range), "AsltDmgDone", Hitter->AsltDmgDone(Range), "AsltCohDone:",
                 Hitter->AsltCohDone(Range));
      BattleLine(Counter ? "Defender ToHit: " : "Attacker ToHit: ", F2(Chance), "rolled a", Roll, "scoring a hit",
                 Counter ? "Attacker remaining Health&Cohesion" : "Defender remaining Health&Cohesion", Target->Hits,
                 "/", Target->GetCohesion());
    };

    // I. The attacker's roll.
    if (H > 0) {
      int32_t R = Dice(100);
      // The luck totals take the bare roll, before the difficulty adjustment. Low rolls are good,
      // so 100 - R grows with luck: a roll of 20 adds 80.
      Add32(AF->BattleSummary.LuckSum, 100 - R);
      ++AF->BattleSummary.LuckRolls;
      Add32(DF->BattleSummary.OppRollSum, R);
      ++DF->BattleSummary.OppRolls;
      R += AIAdjust(AF);
      // The chance and the adjusted roll are booked before the hit is applied, so they also appear
      // for a miss.
      const std::pair<int32_t, int32_t> Rolled[] = {{1, Round32(H)}, {27, R}};
      RecordFlags(Attacker, Rolled, 2);
      if (R <= H) Hit(Attacker, Defender, false, H, R);
      else if (FullDebug) BattleLog({"Attacker rolled a", R, "and failed to hit"});
    }
    // K. The defender's counter roll.
    if (CC > 0) {
      // CC was fixed before the attacker rolled, so the defender strikes back at full chance even
      // if the hit above has just routed or destroyed him.
      int32_t R = Dice(100);
      // Striking back costs the defender a point of cohesion whether he hits or not. It comes
      // after the chance was worked out and does not lower it.
      if (rulCohesion) Defender->SetCohesion(Defender->GetCohesion() - 1);
      Add32(DF->BattleSummary.LuckSum, 100 - R);
      ++DF->BattleSummary.LuckRolls;
      Add32(AF->BattleSummary.OppRollSum, R);
      ++AF->BattleSummary.OppRolls;
      RecordFlag(Defender, 1, Round32(CC));
      R += AIAdjust(DF);
      if (R <= CC) Hit(Defender, Attacker, true, CC, R);
      else if (FullDebug) BattleLog({"Defender rolled a", R, "and failed to hit"});
    }

    // L. End of the exchange: destroyed elements.
    const auto ExpValue = [](TSubUnit* E) {
      const TModel* M = E->GetModel();
      int32_t X = RandomRound(M ? M->GetPower() * 100 / 100 : 0.0);
      // The loss of a leader is worth a tenth of the experience his power would give.
      if (E->IsLeader()) X /= 10;
      return X;
    };
    // Both values are taken before either loss is booked, so each side is valued as it came out of
    // the fight.
    const int32_t AXP = ExpValue(Attacker);
    const int32_t DXP = ExpValue(Defender);
    const auto LeaderXP = [&](TSubUnit* L, int32_t G, const char* Who, const char* Verb) {
      if (!L) return;
      // G is negative for the losing side, so experience and merit fall by the same amount there.
      L->SetExperience(Clamp32(static_cast<int64_t>(L->Experience) + G));
      Add32(L->BattleMerit, G);
      if (FullDebug && G != 0) BattleLog({Who, L->GetName(), Verb, G, "XPs"});
    };
    // Books one destroyed element: Lost of faction LF (unit LU, group LG), Winner of WF.
    const auto Destroyed = [&](TSubUnit* Lost, TSubUnit* Winner, TFaction* LF, TFaction* WF, TGroup* LG, TGroup* WG,
                               TUnit* LUnit, TUnit* WUnit, int32_t XP, bool IsAttacker) {
      Result = true;
      const TModel* LM = Lost->GetModel();
      // A lost leader brings no losses, victory points or morale change; only the leaders'
      // experience below is affected.
      if (!Lost->IsLeader()) {
        LF->BattleSummary.AddLoss(LM->UID, Fire);
        WF->BattleSummary.AddKill(LM->UID, Fire);
        const TAssetVector Cost = Lost->GetCost();
        Add32(LF->BattleSummary.WarSupplyLost, Cost[astWSU]);
        Add32(WF->BattleSummary.WarSupplyDestroyed, Cost[astWSU]);
        Add32(LF->BattleSummary.ConscriptsLost, Cost[astConscript]);
        Add32(WF->BattleSummary.ConscriptsDestroyed, Cost[astConscript]);
        // A third of the conscripts comes back to the losing faction, cut to whole numbers: a cost
        // of 10 returns 3. Groups of another kind, or inside a structure they defend, get nothing
        // back.
        if (LG->GetKind() == 0 && !LG->IsInsideDefendedStructure())
          LF->SetConscript(Clamp32(static_cast<int64_t>(LF->GetConscript()) +
                                   static_cast<int64_t>(Cost[astConscript]) * 33 / 100));
        BattleLine(IsAttacker ? "Attacker is destroyed " : "Defender is destroyed");
        Winner->SetExperience(Clamp32(static_cast<int64_t>(Winner->Experience) + XP));
        if (FullDebug)
          BattleLog({IsAttacker ? "Defender has now" : "Attacker has now", Winner->Experience, "experience points"});
        // No faction is at petty war until the scripts can set it: the VP stay single.
        const int32_t VP = LM->VPValue;
        WF->SetVP(Clamp32(static_cast<int64_t>(WF->GetVP()) + VP));
        Add32(WF->BattleSummary.VPGained, VP);
        Add32(LF->BattleSummary.VPGiven, VP);
        // Destruction moves ten times the element's VP value in morale, on top of the single value
        // already moved by each hit.
        TransferNationalMorale(WF, LF, Mul32(LM->VPValue, 10));
        if (LM->Family == 92) AddNote(23, LF, Lost->GetName());
        RecordFlag(Winner, 32, 1);
      }
      const int32_t Gain = XP;
      // The winner's group and unit leaders each gain a tenth of the value, the loser's each lose
      // a twentieth: for 60 that is 6 and 3. A leader who holds both posts gets both shares. The
      // two branches differ only in the wording of the log.
      if (IsAttacker) {
        LeaderXP(WG->GetLeader(), RandomRound(10.0 * Gain / 100), "Defending Leader", "gained");
        LeaderXP(WUnit->GetLeader(), RandomRound(10.0 * Gain / 100), "Defending Leader", "gained");
        LeaderXP(LG->GetLeader(), -RandomRound(5.0 * Gain / 100), "Attacking Leader", "has lost");
        LeaderXP(LUnit->GetLeader(), -RandomRound(5.0 * Gain / 100), "Attacking Leader", "has lost");
      } else {
        LeaderXP(WG->GetLeader(), RandomRound(10.0 * Gain / 100), "(group) Attacking Leader", "gained");
        LeaderXP(WUnit->GetLeader(), RandomRound(10.0 * Gain / 100), "(unit) Attacking Leader", "gained");
        LeaderXP(LG->GetLeader(), -RandomRound(5.0 * Gain / 100), "(group) Defending Leader", "has lost");
        LeaderXP(LUnit->GetLeader(), -RandomRound(5.0 * Gain / 100), "(unit) Defending Leader", "has lost");
      }
    };
    // Both can fall in the same assault, as the counter blow is rolled regardless. Each loss is
    // then booked in turn, with the other element as the winner.
    if (Attacker->IsDestroyed()) Destroyed(Attacker, Defender, AF, DF, AG, DG, AU, DU, AXP, true);
    if (Defender->IsDestroyed()) Destroyed(Defender, Attacker, DF, AF, DG, AG, DU, AU, DXP, false);
    Result = true;
  } catch (const std::exception& X) {
    // Result keeps what it held when the exception came: true if a hit had been made by then,
    // otherwise false.
    Log({"TBattleEngine.MakeDamage", "Exception caught:", X.what(),
         std::string("\n\r") + "Opponents:", Attacker->UID, Attacker->GetName(), "vs.", Defender->UID,
         Defender->GetName()},
        sevError, true, false, 0);
  }
  Close();
  return Result;
}

