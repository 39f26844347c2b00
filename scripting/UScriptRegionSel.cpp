// Faction and region selection: SelectFaction, SelectRegion, the weighted region pick in an
// area (SelectRegInArea, which the turn host also calls to place purchases), and the
// engine's region list (AddToRegList, PickFromRegList). Finding nothing never fails an
// event.
#include <algorithm>
#include <limits>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"

namespace {

// The rule of a script line: a bad area is an error line, the loyalty rule's threshold.
const TRegionPickRule ScriptRule{};

bool Has(const std::string& Word, const TStringList& Params) {
  return !TScriptEngine::FindParam(Word, Params).empty();
}

// The parameter as a UID of 0 or more; -1 when it is none.
int32_t UIDParam(const std::string& Text) {
  if (!IsInteger(Text)) return -1;
  const int32_t V = StrToIntSafe(Text, true, 0);
  return V >= 0 ? V : -1;
}

bool Threatened(const TRegion* View, const TRegionPickRule& Rule) {
  return View && View->IsBesieged(true, Rule.ThreatLoyalty);
}

bool IsLandRegion(int32_t RegionUID) {
  const TRegionDefs* Defs = GetRegionDefs();
  return Defs && Defs->IsLand(RegionUID);
}

// Some element of the view's stacks has a model of the family.
bool HasFamilyHere(const TRegion* View, int32_t Family) {
  for (TGroup* G : View->RegionGroups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        if (M && M->Family == Family) return true;
      }
  return false;
}

int32_t LevelOf(const TStructure* S) { return S ? S->Level : 0; }

}  // namespace

// ---- SelectFaction ------------------------------------------------------------------------

int32_t TScriptEngine::SelectFaction(TStringList& Params) {
  int32_t LastInt = 0;
  for (int32_t I = 0; I < Params.Count(); ++I) {
    if (!Spend(1)) break;
    const std::string& P = Params[I];
    TFaction* Found = nullptr;
    if (IsInteger(P)) {
      LastInt = StrToIntSafe(P, true, 0);
      Found = Owner ? Owner->GetFactionByUID(LastInt, false) : nullptr;
      // A script's faction UID is no fault of the program: a line of the report says it.
      if (!Found) AddReportLine({"SelectFaction, the faction of UID", LastInt, "was not found"});
    } else {
      Found = FindFactionByTag(P);
    }
    CommonSel = SameText(P, "CMN");
    if (Found != FactionSel) {
      SetRegionSel(nullptr);
      SetGroupSel(nullptr);
      SetUnitSel(nullptr);
      SetHQParentSel(nullptr);
    }
    FactionSel = Found;
  }
  if (!FactionSel && !CommonSel)
    AddReportLine({"[WARNING] SelectFaction, no faction selected, criteria: ", LastInt});
  else if (FactionSel && ReportWanted())
    AddReportTexts({"SelectFaction, selected:", FactionSel->GetName()});
  if (Params.Empty()) {
    AddReportLine({"=> SelectFaction, no valid parameter"});
    return 1;
  }
  return 0;
}

// ---- SelectRegion -------------------------------------------------------------------------

int32_t TScriptEngine::SelectRegion(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"SelectRegion, at least one faction must be selected, selecting first faction"});
    if (Owner && Owner->Factions->Count() > 0) FactionSel = Owner->Factions->Get(0);
  }
  if (Params.Count() < 1 || Params.Count() > 4) {
    AddReportLine({"=> SelectRegion, erroneous number of params", Params.Count(),
                   "Syntax: SelectRegion RgnUID[;NotEnemy][;NotAdj][;CondSkip]"});
    return 1;
  }
  const int32_t UID = UIDParam(Params[0]);
  if (UID < 0) {
    AddReportLine({"=> SelectRegion, First parameter must be a region UID (check if the alias was translated correctly):",
                   Params[0]});
    return 1;
  }
  if (Has("CondSkip", Params) && RegList.Count() > 0) return 0;
  // No view is made for a region the map does not hold.
  TRegion* View = FactionSel && IsMapRegion(UID) ? FactionSel->Regions.Fetch(UID, true) : nullptr;
  if (!View) {
    AddReportLine({"=> SelectRegion, Internal Error, no region found, criteria: ", UID});
    return 1;
  }
  const bool NotEnemy = Has("NotEnemy", Params);
  if (!NotEnemy || !Threatened(View, ScriptRule)) {
    SetRegionSel(View);
    RegList.AddInt(UID);
    AddReportLine({"SelectRegion,", UID, View->GetName(),
                   NotEnemy ? "selected (NotEnemy mode but region is friendly)" : "selected (simple mode)"});
    return 0;
  }
  if (Has("NotAdj", Params)) {
    SetRegionSel(nullptr);
    AddReportLine({"SelectRegion, no valid selection, Selection is now empty."});
    return 0;
  }
  View->FillListLinks(true);
  TRandomBag Bag;
  for (TRegion* L : View->Links)
    if (L && IsLandRegion(L->UID) && !Threatened(L, ScriptRule)) Bag.Add(L->UID, 1, false);
  if (Bag.Count() == 0) return 0;
  const int32_t Drawn = Bag.Draw(false, false);
  TRegion* Picked = FactionSel->Regions.Fetch(Drawn, true);
  SetRegionSel(Picked);
  RegList.AddInt(Drawn);
  AddReportLine({"SelectRegion,", Picked ? Picked->GetName() : std::string(), "selected"});
  return 0;
}

// ---- SelectRegInArea / SelRegFromArea --------------------------------------------------------

namespace {

// The words found in the upper-cased texts (a word inside a longer one counts: OpenHarborWSU
// holds OpenHarbor).
TScriptEngine::TAreaPickWords ReadPickWords(const std::vector<std::string>& Upper) {
  auto Word = [&Upper](const char* W) {
    for (const std::string& P : Upper)
      if (P.find(W) != std::string::npos) return true;
    return false;
  };
  TScriptEngine::TAreaPickWords R;
  R.CondSkip = Word("CONDSKIP");
  R.Squared = Word("SQUARED");
  R.NotEnemy = Word("NOTENEMY");
  R.OpenHarbor = Word("OPENHARBOR");
  R.OpenHarborWSU = Word("OPENHARBORWSU");
  R.WarSupplies = Word("WARSUPPLIES");
  R.OwnedVPCities = Word("OWNEDVPCITIES");
  R.OwnedObjCities = Word("OWNEDOBJCITIES");
  R.OwnedCities = Word("OWNEDCITIES");
  R.OwnedCitiesEmptyFirst = Word("OWNEDCITIESEMPTYFIRST");
  R.WildTerrains = Word("WILDTERRAINS");
  return R;
}

}  // namespace

int32_t TScriptEngine::SelectRegInArea(TStringList& Params) { return PickRegionInArea(Params, ScriptRule, false); }

TRegion* TScriptEngine::SelectRegionInArea(TFaction& Faction, int32_t AreaUID, const std::string& Words,
                                           const TRegionPickRule& Rule) {
  TRunScope Run;
  FactionSel = &Faction;
  SetRegionSel(nullptr);
  // The turn host asks with the same words for every purchase: they are read when they
  // change. The area UID is given as a number, in which no word can stand.
  if (!FPlacementRead || Words != FPlacementText) {
    FPlacementWords = ReadPickWords({UpperCase(Trim(Words))});
    FPlacementText = Words;
    FPlacementRead = true;
  }
  try {
    PickInArea(std::max(AreaUID, -1), FPlacementWords, Rule, true);
  } catch (const std::exception& E) {
    Log({"TScriptEngine.SelectRegionInArea", "Exception caught:", E.what()}, sevError, true, false, 0);
    SetRegionSel(nullptr);
  }
  return RegionSel();
}

int32_t TScriptEngine::PickRegionInArea(TStringList& Params, const TRegionPickRule& Rule, bool ForHost) {
  if (!FactionSel) {
    AddReportLine({"=> SelectRegInArea, at least one faction must be selected"});
    return 1;
  }
  if (Params.Empty()) {
    AddReportLine({"=> SelectRegInArea, erroneous number of params", Params.Count(),
                   "Syntax: SelectRegInArea AreaUID[;CondSkip][;NotEnemy][;OpenHarbor][;OwnedVPCities][;OwnedObjCities]"
                   "[;OwnedCities][;OwnedCitiesEmptyFirst][;Squared][;WildTerrains]"});
    return 1;
  }
  // The option words are looked for in every parameter, the area's too.
  std::vector<std::string> Upper;
  Upper.reserve(static_cast<size_t>(Params.Count()));
  for (int32_t I = 0; I < Params.Count(); ++I) Upper.push_back(UpperCase(Trim(Params[I])));
  return PickInArea(UIDParam(Params[0]), ReadPickWords(Upper), Rule, ForHost);
}

int32_t TScriptEngine::PickInArea(int32_t AreaUID, const TAreaPickWords& W, const TRegionPickRule& Rule,
                                  bool ForHost) {
  TFaction& F = *FactionSel;
  if (AreaUID < 0 && Rule.ReportBadArea) {
    AddReportLine({"=> SelectRegInArea, First parameter must be an area UID"});
    return 1;
  }
  if (W.CondSkip && RegList.Count() > 0) {
    AddReportLine({"SelectRegInArea, CondSkip and List is not empty, exiting, List count:", RegList.Count()});
    return 0;
  }
  const bool Squared = W.Squared;
  const TArea* Area = nullptr;
  if (AreaUID >= 0 && Areas) {
    // The area list reports a UID beyond it; the placement of purchases asks quietly.
    if (Rule.ReportBadArea)
      Area = Areas->Get(AreaUID);
    else if (AreaUID < Areas->Count())
      Area = Areas->Get(AreaUID);
  }
  if (!Area && Rule.ReportBadArea) {
    AddReportLine({"=> SelectRegInArea, Unknown Area, UID:", AreaUID});
    return 1;
  }
  TRegionCmns* Cmns = Owner ? Owner->RegionCmns.get() : nullptr;
  auto Sq = [Squared](int64_t X) { return Squared ? X * X : X; };
  auto View = [&F](int32_t R) { return F.Regions.Fetch(R, true); };

  // The candidates, filled again in the lists the engine keeps: a turn places thousands of
  // purchases through here.
  std::vector<TAreaCandidate>& C = FPickCandidates;
  C.clear();
  if (Area && Cmns) {
    const int32_t MapRegions = Cmns->Count();
    const TRegionDefs* Defs = GetRegionDefs();
    const bool LandArea = Area->IsLand();
    for (int32_t I = 0; I < Area->GetRegionCount(); ++I) {
      if (!Spend(1)) break;
      const int32_t R = Area->GetRegion(I);
      if (R < 0 || R >= MapRegions) continue;
      const TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn || Cmn->BlockState != 0) continue;
      if ((Defs && Defs->IsLand(R)) == LandArea) C.push_back({R, 1});
    }
  }
  // Each step keeps, in order, the candidates Keep answers true for (it may set the weight).
  auto Filter = [&C](auto Keep) {
    size_t Kept = 0;
    for (TAreaCandidate& X : C)
      if (Keep(X)) C[Kept++] = X;
    C.resize(Kept);
  };
  auto Family76 = [&](TAreaCandidate& X) {
    if (HasFamilyHere(View(X.Region), 76)) X.Weight *= 2;
  };
  auto CityOwned = [&](int32_t R) { return Cmns->GetCityOwner(R, nullptr) == &F; };

  if (Cmns) {
    if (W.NotEnemy) Filter([&](TAreaCandidate& X) { return !Threatened(View(X.Region), Rule); });
    const bool HarborWSU = W.OpenHarborWSU;
    if (HarborWSU || W.OpenHarbor)
      Filter([&](TAreaCandidate& X) {
        TRegion* V = View(X.Region);
        if (!V->HarborOperating || !V->GetCity()) return false;
        if (HarborWSU) {
          X.Weight = std::max<int64_t>(1, Sq(Cmns->Get(X.Region)->WSUProd));
          Family76(X);
        } else if (const TStructure* H = Cmns->GetDockableHarbor(F.UID, X.Region)) {
          X.Weight = Sq(H->Level);
          Family76(X);
        }
        return true;
      });
    if (W.WarSupplies)
      Filter([&](TAreaCandidate& X) {
        const int32_t WSU = Cmns->Get(X.Region)->WSUProd;
        if (WSU > 0) {
          X.Weight = Sq(int64_t{WSU} + 1);
          return true;
        }
        X.Weight = 1;
        return CityOwned(X.Region);
      });
    if (W.OwnedVPCities)
      Filter([&](TAreaCandidate& X) {
        if (Cmns->GetControlledVP(F.UID, X.Region) == 0) return false;
        if (const TStructure* City = Cmns->GetCity(X.Region)) X.Weight = Sq(LevelOf(City));
        return true;
      });
    if (W.OwnedObjCities)
      Filter([&](TAreaCandidate& X) {
        if (!Cmns->IsRegionHeld(F.UID, X.Region, false)) return false;
        X.Weight = Sq(F.GetObjectiveValue(X.Region));
        return true;
      });
    // The owner and the level are both the region's city's: it is looked up once.
    auto OwnedCities = [&](TAreaCandidate& X) {
      TStructure* City = nullptr;
      if (Cmns->GetCityOwner(X.Region, &City) != &F) return false;
      X.Weight = Sq(LevelOf(City));
      return true;
    };
    if (W.OwnedCitiesEmptyFirst) {
      FPickSaved = C;
      Filter([&](TAreaCandidate& X) {
        TRegion* V = View(X.Region);
        if (!CityOwned(X.Region) || V->HasLandGroupInside() || !Cmns->GetCity(X.Region)) return false;
        X.Weight = Sq(Cmns->GetCityLevel(X.Region));
        if (V->GetDepot()) X.Weight *= 10;
        if (V->GetFort()) X.Weight *= 10;
        if (Cmns->IsVPRegion(F.UID, X.Region)) X.Weight *= 10;
        return true;
      });
      if (C.empty()) {
        C = FPickSaved;
        Filter(OwnedCities);
      }
    } else if (W.OwnedCities) {
      Filter(OwnedCities);
    }
    if (W.WildTerrains)
      Filter([&](TAreaCandidate& X) {
        if (Cmns->GetCity(X.Region)) return false;
        const TRegionDef* D = GetRegionDefs()->Get(X.Region);
        const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
        return T && T->IsWildTerrain();
      });
  }
  if (C.empty()) {
    if (!ForHost) AddReportLine({"SelectRegInArea, no region selected"});
    return 0;
  }
  // Weights to 100 for the largest; one above 32 bits counts as the largest 32-bit one.
  constexpr int64_t Cap = std::numeric_limits<int32_t>::max();
  int64_t Max = 0;
  for (TAreaCandidate& X : C) {
    X.Weight = std::clamp<int64_t>(X.Weight, -Cap, Cap);
    Max = std::max(Max, X.Weight);
  }
  if (Max <= 0) Max = 1;
  // The draw of a bag holding each candidate as many times as its scaled weight, in
  // candidate order, without making the copies: the same random step picks the same region.
  int64_t Copies = 0;
  for (TAreaCandidate& X : C) {
    X.Weight = std::max<int64_t>(0, X.Weight * 100 / Max);
    Copies += X.Weight;
    if (!ForHost) RegList.AddInt(X.Region);
  }
  // Every weight scaled to nothing: nothing can be drawn, and nothing is selected.
  if (Copies == 0) {
    if (!ForHost) AddReportLine({"SelectRegInArea, no region selected"});
    return 0;
  }
  int64_t Pick = Random(static_cast<int32_t>(Copies));
  size_t At = 0;
  while (Pick >= C[At].Weight) Pick -= C[At++].Weight;
  const int32_t Drawn = C[At].Region;
  TRegion* Picked = View(Drawn);
  SetRegionSel(Picked);
  if (!ForHost)
    AddReportLine({"SelectRegInArea,", Picked ? Picked->GetName() : std::string(), "selected & Regions List has now ",
                   RegList.Count(), "regions."});
  return 0;
}

// ---- the region list ----------------------------------------------------------------------

int32_t TScriptEngine::AddToRegList(TStringList& Params) {
  if (Params.Empty()) {
    AddReportLine({"=> Add to Region List: need to have a list of regions UID as an argument (alias allowed): "
                   "AddToRegList UID1;UID2;UID3"});
    return 1;
  }
  for (int32_t I = 0; I < Params.Count(); ++I) {
    if (!Spend(1)) break;
    if (IsInteger(Params[I])) RegList.AddInt(StrToIntSafe(Params[I], true, 0));
  }
  AddReportLine({"Add to Region List: Added", Params.Count(), "in the current regions list, for a total of",
                 RegList.Count()});
  return 0;
}

int32_t TScriptEngine::PickFromRegList(TStringList& Params) {
  if (!FactionSel) {
    AddReportLine({"[Warning]  Pick From Region List: No faction selected"});
    return 0;
  }
  TFaction& F = *FactionSel;
  SetRegionSel(nullptr);
  if (RegList.Count() == 0) {
    AddReportLine({"[Warning] Pick From Region List: No region in the pick list."});
    return 0;
  }
  const bool NotEnemy = Has("NotEnemy", Params);
  const int32_t N = RegList.Count();
  auto WeightOf = [N](int32_t I) { return std::min<int64_t>(2 * (int64_t{N} - I), 100); };
  TRandomBag Bag;
  std::vector<int32_t> Valid(static_cast<size_t>(N), -1);
  for (int32_t I = 0; I < N; ++I) {
    if (!Spend(1)) break;
    const int32_t R = RegList.GetInt(I);
    // A UID the map does not hold (the list takes any integer) gets no view.
    if (!IsMapRegion(R)) {
      AddReportLine({"[Warning] Pick From Region List: no region of UID", R, "on the map, skipped."});
      continue;
    }
    Valid[static_cast<size_t>(I)] = R;
    if (NotEnemy && Threatened(F.Regions.Fetch(R, true), ScriptRule)) continue;
    Bag.Add(R, static_cast<double>(WeightOf(I)), false);
  }
  if (Bag.Count() == 0 && Has("NotAdj", Params)) {
    AddReportLine({"PickFromRegList, no valid selection, Region Selector is now nil and Selection List is now empty.."});
    RegList.Clear();
    return 0;
  }
  if (Bag.Count() == 0)
    for (int32_t I = 0; I < N; ++I) {
      const int32_t R = Valid[static_cast<size_t>(I)];
      if (R < 0) continue;
      TRegion* V = F.Regions.Fetch(R, true);
      V->FillListLinks(true);
      if (!Spend(static_cast<int64_t>(V->Links.size()) + 1)) break;
      for (TRegion* L : V->Links)
        if (L && IsLandRegion(L->UID) && !Threatened(L, ScriptRule))
          Bag.Add(L->UID, static_cast<double>(WeightOf(I)), false);
    }
  if (Bag.Count() > 0) {
    TRegion* Picked = F.Regions.Fetch(Bag.Draw(false, false), true);
    SetRegionSel(Picked);
    AddReportLine({"Pick From Region List:", Picked ? Picked->GetName() : std::string(), "selected"});
    return 0;
  }
  AddReportLine(
      {"Pick From Region List: no qualified region, Region Selector is now nil and Selection List is now empty."});
  RegList.Clear();
  return 0;
}
