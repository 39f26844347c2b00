// The defender choice: which element of the targeted enemy unit receives an element's fire
// or assault, and whether an assault charges or disrupts first.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/UBattleEngine.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"

namespace {

constexpr int32_t ChargeDie = 20, DisruptDie = 30;
constexpr int32_t GroupLeaderChargeShare = 50;  // percent of the commander's rating
constexpr int32_t ChargeMinWeight = 255;
constexpr uint8_t ChargeSound = 3;
constexpr int32_t ChargeSoundChance = 30;
constexpr int32_t PreferredFamilyLow = -58, PreferredFamilyHigh = -52;

// Whether the lowered attributes hold Word (lower case): compared in place, with no lowered copy
// made for every action.
bool HasWord(const std::string& Attributes, const char* Word) {
  const size_t N = std::strlen(Word);
  for (size_t I = 0; I + N <= Attributes.size(); ++I) {
    size_t K = 0;
    while (K < N && static_cast<char>(std::tolower(static_cast<unsigned char>(Attributes[I + K]))) == Word[K]) ++K;
    if (K == N) return true;
  }
  return false;
}

}  // namespace

TSubUnit* TBattleEngine::MakeAttack(TSubUnit* Attacker, TUnit*& Defender, int32_t Range) {
  TUnit* AU = Attacker ? Attacker->GetUnit() : nullptr;
  TGroup* AG = AU ? AU->GetGroup() : nullptr;
  TGroup* DG = Defender ? Defender->GetGroup() : nullptr;
  const TModel* AM = Attacker ? Attacker->GetModel() : nullptr;
  if (!Attacker || !AU || !AG || !AM) {
    BattleLog({"TBattleEngine.MakeAttack", "While picking DEFUnit:", "Erroneous logic"}, sevError);
    return nullptr;
  }

  // A support unit does not pick its target: it strikes the enemy unit with most hits.
  if (AU->IsSupportOnly() && DG)
    if (TUnit* Most = DG->GetUnitWithMostHits()) Defender = Most;
  // Faults of the world, not of the rules: reported, the exchange is skipped and the day
  // goes on.
  if (!Defender) {
    BattleLog({"TBattleEngine.MakeAttack", "While picking DEFUnit:", "Erroneous logic"}, sevError);
    return nullptr;
  }
  if (Defender->Count() == 0) {
    BattleLog({"TBattleEngine.MakeAttack", "This unit dont have SU", Defender->UID, Defender->GetName()}, sevError);
    return nullptr;
  }

  bool Success = false;
  const bool Charge = HasWord(AM->Attributes, "*charge*");
  const bool Disrupt = HasWord(AM->Attributes, "*disrupt*");
  if (Range == 0 && rulCohesion && DG && DG->InCS == 0 && (Charge || Disrupt)) {
    // 64 bits: ratings and bonuses of a hostile module cannot wrap the score around.
    int64_t Score = Attacker->GetTQ();
    if (TSubUnit* L = AU->GetLeader()) Score += L->GetOffensive();
    else if (TSubUnit* C = AG->GetLeader())
      Score += static_cast<int64_t>(std::nearbyint(C->GetOffensive() * GroupLeaderChargeShare / 100.0));
    if (TBattleBonusAbiDesc* B = AG->GetBattleBonuses(-1, Attacker, nullptr)) Score += BonusChargerMod(*B);
    Success = Dice(Charge ? ChargeDie : DisruptDie) <= Score;
    if (Success) {
      if (FullDebug) BattleLog({Attacker->GetName(), Charge ? "is charging!" : "is disrupting!"});
      PlayBattleSound(AG->StartSubSpace, Attacker, ChargeSound, ChargeSoundChance);
    }
  }
  Attacker->Charging = Success;

  const bool SameKind = AM->Kind == Defender->GetKind();
  // The draw a bag of the elements' copies would make (TRandomBag: the copies of each element
  // in turn, entry Random(Count) drawn), counted instead of listed; the list's room is kept
  // from one action to the next.
  std::vector<std::pair<TSubUnit*, int32_t>>& Picks = FDefenderPicks;
  Picks.clear();
  int32_t Total = 0;
  // The charge weights read the defending stack's cohesion abilities for each element: walked
  // once. No other weight reads them.
  std::optional<forcesrules::TCohesionWalk> CohesionWalk;
  if (!PlainCohesionReads && Success && SameKind) CohesionWalk.emplace();
  auto Fill = [&](auto Take, auto Weight) {
    for (int32_t I = 0; I < Defender->Count(); ++I) {
      TSubUnit* E = Defender->GetSubUnit(I);
      if (!E || !Take(E)) continue;
      const double W = Weight(E);
      if (W <= 0) continue;
      const int32_t N = TRandomBag::CopiesFor(W, false);
      if (N <= 0) continue;
      Picks.emplace_back(E, N);
      Total += N;
    }
  };
  auto IsLine = [](TSubUnit* E) { return !E->IsSupport(); };
  auto ChargeWeight = [](TSubUnit* E) {
    return static_cast<double>(std::max(ChargeMinWeight, E->MaxCohesion() - E->GetCohesion()));
  };
  auto HitsWeight = [](TSubUnit* E) { return static_cast<double>(E->Hits); };
  if (Success && SameKind) Fill([&](TSubUnit* E) { return IsLine(E) && E->BattleMark == 0; }, ChargeWeight);
  if (Total == 0 && Success && SameKind) Fill(IsLine, ChargeWeight);
  if (Total == 0 && SameKind)
    Fill(
        [&](TSubUnit* E) {
          // IsLine's model, looked up once: a line element of a model in the family range.
          const TModel* M = E->GetModel();
          return M && !M->IsSupport && M->Family >= PreferredFamilyLow && M->Family <= PreferredFamilyHigh;
        },
        HitsWeight);
  if (Total == 0 && SameKind) Fill(IsLine, HitsWeight);
  if (Total == 0 && SameKind) Fill([](TSubUnit*) { return true; }, HitsWeight);
  if (Total == 0) Fill([](TSubUnit*) { return true; }, HitsWeight);
  if (Total == 0) {
    // Every element at 0 hits (a unit at cadre level): nothing to hit. The target draw falls
    // back on such units when a group has nothing else left, so this is a state of the battle,
    // not a fault: reported as an error, a few such actions in a row stopped an unattended
    // hosting on the error rate.
    BattleLog({"TBattleEngine.MakeAttack", "While picking a sub unit:", "Erroneous logic"});
    return nullptr;
  }

  // The element holding the drawn copy, then the first of the unit with its UID, as the bag's
  // drawn UID is looked up.
  int32_t Entry = Random(Total);
  size_t At = 0;
  while (Entry >= Picks[At].second) Entry -= Picks[At++].second;
  TSubUnit* Target = Defender->GetByUID(Picks[At].first->UID, true);
  if (FullDebug) {
    if (Target) BattleLog({"Attacker targeting", Target->UID, Target->GetName()});
    else BattleLog({"Attacker has no target"});
  }
  if (Target) BeginExchange(Attacker, Target);
  return Target;
}
