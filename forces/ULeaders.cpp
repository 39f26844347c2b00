// Leaders: an element whose model has a leader rank and may lead land or naval forces. Its
// ratings, seniority, political value and command points, the rule of which of two leaders
// prevails, promotion and the random individual offsets of new leaders.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/UWorld.h"

using forcesrules::Percent;
using forcesrules::TheaterSlot;

namespace {

constexpr int32_t RatingCap = 7;
constexpr int32_t HighestRank = 3;

enum TRating { rtStrategic, rtOffensive, rtDefensive };

// The name of a region for reports; empty without a map.
std::string RegionName(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return std::string();
  const TRegionDef* R = Map->Get(RegionUID);
  return R ? R->Name : std::string();
}

// Raises Offset until Base + Offset is at least 1 and answers the sum. While the element's
// stack or faction is being read the raise is answered but not kept: reading a record must
// not change what the next write gives (and the unit order of the read, taken from the
// stored offsets, must not depend on which leaders happened to be compared).
int32_t AtLeastOne(TSubUnit& E, int32_t Base, int32_t& Offset) {
  const int64_t Sum = static_cast<int64_t>(Base) + Offset;
  if (Sum > 0) return static_cast<int32_t>(std::min<int64_t>(Sum, INT32_MAX));
  const TGroup* G = E.GetGroup();
  const bool Reading = G && (G->Loading || (G->Faction && G->Faction->Loading));
  if (!Reading) Offset = static_cast<int32_t>(std::clamp<int64_t>(1 - static_cast<int64_t>(Base), INT32_MIN, INT32_MAX));
  return 1;
}

// A leader's model: a rank above 0 (with the element's offset) and able to lead on land or at sea.
bool LeadsWith(const TModel& M, int32_t RankOffset) {
  return M.LeaderRank + RankOffset > 0 && (M.LandLeader || M.NavalLeader);
}

}  // namespace

bool forcesrules::LeaderOnlyWith(const TModel* M, int32_t RankOffset) {
  return M && LeadsWith(*M, RankOffset) && M->Hits == 1;
}

int32_t TSubUnit::GetLeaderRank() const {
  const TModel* M = GetModel();
  return M ? M->LeaderRank + RankOffset : 0;
}

// (Every refresh asks these of every element: the model is looked up once.)
bool TSubUnit::IsLeader() const {
  const TModel* M = GetModel();
  return M && LeadsWith(*M, RankOffset);
}

// Beside IsLeader, so that the test of each element is made inline: a unit's leader is asked
// for several times in each refresh of its stack and each power.
TSubUnit* TUnit::GetLeader() const {
  for (const auto& E : *this)
    if (E->IsLeader()) return E.get();
  return nullptr;
}

bool TSubUnit::IsLeaderOnly() const { return forcesrules::LeaderOnlyWith(GetModel(), RankOffset); }

bool TSubUnit::IsLeaderWithTroops() const {
  const TModel* M = GetModel();
  return M && LeadsWith(*M, RankOffset) && M->Hits > 1;
}

bool TSubUnit::CanLeadKind(int32_t AKind) const {
  if (AKind == 0) return IsLandLeader();
  if (AKind == 2) return IsNavalLeader();
  return false;
}

int32_t TSubUnit::GetSeniority() {
  const TModel* M = GetModel();
  return AtLeastOne(*this, M ? M->Seniority : 0, SeniorityOffset);
}

int32_t TSubUnit::GetDeathChance() {
  const TModel* M = GetModel();
  return AtLeastOne(*this, M ? M->DeathChance : 0, DeathChanceOffset);
}

namespace {

// A rating with its cap, experience, GHQ bonus and the situational penalties and modifiers.
int32_t Rating(TSubUnit& E, TRating Which) {
  const TModel* M = E.GetModel();
  if (!M) return 0;
  const int32_t Level = E.GetExpLevel();
  int32_t V;
  switch (Which) {
    case rtStrategic:
      V = std::min(RatingCap, M->Strategic + E.StrategicOffset);
      break;
    case rtOffensive:
      V = std::min(RatingCap, M->Offensive + Level / 2 + E.OffensiveOffset);
      break;
    default:
      V = std::min(RatingCap, M->Defensive + (Level + 1) / 2 + E.DefensiveOffset);
      break;
  }
  TFaction* F = E.GetFaction();
  if (Which == rtStrategic && F) {
    if (F->AILevel == 3) V += 1;
    if (F->AILevel == 4) V += 2;
  }
  V += Which == rtStrategic ? E.StrategicBonus
                            : (Which == rtOffensive ? E.OffensiveBonus : E.DefensiveBonus);
  const int32_t Penalty = Which == rtDefensive ? 1 : 2;
  if (E.IsAwayFromHome()) V -= Penalty;
  if (!E.GetGroup()) return V;
  if (TUnit* U = E.GetUnit()) {
    if (U->FormationLevel >= 1 && U->FormationLevel <= 3 && U->FormationPaid == 0) V -= Penalty;
    if (U->StratMoveTarget != -1) V -= Penalty;
  }
  const bool Land = E.IsLandLeader();
  const int32_t Slot = Which == rtStrategic
                           ? (Land ? 29 : 30)
                           : (Which == rtOffensive ? (Land ? 31 : 32) : (Land ? 33 : 34));
  V += TheaterSlot(E, Slot);
  if (F) {
    const int32_t Index = Which == rtStrategic ? 67 : (Which == rtOffensive ? 68 : 69);
    V = std::max(0, Percent(V, F->FM_GetFacModValue(Index, M->Family)));
  }
  return V;
}

}  // namespace

int32_t TSubUnit::GetStrategic() { return Rating(*this, rtStrategic); }
int32_t TSubUnit::GetOffensive() { return Rating(*this, rtOffensive); }
int32_t TSubUnit::GetDefensive() { return Rating(*this, rtDefensive); }

int32_t TSubUnit::GetRatingSum() {
  return IsLeader() ? GetStrategic() + GetOffensive() + GetDefensive() : 0;
}

int32_t TSubUnit::GetPOLValue() {
  const TModel* M = GetModel();
  if (!M) return 0;
  const int32_t A = std::max(0, M->POLValue + POLOffset);
  const double X = A * static_cast<double>(M->Seniority - GetSeniority()) * 5 / 100.0;
  const int32_t V = A + RoundHalfEven(X);
  TFaction* F = GetFaction();
  if (!F) return V;
  return std::max(0, RoundHalfEven((F->FM_GetFacModValue(70, M->Family) + 100) *
                                   static_cast<double>(V) / 100.0));
}

int32_t TSubUnit::GetCommand() {
  const int32_t Rank = GetLeaderRank();
  int32_t C = Rank;
  switch (Rank) {
    case 1:
      C = ldrCommandMaximaRank1;
      break;
    case 2:
      C = ldrCommandMaximaRank2;
      break;
    case 3:
      C = ldrCommandMaximaRank3;
      break;
    default:
      if (Rank > HighestRank) {
        Log({"TSubUnit.GetCommand", GetName(), "has an unknown command rank:", Rank}, sevError,
            true, false, 0);
        return Rank;
      }
      break;
  }
  if (GetGroup()) C += TheaterSlot(*this, IsLandLeader() ? 35 : 36);
  return C;
}

bool TSubUnit::IsGHQCommander() {
  TGroup* G = GetGroup();
  return G && G->GetGHQCommander() == this;
}

bool TSubUnit::IsGHQLinkLeader() {
  TGroup* G = GetGroup();
  return G && G->GetGHQLinkLeader() == this;
}

bool TSubUnit::LeaderIsPrevalent(TSubUnit* Other, int32_t AKind, bool ByRole) {
  try {
    TGroup* G = GetGroup();
    const int32_t GroupUID = G ? G->UID : -1;
    const std::string GroupName = G ? G->GetName() : std::string();
    const int32_t Region = G ? G->StartSubSpace : -1;
    if (!Other) {
      Log({"TSubUnit.LeaderIsPrevalent", "While checking", UID, GetName(),
           "Other leader was found nil", "for", GroupUID, GroupName, Region, RegionName(Region)},
          FullDebug ? sevError : sevReport, true, false, 0);
      return false;
    }
    const bool Mine = IsLeader(), Theirs = Other->IsLeader();
    if (!Mine && !Theirs)
      Log({"TSubUnit.LeaderIsPrevalent", "this subunit", UID, GetName(), Other->GetName(),
           "is not a leader in", GroupUID, GroupName, Region, RegionName(Region)},
          sevError, true, false, 0);
    if (!Mine) return false;
    if (!Theirs) return true;
    if (!CanLeadKind(AKind)) return false;
    if (!Other->CanLeadKind(AKind)) return true;
    if (ByRole) {
      const bool MeGHQ = IsGHQCommander(), OtherGHQ = Other->IsGHQCommander();
      if (MeGHQ && !OtherGHQ) return true;
      if (OtherGHQ && !MeGHQ) return false;
      const bool MeLink = IsGHQLinkLeader(), OtherLink = Other->IsGHQLinkLeader();
      if (MeLink && !OtherLink) return true;
      if (OtherLink && !MeLink) return false;
    }
    const int32_t MyRank = GetLeaderRank(), TheirRank = Other->GetLeaderRank();
    if (MyRank != TheirRank) return MyRank > TheirRank;
    return GetSeniority() < Other->GetSeniority();
  } catch (const std::exception&) {
    Log({"TSubUnit.LeaderIsPrevalent", "Unknown crash trapped"}, FullDebug ? sevError : sevReport,
        true, false, 0);
    return false;
  }
}

bool TSubUnit::RandomizeLeader() {
  if (rulRandomGenerals == 0 || !IsLeader()) return true;
  const TModel* M = GetModel();
  const int32_t S = rulRandomGenerals == 3 ? 3 : (rulRandomGenerals == 2 ? 2 : 1);
  auto Draw = [S]() { return Dice(2 * S + 1) - 1 - S; };
  const int32_t Models[3] = {M->Strategic, M->Offensive, M->Defensive};
  int32_t* Offsets[3] = {&StrategicOffset, &OffensiveOffset, &DefensiveOffset};
  for (int32_t I = 0; I < 3; ++I) {
    const int32_t Base = Models[I];
    int32_t Offset = Draw();
    // Strong models stay strong and weak ones do not lose: the bounds hold the resulting
    // rating (5 .. 8 for a model rated 7, 5 .. 9 for 6, 0 .. 9 for 0 to 2).
    int32_t Lo = MinInt, Hi = MaxInt;
    if (Base == RatingCap) {
      Lo = RatingCap - 2;
      Hi = RatingCap + 1;
    } else if (Base == RatingCap - 1) {
      Lo = RatingCap - 2;
      Hi = RatingCap + 2;
    } else if (Base >= 0 && Base <= 2) {
      Lo = 0;
      Hi = RatingCap + 2;
    }
    if (Base + Offset < Lo) Offset = Lo - Base;
    if (Base + Offset > Hi) Offset = Hi - Base;
    while (Base + Offset < 0) ++Offset;
    while (Base + Offset > RatingCap) --Offset;
    *Offsets[I] = Offset;
  }
  POLOffset = RoundHalfEven(Draw() * static_cast<double>(M->POLValue) / 10.0);
  DeathChanceOffset = RoundHalfEven(Draw() * static_cast<double>(M->DeathChance) / 10.0);
  return true;
}

bool TSubUnit::IsPromotable() const {
  const TModel* M = GetModel();
  if (!M) return false;
  if (rulGenericPromotions && M->GenPromotable >= GetLeaderRank() + 1) return true;
  return M->TechUpg != -1 || M->TrainUpg != -1;
}

bool TSubUnit::CanBePromoted() {
  const TModel* M = GetModel();
  if (!M || !IsLeader() || PromoteFlag != 1 || GetLeaderRank() >= HighestRank || !IsPromotable())
    return false;
  const int32_t S = GetSeniority();
  return S <= 2 || S <= M->Seniority - 4;
}

bool TSubUnit::Promote() {
  if (!IsLeader()) return false;
  const TModel* M = GetModel();
  const int32_t Known = Models ? Models->Count() : 0;
  auto ChangeModel = [this, Known](int32_t NewModel) {
    // The upgraded leader keeps its name; hits, cohesion and the rest of a model change are
    // the model change's.
    if (NewModel < 0 || NewModel >= Known) return false;
    GetName();
    ModelUID = NewModel;
    ExpLevel = -1;
    RebuildAbilities();
    SeniorityOffset = 0;
    return true;
  };
  bool Changed = false;
  if (M->TechUpg != -1)
    Changed = ChangeModel(M->TechUpg);
  else if (M->TrainUpg != -1)
    Changed = ChangeModel(M->TrainUpg);
  else if (GetLeaderRank() < HighestRank) {
    ++RankOffset;
    SeniorityOffset = 4;
    Changed = true;
  }
  if (!Changed) return false;
  SetExperience(RoundHalfEven(50.0 * Experience / 100.0));
  return true;
}

std::string TSubUnit::GetImage() {
  const TModel* M = GetModel();
  TUnit* U = GetUnit();
  const TUnitDef* Def = U ? U->GetUnitDef() : nullptr;
  if (Def && !Def->Bitmap.empty() && Def->Area != -1 && M && U->GetSubTypeCached() == M->SubType)
    return Def->Bitmap;
  if (RankOffset != 0 && GameWorld) {
    std::string Symbol;
    GameWorld->GetLeaderRankSymbol(IsLandLeader(), GetLeaderRank(), Symbol);
    return Symbol;
  }
  return M ? M->ImageID : std::string();
}

std::string TSubUnit::GetRankTitle() {
  if (!IsLeader()) return GetLocalString("strUnknown");
  TFaction* F = GetFaction();
  const TFactionDef* Def = F ? F->GetFactionDef() : nullptr;
  if (!Def) return std::string();
  const int32_t Rank = GetLeaderRank();
  return Rank == 1 ? Def->LeaderRank1 : (Rank == 2 ? Def->LeaderRank2 : Def->LeaderRank3);
}
