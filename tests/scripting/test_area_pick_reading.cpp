// The weighted area pick against a plain reading of its rule, written out here the long way:
// every parameter upper-cased and searched on each pick, a fresh list for each filter, the city
// looked up once for its owner and again for its level. Over random changes of the sample game
// (cities of any faction and level, blocked regions, victory points, objectives, war-supply
// production, harbours, stacks inside structures or not, the sample's siege and the loyalty
// rule's threat), every option word in
// any case and grouping, areas with and without cities, unknown areas, a pre-filled region list
// and short step budgets, the script command's pick and the host's placement each make the same
// random draw as the reading and leave the same selection, region list, report lines, views and
// steps.
#include <algorithm>
#include <cctype>
#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "tests/scripting/selections_fixture.h"

namespace {

using scripttest::Selections;

// ---- the plain reading ----------------------------------------------------------------------

bool Threatened(const TRegion* View, const TRegionPickRule& Rule) {
  return View && View->IsBesieged(true, Rule.ThreatLoyalty);
}

bool HasFamilyHere(const TRegion* View, int32_t Family) {
  for (TGroup* G : View->RegionGroups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        if (M && M->Family == Family) return true;
      }
  return false;
}

int32_t ReadingPick(TScriptEngine& E, TStringList& Params, const TRegionPickRule& Rule, bool ForHost) {
  struct TCandidate {
    int32_t Region;
    int64_t Weight;
  };
  if (!E.FactionSel) {
    E.AddReportLine({"=> SelectRegInArea, at least one faction must be selected"});
    return 1;
  }
  TFaction& F = *E.FactionSel;
  if (Params.Empty()) {
    E.AddReportLine({"=> SelectRegInArea, erroneous number of params", Params.Count(),
                     "Syntax: SelectRegInArea AreaUID[;CondSkip][;NotEnemy][;OpenHarbor][;OwnedVPCities][;OwnedObjCities]"
                     "[;OwnedCities][;OwnedCitiesEmptyFirst][;Squared][;WildTerrains]"});
    return 1;
  }
  auto Word = [&Params](const char* W) {
    for (int32_t I = 0; I < Params.Count(); ++I)
      if (UpperCase(Trim(Params[I])).find(W) != std::string::npos) return true;
    return false;
  };
  int32_t AreaUID = -1;
  if (IsInteger(Params[0])) AreaUID = std::max(StrToIntSafe(Params[0], true, 0), -1);
  if (AreaUID < 0 && Rule.ReportBadArea) {
    E.AddReportLine({"=> SelectRegInArea, First parameter must be an area UID"});
    return 1;
  }
  if (Word("CONDSKIP") && E.RegList.Count() > 0) {
    E.AddReportLine({"SelectRegInArea, CondSkip and List is not empty, exiting, List count:", E.RegList.Count()});
    return 0;
  }
  const TArea* Area = nullptr;
  if (AreaUID >= 0 && Areas && (Rule.ReportBadArea || AreaUID < Areas->Count())) Area = Areas->Get(AreaUID);
  if (!Area && Rule.ReportBadArea) {
    E.AddReportLine({"=> SelectRegInArea, Unknown Area, UID:", AreaUID});
    return 1;
  }
  TRegionCmns* Cmns = E.Owner ? E.Owner->RegionCmns.get() : nullptr;
  auto Sq = [&](int64_t X) { return Word("SQUARED") ? X * X : X; };
  auto View = [&F](int32_t R) { return F.Regions.Fetch(R, true); };
  std::vector<TCandidate> C;
  if (Area && Cmns)
    for (int32_t I = 0; I < Area->GetRegionCount(); ++I) {
      if (!E.Spend(1)) break;
      const int32_t R = Area->GetRegion(I);
      if (!E.IsMapRegion(R)) continue;
      const TRegionCmn* Cmn = Cmns->Get(R);
      if (!Cmn || Cmn->BlockState != 0) continue;
      const bool Land = GetRegionDefs() && GetRegionDefs()->IsLand(R);
      if (Land == Area->IsLand()) C.push_back({R, 1});
    }
  auto Filter = [&C](auto Keep) {
    std::vector<TCandidate> Kept;
    for (TCandidate& X : C)
      if (Keep(X)) Kept.push_back(X);
    C = Kept;
  };
  auto Family76 = [&](TCandidate& X) {
    if (HasFamilyHere(View(X.Region), 76)) X.Weight *= 2;
  };
  auto CityOwned = [&](int32_t R) { return Cmns->GetCityOwner(R, nullptr) == &F; };
  if (Cmns) {
    if (Word("NOTENEMY")) Filter([&](TCandidate& X) { return !Threatened(View(X.Region), Rule); });
    if (Word("OPENHARBORWSU") || Word("OPENHARBOR"))
      Filter([&](TCandidate& X) {
        TRegion* V = View(X.Region);
        if (!V->HarborOperating || !V->GetCity()) return false;
        if (Word("OPENHARBORWSU")) {
          X.Weight = std::max<int64_t>(1, Sq(Cmns->Get(X.Region)->WSUProd));
          Family76(X);
        } else if (const TStructure* H = Cmns->GetDockableHarbor(F.UID, X.Region)) {
          X.Weight = Sq(H->Level);
          Family76(X);
        }
        return true;
      });
    if (Word("WARSUPPLIES"))
      Filter([&](TCandidate& X) {
        const int32_t W = Cmns->Get(X.Region)->WSUProd;
        if (W > 0) {
          X.Weight = Sq(int64_t{W} + 1);
          return true;
        }
        X.Weight = 1;
        return CityOwned(X.Region);
      });
    if (Word("OWNEDVPCITIES"))
      Filter([&](TCandidate& X) {
        if (Cmns->GetControlledVP(F.UID, X.Region) == 0) return false;
        if (const TStructure* City = Cmns->GetCity(X.Region)) X.Weight = Sq(City->Level);
        return true;
      });
    if (Word("OWNEDOBJCITIES"))
      Filter([&](TCandidate& X) {
        if (!Cmns->IsRegionHeld(F.UID, X.Region, false)) return false;
        X.Weight = Sq(F.GetObjectiveValue(X.Region));
        return true;
      });
    auto OwnedCities = [&](TCandidate& X) {
      if (!CityOwned(X.Region)) return false;
      X.Weight = Sq(Cmns->GetCityLevel(X.Region));
      return true;
    };
    if (Word("OWNEDCITIESEMPTYFIRST")) {
      const std::vector<TCandidate> Saved = C;
      Filter([&](TCandidate& X) {
        TRegion* V = View(X.Region);
        if (!CityOwned(X.Region) || V->HasLandGroupInside() || !Cmns->GetCity(X.Region)) return false;
        X.Weight = Sq(Cmns->GetCityLevel(X.Region));
        if (V->GetDepot()) X.Weight *= 10;
        if (V->GetFort()) X.Weight *= 10;
        if (Cmns->IsVPRegion(F.UID, X.Region)) X.Weight *= 10;
        return true;
      });
      if (C.empty()) {
        C = Saved;
        Filter(OwnedCities);
      }
    } else if (Word("OWNEDCITIES")) {
      Filter(OwnedCities);
    }
    if (Word("WILDTERRAINS"))
      Filter([&](TCandidate& X) {
        if (Cmns->GetCity(X.Region)) return false;
        const TRegionDef* D = GetRegionDefs()->Get(X.Region);
        const TTerrainDef* T = D ? D->GetTerrainDef() : nullptr;
        return T && T->IsWildTerrain();
      });
  }
  if (C.empty()) {
    if (!ForHost) E.AddReportLine({"SelectRegInArea, no region selected"});
    return 0;
  }
  constexpr int64_t Cap = std::numeric_limits<int32_t>::max();
  int64_t Max = 0;
  for (TCandidate& X : C) Max = std::max(Max, X.Weight = std::clamp<int64_t>(X.Weight, -Cap, Cap));
  if (Max <= 0) Max = 1;
  // The bag of copies, made.
  std::vector<int32_t> Bag;
  for (TCandidate& X : C) {
    for (int64_t K = X.Weight * 100 / Max; K > 0; --K) Bag.push_back(X.Region);
    if (!ForHost) E.RegList.AddInt(X.Region);
  }
  if (Bag.empty()) {
    if (!ForHost) E.AddReportLine({"SelectRegInArea, no region selected"});
    return 0;
  }
  TRegion* Picked = View(Bag[static_cast<size_t>(Random(static_cast<int32_t>(Bag.size())))]);
  E.SetRegionSel(Picked);
  if (!ForHost)
    E.AddReportLine({"SelectRegInArea,", Picked ? Picked->GetName() : std::string(), "selected & Regions List has now ",
                     E.RegList.Count(), "regions."});
  return 0;
}

TRegion* ReadingPlacement(TScriptEngine& E, TFaction& F, int32_t AreaUID, const std::string& Words,
                          const TRegionPickRule& Rule) {
  TScriptEngine::TRunScope Run;
  E.FactionSel = &F;
  E.SetRegionSel(nullptr);
  TStringList Params;
  Params.Add(IntToText(AreaUID));
  Params.Add(Words);
  try {
    ReadingPick(E, Params, Rule, true);
  } catch (const std::exception&) {
    E.SetRegionSel(nullptr);
  }
  return E.RegionSel();
}

// ---- the comparison -----------------------------------------------------------------------

// What a pick leaves behind.
struct TOutcome {
  int32_t Result = 0;  // the command's error count, or the placed region's UID (-1 none)
  int32_t Selected = -1;
  int32_t SelectedFaction = -1;
  std::string List;
  std::vector<std::string> Lines;
  uint32_t Seed = 0;
  int64_t Steps = 0;
  int32_t NewViews = 0;
};

bool operator==(const TOutcome& A, const TOutcome& B) {
  return A.Result == B.Result && A.Selected == B.Selected && A.SelectedFaction == B.SelectedFaction &&
         A.List == B.List && A.Lines == B.Lines && A.Seed == B.Seed && A.Steps == B.Steps;
}

std::string Describe(const TOutcome& O) {
  std::string S = "result " + std::to_string(O.Result) + ", selected " + std::to_string(O.Selected) + " of faction " +
                  std::to_string(O.SelectedFaction) + ", list " + O.List + ", seed " + std::to_string(O.Seed) +
                  ", steps " + std::to_string(O.Steps) + ", new views " + std::to_string(O.NewViews) + ", lines:";
  for (const std::string& L : O.Lines) S += "\n  " + L;
  return S;
}

// The option words, in the order of the word masks.
const char* const WordList[] = {"CondSkip", "NotEnemy", "OpenHarbor", "OpenHarborWSU", "WarSupplies", "OwnedVPCities",
                                "OwnedObjCities", "OwnedCities", "OwnedCitiesEmptyFirst", "Squared", "WildTerrains"};

class AreaPickReading : public Selections {
protected:
  // The state a pick starts from, set again before each of the two ways.
  struct TStart {
    uint32_t Seed;
    TFaction* FactionSel;
    TRegion* Selected;
    std::string List;
    int64_t Budget;
  };
  void Restore(const TStart& S) {
    RandSeed = S.Seed;
    E->FactionSel = S.FactionSel;
    E->SetRegionSel(S.Selected);
    E->RegList.Clear();
    E->RegList.ReadFrmStr(S.List, true);
    ScriptStepBudget = S.Budget;
  }
  template <typename Fn>
  TOutcome RunWay(const TStart& S, TFaction& ViewsOf, Fn Pick) {
    Restore(S);
    const int32_t Lines = E->Report.Count(), Views = ViewsOf.Regions.Count();
    TOutcome O;
    {
      TScriptEngine::TRunScope Scope;
      O.Result = Pick();
      O.Steps = TScriptEngine::StepsLeft();
    }
    if (TRegion* R = E->RegionSel()) {
      O.Selected = R->UID;
      O.SelectedFaction = R->GetFaction() ? R->GetFaction()->UID : -2;
    }
    O.List = E->RegList.Serialize();
    for (int32_t I = Lines; I < E->Report.Count(); ++I) O.Lines.push_back(E->Report[I]);
    O.Seed = RandSeed;
    O.NewViews = ViewsOf.Regions.Count() - Views;
    return O;
  }
  // Both ways from the same start, in the order asked: the second finds every view the first
  // made, so it makes none when both fetch the same views.
  template <typename FnA, typename FnB>
  void Compare(const TStart& S, TFaction& ViewsOf, bool FastFirst, FnA Fast, FnB Reading, uint32_t Words,
               const std::string& Case) {
    TOutcome A, B;
    if (FastFirst) {
      A = RunWay(S, ViewsOf, Fast);
      B = RunWay(S, ViewsOf, Reading);
    } else {
      B = RunWay(S, ViewsOf, Reading);
      A = RunWay(S, ViewsOf, Fast);
    }
    ++Compared;
    if (A.Selected >= 0) ++Drawn;
    if (A.Selected >= 0)
      for (size_t W = 0; W < DrawsWith.size(); ++W) DrawsWith[W] += (Words >> W) & 1;
    EXPECT_TRUE(A == B) << Case << "\nfast: " << Describe(A) << "\nreading: " << Describe(B);
    EXPECT_EQ(FastFirst ? B.NewViews : A.NewViews, 0) << Case << (FastFirst ? ": the reading" : ": the fast pick")
                                                     << " fetched views the other did not";
  }
  // A structure where the region takes one (a city beside another faction's fort may not
  // stand), the commons computed anew.
  void TryStructure(TFaction& F, int32_t Region, int32_t Def, int32_t Level) {
    TRegion* View = F.Regions.Fetch(Region, true);
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, F.UID, R);
    R.Level = Level;
    auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
    if (View->RegionStructures->AddStruc(S, true)) G->CalcRegionCommons(16);
  }
  int32_t Compared = 0, Drawn = 0;
  // The draws of picks holding each word of WordList.
  std::array<int32_t, std::size(WordList)> DrawsWith{};
};

// A word in a random case.
std::string AnyCase(const std::string& W, std::mt19937& Rng) {
  std::string S = W;
  const int32_t How = static_cast<int32_t>(Rng() % 3);
  for (char& Ch : S)
    if (How == 1 || (How == 2 && Rng() % 2)) Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
  return S;
}

TEST_F(AreaPickReading, TheScriptsPickAndTheHostsPlacementDrawAsThePlainReading) {
  std::mt19937 Rng(20240611);
  auto Below = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  TRegionCmns& Cmns = *G->RegionCmns;
  const int32_t AreaCount = Areas->Count();
  // The regions of the areas, where the changes fall.
  std::vector<int32_t> Regions;
  for (int32_t A = 0; A < AreaCount; ++A)
    for (int32_t I = 0; I < Areas->Get(A)->Count(); ++I) {
      const int32_t R = Areas->Get(A)->GetInt(I);
      if (R >= 0 && R < Cmns.Count()) Regions.push_back(R);
    }
  ASSERT_FALSE(Regions.empty());
  auto AnyRegion = [&] { return Regions[static_cast<size_t>(Below(static_cast<int32_t>(Regions.size())))]; };
  auto AnyFaction = [&]() -> TFaction& { return *G->Factions->Get(Below(G->Factions->Count())); };
  const int64_t Budget = ScriptStepBudget;

  for (int32_t Round = 0; Round < 60; ++Round) {
    // Change the world: new cities, then levels, victory points, production, objectives,
    // harbours, blocked regions and the loyalty rule.
    if (Round > 0) {
      for (int32_t K = Below(3); K > 0; --K) {
        const int32_t R = AnyRegion();
        if (!Cmns.GetCity(R) && GetRegionDefs()->IsLand(R)) TryStructure(AnyFaction(), R, scripttest::sdCity, 1 + Below(4));
      }
      const int32_t Coast = Below(2) ? 41 : 50;
      if (Below(6) == 0 && !Cmns.GetHarbor(Coast)) TryStructure(AnyFaction(), Coast, scripttest::sdHarbour, 1 + Below(3));
      for (const int32_t R : Regions) {
        if (TStructure* City = Cmns.GetCity(R))
          if (Below(3) == 0) City->Level = Below(8) == 0 ? 50000 + Below(50000) : Below(12);
        TRegionCmn* C = Cmns.Get(R);
        if (Below(4) == 0) C->VP = Below(3) * Below(4);
        if (Below(4) == 0) C->WSUProd = Below(3) == 0 ? 0 : Below(20);
        C->BlockState = Below(8) == 0 ? 1 + Below(2) : 0;
      }
      for (int32_t K = Below(4); K > 0; --K) AnyFaction().SetObjective(AnyRegion(), Below(3) * Below(12));
      G->LoyaltyRule = Below(2) == 0;
      // Stacks step into their regions' structures and out: a city with a stack inside is
      // not empty, and a stack inside is no field army against a siege.
      for (int32_t K = 0; K < G->Factions->Count(); ++K) {
        TFaction& Holder = *G->Factions->Get(K);
        for (int32_t I = 0; I < Holder.Groups.Count(); ++I)
          if (Below(3) == 0) Holder.Groups.Get(I)->InCS = Below(2);
      }
    }
    for (int32_t P = 0; P < 30; ++P) {
      // The words: each with a chance, in any case, in one parameter or several.
      std::vector<std::string> Chosen;
      uint32_t Words = 0;
      for (size_t W = 0; W < std::size(WordList); ++W)
        if (Below(4) == 0) {
          Chosen.push_back(AnyCase(WordList[W], Rng));
          Words |= 1u << W;
        }
      std::shuffle(Chosen.begin(), Chosen.end(), Rng);
      const char* Seps[] = {";", " ", ",", "; "};
      const std::string Sep = Seps[Below(4)];
      std::string Text;
      for (const std::string& W : Chosen) Text += (Text.empty() ? "" : Sep) + W;
      if (Below(5) == 0) Text = "  " + Text + " ";
      // An area of the faction's cities (most of the time, where the weights decide), any
      // area of the list (waters, or nothing of the faction's), one beyond it, or none.
      TFaction& F = AnyFaction();
      std::vector<int32_t> CityAreas;
      for (int32_t A = 0; A < AreaCount; ++A)
        for (int32_t I = 0; I < Areas->Get(A)->Count(); ++I) {
          const int32_t R = Areas->Get(A)->GetInt(I);
          if (R >= 0 && R < Cmns.Count() && Cmns.GetCityOwner(R, nullptr) == &F) {
            CityAreas.push_back(A);
            break;
          }
        }
      const int32_t Kind = Below(10);
      const int32_t AreaUID = Kind == 0   ? AreaCount + Below(3)
                              : Kind == 1 ? -1 - Below(3)
                              : Kind < 5 || CityAreas.empty()
                                  ? Below(AreaCount)
                                  : CityAreas[static_cast<size_t>(Below(static_cast<int32_t>(CityAreas.size())))];
      std::string AreaText = std::to_string(AreaUID);
      if (Below(25) == 0) AreaText = Below(2) ? "x" : AreaText + " squared";
      const TRegionPickRule Rule{Below(2) == 0, Below(4) == 0 ? Below(102) : 51};
      TStart S;
      S.Seed = static_cast<uint32_t>(Rng());
      S.FactionSel = Below(12) == 0 ? nullptr : &F;
      S.Selected = Below(2) ? F.Regions.Fetch(AnyRegion(), true) : nullptr;
      S.List = Below(3) == 0 ? std::to_string(AnyRegion()) + "|" : "";
      S.Budget = Below(5) == 0 ? Below(40) : Budget;
      const std::string Case = "round " + std::to_string(Round) + ", pick " + std::to_string(P) + ": area " +
                               AreaText + ", words '" + Text + "', faction " + std::to_string(F.UID) +
                               ", rule " + std::to_string(Rule.ReportBadArea) + "/" +
                               std::to_string(Rule.ThreatLoyalty) + ", budget " + std::to_string(S.Budget);
      const bool FastFirst = Below(2) == 0;
      if (Below(2) == 0) {
        // The script command's pick (and the same pick asked for the host).
        const bool ForHost = Below(4) == 0;
        std::vector<std::string> Given = {AreaText};
        if (Sep == ";" && Below(2) == 0)
          Given.insert(Given.end(), Chosen.begin(), Chosen.end());
        else if (!Text.empty())
          Given.push_back(Text);
        auto Params = [&Given](TStringList& L) {
          for (const std::string& P : Given) L.Add(P);
        };
        Compare(
            S, F, FastFirst,
            [&] {
              TStringList L;
              Params(L);
              return E->PickRegionInArea(L, Rule, ForHost);
            },
            [&] {
              TStringList L;
              Params(L);
              return ReadingPick(*E, L, Rule, ForHost);
            },
            Words, Case + (ForHost ? ", command for the host" : ", command"));
      } else {
        // The host's placement; a run of them with the same words now and then.
        for (int32_t Again = Below(3) == 0 ? 3 : 1; Again > 0; --Again) {
          S.Seed = static_cast<uint32_t>(Rng());
          Compare(
              S, F, FastFirst,
              [&] {
                TRegion* R = E->SelectRegionInArea(F, AreaUID, Text, Rule);
                return R ? R->UID : -1;
              },
              [&] {
                TRegion* R = ReadingPlacement(*E, F, AreaUID, Text, Rule);
                return R ? R->UID : -1;
              },
              Words, Case + ", placement");
        }
      }
      if (HasFailure()) return;
    }
  }
  // The cases reached draws as well as empty picks.
  for (size_t W = 0; W < DrawsWith.size(); ++W) EXPECT_GT(DrawsWith[W], 0) << WordList[W];
  EXPECT_GT(Drawn, Compared / 5) << Drawn << " of " << Compared;
  EXPECT_LT(Drawn, Compared) << Drawn << " of " << Compared;
  ScriptStepBudget = Budget;
}

}  // namespace
