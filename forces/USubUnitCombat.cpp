// Element combat values and abilities: what the battle engine, the stack values and the
// windows ask of an element. Nothing here is stored: each value is recomputed from the model,
// the element's experience, the abilities acting on it, the theater commander's slot and the
// faction's modifier for the model's family, in that order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/UStackCohesion.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/UWorld.h"

namespace {

using forcesrules::Percent;

// The faction modifier of that index for the model's family; 0 without a faction.
int32_t FM(TFaction* F, const TModel* M, int32_t Index) {
  return F && M ? F->FM_GetFacModValue(Index, M->Family) : 0;
}

// The modifier index of a range class: -4 long, -3 medium, -2 short, anything else close.
int32_t ByClass(int32_t RangeClass, int32_t Long, int32_t Medium, int32_t Short, int32_t Close) {
  switch (RangeClass) {
    case -4:
      return Long;
    case -3:
      return Medium;
    case -2:
      return Short;
    default:
      return Close;
  }
}

// The slot of a domain: land, naval, air.
int32_t ByDomain(int32_t Domain, int32_t Land, int32_t Naval, int32_t Air) {
  return Domain == 2 ? Naval : (Domain == 1 ? Air : Land);
}

// The slot of the element's domain.
int32_t ByDomain(const TSubUnit& E, int32_t Land, int32_t Naval, int32_t Air) {
  return ByDomain(E.GetDomain(), Land, Naval, Air);
}

std::string Lower(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

std::string FirstWord(const std::string& S) { return Lower(GetWord(Trim(S), 1, ' ', true)); }

// The "|" entries of a text, trimmed, empty ones left out.
std::vector<std::string> Entries(const std::string& S) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start <= S.size()) {
    size_t End = S.find('|', Start);
    if (End == std::string::npos) End = S.size();
    const std::string E = Trim(S.substr(Start, End - Start));
    if (!E.empty()) R.push_back(E);
    Start = End + 1;
  }
  return R;
}

int32_t Param(const TAbiSubU* A, int32_t Index) {
  return A && A->Definition ? A->Definition->GetParam(Index) : 0;
}

// Detection, hiding, patrol and evasion abilities (kind 20): the leader's best one applies
// when its movement and entrenchment conditions hold; a stack's or unit's one unless its
// conditions fail.
bool LeaderKind20Applies(const TAbiSubU* A, TGroup* G) {
  return (Param(A, 5) == 0 || G->IsMoving()) && (Param(A, 6) == 0 || G->Entrenchment > 0);
}
bool OtherKind20Applies(const TAbiSubU* A, TGroup* G) {
  return (Param(A, 5) != 1 || G->IsMoving()) && (Param(A, 6) != 1 || G->Entrenchment != 0);
}

// The kind-20 abilities acting on the element, in the order they are applied: the stack
// leader's best one (when it applies), then the stack's, then the unit's (those that apply).
std::vector<TAbiSubU*> Kind20Abilities(TSubUnit& E, TGroup* G, TUnit* U) {
  std::vector<TAbiSubU*> R;
  if (TAbiSubU* L = G->GetBestLeaderAbility(20, &E))
    if (LeaderKind20Applies(L, G)) R.push_back(L);
  std::vector<TAbiSubU*> List;
  const std::vector<TAbiSubU*>* Chosen = forcesrules::TStackKind20Walk::ChosenFor(*G, E.GetModel());
  if (!Chosen) {
    G->GetElementAbilities(20, List, &E);
    Chosen = &List;
  }
  for (TAbiSubU* A : *Chosen)
    if (OtherKind20Applies(A, G)) R.push_back(A);
  U->GetTerrainAbilities(20, List, &E);
  for (TAbiSubU* A : List)
    if (OtherKind20Applies(A, G)) R.push_back(A);
  return R;
}

void ReportCaught(const char* Where, const std::exception& X, TSubUnit& E) {
  Log({Where, "Exception caught:", X.what(), "SU Infos:", E.UID, E.GetName()}, sevCritical, true,
      false, 0);
}

}  // namespace

namespace forcesrules {

// Most faction modifiers are zero: V / 100 x 100 lies within a few units in the last place of V,
// which rounds back to V for every 32-bit V, so it is given as it is.
int32_t Percent(int32_t V, int32_t Modifier) {
  if (Modifier == 0) return V;
  return RoundHalfEven(V / 100.0 * (Modifier + 100));
}

namespace {
TStackKind20Walk* LiveKind20Walk = nullptr;
}

TStackKind20Walk::TStackKind20Walk(TGroup& G) : FGroup(G), FOuter(LiveKind20Walk) { LiveKind20Walk = this; }

TStackKind20Walk::~TStackKind20Walk() { LiveKind20Walk = FOuter; }

const std::vector<TAbiSubU*>* TStackKind20Walk::ChosenFor(TGroup& G, const TModel* M) {
  TStackKind20Walk* W = LiveKind20Walk;
  if (!W || &W->FGroup != &G) return nullptr;
  if (!W->FWalked) {
    GatherElementAbilities(G, 20, W->FCandidates);
    W->FWalked = true;
  }
  const bool Typed = M != nullptr;
  const int32_t SubType = Typed ? M->SubType : 0;
  for (const auto& C : W->FChosen)
    if (C->Typed == Typed && C->SubType == SubType) return &C->List;
  TChoice& C = *W->FChosen.emplace_back(std::make_unique<TChoice>());
  C.Typed = Typed;
  C.SubType = SubType;
  SelectElementAbilities(W->FCandidates, M, C.List);
  return &C.List;
}

namespace {
TCohesionWalk* LiveCohesionWalk = nullptr;
// The memos of ended walks, renewed (as new ones, their room kept), as many as were nested.
std::vector<std::unique_ptr<TPowerMemo>> SpareMemos;
}  // namespace

TCohesionWalk::TCohesionWalk() : FOuter(LiveCohesionWalk) {
  if (SpareMemos.empty()) {
    FMemo = std::make_unique<TPowerMemo>();
  } else {
    FMemo = std::move(SpareMemos.back());
    SpareMemos.pop_back();
  }
  LiveCohesionWalk = this;
}

TCohesionWalk::~TCohesionWalk() {
  LiveCohesionWalk = FOuter;
  FMemo->Renew();
  SpareMemos.push_back(std::move(FMemo));
}

TPowerMemo* TCohesionWalk::Live() { return LiveCohesionWalk ? LiveCohesionWalk->FMemo.get() : nullptr; }

namespace {
TCohesionKeep* LiveCohesionKeep = nullptr;
uint64_t RebuildCount = 0;
constexpr int32_t CohesionKind = 17, ElementScope = 2;

bool OfCohesionWalk(const TAbiSubU& A) {
  const TAbiDef* D = A.Definition;
  return D && D->Kind == CohesionKind && D->Appliance == ElementScope;
}
}  // namespace

uint64_t AbilityRebuilds() { return RebuildCount; }

bool UnitsAsRead(const TGroup& G, const std::vector<const TUnit*>& Units, const std::vector<uint64_t>& Lists) {
  static_assert(sizeof(std::unique_ptr<TUnit>) == sizeof(const TUnit*));
  const size_t N = static_cast<size_t>(G.Count());
  if (Units.size() != N || Lists.size() != N) return false;
  if (N == 0) return true;
  if (std::memcmp(&*G.begin(), Units.data(), N * sizeof(const TUnit*)) != 0) return false;
  const TUnit* const* U = Units.data();
  const uint64_t* L = Lists.data();
  for (size_t I = 0; I < N; ++I)
    if (U[I]->ElementsChanged() != L[I]) return false;
  return true;
}

bool UnitsStillAsRead(const TGroup& G, const std::vector<const TUnit*>& Units, const std::vector<uint64_t>& Lists,
                      uint64_t& UnitsAt, uint64_t& ElementsAt) {
  const uint64_t NowUnits = G.UnitsChanged(), NowElements = TUnit::ElementsTouched();
  if (UnitsAt == NowUnits && ElementsAt == NowElements) return true;
  if (!UnitsAsRead(G, Units, Lists)) return false;
  UnitsAt = NowUnits;
  ElementsAt = NowElements;
  return true;
}

}  // namespace forcesrules

namespace {
int32_t TerrainOf(int32_t Region, TPowerMemo& Memo);
const TArea* TheaterOf(int32_t Region, TPowerMemo& Memo);
}  // namespace

namespace forcesrules {

// What a walk read, and what it gave. Only the elements holding abilities of the walk's kind
// and scope give candidates; any other element in a unit gives none, so that the others are
// followed only through their unit's element list: a list that has not moved holds the same
// elements in the same order (an element put in a freed one's place moves it, and holds
// abilities only after a rebuild).
struct TCohesionKeep::TStack {
  const TGroup* Group = nullptr;
  int32_t Terrain = -1;
  uint64_t Rebuilds = 0;
  // The walk handed out: its candidates, unit starts and units (in stack order).
  std::shared_ptr<TStackWalk> Walked;
  std::vector<uint64_t> UnitLists;  // each unit's ElementsChanged
  uint64_t UnitsAt = 0, ElementsAt = 0;  // for UnitsStillAsRead
  // The holders with what the walk read of them; their abilities of the kind and scope with
  // the effective values the walk left on them.
  struct THolder {
    const TSubUnit* Element = nullptr;
    int32_t Abilities = 0;
    int32_t ExpLevel = 0;
    const TUnit* Unit = nullptr;
    int32_t Active = 0;
  };
  std::vector<THolder> Holders;
  struct TLeft {
    const TAbiSubU* Ability = nullptr;
    int32_t EffLevel = 0, EffValue2 = 0;
  };
  std::vector<TLeft> Left;

  // The terrain is read through Memo when given (the same reading, kept for the memo's later
  // readings of the region).
  bool Holds(TGroup& G, TPowerMemo* Memo) {
    const std::vector<const TUnit*>& Units = Walked->Units;
    if (Rebuilds != RebuildCount || Units.size() != static_cast<size_t>(G.Count()) ||
        Terrain != (Memo ? TerrainOf(G.StartSubSpace, *Memo) : RegionTerrain(G.StartSubSpace)) ||
        !UnitsStillAsRead(G, Units, UnitLists, UnitsAt, ElementsAt))
      return false;
    for (const THolder& H : Holders) {
      TSubUnit* E = const_cast<TSubUnit*>(H.Element);
      if (E->Abilities.Count() != H.Abilities || E->ExpLevel != H.ExpLevel) return false;
      const TUnit* Unit = E->GetUnit();
      if (Unit != H.Unit || (Unit && Unit->Active != H.Active)) return false;
    }
    for (const TLeft& L : Left)
      if (L.Ability->EffLevel != L.EffLevel || L.Ability->EffValue2 != L.EffValue2) return false;
    return true;
  }

  void Take(TGroup& G) {
    Group = &G;
    // A walk still held by a memo stays as it was handed out.
    if (!Walked || Walked.use_count() > 1) Walked = std::make_shared<TStackWalk>();
    GatherElementAbilities(G, CohesionKind, Walked->Candidates, &Walked->Starts);
    Terrain = RegionTerrain(G.StartSubSpace);
    Rebuilds = RebuildCount;
    std::vector<const TUnit*>& Units = Walked->Units;
    Units.clear();
    UnitLists.clear();
    UnitsAt = G.UnitsChanged();
    ElementsAt = TUnit::ElementsTouched();
    Holders.clear();
    Left.clear();
    for (const auto& Unit : G) {
      Units.push_back(Unit.get());
      UnitLists.push_back(Unit->ElementsChanged());
      for (const auto& E : *Unit) {
        bool Holder = false;
        for (const auto& A : E->Abilities)
          if (OfCohesionWalk(*A)) {
            Holder = true;
            Left.push_back({A.get(), A->EffLevel, A->EffValue2});
          }
        if (Holder) {
          const TUnit* Own = E->GetUnit();
          Holders.push_back({E.get(), E->Abilities.Count(), E->ExpLevel, Own, Own ? Own->Active : 0});
        }
      }
    }
  }
};


TCohesionKeep::TCohesionKeep() : FOuter(LiveCohesionKeep) { LiveCohesionKeep = this; }

TCohesionKeep::~TCohesionKeep() { LiveCohesionKeep = FOuter; }

TCohesionKeep* TCohesionKeep::Live() { return LiveCohesionKeep; }

std::shared_ptr<const TStackWalk> TCohesionKeep::Walk(TGroup& G) { return Walk(G, nullptr); }

std::shared_ptr<const TStackWalk> TCohesionKeep::Walk(TGroup& G, TPowerMemo& Memo) { return Walk(G, &Memo); }

std::shared_ptr<const TStackWalk> TCohesionKeep::Walk(TGroup& G, TPowerMemo* Memo) {
  TStack* S = nullptr;
  for (TStack& X : FStacks)
    if (X.Group == &G) S = &X;
  if (S && S->Holds(G, Memo)) {
    ++Kept;
  } else {
    if (!S) S = &FStacks.emplace_back();
    S->Take(G);
    ++Made;
  }
  return S->Walked;
}

int32_t TheaterSlot(TSubUnit& E, int32_t Slot) {
  TGroup* G = E.GetGroup();
  TFaction* F = E.GetFaction();
  if (!G || !F || !Areas) return 0;
  const TArea* Theater = Areas->GetGrandArea(G->StartSubSpace);
  return Theater ? F->GetCICAbiMod(Theater->UID, Slot) : 0;
}

}  // namespace forcesrules

using forcesrules::TheaterSlot;

// ---- supply and cohesion read by the combat values ----------------------------------------------

// A maximum of 0 (a stored value or a model without cohesion) counts as 1.
int32_t forcesrules::CohesionPercOf(int32_t Current, int32_t Max) {
  const int64_t P = static_cast<int64_t>(Current) * 100 / std::max(1, Max);
  return static_cast<int32_t>(std::clamp<int64_t>(P, 0, 100));
}

using forcesrules::CohesionPercOf;

int32_t TSubUnit::GetCohesionPerc(bool AtBattleStart) {
  if (!rulCohesion || IsLeaderOnly()) return 100;
  int32_t Max;
  if (AtBattleStart && GameWorld && GameWorld->Host.Resolving) {
    if (BattleStartMaxCohesion == 0) BattleStartMaxCohesion = MaxCohesion();
    Max = BattleStartMaxCohesion;
  } else {
    Max = MaxCohesion();
  }
  return CohesionPercOf(AtBattleStart ? BattleStartCohesion : GetCohesion(), Max);
}

int32_t TSubUnit::GetCohesionPerc(TPowerMemo& Memo) {
  if (!rulCohesion || IsLeaderOnly()) return 100;
  return forcesrules::TroopCohesionPerc(*this, Memo);
}

int32_t forcesrules::TroopCohesionPerc(TSubUnit& E, TPowerMemo& Memo) {
  return TroopCohesionPerc(E, E.GetModel(), Memo);
}

// ---- fire and battle values ---------------------------------------------------------------------

int32_t TSubUnit::GetOffFire(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  const int32_t V = M->OffFire + GetExpLevel() / 2;
  TFaction* F = GetFaction();
  return F ? Percent(V, FM(F, M, ByClass(RangeClass, 51, 52, 53, 36))) : V;
}

int32_t TSubUnit::GetDefFire(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  const int32_t V = M->DefFire + (GetExpLevel() + 1) / 2;
  TFaction* F = GetFaction();
  return F ? Percent(V, FM(F, M, ByClass(RangeClass, 54, 55, 56, 37))) : V;
}

int32_t TSubUnit::GetDmgDone(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return F ? Percent(M->DmgDone, FM(F, M, ByClass(RangeClass, 30, 31, 32, 28))) : M->DmgDone;
}

int32_t TSubUnit::GetCohDone(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return F ? Percent(M->CohDone, FM(F, M, ByClass(RangeClass, 33, 34, 35, 29))) : M->CohDone;
}

int32_t TSubUnit::AsltDmgDone(int32_t) {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return F ? Percent(M->AsltDmgDone, FM(F, M, 28)) : M->AsltDmgDone;
}

int32_t TSubUnit::AsltCohDone(int32_t) {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return F ? Percent(M->AsltCohDone, FM(F, M, 29)) : M->AsltCohDone;
}

int32_t TSubUnit::GetAssault(bool Attacking) {
  const TModel* M = GetModel();
  if (!M) return 0;
  const int32_t V = M->Assault + GetExpLevel() / 2;
  TFaction* F = GetFaction();
  return F ? Percent(V, FM(F, M, Attacking ? 36 : 37)) : V;
}

int32_t TSubUnit::GetProtection() {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return F ? Percent(M->Protection, FM(F, M, 39)) : M->Protection;
}

int32_t TSubUnit::GetInitiative(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  int32_t V = M->Initiative + (GetExpLevel() + 1) / 2;
  if (GetGroup()) V += TheaterSlot(*this, ByDomain(*this, 6, 7, 8));
  TFaction* F = GetFaction();
  return F ? Percent(V, FM(F, M, ByClass(RangeClass, 47, 48, 49, 50))) : V;
}

int32_t TSubUnit::GetRange(int32_t RangeClass) {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  const int32_t R = RoundHalfEven((FM(F, M, 45) + 100) * static_cast<double>(M->Range) / 100.0);
  // The class modifier comes on top of the base one: a medium range takes modifier 45 twice.
  if (F && RangeClass >= -4 && RangeClass <= -2)
    return Percent(R, FM(F, M, ByClass(RangeClass, 44, 45, 46, 0)));
  return R;
}

int32_t TSubUnit::GetROF(int32_t) {
  const TModel* M = GetModel();
  if (!M) return 0;
  const int32_t Base = M->ROF + (GetExpLevel() >= 5 ? 1 : 0);
  return RoundHalfEven((FM(GetFaction(), M, 41) + 100) * static_cast<double>(Base) / 100.0);
}

int32_t TSubUnit::GetPolice() {
  const TModel* M = GetModel();
  if (!M) return 0;
  return M->Police + GetExpLevel() / 2 + FM(GetFaction(), M, 22);
}

int32_t TSubUnit::GetTQ() {
  const TModel* M = GetModel();
  if (!M) return 0;
  int32_t T = M->TQ + (GetExpLevel() + 1) / 2;
  TUnit* U = GetUnit();
  if (!U) return T;
  const TUnitDef* Def = U->GetUnitDef();
  if (IsAwayFromHome() ||
      ((M->SubType == 1 || M->SubType == 2) && Def && Def->Area != -1 && !U->IsInDefArea()))
    T -= 3;
  const double Max = MaxCohesion();
  const int32_t Coh = GetCohesion();
  if (Max * 25 / 100 >= Coh)
    T -= 2;
  else if (Max * 50 / 100 >= Coh)
    T -= 1;
  TGroup* G = U->GetGroup();
  if (!G) return T;
  // TheaterSlot with the model, stack and faction looked up once; the theater through the live
  // walk's memo, which reads it for the maximum cohesion above anyway.
  TFaction* F = GetFaction();
  if (F && Areas) {
    TPowerMemo* Memo = forcesrules::TCohesionWalk::Live();
    const TArea* Theater = Memo ? TheaterOf(G->StartSubSpace, *Memo) : Areas->GetGrandArea(G->StartSubSpace);
    if (Theater) T += F->GetCICAbiMod(Theater->UID, ByDomain(M->Domain, 9, 10, 11));
  }
  if (F) T = Percent(T, FM(F, M, 38));
  return std::max(1, T);
}

// ---- values that depend on the stack ------------------------------------------------------------

int32_t TSubUnit::Patrol() {
  int32_t P = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    P = M->Patrol + (GetExpLevel() + 1) / 2;
    TGroup* G = GetGroup();
    TUnit* U = GetUnit();
    if (!G || !U) return P;
    for (TAbiSubU* A : Kind20Abilities(*this, G, U))
      P = RoundHalfEven(Param(A, 4) * static_cast<double>(P) / 100.0);
    P += TheaterSlot(*this, ByDomain(*this, 12, 13, 14));
    P += FM(GetFaction(), M, 21);
    return std::max(0, P);
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.Patrol", X, *this);
    return P;
  }
}

int32_t TSubUnit::Evasion() {
  int32_t P = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    P = M->Evasion + GetExpLevel() / 2;
    TGroup* G = GetGroup();
    TUnit* U = GetUnit();
    if (!G || !U) return P;
    for (TAbiSubU* A : Kind20Abilities(*this, G, U))
      P = RoundHalfEven(Param(A, 3) * static_cast<double>(P) / 100.0);
    P += TheaterSlot(*this, ByDomain(*this, 15, 16, 17));
    P += FM(GetFaction(), M, 20);
    return std::max(0, P);
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.Evasion", X, *this);
    return P;
  }
}

int32_t TSubUnit::DetectLand() {
  int32_t V = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    V = M->DetectLand;
    TGroup* G = GetGroup();
    TUnit* U = GetUnit();
    if (!G || !U) return V;
    for (TAbiSubU* A : Kind20Abilities(*this, G, U)) V += Param(A, 1);
    V += TheaterSlot(*this, ByDomain(*this, 18, 19, 20));
    if (TFaction* F = GetFaction()) V = Percent(V + FM(F, M, 59), FM(F, M, 60));
    return std::max(0, V);
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.DetectLand", X, *this);
    return V;
  }
}

int32_t TSubUnit::DetectSea() {
  int32_t V = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    V = M->DetectSea;
    TGroup* G = GetGroup();
    TUnit* U = GetUnit();
    if (!G || !U) return V;
    for (TAbiSubU* A : Kind20Abilities(*this, G, U)) V += Param(A, 2);
    V += TheaterSlot(*this, ByDomain(*this, 21, 22, 23));
    if (TFaction* F = GetFaction()) V = Percent(V + FM(F, M, 61), FM(F, M, 62));
    return std::max(0, V);
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.DetectSea", X, *this);
    return V;
  }
}

int32_t TSubUnit::HideValue() {
  int32_t V = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    V = M->HideValue;
    TGroup* G = GetGroup();
    TUnit* U = GetUnit();
    if (!G || !U) return V;
    for (TAbiSubU* A : Kind20Abilities(*this, G, U)) V += Param(A, 0);
    V += TheaterSlot(*this, GetKind() == 0 ? 24 : 25);
    V = std::max(0, V);
    if (TFaction* F = GetFaction()) V = Percent(V + FM(F, M, 63), FM(F, M, 64));
    return V;
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.HideValue", X, *this);
    return V;
  }
}

int32_t TSubUnit::MaxHits() {
  int32_t V = 0;
  try {
    const TModel* M = GetModel();
    if (!M) return 0;
    V = M->Hits;
    if (TFaction* F = GetFaction()) V = Percent(V, FM(F, M, 19));
    return V;
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.MaxHits", X, *this);
    return V;
  }
}

namespace {

int32_t TerrainOf(int32_t Region, TPowerMemo& Memo);

// The walk of G's element abilities into S, the terrain read through Memo. The units walked are listed only for a memo whose
// stacks may change otherwise than by losing their first units: their count is the walk's
// (one start each).
void WalkElements(TGroup& G, TPowerMemo::TStackAbilities& S, TPowerMemo& Memo) {
  S.UnitsAt = G.UnitsChanged();
  if (forcesrules::TCohesionKeep* Keep = forcesrules::TCohesionKeep::Live()) {
    S.Kept = Keep->Walk(G, Memo);
    return;
  }
  S.Kept.reset();
  forcesrules::GatherElementAbilities(G, 17, TerrainOf(G.StartSubSpace, Memo), S.Elements, &S.Starts);
  S.Units.clear();
  if (Memo.OnlyFirstUnitsLeave) return;
  S.Units.reserve(static_cast<size_t>(G.Count()));
  for (const auto& U : G) S.Units.push_back(U.get());
}

// Whether G's units are the last of those S walked (the first ones taken out since), and from
// which of them they are.
// Asked for every reading of a memo (a stack's power reads each of its elements): the stack's
// unit slots hold nothing but the units' addresses, compared with the walked ones as one block,
// unless the memo's computation only takes first units out.
bool StillWalked(const TGroup& G, const TPowerMemo& Memo, const TPowerMemo::TStackAbilities& S, size_t& First) {
  static_assert(sizeof(std::unique_ptr<TUnit>) == sizeof(const TUnit*));
  if (S.UnitsAt == G.UnitsChanged()) {
    First = 0;
    return true;
  }
  const std::vector<const TUnit*>& Units = S.WalkedUnits();
  const size_t Walked = S.UnitStarts().size() - 1;
  const size_t N = static_cast<size_t>(G.Count());
  if (N > Walked) return false;
  First = Walked - N;
  if (Memo.OnlyFirstUnitsLeave) return true;
  if (Units.size() != Walked) return false;  // not listed
  return N == 0 || std::memcmp(&*G.begin(), Units.data() + First, N * sizeof(const TUnit*)) == 0;
}

// What an element's power has already looked up when it asks for the maximum cohesion: the
// same model, experience level, stack, unit, faction, theater and home test the maximum would
// look up again. The theater is the one of the stack's region, given a stack, a faction and
// the areas; Away is read only with a unit.
struct TElementReads {
  const TModel* M = nullptr;
  int32_t Exp = 0;
  TGroup* G = nullptr;
  TUnit* U = nullptr;
  TFaction* F = nullptr;
  const TArea* Theater = nullptr;
  bool Away = false;
};

// The faction's morale efficiency, read once per memo: nothing changes the morale while the
// powers of one computation are summed.
int32_t MoraleEfficiencyOf(TFaction& F, TPowerMemo* Memo) {
  if (!Memo) return F.GetMoraleEfficiency();
  if (Memo->MoraleFaction != &F) {
    Memo->MoraleEfficiency = F.GetMoraleEfficiency();
    Memo->MoraleFaction = &F;
  }
  return Memo->MoraleEfficiency;
}

// The theater of the region (the areas' grand area), read once per memo for the region of
// the stacks whose powers are summed one after the other.
const TArea* TheaterOf(int32_t Region, TPowerMemo& Memo) {
  if (!Memo.TheaterRead || Memo.TheaterRegion != Region) {
    Memo.Theater = Areas->GetGrandArea(Region);
    Memo.TheaterRegion = Region;
    Memo.TheaterRead = true;
  }
  return Memo.Theater;
}

// The terrain of the region (RegionTerrain), read once per memo for the region of the stacks
// and units walked one after the other. None found is not kept: a terrain missing from the list is
// reported at each reading.
int32_t TerrainOf(int32_t Region, TPowerMemo& Memo) {
  if (Memo.TerrainRead && Memo.TerrainRegion == Region) return Memo.Terrain;
  const int32_t Terrain = forcesrules::RegionTerrain(Region);
  Memo.TerrainRead = Terrain != -1;
  Memo.TerrainRegion = Region;
  Memo.Terrain = Terrain;
  return Terrain;
}

// What the reads name, as a memo keeps it.
TPowerMemo::TReadKey KeyOf(const TElementReads& R) {
  TPowerMemo::TReadKey K;
  K.Model = R.M;
  K.Exp = R.Exp;
  K.Faction = R.F;
  K.Group = R.G;
  K.Unit = R.U;
  K.Away = R.Away;
  if (R.G) {
    K.StackUnits = R.G->Count();
    K.StackRegion = R.G->StartSubSpace;
    K.StackPosture = R.G->Posture;
  }
  return K;
}

// The slot of the memo's unit index where U's walk is or would go; the index is not empty.
size_t UnitWalkSlot(const TPowerMemo& Memo, const TUnit* U) {
  const std::vector<uint32_t>& Index = Memo.UnitWalks;
  const size_t Mask = Index.size() - 1;
  size_t Slot = static_cast<size_t>((reinterpret_cast<uintptr_t>(U) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & Mask;
  while (Index[Slot] != 0 && Memo.Units[Index[Slot] - 1].Unit != U) Slot = (Slot + 1) & Mask;
  return Slot;
}

// The memo's unit index made anew for its walks, with room for twice as many.
void RebuildUnitWalks(TPowerMemo& Memo) {
  size_t Size = 16;
  while (Size < 4 * Memo.Units.size()) Size *= 2;
  Memo.UnitWalks.assign(Size, 0);
  for (size_t W = 0; W < Memo.Units.size(); ++W)
    Memo.UnitWalks[UnitWalkSlot(Memo, Memo.Units[W].Unit)] = static_cast<uint32_t>(W + 1);
}

// Where U's walk stands among the memo's walks; their count when U has none. A few walks are
// searched from the last made; more are found through the index, made once they have grown
// past a few.
constexpr size_t FewWalks = 8;
size_t FindUnitWalk(TPowerMemo& Memo, const TUnit* U) {
  const std::vector<TPowerMemo::TUnitAbilities>& Walks = Memo.Units;
  if (Walks.size() <= FewWalks) {
    for (size_t W = Walks.size(); W-- > 0;)
      if (Walks[W].Unit == U) return W;
    return Walks.size();
  }
  if (Memo.UnitWalks.empty()) RebuildUnitWalks(Memo);
  const uint32_t At = Memo.UnitWalks[UnitWalkSlot(Memo, U)];
  return At != 0 ? At - 1 : Walks.size();
}

// The walk at W, just made, entered in the index (once there is one).
void IndexUnitWalk(TPowerMemo& Memo, size_t W) {
  if (Memo.UnitWalks.empty()) return;
  if (2 * Memo.Units.size() > Memo.UnitWalks.size()) {
    RebuildUnitWalks(Memo);
    return;
  }
  Memo.UnitWalks[UnitWalkSlot(Memo, Memo.Units[W].Unit)] = static_cast<uint32_t>(W + 1);
}

int32_t MaxCohesionRead(TSubUnit& E, TPowerMemo* Memo, const TElementReads* Known,
                        forcesrules::TStackCohesion* Walk = nullptr);

// The maximum cohesion of E through Memo, Known naming its model, stack, unit and the stack's
// faction: the memo's last maximum when it read what Known names, else read and kept.
// Inlined into its callers: an average over a stack's elements takes this for every element,
// and mostly finds the last maximum.
[[gnu::always_inline]] inline int32_t KeyedMaxCohesion(TSubUnit& E, TPowerMemo& Memo, const TElementReads& Known) {
  const TPowerMemo::TReadKey Key = KeyOf(Known);
  TPowerMemo::TCohesionPart& Last = Memo.Cohesion;
  if (Last.Read && Last.Key == Key) return Last.Value;
  const int32_t C = MaxCohesionRead(E, &Memo, &Known);
  Last.Read = true;
  Last.Key = Key;
  Last.Value = C;
  return C;
}

// The maximum cohesion of E in a stack and unit of a faction, read through Memo: what the
// element's power would look up is looked up (the theater through the memo), so that the
// memo's last maximum serves this element when it read the same. Without a stack, a unit or
// the stack's faction, the plain reading (which reads no walk). The rule of cohesion is on.
// M is the element's model (GetModel), looked up by the caller. Inlined as the look-up above.
[[gnu::always_inline]] inline int32_t MaxCohesionThroughMemo(TSubUnit& E, TPowerMemo& Memo, const TModel* M) {
  TElementReads Reads;
  Reads.M = M;
  if (!Reads.M) return 1;
  Reads.Exp = E.GetExpLevel();
  // The stack is the unit's (GetGroup): the unit looked up once.
  Reads.U = E.GetUnit();
  Reads.G = Reads.U ? Reads.U->GetGroup() : nullptr;
  if (!Reads.G || !Reads.U || !Reads.G->Faction) return MaxCohesionRead(E, nullptr, nullptr);
  // The unit found is the one the element holds, and the stack is that unit's: the element's
  // faction is the stack's when their numbers agree (GetFaction's first answer), else looked up.
  Reads.F = Reads.G->Faction->UID == E.FactionUID ? Reads.G->Faction : E.GetFaction();
  Reads.Theater = Reads.F && Areas ? TheaterOf(Reads.G->StartSubSpace, Memo) : nullptr;
  // An element whose model has no home is never away (the question's first answer), as the
  // elements of most models are: not asked. Else IsAwayFromHome's answer from what is read
  // above (its model, faction and unit).
  Reads.Away = Reads.M->HomeArea != -1 && Reads.F && Reads.F->AILevel <= 0 &&
               E.IsOutsideHomeArea(Reads.U->StartSubSpace);
  return KeyedMaxCohesion(E, Memo, Reads);
}

// The maximum cohesion of E; the stack's and unit's abilities walked through Memo when there
// is one (once per computation), else looked up as the stack and unit give them. Known holds
// what the caller has looked up already (else each is looked up here). Through a memo, the
// last maximum is taken again when it read what Known names.
int32_t MaxCohesionOf(TSubUnit& E, TPowerMemo* Memo, const TElementReads* Known = nullptr) {
  if (!rulCohesion) return 1;
  if (Memo && !Known) return MaxCohesionThroughMemo(E, *Memo, E.GetModel());
  if (Memo && Known->M && Known->G && Known->U && Known->G->Faction) return KeyedMaxCohesion(E, *Memo, *Known);
  return MaxCohesionRead(E, Memo, Known);
}

// The reading of MaxCohesionOf; with Walk (and no memo), the abilities acting on E are the
// ones the stack's walk chose for it.
int32_t MaxCohesionRead(TSubUnit& E, TPowerMemo* Memo, const TElementReads* Known, forcesrules::TStackCohesion* Walk) {
  int32_t C = 0;
  try {
    const TModel* M = Known ? Known->M : E.GetModel();
    if (!M) return 1;
    C = M->Cohesion + 10 * (Known ? Known->Exp : E.GetExpLevel());
    TGroup* G = Known ? Known->G : E.GetGroup();
    TUnit* U = Known ? Known->U : E.GetUnit();
    if (!G || !U || !G->Faction) return C;
    if (Known) {
      if (Known->Theater) C += Known->F->GetCICAbiMod(Known->Theater->UID, ByDomain(M->Domain, 0, 1, 2));
    } else {
      C += TheaterSlot(E, ByDomain(E, 0, 1, 2));
    }
    auto Apply = [&C](const std::vector<TAbiSubU*>& L) {
      for (const TAbiSubU* A : L) {
        C += Param(A, 0);
        if (Param(A, 1) > 0) C = RoundHalfEven(C * static_cast<double>(Param(A, 1)) / 100.0);
      }
    };
    if (Walk) {
      Apply(Walk->StackAbilities());
      Apply(Walk->UnitAbilities());
    } else if (!Memo) {
      std::vector<TAbiSubU*> List;
      G->GetAbilities(17, List, &E);
      Apply(List);
      U->GetTerrainAbilities(17, List, &E);
      Apply(List);
    } else {
      // The same lists: the stack's (its leader's, then its elements'), then the unit's.
      TPowerMemo::TStackAbilities* Stack = nullptr;
      for (auto& S : Memo->Stacks)
        if (S.Group == G) Stack = &S;
      // The stack's units now: the last of those walked, or the stack is walked again.
      size_t First = 0;
      if (Stack && !StillWalked(*G, *Memo, *Stack, First)) {
        forcesrules::GatherLeaderAbilities(*G, 17, Stack->Leader);
        WalkElements(*G, *Stack, *Memo);
        First = 0;
      }
      if (!Stack) {
        // The walk a renewal kept with no stack, else a new one; it names the stack once made.
        if (Memo->Stacks.empty() || Memo->Stacks.back().Group) Memo->Stacks.emplace_back();
        Stack = &Memo->Stacks.back();
        forcesrules::GatherLeaderAbilities(*G, 17, Stack->Leader);
        WalkElements(*G, *Stack, *Memo);
        Stack->Group = G;
        // Room for the walks of the stack's units, made once (and growing as the vector grows,
        // for a memo that serves many stacks).
        const size_t Need = Memo->Units.size() + static_cast<size_t>(G->Count());
        if (Memo->Units.capacity() < Need) Memo->Units.reserve(std::max(Need, 2 * Memo->Units.capacity()));
      }
      forcesrules::SelectLeaderAbilities(*G, Stack->Leader, M, Memo->Chosen);
      Apply(Memo->Chosen);
      forcesrules::SelectElementAbilities(
          Stack->ElementAbilities().subspan(Stack->UnitStarts()[First]), M, Memo->Chosen);
      Apply(Memo->Chosen);
      // One walk per unit; the elements come unit by unit, so the walk read last is looked at
      // first. A few walks are searched from the last made; more are found through their
      // index, made once they have grown past a few.
      std::vector<TPowerMemo::TUnitAbilities>& Walks = Memo->Units;
      size_t& Last = Memo->LastUnit;
      if (Last >= Walks.size() || Walks[Last].Unit != U) {
        const size_t Found = FindUnitWalk(*Memo, U);
        if (Found == Walks.size()) {
          TPowerMemo::TUnitAbilities Walk;
          Walk.Unit = U;
          forcesrules::GatherTerrainAbilities(*U, 17, TerrainOf(U->StartSubSpace, *Memo), Walk.Candidates);
          Walks.push_back(std::move(Walk));
          IndexUnitWalk(*Memo, Found);
        }
        Last = Found;
      }
      TPowerMemo::TUnitAbilities* UnitWalk = &Walks[Last];
      forcesrules::SelectTerrainAbilities(UnitWalk->Candidates, M, Memo->Chosen);
      Apply(Memo->Chosen);
    }
    TFaction* F = Known ? Known->F : E.GetFaction();
    if (rulNationalMorale >= 0 && F)
      C = static_cast<int32_t>(static_cast<int64_t>(C) * MoraleEfficiencyOf(*F, Memo) / 100);
    const bool Away = Known ? Known->Away : E.IsAwayFromHome();
    if (!Away || ((M->SubType == 1 || M->SubType == 2) && U->IsInDefArea())) C += 10;
    if (F) {
      const bool Holding = G->Posture == 1 || G->Posture == 2;
      C += FM(F, M, Holding ? 16 : 15);
      C = Percent(C, FM(F, M, Holding ? 18 : 17));
    }
    return std::max(1, C);
  } catch (const std::exception& X) {
    ReportCaught("TSubUnit.MaxCohesion", X, E);
    return C;
  }
}

}  // namespace

// Every list of the memo is emptied here: one added must be emptied too.
static_assert(sizeof(TPowerMemo) == sizeof(TPowerMemoReads) + 4 * sizeof(std::vector<int32_t>));

TPowerMemo::~TPowerMemo() = default;

void TPowerMemo::Renew() {
  static_cast<TPowerMemoReads&>(*this) = TPowerMemoReads();
  if (!Stacks.empty()) {
    Stacks.erase(Stacks.begin() + 1, Stacks.end());
    TStackAbilities& Kept = Stacks.front();
    Kept.Group = nullptr;
    Kept.Leader.clear();
    Kept.Elements.clear();
    Kept.Units.clear();
    Kept.Starts.clear();
    Kept.UnitsAt = 0;
    Kept.Kept.reset();
  }
  Units.clear();
  UnitWalks.clear();
  Chosen.clear();
}

int32_t TSubUnit::MaxCohesion() { return MaxCohesionOf(*this, forcesrules::TCohesionWalk::Live()); }

int32_t TSubUnit::MaxCohesion(TPowerMemo& Memo) { return MaxCohesionOf(*this, &Memo); }

// MaxCohesion(Memo) with the model the caller has looked up.
int32_t forcesrules::TroopCohesionPerc(TSubUnit& E, const TModel* M, TPowerMemo& Memo) {
  const int32_t Max = rulCohesion ? MaxCohesionThroughMemo(E, Memo, M) : 1;
  return CohesionPercOf(E.GetCohesion(), Max);
}

namespace forcesrules {

void TStackCohesion::Unit(TUnit& U) {
  FUnit = &U;
  FUnitWalked = false;
  FElement = nullptr;
}

void TStackCohesion::Element(TSubUnit& E) {
  FElement = &E;
  FStackChosen = FUnitChosen = false;
}

int32_t TStackCohesion::MaxCohesion() {
  if (!rulCohesion) return 1;
  return MaxCohesionRead(*FElement, nullptr, nullptr, this);
}

const std::vector<TAbiSubU*>& TStackCohesion::StackAbilities() {
  if (!FStackWalked) {
    GatherLeaderAbilities(FGroup, 17, FLeaderWalk);
    GatherElementAbilities(FGroup, 17, FElementWalk);
    FStackWalked = true;
  }
  if (!FStackChosen) {
    const TModel* M = FElement->GetModel();
    SelectLeaderAbilities(FGroup, FLeaderWalk, M, FStackList);
    SelectElementAbilities(FElementWalk, M, FChosen);
    FStackList.insert(FStackList.end(), FChosen.begin(), FChosen.end());
    FStackChosen = true;
  }
  return FStackList;
}

const std::vector<TAbiSubU*>& TStackCohesion::UnitAbilities() {
  if (!FUnitWalked) {
    GatherTerrainAbilities(*FUnit, 17, FUnitWalk);
    FUnitWalked = true;
  }
  if (!FUnitChosen) {
    SelectTerrainAbilities(FUnitWalk, FElement->GetModel(), FUnitList);
    FUnitChosen = true;
  }
  return FUnitList;
}

}  // namespace forcesrules

int32_t TSubUnit::GetCohMove() {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return std::max(0, F ? Percent(M->CohMove, FM(F, M, 57)) : M->CohMove);
}

int32_t TSubUnit::GetAtrMove() {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return std::max(0, F ? Percent(M->AtrMove, FM(F, M, 58)) : M->AtrMove);
}

int32_t TSubUnit::GetBlockade() {
  const TModel* M = GetModel();
  if (!M) return 0;
  TFaction* F = GetFaction();
  return std::max(0, F ? Percent(M->Blockade, FM(F, M, 71)) : M->Blockade);
}

// ---- power estimates ----------------------------------------------------------------------------

namespace {
bool CountsForPower(const TAbiSubU& A) {
  if (!A.Definition) return false;
  const int32_t K = A.Definition->Kind;
  return K == 0 || K == 9 || K == 10 || K == 11;
}
}  // namespace

double TSubUnit::GetPower() {
  TPowerMemo Memo;
  return GetPower(Memo);
}

// The getters' values (GetAssault, GetOffFire, GetDefFire, GetProtection, GetInitiative, GetTQ,
// GetRange, GetCohesionPerc) computed as they compute them, the model, experience, faction,
// stack, theater and maximum cohesion looked up once; the arithmetic in the same order. What
// the model, experience, factions, stack, unit and home give is taken from the memo when the
// element read before it in the same computation read the same ones.
double TSubUnit::GetPower(TPowerMemo& Memo) {
  const TModel* M = GetModel();
  // A lone leader is a leader model of one hit: the hits are looked at first.
  if (!M || M->Family == 72 || (M->Hits == 1 && IsLeaderOnly())) {
    if (Memo.Readings) Memo.Readings->Add(0.0, -1);
    return 0.0;
  }
  const int32_t Exp = GetExpLevel();
  // The attack values read the faction before anything looks the unit up.
  TFaction* const AttackFaction = GetFaction();
  // The stack is the unit's (GetGroup): the unit looked up once. A unit known already is not
  // looked up again, so the faction read through it stays the one just read.
  const bool UnitKnown = UnitRef != nullptr || UnitUID == -1;
  TUnit* const U = GetUnit();
  TGroup* const G = U ? U->GetGroup() : nullptr;
  TFaction* const F = UnitKnown ? AttackFaction : GetFaction();
  // An element whose model has no home is never away (the question's first answer): not asked,
  // as the elements of most models are.
  const bool Away = U && M->HomeArea != -1 && IsAwayFromHome();
  TElementReads Reads;
  Reads.M = M;
  Reads.Exp = Exp;
  Reads.G = G;
  Reads.F = F;
  Reads.U = U;
  Reads.Away = Away;
  const TPowerMemo::TReadKey Key = KeyOf(Reads);
  TPowerMemo::TModelPart& P = Memo.Part;
  if (!P.Read || P.Key != Key || P.AttackFaction != AttackFaction) {
    P = TPowerMemo::TModelPart();
    P.Key = Key;
    P.AttackFaction = AttackFaction;
    // The element's domain (GetDomain) for the theater slots.
    const int32_t Domain = M->Domain;
    auto Modified = [M](TFaction* Of, int32_t V, int32_t Index) {
      return Of ? Percent(V, FM(Of, M, Index)) : V;
    };
    const int32_t AssaultAttacking = Modified(AttackFaction, M->Assault + Exp / 2, 36);
    const int32_t AssaultDefending = Modified(AttackFaction, M->Assault + Exp / 2, 37);
    const int32_t OffFire = Modified(AttackFaction, M->OffFire + Exp / 2, ByClass(-3, 51, 52, 53, 36));
    const int32_t DefFire = Modified(AttackFaction, M->DefFire + (Exp + 1) / 2, ByClass(-3, 54, 55, 56, 37));
    P.Attack = (AssaultAttacking + AssaultDefending) / 20.0 + OffFire / 8.0 + DefFire / 8.0 +
               Modified(AttackFaction, M->Protection, 39) / 2.0 + M->Hits / 10.0;
    const TArea* Theater = G && F && Areas ? TheaterOf(G->StartSubSpace, Memo) : nullptr;
    auto Slot = [&](int32_t Index) { return Theater ? F->GetCICAbiMod(Theater->UID, Index) : 0; };
    // The maximum cohesion reads what is looked up here.
    Reads.Theater = Theater;
    int32_t Initiative = M->Initiative + (Exp + 1) / 2;
    if (G) Initiative += Slot(ByDomain(Domain, 6, 7, 8));
    P.Initiative = Modified(F, Initiative, ByClass(-3, 47, 48, 49, 50));
    // The quality before the cohesion test, and what the stack adds after it.
    P.TQ = M->TQ + (Exp + 1) / 2;
    if (U) {
      const TUnitDef* Def = U->GetUnitDef();
      if (Away || ((M->SubType == 1 || M->SubType == 2) && Def && Def->Area != -1 && !U->IsInDefArea())) P.TQ -= 3;
      if (G) {
        P.TQSlot = Slot(ByDomain(Domain, 9, 10, 11));
        if (F) P.TQModifier = FM(F, M, 38);
      }
    }
    // The maximum is read by the cohesion test (with a unit) and the cohesion percentage.
    if (U || rulCohesion) P.MaxCohesion = MaxCohesionOf(*this, &Memo, &Reads);
    int32_t Range = RoundHalfEven((FM(F, M, 45) + 100) * static_cast<double>(M->Range) / 100.0);
    if (F) Range = Percent(Range, FM(F, M, ByClass(-3, 44, 45, 46, 0)));
    P.Range = Range;
    P.Protection = Modified(F, M->Protection, 39);
    P.Read = true;
  }
  int32_t TQ = P.TQ;
  if (U) {
    const double Max = P.MaxCohesion;
    const int32_t Coh = GetCohesion();
    if (Max * 25 / 100 >= Coh)
      TQ -= 2;
    else if (Max * 50 / 100 >= Coh)
      TQ -= 1;
    if (G) {
      TQ += P.TQSlot;
      if (F) TQ = Percent(TQ, P.TQModifier);
      TQ = std::max(1, TQ);
    }
  }
  double Defence = P.Initiative / 8.0 + TQ / 8.0 + P.Range / 4.0 + P.Protection / 6.0 + M->Hits / 20.0;
  if (rulCohesion) {
    // GetCohesionPerc outside a battle's start.
    const int64_t Perc = static_cast<int64_t>(GetCohesion()) * 100 / std::max(1, P.MaxCohesion);
    const int32_t CohesionPerc = static_cast<int32_t>(std::clamp<int64_t>(Perc, 0, 100));
    Defence = CohesionPerc * Defence / 100.0;
  }
  double Power = P.Attack * Defence;
  for (const auto& A : Abilities)
    if (CountsForPower(*A)) Power += 2;
  // Models of no hits exist (leaders of the headquarters' staff): they count as one.
  Power = Power * (Hits + 0.5) / std::max(1, M->Hits);
  // Only naval elements' power follows their ammunition: the stores are looked up for them.
  if (M->Kind == 2) {
    const int32_t Store = GetAmmoStore();
    if (Store > 0 && GetAmmoUsage() > 0)
      Power = (100.0 - static_cast<double>(Store - Ammo) / Store * 10 * 5) * Power / 100.0;
  }
  if (Memo.Readings) Memo.Readings->Add(Power, U || rulCohesion ? P.MaxCohesion : -1);
  return Power;
}

int32_t TSubUnit::GetLeaderValue() {
  int32_t V = RoundHalfEven((GetStrategic() + GetOffensive() + GetDefensive()) *
                                static_cast<double>(cbtLeaderBonus) / 2.5 +
                            100);
  for (const auto& A : Abilities)
    if (CountsForPower(*A)) V += cbtLeaderBonus;
  return V;
}

// ---- abilities ----------------------------------------------------------------------------------

void TSubUnit::RebuildAbilities() {
  ++forcesrules::RebuildCount;
  Abilities.Clear();
  TModel* M = GetModel();
  if (!M) return;
  for (const auto& A : M->Abilities) {
    auto S = std::make_unique<TAbiSubU>();
    S->Assign(*A);
    S->Name = A->Definition ? A->Definition->Name : std::string();
    S->ModelAbility = A.get();
    S->EffLevel = GetAbilityLevel(*S);
    S->EffValue2 = GetAbilityValue2(*S);
    Abilities.Add(std::move(S));
  }
}

int32_t TSubUnit::GetAbilityLevel(const TAbiSubU& A) {
  return A.Level + (A.ProgRate != 0 ? GetExpLevel() / A.ProgRate : 0);
}

int32_t TSubUnit::GetAbilityValue2(const TAbiSubU& A) {
  return A.MaxUse + (A.ProgRate != 0 && A.MaxUse != 0 ? GetExpLevel() / A.ProgRate : 0);
}

namespace {
// Out of line and cold: the walk over an element's abilities sets up no report on its way.
[[gnu::noinline, gnu::cold]] void ReportNoAbilityList() {
  Log({"TSubUnit.GetAbilities", "List is not initialized"}, sevError, true, false, 0);
}

bool OfKindAndScope(const TAbiSubU& A, int32_t Scope, int32_t AKind) {
  const TAbiDef* D = A.Definition;
  return D && D->Kind == AKind && D->Appliance == Scope;
}

// The abilities of the kind and scope from First (the first one of them) on, their effective
// values set, into List; whether the element is away is asked at the first one unless it has
// been asked already (AwayRead). Out of line, so that the walk over the elements holding none
// saves and restores little.
template <class TIt>
[[gnu::noinline]] void TakeAbilities(TSubUnit& E, TIt First, TIt End, int32_t Scope, int32_t AKind, bool AwayRead,
                                     bool Away, std::vector<TAbiSubU*>& List) {
  if (!AwayRead) Away = E.IsAwayFromHome();
  TUnit* U = nullptr;
  bool UnitLooked = false;
  for (; First != End; ++First) {
    TAbiSubU* A = First->get();
    if (!OfKindAndScope(*A, Scope, AKind)) continue;
    A->EffLevel = E.GetAbilityLevel(*A) - (Away ? 1 : 0);
    A->EffValue2 = E.GetAbilityValue2(*A);
    if (A->EffLevel <= 0) continue;
    if (!UnitLooked) {
      U = E.GetUnit();
      UnitLooked = true;
    }
    const int32_t Active = A->Definition->GetParam(30);
    if (U && ((Active == 1 && U->Active == 0) || (Active == -1 && U->Active == 1))) continue;
    List.push_back(A);
  }
}
}  // namespace

bool forcesrules::HoldsAbility(const TSubUnit& E, int32_t Scope, int32_t Kind) {
  for (const auto& A : E.Abilities)
    if (OfKindAndScope(*A, Scope, Kind)) return true;
  return false;
}

void forcesrules::AskAwayHoldingNone(TSubUnit& E, int32_t Scope, int32_t Kind) {
  // Only at the scopes and kinds that being away lowers. Without a home the question answers at
  // once; with one it is asked for what it may report and look up (the element's unit), as a
  // listing of abilities asks it: with the unit found and the home in the areas' list it
  // reports nothing and changes nothing.
  if (Kind == 4 || Scope > 1) return;
  if (E.GetHomeArea() != -1) E.IsAwayFromHome();
}

bool forcesrules::ListsAbilities(TSubUnit& E, int32_t Scope, int32_t Kind) {
  if (HoldsAbility(E, Scope, Kind)) return true;
  AskAwayHoldingNone(E, Scope, Kind);
  return false;
}

void TSubUnit::GetAbilities(int32_t Scope, int32_t AKind, std::vector<TAbiSubU*>* List,
                            bool Clear) {
  if (!List) {
    ReportNoAbilityList();
    return;
  }
  if (Clear) List->clear();
  // Most elements hold none of the kind: their walk ends at the first look, the rest is taken
  // apart.
  auto First = Abilities.begin();
  const auto End = Abilities.end();
  while (First != End && !OfKindAndScope(**First, Scope, AKind)) ++First;
  if (First == End) {
    forcesrules::AskAwayHoldingNone(*this, Scope, AKind);
    return;
  }
  // Whether the element is away from home is asked at the first ability of the kind, unless the
  // question would look the unit up: then it is asked before the walk, as it always was.
  const bool Asks = AKind != 4 && Scope <= 1;
  const bool LooksUnitUp = Asks && !UnitRef && UnitUID != -1;
  const bool Away = LooksUnitUp && IsAwayFromHome();
  TakeAbilities(*this, First, End, Scope, AKind, !Asks || LooksUnitUp, Away, *List);
}

TAbiSubU* TSubUnit::GetBestAbility(int32_t Scope, int32_t AKind) {
  std::vector<TAbiSubU*> List;
  GetAbilities(Scope, AKind, &List, true);
  TAbiSubU* Best = nullptr;
  for (TAbiSubU* A : List)
    if (!Best || A->EffLevel > Best->EffLevel) Best = A;
  return Best;
}

// ---- attributes ---------------------------------------------------------------------------------

bool TSubUnit::HasAttribute(const std::string& Text) const {
  // The model's attributes searched in place, each character lowered as it is compared: the
  // search of the lowered text in the lowered attributes, without copying either.
  const TModel* M = GetModel();
  const std::string_view Attrs = M ? std::string_view(M->Attributes) : std::string_view();
  auto Low = [](char C) { return std::tolower(static_cast<unsigned char>(C)); };
  return std::search(Attrs.begin(), Attrs.end(), Text.begin(), Text.end(),
                     [&](char A, char B) { return Low(A) == Low(B); }) != Attrs.end() ||
         Text.empty();
}

bool TSubUnit::MatchesAttribute(const std::string& Text) const {
  if (Text.empty()) return true;
  const std::string Attrs = GetAttributes();
  if (Trim(Attrs).empty()) return false;
  if (FirstWord(Attrs) == Lower(Trim(Text))) return true;
  const std::vector<std::string> Own = Entries(Attrs), Asked = Entries(Text);
  for (const std::string& O : Own)
    for (const std::string& A : Asked)
      if (FirstWord(O) == FirstWord(A)) return true;
  return false;
}

int32_t TSubUnit::GetAttributeValue(const std::string& Key) const {
  const std::string K = Lower(Trim(Key));
  for (const std::string& E : Entries(GetAttributes())) {
    if (FirstWord(E) != K) continue;
    if (CountFields(E, ' ') <= 1 || Trim(GetWord(E, 2, ' ', true)).empty()) return 1;
    return StrToIntSafe(GetWord(E, 2, ' ', true), true, 0);
  }
  return 0;
}

// ---- home area ----------------------------------------------------------------------------------

bool TSubUnit::IsOutsideHomeArea(int32_t RegionUID) const {
  const int32_t Home = GetHomeArea();
  if (Home == -1) return false;
  return !(Areas && Areas->RegionInList(Home, RegionUID));
}

bool TSubUnit::IsAwayFromHome() {
  if (GetHomeArea() == -1) return false;
  TFaction* F = GetFaction();
  if (!F || F->AILevel > 0) return false;
  TUnit* U = GetUnit();
  return U && IsOutsideHomeArea(U->StartSubSpace);
}
