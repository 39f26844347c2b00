// The computer player's measure of the map, from one faction's side: the threat of every region
// view spread to its neighbours, then, theater by theater, what each land region is worth to the
// faction and to its owner, what force it needs and how strongly the attack-defense draw is
// pulled to it; the theaters' remarkable regions; and the naval value of the seas.
#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

using namespace aihelp;

namespace {

// A linked faction object wins over the stored FactionUID, which serves when no object is linked.
int32_t StrucFactionUID(const TStructure& S) { return S.StrucFaction ? S.StrucFaction->UID : S.FactionUID; }

// False for a missing owner and for the faction itself, so the result of GetOwner can be passed in
// without a test.
bool AtWarWith(const TFaction& F, const TFaction* Other) { return Other && Other != &F && F.IsEnemyUID(Other->UID); }

// Unlike AtWarWith this does not exclude the faction itself: for its own UID the answer is
// whatever IsAllyUID gives.
bool AlliedTo(const TFaction& F, const TFaction* Other) { return Other && F.IsAllyUID(Other->UID); }

// Adds to a 32-bit sum without leaving the 32-bit range.
void AddSat(int32_t& Sum, int64_t V) { Sum = Clamp32(static_cast<int64_t>(Sum) + V); }


// The "Name" of the text of a region for a log or dump line.
std::string RegionText(TRegion* V) { return V ? std::to_string(V->UID) + " " + V->GetName() : std::string("-1"); }

}  // namespace

// With more than ten turns left every objective is worth a flat 150, whatever its value. From then
// on the class counts 150 each and grows by 25 percent a turn: at turn 95 of 100, G = 100 + 25 * 5
// = 225, so a class of 2 gives 2 * 150 * 2.25 = 675.
double TAIEngine::ObjectiveValueTerm(int32_t CurrentTurn, int32_t LastTurn, int32_t ObjectiveValue) {
  // Widened to 64 bits so that adding 10 to a very large turn number cannot overflow.
  if (static_cast<int64_t>(LastTurn) > static_cast<int64_t>(CurrentTurn) + 10) return 150;
  const double G = 100 + 25.0 * (static_cast<double>(CurrentTurn) + 10 - LastTurn);
  return RoundInt(TRegionCmns::GetVPClass(ObjectiveValue) * 150.0 * G / 100.0);
}

// ---- threat -------------------------------------------------------------------------------------

void TAIEngine::CalcLocalThreats(TFaction& F) {
  // Half the hostile power becomes the local threat. SpreadThreats starts from this field, so it
  // has to be filled first; views that are not land keep what they held.
  for (const auto& V : F.Regions)
    if (V && IsLandRegion(V->UID)) V->AILocalThreat = RoundInt(GetHostilePower(F, *V) * 50.0 / 100.0);
}

// One step of spreading in two phases: every land region first adds its share to the spill of its
// land neighbours, and only then are the spills added to the threats. The share is not divided
// among the neighbours: a threat of 200 at a factor of 40 gives 80 to each of them.
void TAIEngine::SpreadThreatsPass(TFaction& F, double Factor) {
  for (const auto& V : F.Regions) V->AIThreatSpill = 0;
  for (const auto& V : F.Regions) {
    if (!IsLandRegion(V->UID)) continue;
    V->FillListLinks(false);
    const int32_t Spill = RoundInt(V->AIThreat * Factor / 100.0);
    for (TRegion* L : V->Links)
      if (L && IsLandRegion(L->UID)) AddSat(L->AIThreatSpill, Spill);
  }
  // Kept apart from the loop above; adding at once would let threat travel several regions within
  // one pass and make the result depend on the order of the regions.
  for (const auto& V : F.Regions) AddSat(V->AIThreat, V->AIThreatSpill);
}

void TAIEngine::SpreadThreats(TFaction& F, const TDoubleList& Order) {
  for (const auto& V : F.Regions) {
    V->AIThreat = V->AILocalThreat;
    V->AIThreatSpill = 0;
  }
  // The four passes use 40, 16, 6.4 and 2.56 percent. Each spreads the threat gathered so far, so
  // some flows back: of two linked regions at 100 and 0, the first pass makes 100 and 40, the
  // second 106 and 56.
  double Factor = 100.0;
  for (int32_t Pass = 0; Pass < 4; ++Pass) {
    Factor = Factor * 40 / 100;
    SpreadThreatsPass(F, Factor);
  }
  // A region the faction cannot see into is assumed threatened, the more so where it is weak.
  TWorld& W = World();
  for (int32_t I = 0; W.RegionCmns && I < Order.Count(); ++I) {
    const TArea* T = GetTheater(F, Order.Keys.GetInt(I));
    if (!T) continue;
    // A faction at parity or stronger gets the plain floors of 80 and 40 used below; at a land
    // ratio of 0.5 they double to 160 and 80. The lower bound of 0.01 avoids a division by zero
    // and caps the floors at 8000 and 4000.
    const double M = std::max(0.01, std::min(T->LandRatio, 1.0));
    for (int32_t J = 0; J < T->CoreRegions.Count(); ++J) {
      const int32_t R = T->CoreRegions.GetInt(J);
      if (!IsLandRegion(R) || !CmnOf(W, R)) continue;
      TRegion* V = F.Regions.Fetch(R, true);
      const int32_t D = W.RegionCmns->GetDetectValueWithAdj(R, &F, 0);
      // The assumed threat is a floor, not an addition: a region whose spread threat is already
      // higher keeps it. This runs after the passes, so assumed threat does not spill to
      // neighbours.
      if (D == 0) V->AIThreat = std::max(V->AIThreat, RoundInt(80 / M));
      else if (D == 1) V->AIThreat = std::max(V->AIThreat, RoundInt(40 / M));
    }
  }
}

// ---- land values ----------------------------------------------------------------------------------

bool TAIEngine::CalcLandRegionValues(const TArea& T, TFaction& F, TRegion& R, double& S, double& O) {
  // S is the region's worth to F and O its worth to the owner. Both begin as sums of points and
  // then go through percentage factors one after another, so a term added before the factors is
  // scaled by all of them; moving a step changes the balance.
  try {
    TWorld& W = World();
    TRegionCmn* C = CmnOf(W, R.UID);
    // These regions leave with 0 and skip the minimum of 1 applied at the end, which also keeps
    // them at a pick value of 0 later.
    if (!C || C->BlockState == 1 || C->BlockState == 2) {
      S = O = 0;
      return true;
    }
    TRegionCmns& Cmns = *W.RegionCmns;
    TFaction* Owner = Cmns.GetOwner(R.UID);
    // The owner's side is worked out from the owner's own view of the region, not from F's.
    // Without an owner RO stays null and the steps that need it are passed over.
    TRegion* RO = Owner ? Owner->Regions.Fetch(R.UID, true) : nullptr;
    const TFaction* MC = Cmns.GetMaxControlFaction(R.UID, -1);
    // The mean of the local and the core-wide ratio decides whether F counts as strong (above 1)
    // or weak (below 1) here. Ratios of 1.5 and 0.5 give exactly 1, and then none of the strength
    // adjustments below apply.
    const double Q = (R.AILocalRatio + T.LandCoreRatio) / 2;
    const bool OwnerAtWar = AtWarWith(F, Owner);
    S = 1;
    O = 1;
    // Structures: the faction's own count more than foreign ones, forts three times.
    for (int32_t I = 0; C->Structures && I < C->Structures->Count(); ++I) {
      const TStructure* St = C->Structures->Get(I);
      if (!St) continue;
      // Levels above ten count as ten. A fort of level 3 gives 3 * 10 * 3 = 90 to the side that
      // owns it and 3 * 6 * 3 = 54 to another; a core ratio of 0.5 brings the 90 down to 45.
      const double L = std::min(10, St->Level);
      double Own = L * 10, Foreign = L * 6;
      if (St->IsFort()) {
        Own = Own * 300 / 100;
        if (T.LandCoreRatio < 1) Own = Own * T.LandCoreRatio;
        Foreign = Foreign * 300 / 100;
      }
      const int32_t SF = StrucFactionUID(*St);
      S += SF == F.UID ? Own : Foreign;
      if (Owner) O += SF == Owner->UID ? Own : Foreign;
    }
    if (rulSupply >= 2) {
      // Each stock counts at 2 percent, for both sides alike: 1000 supply, 500 ammo and 500 power
      // add 40. The cast on the first operand makes the whole sum a double, so large stocks cannot
      // overflow.
      const double Stocks = (static_cast<double>(C->SupplyStock) + C->AmmoStock + C->PowerStock) * 2;
      O += Stocks / 100;
      S += Stocks / 100;
    }
    if (RO) {
      TAssetVector A;
      RO->GetAssetsProduction(A);
      const double P = static_cast<double>(A[astConscript]) * 4 + static_cast<double>(A[astMoney]) * 5 +
                       static_cast<double>(A[astWSU]) * 8;
      O += P;
      S += P;
    }
    S += RoundInt(R.GetControlledPop() * 5.0 / 100.0);
    if (RO) O += RoundInt(RO->GetControlledPop() * 3.0 / 100.0);
    S += static_cast<double>(C->VP) * 75;
    if (F.IsObjectiveRegion(R.UID)) S += ObjectiveValueTerm(W.TurnNumber, W.GetLastTurn(), F.GetObjectiveValue(R.UID));
    if (Owner) {
      O += static_cast<double>(C->VP) * 75;
      if (Owner->IsObjectiveRegion(R.UID)) O += ObjectiveValueTerm(W.TurnNumber, W.GetLastTurn(), Owner->GetObjectiveValue(R.UID));
    }

    // Control, then loyalty: the side that holds the region values it more.
    auto Factor = [&](auto Value, bool WarMCTerm) {
      // A and B are percentages for F and for the owner, starting at 100. Half the measured value
      // is added, then 5 for a full 100 and 5 for having the most control: a value of 60 with the
      // most control gives 100 + 30 + 5 = 135, and the highest is 160.
      int32_t A = 100, B = 100;
      const int32_t Mine = Value(R);
      A += RoundInt(Mine / 2.0) + (Mine == 100 ? 5 : 0) + (MC == &F ? 5 : 0);
      if (Owner && RO) {
        const int32_t Theirs = Value(*RO);
        B += RoundInt(Theirs / 2.0) + (Theirs == 100 ? 5 : 0) + (MC == Owner ? 5 : 0);
      }
      return std::pair<int32_t, int32_t>(A, B);
    };
    {
      auto [A, B] = Factor([](TRegion& V) { return V.GetAlliedControl(); }, true);
      // For a strong faction at war with the owner, the enemy's hold on the region also raises its
      // worth to F. With no control of its own, F still reaches 160 percent where the enemy holds
      // everything: 50 for control, 5 for full allied control and 5 for the most control.
      if (Q > 1 && OwnerAtWar && RO) {
        A += RoundInt(RO->Control / 2.0);
        if (RO->GetAlliedControl() == 100) A += 5;
        if (MC == Owner) A += 5;
      }
      S = A * S / 100;
      O = B * O / 100;
    }
    if (W.LoyaltyRule) {
      auto [A, B] = Factor([](TRegion& V) { return V.GetLoyaltyValue(); }, false);
      // The same pull for loyalty, here without a further term for the most control: full loyalty
      // to the enemy adds 55.
      if (Q > 1 && OwnerAtWar && RO) {
        const int32_t L = RO->GetLoyaltyValue();
        A += RoundInt(L / 2.0) + (L == 100 ? 5 : 0);
      }
      S = A * S / 100;
      O = B * O / 100;
    }

    // Neighbours held by the faction (and by the owner) add to the value.
    bool FOwnsNeighbour = false, OwnerOwnsNeighbour = false;
    {
      // Two tests run side by side: each neighbour where the side has the most control adds 2
      // percent, so four give 108, while the flags record whether the side owns at least one
      // neighbour.
      int32_t A = 100, B = 100;
      R.FillListLinks(false);
      for (TRegion* L : R.Links) {
        if (!L || !CmnOf(W, L->UID)) continue;
        if (Cmns.GetMaxControlFaction(L->UID, -1) == &F) A += 2;
        if (Cmns.GetOwner(L->UID) == &F) FOwnsNeighbour = true;
      }
      if (Owner && RO) {
        RO->FillListLinks(false);
        for (TRegion* L : RO->Links) {
          if (!L || !CmnOf(W, L->UID)) continue;
          if (Cmns.GetMaxControlFaction(L->UID, -1) == Owner) B += 2;
          if (Cmns.GetOwner(L->UID) == Owner) OwnerOwnsNeighbour = true;
        }
      }
      S = A * S / 100;
      O = B * O / 100;
    }
    const bool Hostile = Cmns.HasHostileGroups(R.UID, false);
    if (Owner == &F && Hostile) S = S * 125 / 100;
    if (Owner && Hostile) O = O * 125 / 100;
    // A region with no neighbour owned by the same side is isolated and loses about a third of its
    // value.
    if (!FOwnsNeighbour) S = S * 66 / 100;
    if (!OwnerOwnsNeighbour) O = O * 66 / 100;
    // Kept so that the ratio step can be limited afterwards. From 300, a quiet own region at Q = 3
    // falls to 100 and an own region at Q = 0.5 rises to 600; an enemy region becomes 600 at Q =
    // 4, through the square root, and 75 at Q = 0.25.
    const double S0 = S;
    // The force ratio: own safe regions matter less while strong, more while weak; enemy ones
    // draw a strong faction and repel a weak one.
    if (Q > 1 && Owner == &F && !Hostile) S = S / Q;
    else if (Q < 1 && Q > 0 && Owner == &F) S = S / Q;
    else if (Q > 1 && OwnerAtWar) S = S * std::sqrt(Q);
    else if (Q < 1 && OwnerAtWar) S = S * Q;
    // Where GetRegionValue is positive, the ratio step may take away at most half: the 100 of the
    // example above goes back up to 150.
    if (Cmns.GetRegionValue(&F, R.UID, false) > 0) S = std::max(S, S0 * 50 / 100);
    // The guide's interest in the region, 100 percent unless a script set one.
    int32_t K = 100;
    if (int32_t Interest = 0; F.AIGuide.LocalInterests.TryGetValue(R.UID, Interest)) K = Interest;
    S = RoundInt(K * S / 100);
    // Even an interest of 0 leaves 1 here, so a region that passed the block test at the top does
    // not finish at 0.
    S = std::max(S, 1.0);
    if (Owner) O = std::max(O, 1.0);
    // For a region F owns, both values describe the same side, so the separately computed O is
    // replaced by the S that includes ratio and interest.
    if (Owner == &F) O = S;
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.CalcLandRegionValues", "Exception caught:", E.what(), F.GetName(), R.UID, R.GetName()}, sevCritical,
        true, false, 0);
    return false;
  }
}

int32_t TAIEngine::CalcRegionNeed(TFaction& F, const TArea& T, TRegion& R, int32_t EnemyOwnerTotal) {
  TWorld& W = World();
  if (!CmnOf(W, R.UID)) return 0;
  TRegionCmns& Cmns = *W.RegionCmns;
  // A region of an allied owner starts from a flat 60. Otherwise the enemy's core land power is
  // shared out by owner value: power 1000, a total of 500 and an AIOwnVal of 50 give 100. AIOwnVal
  // must therefore be set before this is called, and the max guards against a total of 0.
  double X = 60;
  if (!AlliedTo(F, Cmns.GetOwner(R.UID)))
    X = static_cast<double>(T.CoreOppPowLand) / std::max(1, EnemyOwnerTotal) * R.AIOwnVal;
  // Enemy forts add 20 percent per level, so level 3 turns 100 into 160, except where no enemy
  // group is counted and a friend has the most control. The result is the larger of this and 125
  // percent of the threat: a threat of 100 asks for 125, so 160 stands.
  const bool NoEnemy = Cmns.GetEnemyGroupsNb(0, F.UID, R.UID, 0x10, false) == 0;
  if (!(NoEnemy && AlliedTo(F, Cmns.GetMaxControlFaction(R.UID, -1))))
    X = X + X * 20 * Cmns.GetEnemyFortLevel(F.UID, R.UID) / 100;
  return std::max(RoundInt(R.AIThreat * 125.0 / 100.0), RoundInt(X));
}

bool TAIEngine::CalcLandPickValues(TFaction& F, TArea& T, bool DoLog) {
  try {
    TWorld& W = World();
    std::vector<TRegion*> Core;
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      const int32_t R = T.CoreRegions.GetInt(I);
      if (IsLandRegion(R) && !IsBlocked(W, R)) Core.push_back(F.Regions.Fetch(R, true));
    }
    int32_t Top = -1;
    for (TRegion* V : Core) Top = std::max(Top, V->AIThreat);
    // With no threat anywhere, 100 stands in, since a Top of 0 would make every root, and so every
    // pick, 0. An empty core leaves Top at -1, and the loops below then do nothing.
    if (Top == 0) Top = 100;
    for (TRegion* V : Core) {
      const double Base = Top * 30.0 / 100.0;
      // Regions whose owner is not an ally are rated at the highest threat of the theater, so at
      // equal AISelfVal they never rank below a friendly one.
      const double Threat = AlliedTo(F, W.RegionCmns->GetOwner(V->UID)) ? V->AIThreat : Top;
      const int32_t P = RoundInt(std::sqrt(std::max(0.0, Base + Threat)) * V->AISelfVal);
      // The power of 1.3 widens the gaps: twice the product gives about 2.46 times the pick.
      V->SetAIPick(TruncInt(std::pow(std::max(0, P), 1.3)));
    }
    std::vector<TRegion*> Picked;
    int32_t Largest = 0;
    for (TRegion* V : Core)
      if (V->AIPick != 0) {
        Picked.push_back(V);
        Largest = std::max(Largest, V->AIPick);
      }
    if (Largest == 0) Largest = 1;
    for (TRegion* V : Picked) {
      // Picks become percentages of the largest one. The product is taken in 64 bits because a raw
      // pick above about 21 million would overflow when multiplied by 100.
      const int32_t Scaled = static_cast<int32_t>(static_cast<int64_t>(V->AIPick) * 100 / Largest);
      // The pick may not exceed the region's own value: a share of 80 on an AISelfVal of 30
      // becomes 30.
      V->SetAIPick(std::min(V->AISelfVal, Scaled));
      // Shares below 2 percent drop out: with a largest pick of 1000, a pick of 19 scales to 1 and
      // is set to 0.
      if (V->AIPick <= 1) {
        V->SetAIPick(0);
      } else if (FullDebug && DoLog) {
        const bool Friendly = AlliedTo(F, W.RegionCmns->GetOwner(V->UID));
        AILog({PadRight("Region: " + RegionText(V) + (Friendly ? " (Friendly)" : " (Enemy)") + ": ", 40),
               "Pick Value: " + PadRight(std::to_string(V->AIPick), 20) + "Force Need:  " +
                   PadRight(std::to_string(V->AINeed), 20),
               "Threat: " + PadRight(std::to_string(V->AIThreat), 20)});
      }
    }
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.CalcLandPickValues", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
}

bool TAIEngine::PrepareLandTheater(TFaction& F, TArea& T) {
  // Tracks the region being worked on so that the handler can name it in the log.
  TRegion* Current = nullptr;
  try {
    TWorld& W = World();
    AILog({"Making Land Theater Map:", T.InternalName, "Overall power(self):", T.OwnPowLand,
           "Overall power (enemies):", T.OppPowLand, "Ratio:", Fixed2(T.LandRatio)});
    int32_t Outside = 0;
    // The core is walked twice. This pass stores the values of all land regions, because the
    // theater totals taken after it, and through them every need, depend on the complete set.
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      const int32_t R = T.CoreRegions.GetInt(I);
      if (!CmnOf(W, R)) {
        ++Outside;
        continue;
      }
      Current = F.Regions.Fetch(R, true);
      if (!IsLandRegion(R)) continue;
      double S = 0, O = 0;
      CalcLandRegionValues(T, F, *Current, S, O);
      GetHarborLevels(F, R, Current->AIOwnHarbor, Current->AIOppHarbor);
      Current->AISelfVal = TruncInt(S);
      Current->AIOwnVal = TruncInt(O);
    }
    // Cleared so that an exception in the theater-wide steps is not blamed on the last region of
    // the loop.
    Current = nullptr;
    if (Outside > 0) AILog({"Theater", T.UID, T.InternalName, "regions outside the map left out:", Outside}, sevWarning);
    T.InitialThreat = CalcInitialThreat(F, T);
    AILog({"Initial Overall Threat(weighted by all SelfVals) ", T.InitialThreat});
    const int32_t E = GetEnemyOwnerValTotal(F, T, 15);
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      const int32_t R = T.CoreRegions.GetInt(I);
      if (!CmnOf(W, R) || !IsLandRegion(R)) continue;
      Current = F.Regions.Fetch(R, true);
      // At least 1, so every land region handled here asks for some force, even without any
      // threat.
      Current->AINeed = std::max(1, CalcRegionNeed(F, T, *Current, E));
    }
    Current = nullptr;
    // Comes last because it builds on AISelfVal and its debug lines print the needs just stored.
    CalcLandPickValues(F, T, true);
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.PrepareLandTheater", T.UID, T.InternalName, "Region:", Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string(), "Exception caught:", E.what()},
        sevCritical, true, false, 0);
    return false;
  }
}

// ---- theater maxima and the evaluation dump --------------------------------------------------------

bool TAIEngine::CalcMaxRegionsAndDump(TFaction& F, TArea& T) {
  try {
    TWorld& W = World();
    // These choices are stored in the theater whether or not debugging is on; only the text dump
    // further down depends on FullDebug. Run it after PrepareLandTheater, which fills the values,
    // needs and picks that the dump prints.
    T.MaxNeedRegion = GetMaxNeedRegion(F, T);
    T.MaxValRegion = GetMaxValueRegion(F, T);
    T.MaxPickRegion = GetMaxPickRegion(F, T);
    T.HQRegion = PickHQRegion(F, T, true);
    T.NavalGatheringRegion = PickNavalGatheringRegion(F, T);
    auto Name = [](TRegion* V) { return V ? V->GetName() : std::string(); };
    AILog({"Theater", T.UID, T.InternalName, "HQReg:", T.HQRegion ? T.HQRegion->UID : -1, Name(T.HQRegion),
           "Max pick:", Name(T.MaxPickRegion), "Max need:", Name(T.MaxNeedRegion), "Max Val:", Name(T.MaxValRegion),
           "Naval Gathering:", T.NavalGatheringRegion ? RegionText(T.NavalGatheringRegion) : std::string("<None>")});
    if (!FullDebug) return true;
    TStringList Lines;
    Lines.Add("Theater: " + std::to_string(T.UID) + " " + T.InternalName + " Ratio: " + Fixed2(T.LandRatio) +
              " CoreRatio: " + Fixed2(T.LandCoreRatio));
    for (int32_t I = 0; I < T.CoreRegions.Count(); ++I) {
      const int32_t R = T.CoreRegions.GetInt(I);
      if (!CmnOf(W, R) || !IsLandRegion(R)) continue;
      TRegion* V = F.Regions.Fetch(R, true);
      const TFaction* Owner = W.RegionCmns->GetOwner(R);
      std::string Tag = " (None)";
      // Tested before the ally case, because AlliedTo does not rule out the faction itself.
      if (Owner == &F) Tag = " (Owned)";
      else if (AlliedTo(F, Owner)) Tag = " (Ally)";
      else if (AtWarWith(F, Owner)) Tag = " (Enemy)";
      else if (Owner) Tag = " (Neutral)";
      Lines.Add(PadRight(RegionText(V), 25) + PadRight(" SelfVal:" + std::to_string(V->AISelfVal), 15) +
                PadRight(" OwnerVal:" + std::to_string(V->AIOwnVal), 15) +
                PadRight(" Threat:" + std::to_string(V->AIThreat), 15) +
                PadRight(" Need:" + std::to_string(V->AINeed), 15) + PadRight(" Pick:" + std::to_string(V->AIPick), 15) +
                Tag + PadRight(" LocalRatio:" + Fixed2(V->AILocalRatio), 15));
    }
    const TFactionDef* D = F.GetFactionDef();
    SaveDump(D ? D->FactionTag : std::string(), T.InternalName, "_Evaluation.txt", Lines);
    return true;
  } catch (const std::exception& E) {
    Log({"TAIEngine.CalcMaxRegionsAndDump", T.UID, T.InternalName, "Exception caught:", E.what()}, sevCritical, true,
        false, 0);
    return false;
  }
}

// ---- naval values -----------------------------------------------------------------------------------

int32_t TAIEngine::NavalValueOfSum(int32_t Sum) {
  // Squared in 64 bits: a sum above 46340 would leave the 32-bit range.
  const int64_t S = Sum;
  // Squaring favours seas where much comes together: a sum of 200 gives 40 and 500 gives 250,
  // while anything below 32 rounds down to 0. Sums beyond about 1.46 million are clamped.
  return Clamp32(S * S / 1000);
}

// AISelfNav has two roles here. The first loop stores what each region contributes, the
// contributions are summed over the adjacent seas in AINavalSum, and the last loop overwrites
// AISelfNav with the final value. The loops cannot be merged, since a sum is complete only after
// every view has contributed.
void TAIEngine::CalcNavalValues(TFaction& F, TArea& T) {
  TWorld& W = World();
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || !W.RegionCmns) return;
  TRegionCmns& Cmns = *W.RegionCmns;
  // Used as a divisor below, so it is kept above 0 even for a theater without naval power.
  const double Ratio = std::max(0.01, T.NavRatio);
  AILog({"Making Naval Values Map:", T.UID, T.Name, "Overall power(self):", T.OwnPowNav, "Overall power (enemies):",
         T.OppPowNav, "Nav Ratio:", Fixed2(T.NavRatio)});
  TStringList Lines;
  Lines.Add("Theater: " + std::to_string(T.UID) + " " + T.InternalName + " Nav Ratio: " + Fixed2(T.NavRatio));
  std::vector<TRegion*> Views;
  for (int32_t I = 0; I < T.Count(); ++I)
    if (CmnOf(W, T.GetInt(I))) Views.push_back(F.Regions.Fetch(T.GetInt(I), true));
  const bool Strong = T.NavRatio * 100 >= 120;
  TRegion* BestHarbor = nullptr;
  for (TRegion* V : Views) {
    GetHarborLevels(F, V->UID, V->AIOwnHarbor, V->AIOppHarbor);
    // The strict comparison keeps the first view on a tie; if no region has an own harbor, the
    // first view of the theater is chosen.
    if (!BestHarbor || V->AIOwnHarbor > BestHarbor->AIOwnHarbor) BestHarbor = V;
    if (Strong) {
      // A strong navy looks at enemy harbors and enemy power. Own harbor 4, enemy harbor 2 and a
      // ratio of 2 give 4 * 25 / 2 + 2 * 50 * 2 = 250 before the power terms.
      int64_t N = RoundInt(V->AIOwnHarbor * 25 / Ratio + V->AIOppHarbor * 50 * Ratio);
      const bool SeenOnly = F.AILevel < 2;
      N += Cmns.GetEnemyPower(&F, V->UID, 0, SeenOnly, false) / 5;
      N += Cmns.GetEnemyPower(&F, V->UID, 2, SeenOnly, false) / 5;
      V->AISelfNav = Clamp32(N);
    } else {
      // A weaker navy looks to its own harbors and allied power, the more so the weaker it is:
      // harbor 4 at a ratio of 0.5 gives 400.
      V->AISelfNav = Clamp32(static_cast<int64_t>(RoundInt(V->AIOwnHarbor * 50 / Ratio)) +
                             Cmns.GetAlliedPower(&F, V->UID, 0) / 5);
    }
  }
  // The sums may reach seas outside the theater: every view touched is cleared at the end, so
  // that no sum outlives the step.
  std::vector<TRegion*> Touched(Views.begin(), Views.end());
  for (TRegion* V : Views) V->AINavalSum = 0;
  TIntList Water;
  for (TRegion* V : Views) {
    if (V->AISelfNav <= 0) continue;
    Map->GetAdjWaterRegionsList(V->UID, &Water, false);
    for (int32_t I = 0; I < Water.Count(); ++I) {
      TRegion* WV = F.Regions.Fetch(Water.GetInt(I), true);
      if (!WV) continue;
      // A sea outside the theater is cleared the first time it is met and then remembered.
      // Clearing it on each meeting would wipe what earlier regions had added.
      if (std::find(Views.begin(), Views.end(), WV) == Views.end()) {
        if (std::find(Touched.begin(), Touched.end(), WV) == Touched.end()) {
          WV->AINavalSum = 0;
          Touched.push_back(WV);
        }
      }
      AddSat(WV->AINavalSum, V->AISelfNav);
    }
  }
  // Each link of a water region adds 10, or 5 towards land, so open seas gain over coastal ones. A
  // sum of 100 with six sea links and two land links becomes 170, which squares to a value of 28.
  for (TRegion* V : Views) {
    if (!IsWaterRegion(V->UID)) continue;
    V->FillListLinks(true);
    for (TRegion* L : V->Links)
      if (L) AddSat(V->AINavalSum, IsLandRegion(L->UID) ? 5 : 10);
  }
  for (TRegion* V : Views) {
    if (IsWaterRegion(V->UID) || Cmns.GetHarbor(V->UID)) {
      V->AISelfNav = NavalValueOfSum(V->AINavalSum);
    } else {
      V->AISelfNav = 0;
    }
    Lines.Add(PadRight(RegionText(V), 25) + PadRight(" NavalVal:" + std::to_string(V->AISelfNav), 15) +
              PadRight(" FrdHarbor:" + std::to_string(V->AIOwnHarbor), 15) +
              PadRight(" OppHarbor:" + std::to_string(V->AIOppHarbor), 15));
  }
  for (TRegion* V : Touched) V->AINavalSum = 0;
  // A land theater keeps the headquarters chosen in CalcMaxRegionsAndDump; any other takes the
  // best harbor, or null when none of its regions is on the map.
  if (!T.IsLand()) T.HQRegion = BestHarbor;
  if (FullDebug) {
    const TFactionDef* D = F.GetFactionDef();
    SaveDump(D ? D->FactionTag : std::string(), T.InternalName, "_NavalEvaluation.txt", Lines);
  }
}
