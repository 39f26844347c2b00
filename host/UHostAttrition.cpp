// The phases of a hosted turn that wear forces down and mend them: damage from harsh weather,
// the optional hardened attrition, and the recovery of hits in repairing regions, where newly
// built units are also paid for and get their first strength.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostSupply.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Applies the wear and the repair of a hosted turn through four methods of THost, which work
// directly on the world's groups and elements. CheckHarshnessDamage turns a group's size into a
// damage figure region by region, while ApplyHardenedAttrition leaves the reckoning to the units.
// The two recoveries are kept apart by rulSupply: the simple one works up to 1, the advanced one
// under 2 and 3, so they do not both act in one turn. The advanced one sends each supplied element
// either to FillUnderConstruction or, under 2, to RecoverElement.
constexpr int32_t ShelterControl = 50;
// These are the shares of damage that remain, so 90 takes off a tenth. They are applied one after
// another and multiply.
constexpr int32_t KeptWithSupplyUnits = 90, KeptInCivilised = 90, KeptPerTrench = 80;
// Simple recovery: supply cost per recovered element of model kind 0, 1, 2 in hundredths.
constexpr int32_t RecoveryCost[3] = {20, 20, 40};
constexpr int32_t BesiegedStockPerc = 50;
// Advanced recovery.
constexpr int32_t BaseLand = 5, BaseAir = 5, BaseNaval = 0;
constexpr int32_t ShipyardFamily = 76, ShipyardBonus = 10;
constexpr int32_t LoyalClassBonus = 10;
// Scaled by the share of hits regained, so a small repair seldom uses up a replacement.
constexpr int32_t ReplacementChancePerc = 50;
constexpr int32_t ExperienceDilutionPerc = 25;
// The cohesion percentage at which a new element starts with its full hits.
constexpr int32_t FirstHitsCohesionLand = 50, FirstHitsCohesionNaval = 75;
constexpr int32_t ModLandExperience = 165, ModAirExperience = 166, ModNavalExperience = 167;

// A structure's repair rate: its "RecoverRate", times its level under "RecovUseLevel".
int32_t RepairRate(const TStructure* S, int32_t& Kind) {
  // Without a definition Kind is left alone, so callers set it first, and the -1 is a rate both
  // callers ignore. A rate of 5 at level 3 gives 15 when the level counts.
  const TStrucDef* D = S->GetStrucDef();
  if (!D) return -1;
  Kind = D->RecovKind;
  return D->RecovUseLevel ? D->RecoverRate * S->Level : D->RecoverRate;
}

// Needs both the structure and an allied control of at least 25; SimpleRecoverHits uses it to tell
// a region that may be cut off.
bool IsHeld(TRegion* V) { return V->GetCityScapeStruc() && V->GetAlliedControl() >= 25; }

int32_t SubTypeClass(const TSubUnit* E) {
  const TModel* M = E->GetModel();
  return M ? M->SubType : 0;
}

}  // namespace

// ---- harshness ----------------------------------------------------------------------------

bool THost::CheckHarshnessDamage() {
  try {
    HostLog({"Starting CheckHarshnessDamage"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Fetch(R);
      if (!C || C->Groups.empty()) continue;
      const TRegionDef* Def = C->GetRegionDef();
      if (Def && Def->IsTradeRegion) continue;
      const int32_t Harsh = hostsupply::Harshness(R);
      if (Harsh == 0) continue;
      TFaction* Owner = Cmns->GetStrucOwner(R);
      TRegion* OwnerView = Owner ? Owner->Regions.Fetch(R, true) : nullptr;
      for (int32_t I = static_cast<int32_t>(C->Groups.size()) - 1; I >= 0; --I) {
        // The list may shrink while damage is dealt, so the index is checked again on each step of
        // the backward walk.
        if (I >= static_cast<int32_t>(C->Groups.size())) continue;
        TGroup* G = C->Groups[static_cast<size_t>(I)];
        TFaction* F = W.Factions ? W.Factions->GetFactionByUID(G->FactionUID, false) : nullptr;
        if (!F) continue;
        // OwnerView is read below only when this holds, which also means that the region has an
        // owner.
        const bool Allied = Owner && (F == Owner || Owner->IsAllyUID(F->UID));
        const bool Land = G->GetKind() == 0;
        if (Allied) {
          // A land group under a friendly owner is spared entirely by a city, depot or fort, but
          // only at a control of 50 or more. Below that it goes on to the reductions.
          if (Land && (OwnerView->GetCity() || OwnerView->GetDepot() || OwnerView->GetFort()) &&
              OwnerView->Control >= ShelterControl)
            continue;
          // For the other groups a friendly harbour is enough, whatever the control.
          if (!Land && OwnerView->GetHarbor()) continue;
        }
        int32_t Elements = 0;
        for (const auto& U : *G) Elements += U->Count();
        // Leader-only units do not count. For 20 elements with 2 such units and a harshness of 2
        // this gives 36; supply units make it 32.4, a civilisation level of 2 or more 29.16, and
        // an allied control of 30 then keeps 20 percent, 5.832, which rounds to 6.
        double Damage = (Harsh == 1 ? 1 : 2) * static_cast<double>(Elements - G->CountLeaderOnlyUnits());
        if (Land && G->CountSupplyUnits() > 0) Damage = Damage * KeptWithSupplyUnits / 100;
        if (C->GetCivLevel() >= 2) Damage = Damage * KeptInCivilised / 100;
        if (G->Entrenchment > 0) Damage = Damage * CompoundPercent(KeptPerTrench, G->Entrenchment) / 100;
        // At an allied control of 50 or more the factor is 0 or negative, and the test on D below
        // then leaves the group unharmed.
        if (Allied) Damage = Damage * (ShelterControl - OwnerView->GetAlliedControl()) / 100;
        const int32_t D = static_cast<int32_t>(std::lround(Damage));
        if (D <= 0) continue;
        // A fixed or static group gets no weather event, yet its damage is still dealt.
        if (!G->IsFixedOrStatic(true, 0)) F->Events.MakeWeatherDamagesEvent(G->GetName(), R, D);
        TDamageParams P;
        InitDamageParams(P);
        P.Siege = 1;
        P.Damage = D;
        P.MaxPerHit = 1;
        // The cause is 0 while the damage is dealt and becomes 6 before the loss events are made,
        // so both assignments must keep their place around the calls.
        F->LossCause = 0;
        F->DamageGroup(G, P);
        F->LossCause = 6;
        F->MakeLossEvents();
      }
    }
    HostLog({"Ending CheckHarshnessDamage"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckHarshnessDamage", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::ApplyHardenedAttrition() {
  // Being switched off is not a failure, so the turn goes on.
  if (HardAttrition == 0) return true;
  try {
    HostLog({"Starting Apply Hardened Attrition"});
    for (TFaction* F : FactionsOf(Game.World())) {
      // Level 4 is exempt under every setting. A setting of 1 also spares levels from 1 up; other
      // settings that are not 0 spare level 4 alone.
      if (F->GetAILevel() == 4 || (HardAttrition == 1 && F->GetAILevel() >= 1)) continue;
      int32_t Count = 0;
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        for (TGroup* G : V->RegionGroups)
          for (int32_t I = 0; I < G->Count(); ++I) Count += G->Get(I)->ApplyRegionAttrition(V);
      }
      HostLog({"Apply Hardened Attrition", F->UID, F->GetName(), "had", Count, "Element(s) suffering from Attrition."});
    }
    HostLog({"Ending Apply Hardened Attrition"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.ApplyHardenedAttrition", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

// ---- hit recovery -------------------------------------------------------------------------

bool THost::SimpleRecoverHits() {
  if (rulSupply > 1) return true;
  try {
    HostLog({"Starting Simple RecoverHits"});
    for (TFaction* F : FactionsOf(Game.World()))
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        if (!V->HasStructures() || V->RegionGroups.empty()) continue;
        // Read before any repair, so whether the region is cut off is decided once and does not
        // change as its supply is used.
        const int32_t Stock = V->GetSupply();
        // -1 means that no structure here repairs that kind, and its elements are skipped.
        int32_t Rate[3] = {-1, -1, -1};
        for (const TStructure* S : *V->RegionStructures) {
          int32_t Kind = 0;
          const int32_t R = RepairRate(S, Kind);
          // The best structure of a kind counts alone; rates are not added up as they are in
          // AdvancedRecoverHits.
          if (Kind >= 0 && Kind <= 2 && R > Rate[Kind]) Rate[Kind] = R;
        }
        // Applies only to a region with a city structure that is not held. With a structure supply
        // level of 40 the limit is 20: a stock of 19 is cut off, one of 20 is not.
        const bool Cut = V->GetCityScapeStruc() && !IsHeld(V) &&
                         V->GetStrucSupplyLevel(true) * BesiegedStockPerc / 100 > Stock;
        const std::vector<TGroup*> Groups = V->RegionGroups;
        for (TGroup* G : Groups) {
          if (Cut) continue;
          bool Stop = false;
          for (int32_t I = 0; I < G->Count() && !Stop; ++I)
            for (const auto& E : *G->Get(I)) {
              const int32_t Kind = std::clamp(E->GetKind(), 0, 2);
              if (Rate[Kind] < 0) continue;
              const double Cost = RecoveryCost[Kind] / 100.0;
              const int32_t Max = E->MaxHits();
              // An element the stock cannot cover is passed over without ending the walk, since
              // another kind may cost less.
              if (V->GetSupply() < Cost || E->Hits >= Max) continue;
              // With 10 hits at most and a rate of 25, the gain of 2.5 goes to the even 2.
              E->Hits = std::min(Max, E->Hits + RoundHalfEven(Max * Rate[Kind] / 100.0));
              // The cost is a fraction of a supply point, 0.2 or 0.4, so it goes through
              // RandomRound before the stock is charged.
              V->UseSupplyLevel(RandomRound(Cost));
              if (V->GetSupply() < 1) {
                // The break leaves only the current unit; the flag is what ends the walk through
                // the group.
                Stop = true;
                break;
              }
            }
        }
      }
    HostLog({"Ending SimpleRecoverHits"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.SimpleRecoverHits", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

namespace {

// The first payment and strength of a unit built this turn (its first element), and the
// first hits of an element under construction.
void FillUnderConstruction(TFaction* F, TRegion* V, TGroup* G, TUnit* U, TSubUnit* E, bool First) {
  if (First && U->IsPaymentPending()) {
    TAssetVector Cost{};
    F->GetUnitDefCost(U->UnitType, Cost);
    // When the price is out of reach nothing changes: the unit stays pending and this element gets
    // no hits.
    if (!F->CanPayAssets(Cost, 0)) return;
    F->PayAssets(Cost, 0);
    TRegionCmn* C = V->GetRegionCmn();
    if (rulSocialMode >= 1 && C && C->GetPopTotal() > 0) {
      int32_t Chance = Cost[astConscript] * popConscriptChanceCost;
      TRegionCmn::TClassFlags All{};
      All.fill(true);
      // Each full 100 of chance is a certain loss and the rest is rolled for. A chance of 250
      // rolls against 250, 150 and 50, so 2 or 3 inhabitants go, fewer if the population runs out.
      do {
        if (Dice(100) <= Chance) C->ChgPopulation(-1, All);
        Chance -= 100;
      } while (Chance >= 0 && C->GetPopTotal() > 0);
    }
    const TModel* M = E->GetModel();
    const int32_t Scope = M ? M->Family : -1;
    const int32_t Domain = E->GetDomain();
    // The starting experience comes from the faction's modifier for the element's domain, narrowed
    // to the model's family, or -1 without a model.
    E->Experience = F->FM_GetFacModValue(
        Domain == 2 ? ModNavalExperience : Domain == 1 ? ModAirExperience : ModLandExperience, Scope);
    // Cleared only after the payment has gone through, so the unit is not charged again.
    U->PaymentPending = 0;
    if (V->GetCityScapeStruc() && G->GetKind() == 0 && G->InCS != 1) G->SetInCS(1);
  }
  const int32_t Max = E->MaxHits();
  const int32_t Kind = E->GetKind();
  if (Kind == 0 || Kind == 2) {
    const int32_t Base = Kind == 0 ? FirstHitsCohesionLand : FirstHitsCohesionNaval;
    const int32_t Coh = E->GetCohesionPerc(false);
    // Sets the hits instead of adding to them. A land element with 10 hits at most and a cohesion
    // of 40 starts with 8; from 50 up it starts full, and it gets at least 1 unless the maximum is
    // lower.
    E->Hits = std::min(Max, std::max(1, RoundHalfEven(static_cast<double>(Coh) * Max / Base)));
  }
}

void RecoverElement(TFaction* F, TRegion* V, TSubUnit* E, int32_t& Land, int32_t Air, int32_t Naval) {
  const int32_t Max = E->MaxHits();
  // Also keeps a maximum of 0 away from the divisions below.
  if (Max <= 0 || E->Hits >= Max) return;
  const TModel* M = E->GetModel();
  const std::string Tag = M ? M->NationTag : std::string();
  const int32_t Family = M ? M->Family : -1;
  const bool PoolEmpty = F->GetRemplNumber(Tag, Family, true) <= 0;
  // New recruits thin out experience by up to a quarter. With an experience of 40 and 5 of 10 hits
  // regained, it falls by 40 x 0.25 x 0.5 to 35.
  auto Dilute = [&](int32_t Gain) {
    if (E->Experience > 0)
      E->Experience = RoundHalfEven(E->Experience - E->Experience * ExperienceDilutionPerc / 100.0 * Gain / Max);
  };
  const int32_t Domain = E->GetDomain();
  if (Domain == 0) {
    const bool Loyal = SubTypeClass(E) == 1;
    if (Loyal) Land += LoyalClassBonus;
    const int32_t Gain = std::min(RandomRound(static_cast<double>(Max) * Land / 100.0), Max - E->Hits);
    int32_t Pct = RoundHalfEven(Gain * 100.0 / Max);
    if (Gain <= 0) return;
    if (Loyal) {
      Pct = RoundHalfEven((100 - V->GetLoyaltyValue()) * Pct / 100.0);
      if (Dice(100) <= Pct) Pct = 0;
    }
    // A percentage of 0 lets the element recover from an empty pool, and the roll below can then
    // not succeed, so no replacement is used.
    if (PoolEmpty && Pct != 0) return;
    // Regaining 4 of 10 hits gives 40 percent and so a 20 percent chance of using up a
    // replacement. The hits are gained whatever the roll.
    if (Dice(100) <= ReplacementChancePerc * Pct / 100) F->ChangeRemplNumber(Tag, Family, true, -1);
    E->Hits += Gain;
    Dilute(Gain);
  } else if (Domain == 1 || rulShipsUseRepl) {
    const int32_t Rate = Domain == 1 ? Air : Naval;
    const int32_t Gain = std::min(RandomRound(static_cast<double>(Max) * Rate / 100.0), Max - E->Hits);
    const int32_t Pct = RoundHalfEven(Gain * 100.0 / Max);
    // Unlike on land, an empty pool stops the recovery here in every case.
    if (Gain <= 0 || PoolEmpty) return;
    if (Dice(100) <= ReplacementChancePerc * Pct / 100) F->ChangeRemplNumber(Tag, Family, true, -1);
    E->Hits += Gain;
    // Ships that recover through replacements keep their experience.
    if (Domain == 1) Dilute(Gain);
  } else {
    const int32_t Gain = std::max(0, std::min(RandomRound(static_cast<double>(Max) * Naval / 100.0), Max - E->Hits));
    const double Share = static_cast<double>(Gain) / Max;
    const TAssetVector& Cost = M ? M->Cost : TAssetVector{};
    // These ships are repaired from the faction's stocks. Regaining 5 of 20 hits costs a quarter
    // of the model's conscripts and an eighth of its money and WSU. A short stock stops at 0 and
    // does not hold back the repair.
    F->SetConscript(std::max(0, F->GetConscript() - RandomRound(Cost[astConscript] * Share)));
    F->SetMoney(std::max(0, F->GetMoney() - RandomRound(Cost[astMoney] * Share * 50 / 100)));
    F->SetWSU(std::max(0, F->GetWSU() - RandomRound(Cost[astWSU] * Share * 50 / 100)));
    E->Hits += Gain;
  }
}

}  // namespace

bool THost::AdvancedRecoverHits() {
  // Hit recovery belongs to advanced supply (2); under 3 only the units built this turn are
  // paid for and get their first strength, so that they do not wait for ever.
  if (rulSupply != 2 && rulSupply != 3) return true;
  const bool Recover = rulSupply == 2;
  try {
    HostLog({"Starting Advanced RecoverHits"});
    TRandomPntBag Bag;
    std::bitset<256> Shipyards;
    Shipyards.set(ShipyardFamily);
    for (TFaction* F : FactionsOf(Game.World())) {
      Bag.Clear();
      for (int32_t K = 0; K < F->Regions.Count(); ++K) {
        TRegion* V = F->Regions.Get(K);
        // The number of groups is the weight, so regions with more of them tend to be drawn
        // earlier.
        if (!V->RegionGroups.empty()) Bag.Add(V, static_cast<double>(V->RegionGroups.size()), false);
      }
      while (Bag.Count() > 0) {
        // The order matters because the regions draw on the same faction stocks and replacements:
        // what an early region uses is gone for a later one. The loop ends only because a drawn
        // region leaves the bag.
        auto* V = static_cast<TRegion*>(Bag.Draw(true, true));
        int32_t Land = BaseLand, Air = BaseAir, Naval = BaseNaval;
        if (V->RegionStructures)
          for (const TStructure* S : *V->RegionStructures) {
            int32_t Kind = 0;
            const int32_t R = RepairRate(S, Kind);
            // The rates of all structures add up on top of the base values, and a kind other than
            // 0 and 1 counts as naval.
            if (R <= 0) continue;
            (Kind == 0 ? Land : Kind == 1 ? Air : Naval) += R;
          }
        int32_t FacRate = 100;
        if (const TFactionDef* D = F->GetFactionDef()) FacRate = D->RecoverRate;
        // The faction's rate scales land recovery only: a base of 5 and a structure of 15 at 150
        // percent give 30.
        Land = RandomRound(static_cast<double>(FacRate) * Land / 100.0);
        // Needs both the harbour and at least one element of the shipyard family; the bonus is not
        // multiplied by their number.
        if (V->GetHarbor() && V->GetNumOfSubUnitsOfTypes(Shipyards) > 0) Naval += ShipyardBonus;
        // The walk goes over a copy, so changes to the region's own list while its groups are
        // handled cannot upset it.
        const std::vector<TGroup*> Groups = V->RegionGroups;
        for (TGroup* G : Groups) {
          // Such groups neither recover nor have their new units paid for and filled.
          if (G->IsInsideDefendedStructure()) continue;
          bool FirstElement = true;
          for (int32_t I = 0; I < G->Count(); ++I) {
            TUnit* U = G->Get(I);
            for (const auto& E : *U) {
              const bool First = FirstElement;
              FirstElement = false;
              if (!U->IsSupplied()) continue;
              if (E->UnderConstruction == 1)
                FillUnderConstruction(F, V, G, U, E.get(), First);
              else if (Recover)
                RecoverElement(F, V, E.get(), Land, Air, Naval);
            }
          }
        }
      }
    }
    HostLog({"Ending Advanced RecoverHits"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.Advanced RecoverHits", "Exception caught:", E.what()}, sevError);
    return false;
  }
}
