// The siege phase of a hosted turn: every besieged region compares what its besiegers bring
// with what its garrison and structure hold, plus two dice, and the net result decides between
// surrender, a breach, hits on the garrison, repair of a breach, or nothing. A region no
// longer besieged repairs one breach point per structure and turn.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Taken from the garrison's value when a besieged stack is out of supply, or partly supplied.
constexpr int32_t UnsuppliedMalus = 4, PartlySuppliedMalus = 2;
// The least net result that breaches the walls.
constexpr int32_t BreachNet = 3;
// One siege hit: damage 5 dealt to one unit at a time.
constexpr int32_t SiegeHitDamage = 5;
// VP per morale point of a surrender's transfer; the share of the loser's morale it may take.
constexpr int32_t VPPerMorale = 100, MaxMoraleTransferPerc = 10;
// Conscripts per prisoner in the prisoners message.
constexpr int32_t ConscriptsPerPrisoner = 10;
// Loss causes: siege, none.
constexpr uint8_t LossSiege = 3, LossNone = 6;
// Siege messages: own side first, the other side's text one subtype up.
constexpr int32_t evSurrender = 40, evBreach = 42, evHits = 44, evNothing = 46, evRepair = 48;
// Filter bits of a region view's random stack: inside the structure only, weighed by supply units.
constexpr int32_t rgSkipOutside = 8, rgBySupplyUnits = 4096;

std::string RegionName(const TRegionCmn& C) {
  const TRegionDef* D = C.GetRegionDef();
  return D ? D->Name : std::to_string(C.UID);
}

// Both sides' messages of one outcome: the defender reads of the attacker, and the other way.
void SiegeMessages(int32_t SubType, TFaction* Defender, TFaction* Attacker, const TStructure& S, int32_t Region,
                   int32_t N1, int32_t N2, int32_t N3) {
  Defender->Events.MakeSiegeEvent(SubType, Attacker->Name, S.Name, Region, N1, N2, N3);
  Attacker->Events.MakeSiegeEvent(SubType + 1, Defender->Name, S.Name, Region, N1, N2, N3);
}

// Every besieged stack in the bag, weighed by its units; answers their number.
int32_t FillBag(TRandomBag& Bag, const std::vector<TGroup*>& Besieged) {
  Bag.Clear();
  int32_t Units = 0;
  for (TGroup* G : Besieged) {
    Bag.Add(G->UID, G->Count(), false);
    Units += G->Count();
  }
  return Units;
}

}  // namespace

bool THost::CheckSiege() {
  std::string Step = "None";
  try {
    HostLog({"Starting CheckSiege"});
    TWorld& W = Game.World();
    TRegionCmns* Cmns = W.RegionCmns.get();
    TRandomBag Bag;
    std::vector<TGroup*> Besiegers, Besieged;
    for (int32_t R = 0; Cmns && R < Cmns->Count(); ++R) {
      TRegionCmn* C = Cmns->Get(R);
      if (!C) continue;
      Besiegers.clear();
      Besieged.clear();
      if (!Cmns->GetSiegeGroups(R, Besiegers, Besieged)) {
        // The siege is lifted (or never was): the walls are mended one point a turn.
        for (int32_t I = 0; I < C->Structures->Count(); ++I)
          if (TStructure* S = C->Structures->Get(I); S && S->SiegePts > 0) --S->SiegePts;
        continue;
      }
      Step = "Accessing factions";
      TFaction* Defender = Besieged.front()->GetFaction();
      TFaction* Attacker = Besiegers.front()->GetFaction();
      if (!Defender || !Attacker) continue;
      Defender->Regions.Fetch(R, true);
      Defender->TriggerRulesOnAttack(R);

      int32_t P = 0, Breachers = 0;
      for (TGroup* G : Besiegers) {
        P += G->GetSiegeAttackValue();
        // The besieging mark, the record's twelfth line.
        for (const auto& U : *G) U->HideOverride = 1;
        bool CanBreach = false;
        for (const auto& U : *G)
          if (U->IsCombatUnit() && !U->IsPillager()) CanBreach = true;
        Breachers += (CanBreach ? 1 : 0) + sieExtraModifier;
      }
      int32_t Q = 0;
      for (TGroup* G : Besieged) Q += G->GetSiegeDefenceValue();

      Step = "Accessing structure";
      TStructure* S = C->Structures->GetMainStruc();
      if (!S) {
        HostLog({"No structure found while region is under siege", RegionName(*C)}, VerboseLog ? 1 : 0);
        continue;
      }
      P += S->SiegePts;
      if (S->IsFort()) Q += S->Level;

      Step = "Checking supply state";
      int32_t Supply = 0;
      for (TGroup* G : Besieged) {
        const int32_t Status = G->GetSupplyStatus();
        if (Status == 2) {
          Supply = 2;
          break;
        }
        if (Status == 1) Supply = 1;
      }
      if (Supply == 2) Q -= UnsuppliedMalus;
      if (Supply == 1) Q -= PartlySuppliedMalus;

      const int32_t AttackDie = Dice(sieOutcomeDiceRollSides);
      const int32_t Net = AttackDie + (P - Q) - Dice(sieOutcomeDiceRollSides);

      Step = "Finding a defender";
      const int32_t Units = FillBag(Bag, Besieged);
      TGroup* Picked = Defender->GetGroupByUID(Bag.Draw(false, false), true);
      const int32_t TQ = Picked ? Picked->GetAvgTQ() : 1;
      HostLog({"Siege in region", RegionName(*C), "Besieger Value", P, "BesiegedValue", Q, "Net result", Net,
               "Picked group TQ", Picked ? Picked->GetName() : std::string(), TQ});

      // Supply wagons inside the walls, or any, or a depot, keep a supplied garrison from
      // giving up.
      bool Protected = false;
      TRegion* DefView = Defender->Regions.Fetch(R, true);
      const TGroup* Wagons = DefView->GetRandomGroup(rgSkipOutside | rgBySupplyUnits);
      if (!Wagons) Wagons = DefView->GetRandomGroup(rgBySupplyUnits);
      if ((Wagons || DefView->GetDepot()) && Supply == 0) Protected = Dice(100) <= sieWagonDepotProtectChance;

      const bool Tutorial = W.IsTutorial;
      bool Surrendered = false;
      if (!Protected && Net > TQ && !Tutorial) {
        Step = "Surrender Event";
        Surrendered = true;
        int32_t VP = 0, Conscripts = 0;
        const int32_t Armies = static_cast<int32_t>(Besieged.size());
        for (TGroup* G : Besieged) {
          VP += G->GetVPValue();
          Conscripts += G->GetConscriptValue();
          TFaction* Owner = G->GetFaction();
          if (Owner) Owner->KillGroup(G, false);
          if (FullDebug) HostLog({Defender->Name, "surrendered", S->Name, "losing", Armies, "armies"});
        }
        Besieged.clear();
        Attacker->SetVP(Attacker->GetVP() + VP);
        int32_t Transfer = 0;
        if (rulNationalMorale >= 0)
          Transfer = std::min(RoundHalfEven(Defender->GetMorale() * static_cast<double>(MaxMoraleTransferPerc) / 100.0),
                              std::max(RoundHalfEven(VP / static_cast<double>(VPPerMorale)), 1));
        SiegeMessages(evSurrender, Defender, Attacker, *S, R, Units, Transfer, VP);
        if (rulNationalMorale >= 0) {
          Attacker->SetMorale(Attacker->GetMorale() + Transfer);
          Defender->SetMorale(Defender->GetMorale() - Transfer);
        }
        if (rulPrisoners && Conscripts > 0) {
          const TFactionDef* D = Defender->GetFactionDef();
          Attacker->AddFacVar(D ? D->FactionTag : Defender->Name, Conscripts);
          if (Conscripts / ConscriptsPerPrisoner > 0)
            Attacker->Events.MakeCapturePrisonersEvent(Conscripts / ConscriptsPerPrisoner, R, true);
        }
      } else if (Tutorial || (Net >= BreachNet && Breachers > 0)) {
        Step = "Breach Event";
        ++S->SiegePts;
        SiegeMessages(evBreach, Defender, Attacker, *S, R, S->SiegePts, 0, 0);
        if (FullDebug) HostLog({S->Name, "suffered a breach in", S->Name, "current total of", S->SiegePts});
      }

      if (!Tutorial && Net > 0 && !Surrendered && Net <= TQ && Breachers > 0) {
        Step = "Hits Event";
        FillBag(Bag, Besieged);
        const int32_t Hits = std::min(Breachers, Net);
        int32_t Done = 0;
        for (int32_t K = 0; K < Hits; ++K) {
          // A stack destroyed by an earlier hit is no longer the defender's: the hit is lost.
          TGroup* G = Defender->GetGroupByUID(Bag.Draw(false, false), true);
          if (!G) continue;
          TDamageParams D;
          InitDamageParams(D);
          D.Damage = SiegeHitDamage;
          D.MaxPerHit = SiegeHitDamage;
          Defender->LossCause = LossSiege;
          if (!Defender->DamageGroup(G, D)) G->UnfixAllUnits();
          Defender->LossCause = LossNone;
          ++Done;
        }
        Defender->MakeLossEvents();
        SiegeMessages(evHits, Defender, Attacker, *S, R, Done, 0, 0);
        if (FullDebug) HostLog({Defender->Name, "armies suffered", Net * SiegeHitDamage, "hits during the siege"});
      } else if (Net < 0 && S->SiegePts > 0 && !S->IsBreached() && !Tutorial) {
        Step = "Repair Event";
        --S->SiegePts;
        SiegeMessages(evRepair, Defender, Attacker, *S, R, S->SiegePts, 0, 0);
        if (FullDebug) HostLog({S->Name, "repaired a breach in", S->Name, "current total", S->SiegePts});
      } else if (Net <= 0 && !Tutorial) {
        SiegeMessages(evNothing, Defender, Attacker, *S, R, 0, 0, 0);
      }
      Step = "None";
    }
    HostLog({"Ending CheckSiege"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckSiege", "Exception caught:", E.what(), "Step:", Step}, sevError);
    return false;
  }
}
