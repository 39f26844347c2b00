// Three small rules of the exchange: how much the commanders on both sides raise an
// element's fire or quality, how luck changes a hit on a ship, and how losses pass national
// morale from the losing faction to the winning one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "battle/UBattleEngine.h"
#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

namespace {

constexpr int32_t MoralePoolPerPoint = 100;
constexpr double MoraleLimitPercent = 10;

TGroup* GroupOf(TSubUnit* E) {
  TUnit* U = E ? E->GetUnit() : nullptr;
  return U ? U->GetGroup() : nullptr;
}

// Hits x Percent / 100 with the product formed as an integer first (64 bits: a large hit
// count times a large option stays exact).
int32_t ScaleHits(int32_t Hits, int32_t Percent) {
  return RoundHalfEven(static_cast<double>(static_cast<int64_t>(Hits) * Percent) / 100.0);
}

// Hits x Percent / 100 x Percent / 100, rounded once.
int32_t ScaleHitsTwice(int32_t Hits, int32_t Percent) {
  return RoundHalfEven(static_cast<double>(static_cast<int64_t>(Hits) * Percent) * Percent / 10000.0);
}

// The loser may still give morale while its morale gained stays above minus a tenth of its
// morale.
bool MayGiveMorale(TFaction* Loser) {
  return Loser->BattleSummary.MoraleGained > -(Loser->GetMorale() * MoraleLimitPercent) / 100.0;
}

}  // namespace

double TBattleEngine::LeaderCommandEffect(TSubUnit* Own, TSubUnit* Enemy, int32_t Range) {
  TGroup* OG = GroupOf(Own);
  TGroup* EG = GroupOf(Enemy);
  if (!OG || !EG) return 100;
  if (Own->IsLeader()) OG->CalcLeader();
  if (Enemy->IsLeader()) EG->CalcLeader();
  TSubUnit* OL = OG->GetLeader();
  TSubUnit* EL = EG->GetLeader();
  if (!OL && !EL) return 100;

  const int32_t Go = OG->GetCmdCoeff(Range);
  const int32_t Ge = EG->GetCmdCoeff(Range);
  if (OL) BattleLog({Own->GetName(), "- Commander: ", OL->GetName(), "Cmd Coeff. %:", Go});
  if (EL) BattleLog({Enemy->GetName(), "- Commander: ", EL->GetName(), "Cmd Coeff. %:", Ge});
  TUnit* OU = Own->GetUnit();
  TUnit* EU = Enemy->GetUnit();
  const int32_t Uo = OU->GetCmdCoeff();
  const int32_t Ue = EU->GetCmdCoeff();
  if (TSubUnit* L = OU->GetLeader()) BattleLog({Own->GetName(), "- Unit Commander: ", L->GetName(), "Cmd Coeff. %:", Uo});
  if (TSubUnit* L = EU->GetLeader())
    BattleLog({Enemy->GetName(), "- Unit Commander: ", L->GetName(), "Cmd Coeff. %:", Ue});

  const double Result = 100.0 + std::max(0, Go - Ge) + std::max(0, Uo - Ue);
  char Text[48];
  std::snprintf(Text, sizeof Text, "%.2f%%", Result);
  BattleLog({"Battle effectiveness with leader rating:", std::string(Text)});
  return Result;
}

bool TBattleEngine::CheckHitLuck(int32_t /*Round*/, TFaction* TargetFaction, TSubUnit* Target, int32_t& Hits,
                                 int32_t& CohDamage) {
  if (!Target || Target->GetKind() != 2) return false;
  const std::string Name = Target->GetName();
  if (Dice(100) <= cbtChanceDumbHit) {
    if (Dice(100) <= cbtChanceDumbHit) {
      Hits = 1;
      CohDamage = 1;
      AddNote(bnDumbHit, TargetFaction, Name);
    } else {
      Hits = ScaleHits(Hits, cbtDamageDumbHit);
      CohDamage = ScaleHits(CohDamage, cbtDamageDumbHit);
      AddNote(bnLightHit, TargetFaction, Name);
    }
    return false;
  }
  if (Dice(100) <= cbtChanceCriticalHit) {
    if (Dice(100) <= cbtChanceCriticalHit) {
      Hits = ScaleHitsTwice(Hits, cbtDamageCriticalHit);
      CohDamage = ScaleHitsTwice(CohDamage, cbtDamageCriticalHit);
      AddNote(bnDevastatingHit, TargetFaction, Name);
    } else {
      Hits = ScaleHits(Hits, cbtDamageCriticalHit);
      CohDamage = ScaleHits(CohDamage, cbtDamageCriticalHit);
      AddNote(bnCriticalHit, TargetFaction, Name);
    }
    return true;
  }
  return false;
}

void TBattleEngine::TransferNationalMorale(TFaction* Gainer, TFaction* Loser, int32_t Points) {
  if (rulNationalMorale == 0 || !Gainer || !Loser) return;
  if (!MayGiveMorale(Loser)) return;
  // A pool that would pass the 32-bit range stops there.
  Loser->MoraleTransfer = static_cast<int32_t>(
      std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, static_cast<int64_t>(Loser->MoraleTransfer) + Points)));
  while (Loser->MoraleTransfer >= MoralePoolPerPoint) {
    Loser->MoraleTransfer -= MoralePoolPerPoint;
    Loser->SetMorale(Loser->GetMorale() - 1);
    Gainer->SetMorale(Gainer->GetMorale() + 1);
    ++Gainer->BattleSummary.MoraleGained;
    --Gainer->BattleSummary.MoraleLost;
    --Loser->BattleSummary.MoraleGained;
    ++Loser->BattleSummary.MoraleLost;
    if (!MayGiveMorale(Loser)) break;
  }
}
