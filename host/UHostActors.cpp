// The game actors of a hosted turn: every faction's requests executed, paid and reported
// before the first day (historical options here, the other segments in
// UHostReinforcements.cpp), the upkeep of the options in force, the exchange of prisoners
// between enemies, and after the turn the removal of the generic options the event scripts
// have read.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/ULocalize.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "factions/UScriptLink.h"
#include "host/UHost.h"
#include "host/UHostActors.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace hostactors {

// Runs the request phase of a hosted turn. CheckGameActorsTransaction takes the factions in list
// order, refreshes each one's totals and leads it through the segments, then settles the prisoner
// exchanges once the last faction is done. The historical options share one walker,
// HistoricalSegment, which parses and tests a stored pair and hands it to the segment's rule; the
// rule pays the costs, applies the effect and marks the pair used. Stocks change in place, so a
// later segment finds what an earlier one has left. ResetGenericOptionsTransaction is a separate
// call that only removes requests.
int32_t RequestCount(const std::string& Text) { return StrToIntSafe(Text, true, 0); }

void CancelSimple(TFaction& F, int32_t UID) {
  // The stored count may be above the usual cancel delta: the pair goes whatever it holds.
  F.ChangeSimpleActorRequest(UID, -std::max(1000, F.GetSimpleActorRequest(UID)));
}

void CancelComplex(TFaction& F, int32_t UID, const std::string& Text) {
  TComplexActor R;
  TFaction::StrToComplexActor(Text, R);
  // The record is sent as a change, so the count is negative and at least as large as what is
  // held: a stored 3 gives -1000, a stored 2500 gives -2500.
  R.Count = -std::max(1000, R.Count);
  // Cleared so that the change touches the count alone; the other parsed fields stay, because they
  // tell which pair is meant.
  R.I2 = 0;
  F.ChangeComplexActorBuilt(UID, R);
}

void LogErroneous(const std::string& Segment, int32_t UID, const TFaction& F) {
  if (FullDebug)
    HostLog({"THost.CheckGameActorsTransaction", "[" + Segment + "] Erroneous request for ActorUID", UID, F.GetName()},
            sevError);
}

std::string CityDisplayName(const TStructure* City, TRegion& Region) {
  // A missing city, an empty name and the "_genName" marker all fall through to the region's name.
  if (City && !City->Name.empty() && City->Name != "_genName") return City->Name;
  return Region.GetName();
}

// The null test comes first, so a call made without an area table answers false instead of reading
// it.
bool IsKnownArea(int32_t AreaUID) { return Areas && AreaUID >= 0 && AreaUID < Areas->Count(); }

TRegion* SelectInArea(TActorTurn& T, TFaction& F, int32_t AreaUID, const std::string& Words) {
  // No engine gives the same answer as a draw that finds no region, so callers have one case to
  // handle.
  if (!T.Scripts) return nullptr;
  // The placement's own rule: an unknown area selects nothing without an error line, and a
  // region counts as threatened below the loyalty of a held one.
  const TRegionPickRule Placement{false, 51};
  return T.Scripts->SelectRegionInArea(F, AreaUID, Words, Placement);
}

}  // namespace hostactors

using namespace hostactors;

namespace {

// The weight of a capital added where the faction may hold several; MoveCapitalSegment works out
// another one when the limit is one.
constexpr int32_t CapitalAddedWeight = 5;
// A money amount in the pool that stands for no cost: HasNegativeCost lets it pass, and the
// foreign entry rule turns it into 0 before paying.
constexpr int32_t NoMoneyCost = -999;

void AddStock(TFaction& F, int32_t Slot, int64_t Delta) {
  // The sum is made in 64 bits and then clamped, so a very large gain stops at the 32-bit limit
  // instead of wrapping round.
  if (Delta != 0) F.SetAssetStock(Slot, Clamp32(F.GetAssetStock(Slot) + Delta));
}

// Slots that are not named stay 0. This lets a rule split one pool price into a part it tests
// first and a part it pays without a test.
TAssetVector CostOf(const TActorPoolRec& P, std::initializer_list<int32_t> Slots) {
  TAssetVector C{};
  for (int32_t S : Slots) C[static_cast<size_t>(S)] = P.Cost[static_cast<size_t>(S)];
  return C;
}

// The second cost of an option is paid without a test: the stocks may go below what a
// tested payment allows.
void PayUntested(TFaction& F, const TAssetVector& Cost) {
  // The normal payment is used while the stocks allow it; the loop below is only for the case
  // where they do not.
  if (F.CanPayAssets(Cost, 0)) {
    F.PayAssets(Cost, 0);
    return;
  }
  for (size_t S = 0; S < Cost.Items.size(); ++S) {
    if (Cost[S] == 0) continue;
    // Inflation is a level and not a stock, so its cost is added: level 10 with a cost of 5
    // becomes 15. Other slots are reduced, and a cost of 8 against a stock of 5 hands -3 to the
    // setter.
    if (static_cast<int32_t>(S) == astInflation)
      F.InflationLevel = std::max(-90, Clamp32(static_cast<int64_t>(F.InflationLevel) + Cost[S]));
    else
      AddStock(F, static_cast<int32_t>(S), -static_cast<int64_t>(Cost[S]));
  }
}

// Sends a change of 0 to the count and 1 to I2, the number of uses. A pair with Count 1 and I2 0
// thus becomes 1 and 1, which HistoricalSegment passes over until UpkeepSegment removes the pair.
void MarkUse(TFaction& F, int32_t UID, const TComplexActor& Own) {
  TComplexActor R = Own;
  R.Count = 0;
  R.I2 = 1;
  F.ChangeComplexActorBuilt(UID, R);
}

void Message(TFaction& To, const std::string& Text, int32_t Region, const std::string& A1 = std::string(),
             const std::string& A2 = std::string()) {
  To.Events.MakeMessageEvent(Text, "", "", 1, Region, -1, false, A1, A2, "", "");
}

void NotifyEnemy(TFaction& F, const TActorPoolRec& P) {
  TFaction* E = F.StrongestEnemy;
  // A faction without an enemy, or recorded as its own, has nobody to tell.
  if (!E || E == &F) return;
  // A title that starts with '$' is an alias and is looked up; other titles are shown as they
  // stand.
  const std::string Title = !P.Title.empty() && P.Title[0] == '$' ? TFileParser::GetAlias(P.Title, false) : P.Title;
  Message(*E, FillPlaceholders(GetLocalString("strHistoricalOptionUsed"), {F.GetName(), Title}), -1);
}

// The pool's amounts this phase reads; a negative one would pay the faction for its option.
bool HasNegativeCost(const TActorPoolRec& P) {
  for (int32_t S : {astMoney, astInflation, astMorale, astVP, astWSU}) {
    const int32_t V = P.Cost[static_cast<size_t>(S)];
    // Only the money slot may hold the -999 marker. A -1 there, or -999 in another slot, rejects
    // the option.
    if (V < 0 && !(S == astMoney && V == NoMoneyCost)) return true;
  }
  return false;
}

// One pair of a historical option, as its segment's rule sees it.
struct TOption {
  int32_t UID;
  TComplexActor Record;
  // The text as stored, kept beside its parsed form because CancelComplex needs it to find the
  // pair.
  std::string Text;
  TActorPoolRec Pool;
};

// Walks the requests from the last pair to the first and runs Rule on every historical
// option of [Lo, Hi] that passes the common test. One pair of a UID is used per turn: a
// copy of an option already seen this turn waits.
void HistoricalSegment(TFaction& F, const std::string& Name, int32_t Lo, int32_t Hi,
                       const std::function<void(TOption&)>& Rule) {
  std::set<int32_t> Seen;
  for (int32_t I = F.ActorRequests.Count() - 1; I >= 0; --I) {
    // A rule may remove pairs while the walk goes on. Going backwards keeps the unvisited ones in
    // place, and this line pulls the index back if the list has shrunk below it.
    if (I >= F.ActorRequests.Count()) I = F.ActorRequests.Count() - 1;
    if (I < 0) break;
    TOption O;
    O.UID = F.ActorRequests.Keys.GetInt(I);
    // Both ends of the range are included; 5015 and 5016 are passed over here just as in
    // UpkeepSegment.
    if (O.UID < Lo || O.UID > Hi || O.UID == 5015 || O.UID == 5016) continue;
    O.Text = F.ActorRequests.Values[I];
    TFaction::StrToComplexActor(O.Text, O.Record);
    // A request without a positive count cannot be used, so it is removed at once instead of
    // coming back each turn.
    if (O.Record.Count <= 0) {
      LogErroneous(Name, O.UID, F);
      CancelComplex(F, O.UID, O.Text);
      continue;
    }
    F.GetActorPool(O.UID, "NULL", O.Pool);
    // Both cases leave the pair stored. With Count 2 and I2 1 one use is left and the pair goes
    // on; with I2 2 it is spent.
    if (O.Record.Count > O.Pool.MaxUse || O.Record.Count <= O.Record.I2) continue;
    // The UID is noted only after the test above, so a spent copy does not block a usable one. It
    // is noted before the rule runs, so a copy that cannot be paid still takes the UID's place
    // this turn.
    if (!Seen.insert(O.UID).second) continue;
    if (HasNegativeCost(O.Pool)) {
      HostLog({"THost.CheckGameActorsTransaction", "[" + Name + "] Negative cost in the pool of ActorUID", O.UID,
               F.GetName()},
              sevWarning);
      CancelComplex(F, O.UID, O.Text);
      continue;
    }
    Rule(O);
  }
}

void FinancialSegment(TFaction& F) {
  HistoricalSegment(F, "Financial assets Segment", 5008, 5014, [&F](TOption& O) {
    // Morale decides whether the option runs. Returning here changes nothing, so the request waits
    // for a later turn.
    if (!F.CanPayAssets(CostOf(O.Pool, {astMorale}), 0)) return;
    F.PayAssets(CostOf(O.Pool, {astMorale}), 0);
    PayUntested(F, CostOf(O.Pool, {astInflation, astVP}));
    // Asked for after both payments, so the yield is worked out on the state they leave behind.
    const int32_t G = F.CalcFinancialYield(O.Pool.Param1, O.Pool.Param2);
    AddStock(F, astMoney, G);
    MarkUse(F, O.UID, O.Record);
    Message(F, O.Pool.MsgString, -1, IntToText(G));
    NotifyEnemy(F, O.Pool);
  });
}

void MinoritySegment(TFaction& F) {
  HistoricalSegment(F, "Minority Segment", 5006, 5007, [&F](TOption& O) {
    if (!F.CanPayAssets(CostOf(O.Pool, {astMorale}), 0)) return;
    F.PayAssets(CostOf(O.Pool, {astMorale}), 0);
    // The VP price is not charged here: UpkeepSegment takes it for 5006 and 5007 on each turn the
    // pair is still stored, the turn of purchase included.
    PayUntested(F, CostOf(O.Pool, {astInflation}));
    MarkUse(F, O.UID, O.Record);
    Message(F, O.Pool.MsgString, -1);
    NotifyEnemy(F, O.Pool);
  });
}

// The money N conscripts cost: the pool's money per conscript, raised by the inflation.
int64_t DraftMoney(int64_t N, int32_t PerConscript, int32_t Inflation) {
  // For 1000 conscripts at 3 each under an inflation of 20, this is 120 x 3000 / 100 = 3600.
  return static_cast<int64_t>(std::nearbyint((static_cast<double>(Inflation) + 100.0) *
                                             static_cast<double>(N * PerConscript) / 100.0));
}

void DraftSegment(TFaction& F) {
  HistoricalSegment(F, "Volunteers & Draft Segment", 5000, 5005, [&F](TOption& O) {
    const TAssetVector First = CostOf(O.Pool, {astMorale});
    if (!F.CanPayAssets(First, 0)) return;
    // The number comes first, with the morale the payment would leave: a draft that finds
    // nobody costs nothing and waits for the next turn.
    int64_t N = F.CalcDraftYield(Clamp32(static_cast<int64_t>(O.Pool.Param1) - O.Pool.Cost[astMorale]));
    const int32_t PerMoney = O.Pool.Cost[astMoney], PerWSU = O.Pool.Cost[astWSU];
    const int32_t Inflation = F.GetInflation();
    // Inflation raises the money price only; the WSU price is the plain product. Both stocks have
    // to cover the number.
    auto Affordable = [&](int64_t K) {
      return DraftMoney(K, PerMoney, Inflation) <= F.GetMoney() && K * PerWSU <= F.GetWSU();
    };
    if (N > 0 && !Affordable(N)) {
      // The largest number both stocks cover (the costs grow with the number).
      int64_t Lo = 0, Hi = N;
      // Lo is 0 or a number that passed, and numbers above Hi are ruled out. Mid is rounded up so
      // that Lo = Mid makes progress when the two are neighbours. With N 10 and 6 affordable, Mid
      // runs 5, 8, 6, 7 and the search ends at 6.
      while (Lo < Hi) {
        const int64_t Mid = Lo + (Hi - Lo + 1) / 2;
        if (Affordable(Mid)) Lo = Mid;
        else Hi = Mid - 1;
      }
      N = Lo;
    }
    if (N <= 0) return;
    F.PayAssets(First, 0);
    PayUntested(F, CostOf(O.Pool, {astInflation, astVP}));
    // Uses the inflation read before the option's own inflation was paid, so the charge is the
    // very sum that Affordable tested.
    const int64_t Paid = DraftMoney(N, PerMoney, Inflation);
    AddStock(F, astMoney, -Paid);
    AddStock(F, astWSU, -N * PerWSU);
    AddStock(F, astConscript, N);
    MarkUse(F, O.UID, O.Record);
    Message(F, O.Pool.MsgString, -1, std::to_string(N), std::to_string(Paid));
    NotifyEnemy(F, O.Pool);
  });
}

void MoveCapitalSegment(TFaction& F) {
  HistoricalSegment(F, "Move Capital Segment", 5017, 5019, [&F](TOption& O) {
    const TFactionDef* D = F.GetFactionDef();
    const int32_t Max = D ? D->MaxCapitalNb : 1;
    // A limit of 0 allows no capital at all, and a full list under a higher limit has no room. A
    // limit of one passes, because the new capital then replaces the old.
    if (Max == 0 || (Max > 1 && F.Capitals.Count() >= Max)) {
      CancelComplex(F, O.UID, O.Text);
      return;
    }
    std::vector<TRegion*> Candidates;
    F.GetCapitalCandidates(3, Candidates);
    // Null entries must go before the pick, which dereferences its result.
    Candidates.erase(std::remove(Candidates.begin(), Candidates.end(), nullptr), Candidates.end());
    if (Candidates.empty()) {
      CancelComplex(F, O.UID, O.Text);
      return;
    }
    // 5017, 5018 and 5019 take the first, second and third candidate. With only two candidates
    // 5019 takes the second; the list is not empty at this point.
    TRegion* New = Candidates[std::min<size_t>(static_cast<size_t>(O.UID - 5017), Candidates.size() - 1)];
    const TAssetVector First = CostOf(O.Pool, {astMorale, astMoney});
    if (!F.CanPayAssets(First, 0)) return;
    F.PayAssets(First, 0);
    PayUntested(F, CostOf(O.Pool, {astVP}));
    // A faction of one capital and no capital entry takes the new one with the least weight.
    int32_t Weight = CapitalAddedWeight;
    // Under a limit of one the weight of the first capital carries over, raised to at least 1.
    if (Max == 1) Weight = F.Capitals.Count() > 0 ? std::max(1, F.Capitals.IntValues.GetInt(0)) : 1;
    F.SetCapital(New->UID, Weight);
    MarkUse(F, O.UID, O.Record);
    const TStructure* City = New->GetCity();
    Message(F, O.Pool.MsgString, New->UID, CityDisplayName(City, *New), New->GetName());
    NotifyEnemy(F, O.Pool);
  });
}

void PrisonersSegment(TFaction& F, int32_t& Pct) {
  HistoricalSegment(F, "Exchange Prisoners Segment", 5023, 5023, [&F, &Pct](TOption& O) {
    const TAssetVector First = CostOf(O.Pool, {astMorale, astMoney});
    if (!F.CanPayAssets(First, 0)) return;
    F.PayAssets(First, 0);
    PayUntested(F, CostOf(O.Pool, {astVP}));
    // Set only once the option is paid. The caller's 0 otherwise stays, and PrisonerPayout reads
    // that as not taking part.
    Pct = O.Pool.Param1;
    MarkUse(F, O.UID, O.Record);
  });
}

// A between Half and 2 x Half, Half being half the pool's parameter.
int32_t EntryAmount(int32_t Param) {
  const int32_t Half = std::max(0, Param / 2);
  // With a parameter of 7, Half is 3 and the roll of 1 to 4 gives 3 to 6. A parameter of 0 or
  // below gives 0.
  return Clamp32(static_cast<int64_t>(Dice(Half + 1)) + Half - 1);
}

void ForeignEntrySegment(TFaction& F) {
  auto Rule = [&F](TOption& O) {
    const TFactionDef* D = F.GetFactionDef();
    const int32_t Kind = D ? D->ForeignEntryKind : 0;
    if (Kind == 0) {
      HostLog({"THost.CheckGameActorsTransaction", "[Foreign Entry Segment] The Faction can't alter Foreign Entry",
               O.UID, F.GetName()});
      CancelComplex(F, O.UID, O.Text);
      return;
    }
    TAssetVector First = CostOf(O.Pool, {astMorale, astMoney});
    if (First[astMoney] == NoMoneyCost) First[astMoney] = 0;
    if (!F.CanPayAssets(First, 0)) return;
    F.PayAssets(First, 0);
    PayUntested(F, CostOf(O.Pool, {astVP}));
    MarkUse(F, O.UID, O.Record);
    TFaction* E = F.StrongestEnemy == &F ? nullptr : F.StrongestEnemy;
    // Param1 is the chance in percent: 30 succeeds on rolls of 1 to 30. The outcome picks the
    // amount's parameter, both texts and the sign.
    const bool Success = O.Pool.Param1 >= Dice(100);
    const int32_t A = EntryAmount(Success ? O.Pool.Param2 : O.Pool.Param3);
    const std::string Own = Success ? O.Pool.MsgString : O.Pool.SParam1;
    const std::string Theirs = Success ? O.Pool.SParam2 : O.Pool.SParam3;
    const int64_t Sign = Success ? 1 : -1;
    // Kind 1 moves the faction's own entry and kind 2 the enemy's, in opposite directions. With an
    // amount of 4, success adds 4 to the own entry or takes 4 from the enemy's, and failure
    // reverses the sign.
    if (Kind == 1) {
      F.SetForeignEntry(Clamp32(F.GetForeignEntry() + Sign * A));
      Message(F, Own, -1, IntToText(A));
      if (E) Message(*E, Theirs, -1, IntToText(A));
    } else if (Kind == 2) {
      if (!E) return;
      Message(F, Own, -1, IntToText(A));
      E->SetForeignEntry(Clamp32(E->GetForeignEntry() - Sign * A));
      Message(*E, Theirs, -1, IntToText(A));
    } else {
      HostLog({"THost.CheckGameActorsTransaction", "[Foreign Entry Segment] This ForeignEntry kind is not handled",
               Kind, F.GetName()},
              sevError);
    }
  };
  HistoricalSegment(F, "Foreign Entry Segment", 5020, 5024, [&Rule](TOption& O) {
    // 5023 lies inside this range but is the prisoner exchange, which PrisonersSegment has already
    // handled.
    if (O.UID != 5023) Rule(O);
  });
}

void UpkeepSegment(TWorld& W, TFaction& F) {
  int32_t PerYear = W.GetTurnsPerYear();
  // Keeps the remainder below from dividing by zero.
  if (PerYear <= 0) PerYear = 12;
  const int32_t Y = W.TurnNumber % PerYear;
  for (int32_t I = F.ActorRequests.Count() - 1; I >= 0; --I) {
    if (I >= F.ActorRequests.Count()) I = F.ActorRequests.Count() - 1;
    if (I < 0) break;
    const int32_t UID = F.ActorRequests.Keys.GetInt(I);
    if (UID < 5000 || UID > 5024 || UID == 5015 || UID == 5016) continue;
    // A copy, because the removal below changes the list the text comes from.
    const std::string Text = F.ActorRequests.Values[I];
    TComplexActor R;
    TFaction::StrToComplexActor(Text, R);
    TActorPoolRec P;
    F.GetActorPool(UID, "NULL", P);
    // Taken from each stored pair, used or not, and before the reset, so a pair that leaves this
    // turn still pays.
    if ((UID == 5006 || UID == 5007) && P.Cost[astVP] > 0) AddStock(F, astVP, -static_cast<int64_t>(P.Cost[astVP]));
    // Only used pairs are reset, and a frequency of 0 keeps them. With 12 turns a year and a
    // frequency of 6, they leave when Y is 5 or 11.
    if (R.I2 != 0 && P.ResetFreq != 0 && (Y + 1) % P.ResetFreq == 0) CancelComplex(F, UID, Text);
  }
}

// Each enemy pair that both bought the exchange this turn: each side releases its own
// percentage of the prisoners of the other's nation it holds (at most all of them).
void PrisonerPayout(TWorld& W, const std::vector<int32_t>& Pct) {
  for (int32_t I = 0; I < W.Factions->Count(); ++I) {
    TFaction* F = W.Factions->Get(I);
    // Pct runs parallel to the faction list, so the same index serves both.
    const int32_t P = std::min(100, Pct[static_cast<size_t>(I)]);
    if (P <= 0) continue;
    TActorPoolRec Pool;
    F->GetActorPool(5023, "NULL", Pool);
    for (int32_t J = 0; J < W.Factions->Count(); ++J) {
      TFaction* G = W.Factions->Get(J);
      // The outer and inner loops meet each pair in both orders, so one pass handles only what F
      // releases to G.
      if (G == F || Pct[static_cast<size_t>(J)] <= 0 || !F->IsEnemyUID(G->UID)) continue;
      const TFactionDef* D = G->GetFactionDef();
      if (!D) continue;
      // NativeTag can hold several tags parted by '|', counted from 1; each has its own number of
      // prisoners.
      for (int32_t K = 1; K <= CountFields(D->NativeTag, '|'); ++K) {
        const std::string Tag = GetWord(D->NativeTag, K, '|', false);
        if (Tag.empty()) continue;
        // 250 prisoners at 25 percent make 62.5, which the default rounding mode takes to the even
        // 62. A result of 0 sends no message.
        const int32_t X = static_cast<int32_t>(std::nearbyint(static_cast<double>(F->GetFacVar(Tag)) * P / 100.0));
        if (X <= 0) continue;
        F->AddFacVar(Tag, -X);
        AddStock(*G, astConscript, X);
        const TFactionDef* FD = F->GetFactionDef();
        Message(*F, Pool.MsgString, -1, IntToText(X), D->ShortName);
        Message(*G, Pool.SParam1, -1, IntToText(X), FD ? FD->ShortName : F->GetName());
      }
    }
  }
}

// The engine that places purchases: the game's own, or one made for this phase.
struct TPlacementEngine {
  TScriptRunner* Runner = nullptr;
  std::unique_ptr<TScriptRunner> Own;
  explicit TPlacementEngine(TWorld& W) {
    // The game's own engine is borrowed. One made here is held by Own and lives as long as this
    // object; if neither exists, Runner stays null and SelectInArea finds nothing.
    if (auto* G = dynamic_cast<TGameSim*>(&W)) Runner = G->ScriptEngine.get();
    if (!Runner && MakeScriptEngine) {
      Own = MakeScriptEngine(W);
      Runner = Own.get();
    }
  }
};

}  // namespace

bool THost::CheckGameActorsTransaction() {
  // The last label set goes into the log line when an exception ends the phase.
  std::string Label = "Init";
  try {
    HostLog({"Starting CheckGameActorsTransaction"});
    TWorld& W = Game.World();
    TPlacementEngine Engine(W);
    TActorTurn Turn{W, Engine.Runner};
    const int32_t Count = W.Factions ? W.Factions->Count() : 0;
    std::vector<int32_t> Prisoners(static_cast<size_t>(Count), 0);
    for (int32_t I = 0; I < Count; ++I) {
      TFaction& F = *W.Factions->Get(I);
      // The totals, unit lists and needs are rebuilt before the first segment, so the segments do
      // not work on figures from an earlier state.
      F.GetAssetsProduction(-1, F.AllAssetsProduction);
      F.GetRegionStocks(-1, F.AllRegionStocks);
      F.GetStrucProduction(-1, F.AllStrucProduction);
      // PayUntested adds to this field directly, so it has to hold the current level first.
      F.InflationLevel = F.GetInflation();
      F.BuildUnitList(0, -1);
      F.RecountUnitTypes();
      F.CalcRemplNeeds();
      Label = "Financial assets Segment";
      FinancialSegment(F);
      Label = "Minority Segment";
      MinoritySegment(F);
      DraftSegment(F);
      Label = "Replacements Segment";
      ReplacementsSegment(Turn, F);
      Label = "Loyalties Segment";
      LoyaltiesSegment(Turn, F);
      Label = "Reinforcements Segment";
      ReinforcementsSegment(Turn, F);
      Label = "Economics Segment";
      EconomicsSegment(Turn, F);
      Label = "Transports Assets Segment";
      TransportsSegment(Turn, F);
      Label = "Move Capital Segment";
      MoveCapitalSegment(F);
      Label = "Exchange Prisoners Segment";
      PrisonersSegment(F, Prisoners[static_cast<size_t>(I)]);
      Label = "Foreign Entry Segment";
      ForeignEntrySegment(F);
      Label = "Upkeep & Cleanup Segment";
      // Runs after the other segments, so pairs they marked as used this turn are already open to
      // the reset.
      UpkeepSegment(W, F);
    }
    // Has to wait for the end of the loop: an exchange needs the percentages of both sides, and
    // either may come later in the list.
    PrisonerPayout(W, Prisoners);
    HostLog({"Ending CheckGameActorsTransaction"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckGameActorsTransaction", "Exception caught:", E.what(), Label}, sevError, true, false, 0);
    return false;
  }
}

bool THost::ResetGenericOptionsTransaction() {
  try {
    HostLog({"Starting ResetGenericOptionsTransaction"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction& F = *W.Factions->Get(I);
      for (int32_t J = F.ActorRequests.Count() - 1; J >= 0; --J) {
        if (J >= F.ActorRequests.Count()) J = F.ActorRequests.Count() - 1;
        if (J < 0) break;
        const int32_t UID = F.ActorRequests.Keys.GetInt(J);
        if (UID < 5025 || UID > 5050) continue;
        const std::string Text = F.ActorRequests.Values[J];
        TComplexActor R;
        TFaction::StrToComplexActor(Text, R);
        // A bad count is only reported; the pair is removed in either case.
        if (R.Count < 1 && FullDebug)
          HostLog({"THost.ResetGenericOptionsTransaction", "Erroneous request for ActorUID", UID, R.S1, F.GetName()},
                  sevError);
        CancelComplex(F, UID, Text);
      }
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.ResetGenericOptionsTransaction", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
}
