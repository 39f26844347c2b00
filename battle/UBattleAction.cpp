// One action of the battle day: the drawn element's unit keeps or draws its target unit,
// helpless enemy support units are captured, the defending element is chosen and the
// exchange fought; then the day handles what the exchange left: dead leaders, destroyed
// units and groups, victory points, national morale and control of the region.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// The unit's weight as a target: its elements' hits scaled by their signature, 1 .. 256.
int32_t TargetWeight(const TUnit& U) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < U.Count(); ++I) {
    const TSubUnit* E = U.Get(I);
    const TModel* M = E ? E->GetModel() : nullptr;
    const int32_t Sig = std::max(1, M ? M->CbtSignature : 1);
    Sum += static_cast<int64_t>(std::nearbyint(static_cast<double>(std::max(0, E ? E->Hits : 0)) * Sig / 100.0));
    if (Sum > 256) break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, 1, 256));
}

// TargetWeight of a combat unit (TUnit::IsCombatUnit); -1 for a unit of support only. Both
// read in one walk of the elements, each element's model looked up once: the draw weighs the
// whole target stack. The sum stops growing past 256, where TargetWeight stops adding.
int32_t CombatTargetWeight(const TUnit& U) {
  bool AllSupport = true;
  int64_t Sum = 0;
  for (const auto& E : U) {
    const TModel* M = E->GetModel();
    if (M && M->Family == 11) return -1;
    if (!M || !M->IsSupport) AllSupport = false;
    if (Sum <= 256) {
      const int32_t Sig = std::max(1, M ? M->CbtSignature : 1);
      Sum += static_cast<int64_t>(std::nearbyint(static_cast<double>(std::max(0, E->Hits)) * Sig / 100.0));
    }
  }
  if (AllSupport) return -1;
  return static_cast<int32_t>(std::clamp<int64_t>(Sum, 1, 256));
}

// What an exchange may change of a unit's elements that their entries in the attacker draw
// read, the actor's own marks aside (the day weighs the actor's entry after every action): the
// element list, and which elements are broken. Not known for a unit of more elements than the
// marks hold.
struct TEntryState {
  bool Known = false;
  uint64_t Elements = 0;
  uint64_t Marks = 0;
  bool operator==(const TEntryState&) const = default;
};

TEntryState EntryStateOf(const TUnit& U) {
  TEntryState S;
  if (U.Count() > 64) return S;
  S.Known = true;
  S.Elements = U.ElementsChanged();
  for (int32_t I = 0; I < U.Count(); ++I)
    if (U.Get(I)->BattleMark != 0) S.Marks |= uint64_t{1} << I;
  return S;
}

}  // namespace

bool WeighTargetUnits(const TGroup& TG, std::vector<int32_t>& Copies) {
  Copies.assign(static_cast<size_t>(std::max(0, TG.Count())), 0);
  bool Combat = false;
  for (int32_t I = 0; I < TG.Count(); ++I) {
    const TUnit* V = TG.Get(I);
    const int32_t W = V ? CombatTargetWeight(*V) : -1;
    if (W >= 0) {
      Copies[static_cast<size_t>(I)] = W;
      Combat = true;
    }
  }
  if (Combat) return true;
  for (int32_t I = 0; I < TG.Count(); ++I)
    if (TG.Get(I)) Copies[static_cast<size_t>(I)] = 1;
  return false;
}

void FillTargetBag(const TGroup& TG, TRandomBag& Bag) {
  Bag.Clear();
  for (int32_t I = 0; I < TG.Count(); ++I) {
    TUnit* V = TG.Get(I);
    if (V && V->IsCombatUnit()) Bag.Add(V->UID, TargetWeight(*V), false);
  }
  if (Bag.Count() == 0)
    for (int32_t I = 0; I < TG.Count(); ++I)
      if (TUnit* V = TG.Get(I)) Bag.Add(V->UID, 1, false);
}

namespace {

// The tag as it stands in the definition: the action's first line takes it without a copy.
const std::string& FactionTagOf(const TFaction* F) {
  static const std::string None;
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : None;
}

}  // namespace

namespace {

// The first slot of UID in an index of Size slots (a power of two).
size_t SlotOf(int32_t UID, size_t Size) {
  return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(UID)) * 0x9E3779B97F4A7C15ull) >> 32) &
         (Size - 1);
}

}  // namespace

TUnit* TBattleEngine::FindUnitOf(const TGroup& G, int32_t UID) {
  // A stack of a few dozen units is walked sooner than an index is kept and searched.
  constexpr int32_t IndexFrom = 32;
  if (G.Count() < IndexFrom) return G.GetUnitByUID(UID, true);
  TUnitIndex* X = nullptr;
  for (TUnitIndex& I : FUnitIndexes)
    if (I.Group == &G) {
      X = &I;
      break;
    }
  if (!X) X = &FUnitIndexes.emplace_back();
  if (X->Group != &G || X->UnitsAt != G.UnitsChanged()) {
    X->Group = &G;
    X->UnitsAt = G.UnitsChanged();
    size_t Size = 64;
    while (Size < 2 * static_cast<size_t>(G.Count())) Size *= 2;
    X->Slots.assign(Size, {0, -1});
    // Equal UIDs: the first in stack order holds the slot, the one a walk finds.
    for (int32_t I = 0; I < G.Count(); ++I) {
      const int32_t Key = G.Get(I)->UID;
      size_t S = SlotOf(Key, Size);
      while (X->Slots[S].second != -1 && X->Slots[S].first != Key) S = (S + 1) & (Size - 1);
      if (X->Slots[S].second == -1) X->Slots[S] = {Key, I};
    }
  }
  const size_t Size = X->Slots.size();
  size_t S = SlotOf(UID, Size);
  while (X->Slots[S].second != -1 && X->Slots[S].first != UID) S = (S + 1) & (Size - 1);
  if (X->Slots[S].second == -1) return nullptr;
  TUnit* U = G.Get(X->Slots[S].second);
  // A unit found where the index put another is a walk's to answer.
  if (U->UID != UID) {
    X->UnitsAt = 0;  // made anew at the next look-up
    return G.GetUnitByUID(UID, true);
  }
  return U;
}

TBattleEngine::TTargetWeights& TBattleEngine::KeptTargetWeights(const TGroup& TG) {
  TTargetWeights* K = nullptr;
  for (TTargetWeights& X : FTargetWeights)
    if (X.Group == &TG) {
      K = &X;
      break;
    }
  if (K && K->UnitsAt == TG.UnitsChanged()) {
    for (const int32_t I : K->Stale) {
      const size_t P = static_cast<size_t>(I);
      K->IsStale[P] = 0;
      const TUnit* V = TG.Get(I);
      K->Bag.Set(I, V ? std::max(0, CombatTargetWeight(*V)) : 0);
    }
    K->Stale.clear();
    return *K;
  }
  if (!K) K = &FTargetWeights.emplace_back();
  K->Group = &TG;
  K->UnitsAt = TG.UnitsChanged();
  const size_t N = static_cast<size_t>(std::max(0, TG.Count()));
  K->Positions.clear();
  K->Positions.reserve(N);
  K->Stale.clear();
  K->IsStale.assign(N, 0);
  std::vector<int32_t>& Copies = FTargetCopies;
  Copies.assign(N, 0);
  for (size_t I = 0; I < N; ++I) {
    const TUnit* V = TG.Get(static_cast<int32_t>(I));
    if (!V) continue;
    K->Positions.emplace_back(V, static_cast<int32_t>(I));
    Copies[I] = std::max(0, CombatTargetWeight(*V));
  }
  std::sort(K->Positions.begin(), K->Positions.end());
  K->Bag.Assign(Copies);
  return *K;
}

void TBattleEngine::RefreshTargetWeight(const TUnit& Unit) {
  const TGroup* G = Unit.GetGroup();
  if (!G) return;
  for (TTargetWeights& K : FTargetWeights) {
    if (K.Group != G) continue;
    // A stack whose unit list has moved is weighed anew at its next draw.
    if (K.UnitsAt != G->UnitsChanged()) return;
    const auto It = std::lower_bound(K.Positions.begin(), K.Positions.end(),
                                     std::pair<const TUnit*, int32_t>(&Unit, std::numeric_limits<int32_t>::min()));
    if (It == K.Positions.end() || It->first != &Unit) return;
    if (!K.IsStale[static_cast<size_t>(It->second)]) {
      K.IsStale[static_cast<size_t>(It->second)] = 1;
      K.Stale.push_back(It->second);
    }
    return;
  }
}

void TBattleEngine::ActionNote(int32_t Key, TFaction* Faction, const std::string& Name) {
  // The action's notes are kept all, several of one key too.
  FWorld.BattleActions.Add(Key, std::to_string(FRound) + "|" + (Faction ? Faction->GetName() : std::string()) + "|" + Name);
}

void TBattleEngine::MakeAction(int32_t Index, int32_t Range) {
  if (Index < 0 || Index >= static_cast<int32_t>(FRoundList.size())) return;
  TSubUnit* A = FRoundList[static_cast<size_t>(Index)];
  if (!A) return;
  // 1. Identify.
  TUnit* U = A->GetUnit();
  TGroup* G = U ? U->GetGroup() : nullptr;
  TFaction* F = G ? G->GetFaction() : nullptr;
  if (!U || !G || !F) {
    Log({"TBattleEngine.MakeAction", "Element without unit, group or faction", A->UID}, sevError, true, false, 0);
    ClearRoundEntry(Index);
    return;
  }
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  TRegionCmn* Cmn = FRegionUID >= 0 && FRegionUID < Cmns.Count() ? Cmns.Get(FRegionUID) : nullptr;
  TFactions* Factions = FWorld.Factions.get();

  // 2. Name the action.
  BattleLine("Picked:", FactionTagOf(F), G->GetName(), A->UID, A->GetName(), Range > 0 ? "open fire" : "assault");
  if (FullDebug && U->IsSupportOnly()) BattleLog({U->GetName(), "is an army/fleet asset"});

  // 3. Ranges.
  F->BattleSummary.MaxRangeOwn = std::max(F->BattleSummary.MaxRangeOwn, Range);
  TFaction* Against = G->GetFightAgainstFaction();
  if (Against) Against->BattleSummary.MaxRangeOpp = std::max(Against->BattleSummary.MaxRangeOpp, Range);

  const auto TargetFaction = [&](const char* Context) -> TFaction* {
    TFaction* TF = Factions ? Factions->GetFactionByUID(G->TargetFactionUID, false) : nullptr;
    if (!TF) {
      if (Context[0] == 'c')
        Log({"While checking target of unit", U->GetName(), "Unable to find target faction", G->TargetFactionUID},
            sevError, true, false, 0);
      else
        BattleLog({"While giving a target to unit", U->GetName(), "Unable to find target faction",
                   G->TargetFactionUID},
                  sevError);
      G->ClearTarget();
    }
    return TF;
  };

  // 4. Check the kept target. The stack it was found in and the unit found there are kept for
  // the resolve below, which asks the same stack again and nothing changes in between.
  const TGroup* CheckedIn = nullptr;
  TUnit* Checked = nullptr;
  if (G->TargetFactionUID == -1) {
    G->TargetGroupUID = -1;
    U->SetTargetUID(-1);
  } else if (U->TargetUID != -1) {
    TFaction* TF = TargetFaction("checking");
    if (!TF) return;
    TGroup* TG = TF->GetGroupByUID(G->TargetGroupUID, true);
    if (!TG) {
      if (FullDebug) BattleLog({"This group is no more, check if ok", G->TargetGroupUID});
      G->TargetFactionUID = -1;
      G->TargetGroupUID = -1;
      U->SetTargetUID(-1);
    } else {
      if (U->TargetUID == 0) BattleLog({"Erroneous data (0) for ATKUnit.TargetUID", U->GetName()}, sevError);
      Checked = FindUnitOf(*TG, U->TargetUID);
      if (Checked) {
        CheckedIn = TG;
      } else {
        if (FullDebug) BattleLog({"This unit is no more, check if ok", U->TargetUID});
        U->SetTargetUID(-1);
      }
    }
  }

  // 5. Draw a target.
  if (U->TargetUID == -1) {
    if (G->TargetFactionUID == -1) {
      if (FullDebug)
        BattleLog({"Group", G->GetName(), "has no more target, will pick a new one next round", U->GetName(), "iddle."});
    } else {
      TFaction* TF = TargetFaction("giving");
      if (!TF) return;
      TGroup* TG = TF->GetGroupByUID(G->TargetGroupUID, true);
      if (!TG) {
        G->ClearTarget();
        return;
      }
      // The draw a bag of every unit's copies would make, without listing the copies: from
      // the stack's kept weights while it holds a combat unit.
      TTargetWeights* K = PlainTargetWeights ? nullptr : &KeptTargetWeights(*TG);
      if (K && K->Bag.Filled() > 0) {
        U->SetTargetUID(TG->Get(K->Bag.Draw(false))->UID);
      } else {
        if (!WeighTargetUnits(*TG, FTargetCopies) && FullDebug)
          BattleLog({"Attacking either a Unit at cadre level, or an army/fleet asset"});
        FTargets.Assign(FTargetCopies);
        if (FTargets.Total() == 0) {
          BattleLog(
              {"While giving a target to unit", U->GetName(), "The target group is found empty", G->TargetGroupUID},
              sevError);
          G->ClearTarget();
          return;
        }
        U->SetTargetUID(TG->Get(FTargets.Draw(false))->UID);
      }
    }
  }

  // 6. Resolve.
  TUnit* T = nullptr;
  TGroup* TG = nullptr;
  TFaction* TF = nullptr;
  if (U->TargetUID != -1 && Cmn) {
    // The first stack of the region holding the unit; the checked one's answer is known.
    for (TGroup* X : Cmn->Groups)
      if ((T = X == CheckedIn ? Checked : FindUnitOf(*X, U->TargetUID))) break;
    if (T) {
      TG = T->GetGroup();
      TF = TG ? TG->GetFaction() : nullptr;
      if (!TG || !TF) T = nullptr;
    }
  }

  // 7. Count the action. Its unit's entries are weighed again where the action ends before
  // the exchange; an exchange weighs them again after its losses anyway, and nothing draws
  // in between (the defender choice changes nothing the weights read).
  if (Range > 0) ++A->ActionCount;
  else A->RoundMark = 1;
  if (!T) {
    RefreshUnitEntries(U);
    return;
  }

  // 8. Capture of a helpless support unit.
  const TModel* AM = A->GetModel();
  const TModel* TFirst = T->Count() > 0 && T->Get(0) ? T->Get(0)->GetModel() : nullptr;
  const TUnitDef* TDef = T->GetUnitDef();
  const TModel* DefFirst = TDef ? TDef->GetFirstModel() : nullptr;
  // The elements are looked at only when the chance is there: most actions have none.
  const auto Engineers = [T] {
    for (int32_t I = 0; I < T->Count(); ++I)
      if (const TModel* M = T->Get(I) ? T->Get(I)->GetModel() : nullptr; M && M->Family == 75) return true;
    return false;
  };
  // "CapturePerc" of the files is a percentage: above 100 it captures always.
  const int32_t Capture = TFirst ? std::clamp(TFirst->CapturePerc, 0, 100) : 0;
  if (AM && AM->CapturePerc == 0 && Capture > 0 && !Engineers() && DefFirst && DefFirst->IsSupport &&
      Dice(100) <= Capture) {
    RefreshUnitEntries(U);
    for (int32_t I = 0; I < T->Count(); ++I)
      if (TSubUnit* E = T->Get(I)) E->SetExperience(0);
    TGroup* NG = nullptr;
    TRegion* Where = G->pStartRegion();
    if (T->GetKind() == 0 && FLand && Where) {
      const bool InStruc = Where->RegionStructures && Where->RegionStructures->Count() > 0;
      NG = F->CreateGroup(Where, -2, "_genName", 0, G->Entrenchment, InStruc, 0, 2);
    }
    TGroup* Taker = NG ? NG : G;
    // The captured unit leaves the round: its elements change side.
    for (int32_t I = 0; I < T->Count(); ++I)
      for (size_t J = 0; J < FRoundList.size(); ++J)
        if (FRoundList[J] == T->Get(I)) ClearRoundEntry(static_cast<int32_t>(J));
    const std::string TName = T->GetName();
    const int32_t Elements = T->Count();
    // The unit changes side; its emptied group is removed below as a destroyed one.
    const bool Moved = Taker->BorrowUnit(T, false, true);
    if (NG && !Moved) F->KillGroup(NG, false);
    if (Moved) {
      BattleLog({U->GetName(), "captured", TName});
      ActionNote(12, TF, TName);
      F->Events.MakeUnitCapturedEvent(TName, TF->UID, FRegionUID);
      F->BattleSummary.CapturedOwn = Clamp32(static_cast<int64_t>(F->BattleSummary.CapturedOwn) + Elements);
      if (Against)
        Against->BattleSummary.CapturedOpp = Clamp32(static_cast<int64_t>(Against->BattleSummary.CapturedOpp) + Elements);
      U->SetTargetUID(-1);
      if (TG->Count() == 0) {
        BattleLog({"The group", TG->UID, TG->GetName(), "has been destroyed"});
        KillGroup(TG);
      }
      return;
    }
  }

  // 9. Announce.
  if (FullDebug) {
    if (U->GetTotalHits(false) == 0) BattleLog({U->GetName(), "is at cadre level"});
    if (T->GetTotalHits(false) == 0) BattleLog({T->GetName(), "is at cadre level"});
  }
  // The three names make one value, joined in a text kept from one action to the next.
  FTargetText.clear();
  FTargetText += TF->GetName();
  FTargetText += '\\';
  FTargetText += TG->GetName();
  FTargetText += '\\';
  FTargetText += T->GetName();
  BattleLine("Target unit is: ", FTargetText);
  if (G->FactionUID == TG->DisengageFactionUID) BattleLine("Defender failed to disengage.");

  // 10. Defender.
  TSubUnit* D = MakeAttack(A, T, Range);
  if (!D) {
    RefreshUnitEntries(U);
    BattleLog({A->GetName(), "failed to target any defender."});
    return;
  }
  TG = T->GetGroup();
  TF = TG ? TG->GetFaction() : nullptr;
  if (!TG || !TF) {
    RefreshUnitEntries(U);
    return;
  }
  if (FullDebug) {
    BattleLog({"Attacker", A->GetName(), "health:", A->Hits,
               rulCohesion ? " Cohesion:" + std::to_string(A->GetCohesion()) : std::string()});
    BattleLog({"Defender", D->GetName(), "health:", D->Hits,
               rulCohesion ? " Cohesion:" + std::to_string(D->GetCohesion()) : std::string()});
  }

  // 11. Ground.
  const TTerrainDef* Terrain = PickBattlegroundTerrain(G, TG);
  TStructure* Structure = nullptr;
  if (Terrain && TerrainDefs && (Terrain == TerrainDefs->FortTerrain || Terrain == TerrainDefs->CityTerrain))
    Structure = Cmns.GetMainStruc(FRegionUID);
  if (!D->IsLeaderOnly()) CombatOccurred = true;

  // 12. Exchange. A unit whose entries read the same after it as before keeps their weights.
  const TEntryState UBefore = EntryStateOf(*U), TBefore = EntryStateOf(*T);
  MakeDamage(A, D, Range, FRound, Terrain, FWeather, Structure);

  // 13. Leaders killed.
  const auto LeaderDeath = [&](TSubUnit* L, TFaction* LF, int32_t& UID, int32_t& VP, int32_t& XP) {
    UID = -1;
    VP = 0;
    XP = 0;
    // The hits first: most elements of an exchange survive it, and IsLeader looks the model up.
    if (!L->IsDestroyed() || !L->IsLeader()) return;
    const TModel* M = L->GetModel();
    UID = L->ModelUID;
    VP = M ? M->VPValue : 0;
    XP = RandomRound(M ? M->GetPower() * 100 / 100 : 0.0);
    ActionNote(8, LF, L->GetName());
  };
  int32_t LA, VA, XA, LD, VD, XD;
  const TModel* const AModel = A->GetModel();
  const TModel* const DModel = D->GetModel();
  const int32_t APOL = AModel ? AModel->POLValue : 0;
  const int32_t DPOL = DModel ? DModel->POLValue : 0;
  LeaderDeath(A, F, LA, VA, XA);
  LeaderDeath(D, TF, LD, VD, XD);

  // The books of a dead leader whose unit is gone: VP, experience, summaries and morale.
  const auto LeaderLost = [&](TFaction* Loser, TFaction* Winner, int32_t Model, int32_t VP, int32_t XP,
                              int32_t POL, TSubUnit* Killer) {
    Loser->SetVP(Clamp32(static_cast<int64_t>(Loser->GetVP()) - VP));
    Winner->SetVP(Clamp32(static_cast<int64_t>(Winner->GetVP()) + VP));
    if (Killer) Killer->SetExperience(Clamp32(static_cast<int64_t>(Killer->Experience) + XP));
    Loser->BattleSummary.AddLoss(Model, Range > 0);
    Winner->BattleSummary.AddKill(Model, Range > 0);
    TBattleSummary& LS = Loser->BattleSummary;
    TBattleSummary& WS = Winner->BattleSummary;
    LS.VPGained = Clamp32(static_cast<int64_t>(LS.VPGained) - VP);
    LS.VPGiven = Clamp32(static_cast<int64_t>(LS.VPGiven) + VP);
    WS.VPGained = Clamp32(static_cast<int64_t>(WS.VPGained) + VP);
    WS.VPGiven = Clamp32(static_cast<int64_t>(WS.VPGiven) - VP);
    if (rulNationalMorale >= 0 && LS.MoraleGained > -(Loser->GetMorale() * 10.0) / 100.0) {
      const int32_t M = RandomRound(POL / 10.0);
      Loser->SetMorale(Clamp32(static_cast<int64_t>(Loser->GetMorale()) - M));
      LS.MoraleGained = Clamp32(static_cast<int64_t>(LS.MoraleGained) - M);
      WS.MoraleLost = Clamp32(static_cast<int64_t>(WS.MoraleLost) - M);
    }
  };
  // The unit's elements leave the round sub-list before it is freed.
  const auto ClearUnitEntries = [&](TUnit* X) {
    for (size_t J = 0; J < FRoundList.size(); ++J)
      if (FRoundList[J] && FRoundList[J]->GetUnit() == X) ClearRoundEntry(static_cast<int32_t>(J));
    FUnitEntries.erase(X);
  };
  const auto UnitLosses = [&](TUnit* X, TGroup* XG, TFaction* XF, bool LeaderDead) -> bool {
    const int32_t Res = X->CheckDamages(FRoundList, false);
    // The entries of freed elements are empty now: they leave the draw too.
    if (const auto It = FUnitEntries.find(X); It != FUnitEntries.end())
      for (const int32_t J : It->second)
        if (!FRoundList[static_cast<size_t>(J)]) ClearRoundEntry(J);
    if (Res == 2) {
      // Least form until the leaders' escape joins: the dead leaders stay in their unit.
      if (LeaderDead) XG->CalcLeader();
    }
    if (Res != 1) {
      const TEntryState& Before = X == U ? UBefore : TBefore;
      if (Before.Known && Before == EntryStateOf(*X)) RefreshTargetWeight(*X);
      else RefreshUnitEntries(X);
      return false;
    }
    XF->NoteModelLoss(X);
    BattleLine("The unit", X->UID, X->GetName(), "has been destroyed");
    ActionNote(X->GetKind() == 2 ? 10 : 9, XF, X->GetName());
    ClearUnitEntries(X);
    XG->RemoveAndFreeUnit(X);
    if (LeaderDead) XG->CalcLeader();
    return true;
  };

  // Whether each element survives the exchange, known before the losses free it.
  const bool ASurvives = !A->IsDestroyed();
  const bool DSurvives = !D->IsDestroyed();
  // 14. Losses of U.
  const bool UGone = UnitLosses(U, G, F, LA != -1);
  if (UGone) {
    if (TG->Posture == 0) ShiftControlAfterBattle(FRegionUID, TF, F, Structure != nullptr);
    if (LA != -1) LeaderLost(F, TF, LA, VA, XA, APOL, DSurvives ? D : nullptr);
  }
  // 15. G destroyed.
  bool GAlive = true;
  if (G->Count() == 0) {
    BattleLog({"The group", G->UID, G->GetName(), "has been destroyed"});
    ActionNote(11, F, G->GetName());
    KillGroup(G);
    GAlive = false;
  }
  // 16. Losses of T.
  const bool AAlive = !UGone && ASurvives;
  const bool TGone = UnitLosses(T, TG, TF, LD != -1);
  if (TGone) {
    if (GAlive && G->Posture == 0) ShiftControlAfterBattle(FRegionUID, F, TF, Structure != nullptr);
    if (LD != -1) LeaderLost(TF, F, LD, VD, XD, DPOL, AAlive ? A : nullptr);
  }
  // 17. Commanders.
  if (LA != -1 && GAlive) G->CalcLeader();
  if (LD != -1) TG->CalcLeader();
  // 18. TG destroyed.
  if (TG->Count() == 0) {
    BattleLog({"The group", TG->UID, TG->GetName(), "has been destroyed"});
    ActionNote(11, TF, TG->GetName());
    KillGroup(TG);
  }
}

