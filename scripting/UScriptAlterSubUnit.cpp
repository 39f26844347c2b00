// AltercuSubUnit: the selected sub-units drawn one at a time at random, each draw happening
// with a probability and within a number of attempts, and a fixed sequence of optional
// alterations applied to every sub-unit drawn. The bag holds references, looked up again at
// each draw: a sub-unit that a Kill freed (with its unit or stack) reads as none.
#include <algorithm>
#include <deque>
#include <utility>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptEngine.h"

namespace {

// Values far beyond any element's range are held here before a percent or a sum is taken,
// so that nothing computed from them wraps.
int32_t Bounded(int32_t V) { return std::clamp(V, -1000000, 1000000); }

int32_t Add32(int32_t A, int32_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{A} + B, MinInt, MaxInt));
}

enum class TStep { Next, Skip, Stop };

// Some element of some unit of the stack has a model whose attributes contain the text.
bool StackHasModelAttribute(const TGroup& G, const std::string& Text) {
  for (const auto& U : G)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel(); M && M->HasAttribute(Text)) return true;
  return false;
}

}  // namespace

int32_t TScriptEngine::AltercuSubUnit(TStringList& Params) {
  if (Params.Empty()) {
    AddReportLine({"=> AlterCuSubUnit: Syntax is AlterCuSubUnit = [ApplyToList] [;Probability Value] [;Attempts "
                   "Value] [;Convert NewUID/PrimUpg/SecUpg [ NewName] ] [;ChgSeniority Value] [;ChgHealth "
                   "ValueInHits] [;ChgCohesion ValueInPts] [;ChgXPLevelValue]"});
    AddReportLine({"(following on Syntax, AlterCuSubUnit = [;Kill] [;RerollActivation] [;SetFixing "
                   "Value][;SetParentGroupFixing Value] [;SetHealthPerc Value] [;SetCohesionPerc] [;ChgHealthPerc "
                   "Value] [;ChgCohesionPerc] [;Move Out/In/RgnUID]"});
    AddReportLine({"(following on Syntax, AlterCuSubUnit = [;LeaderActive] [;LeaderUnactive] [;SkipAttribs "
                   "SkipProba Attrib1 Attrib2 ..."});
    return 1;
  }
  // The parameters stay as they are while the sub-units are altered: each option is looked
  // for once, not once a sub-unit (the search upper-cases every parameter).
  std::deque<std::pair<std::string, std::string>> Found;
  auto Find = [&](const char* Word) -> const std::string& {
    for (const auto& F : Found)
      if (F.first == Word) return F.second;
    return Found.emplace_back(Word, FindParam(Word, Params)).second;
  };
  auto Has = [&](const char* Word) { return !Find(Word).empty(); };
  // The option's words in Words; false when the option is absent.
  auto Option = [&](const char* Word) {
    const std::string& P = Find(Word);
    if (P.empty()) return false;
    SplitParamWords(P);
    return true;
  };
  if (!Has("ApplyToList")) {
    TSubUnit* S = SubUnitSel();
    if (!S) {
      AddReportLine({"[WARNING] AlterCuSubUnit: No Sub Unit selected"});
      return 0;
    }
    SubUnitSelList.clear();
    SubUnitSelList.push_back(RefOf(S));
  }
  if (SubUnitSelList.empty()) {
    AddReportLine({"[WARNING] AlterCuSubUnit: Selection is empty (Apply To List)"});
    return 0;
  }
  int32_t Probability = 100;
  int32_t Attempts = static_cast<int32_t>(std::min<size_t>(SubUnitSelList.size(), MaxInt));
  if (Option("Probability")) {
    if (Words[1].empty()) {
      AddReportLine({"=> AlterCuSubUnit, Probability specified but missing argument"});
      return 1;
    }
    Probability = StrToIntSafe(Words[1], true, 0);
    AddReportLine({"AlterCuSubUnit", "Probability set to:", Probability});
  }
  if (Option("Attempts")) {
    if (Words[1].empty()) {
      AddReportLine({"=> AlterCuSubUnit, Attempts specified but missing argument"});
      return 1;
    }
    Attempts = std::max(0, StrToIntSafe(Words[1], true, 0));
    AddReportLine({"AlterCuSubUnit", "Attempts set to:", Attempts});
  }
  const std::vector<TForceRef> Refs = SubUnitSelList;
  TRandomBag Bag;
  for (size_t I = 0; I < Refs.size(); ++I) Bag.Add(static_cast<int32_t>(I), 1, true);
  SetSubUnitSel(nullptr);
  SetUnitSel(nullptr);
  SetGroupSel(nullptr);
  SetRegionSel(nullptr);

  int32_t Errors = 0;
  TStringList Scratch;
  // One sub-unit's options, in their fixed order.
  auto Alter = [&](TSubUnit* S) -> TStep {
    const bool Leader = S->IsLeader();
    TUnit* U = S->GetUnit();
    TGroup* G = S->GetGroup();
    auto Line = [&](TLogValues Values) {
      TLogValues All{"AlterCuSubUnit", S->UID, S->GetName()};
      All.insert(All.end(), Values.begin(), Values.end());
      AddReportLine(All);
    };
    auto Missing = [&](const std::string& Text) {
      AddReportLine({Text});
      ++Errors;
      return TStep::Stop;
    };
    if (Option("SkipAttribs")) {
      if (Words[1].empty()) return Missing("=> AlterCuSubUnit, SkipAttribs specified but missing argument for Probability");
      if (Words[2].empty()) return Missing("=> AlterCuSubUnit, SkipAttribs specified but missing first attribute");
      const int32_t SkipProba = std::max(0, StrToIntSafe(Words[1], true, 0));
      const std::array<std::string, 33> Attribs = Words;
      for (size_t A = 2; A < Attribs.size() && !Attribs[A].empty(); ++A)
        if (G && StackHasModelAttribute(*G, Attribs[A]) && Dice(100) <= SkipProba) {
          AddReportLine({"SkipAttribs in effect for", S->UID, S->GetName(), "in group", G->UID, G->GetName(),
                         "SkipProba:", SkipProba, "Triggering attribute:", Attribs[A]});
          return TStep::Skip;
        }
    }
    if (Has("Kill")) {
      RemoveCuSubUnit(Scratch);
      SetSubUnitSel(nullptr);
      return TStep::Skip;
    }
    if (Option("Convert") || Option("ModelUID") || Option("Model")) {
      if (Words[1].empty()) return Missing("=> AlterCuSubUnit, ModelUID specified but erroneous arguments");
      const std::string Arg = UpperCase(Words[1]);
      const TModel* Own = S->GetModel();
      int32_t M;
      if (Arg == "PRIMUPG" || Arg == "TECHUPG") M = Own ? Own->TechUpg : -1;
      else if (Arg == "SECUPG" || Arg == "TRAINUPG") M = Own ? Own->TrainUpg : -1;
      else M = StrToIntSafe(Words[1], true, 0);
      const std::string NewName = Words[2];
      if (M == -1) {
        Line({"Upgrade could not be done, no upgrade path, found:", -1});
      } else {
        S->ChangeModelType(M, false);
        Line({"changed to model", M});
      }
      if (!NewName.empty()) S->Name = NewName;
    }
    if (Leader && Option("ChgSeniority")) {
      if (Words[1].empty()) return Missing("AlterCuSubUnit, ChgSeniority specified but missing argument");
      S->SeniorityOffset = Add32(S->SeniorityOffset, Bounded(StrToIntSafe(Words[1], true, 0)));
      Line({"seniority changed to ", S->GetSeniority()});
    }
    if (Leader && Has("RerollActivation") && U && U->Active == 0) {
      Scratch.Clear();
      Scratch.Add("REROLL");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      Line({"has its activation rerolled, now:", U->Active});
    }
    if (Leader && Has("LeaderActive")) {
      Scratch.Clear();
      Scratch.Add("1");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      if (U) Line({"is now activated:", U->Active});
    }
    if (Leader && Has("LeaderUnactive")) {
      Scratch.Clear();
      Scratch.Add("0");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      if (U) Line({"is now unactive:", U->Active});
    }
    auto Value = [&](const char* Name, const char* Error, int32_t& V) -> int32_t {
      if (!Option(Name)) return 0;
      if (Words[1].empty()) {
        Missing(Error);
        return -1;
      }
      V = Bounded(StrToIntSafe(Words[1], true, 0));
      return 1;
    };
    int32_t V = 0, R = 0;
    if ((R = Value("ChgHealth", "=> AlterCuSubUnit, ChgHealth specified but missing argument", V)) < 0) return TStep::Stop;
    if (R > 0) {
      S->SetHits(Add32(S->Hits, V));
      if (S->Hits == 0) S->SetHits(1);
      Line({"health changed to ", S->Hits});
    }
    if ((R = Value("ChgHealthPerc", "=> AlterCuSubUnit, ChgHealthPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->AddHitsPerc(V);
      Line({"health changed to ", S->Hits});
    }
    if ((R = Value("SetHealthPerc", "=> AlterCuSubUnit, SetHealthPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->SetHitsPerc(V);
      Line({"health changed to ", S->Hits});
    }
    if ((R = Value("ChgCohesion", "=> AlterCuSubUnit, ChgCohesion specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->SetCohesion(Add32(S->GetCohesion(), V));
      Line({"cohesion changed to ", S->GetCohesion()});
    }
    if ((R = Value("ChgCohesionPerc", "=> AlterCuSubUnit, ChgCohesionPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->AddCohesionPerc(V);
      Line({"cohesion changed to ", S->GetCohesion()});
    }
    if ((R = Value("SetCohesionPerc", "=> AlterCuSubUnit, SetCohesionPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->SetCohesionPerc(V);
      Line({"cohesion changed to ", S->GetCohesion()});
    }
    if ((R = Value("ChgXPLevel", "=> AlterCuSubUnit, ChgXPLevel specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      for (int32_t N = 0; N < V; ++N) {
        const int32_t Need = S->GetExpToNextLevel();
        if (Need == 10000) break;  // the top level: further passes change nothing
        S->SetExperience(Need);
      }
      Line({"level changed to ", S->GetExpLevel()});
    }
    if ((R = Value("SetFixing", "=> AlterCuSubUnit, SetFixing specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0 && U) {
      U->FixType = V;
      AddReportLine({"AlterCuSubUnit", "Unit", U->GetName(), "parent of:", S->UID, S->GetName(),
                     "fixation type changed to ", V});
    }
    if ((R = Value("SetParentGroupFixing", "=> AlterCuSubUnit, SetParentGroupFixing specified but missing argument",
                   V)) < 0)
      return TStep::Stop;
    if (R > 0 && G) {
      G->SetUnitsFixType(V);
      AddReportLine({"AlterCuSubUnit", "Unit", G->GetName(), "parent of:", S->UID, S->GetName(),
                     "fixation type changed to ", V});
    }
    if (Option("Move")) {
      if (Words[1].empty()) return Missing("=> AlterCuSubUnit, Move specified but missing argument");
      if (!G) return TStep::Next;
      const std::string Arg = UpperCase(Words[1]);
      const int32_t Kind = G->GetKind();
      TRegion* Here = RegionSel();
      if (Arg == "IN" && Kind == 0 && Here && Here->GetCityScapeStruc()) {
        G->SetInCS(1);
        AddReportLine({"AlterCuSubUnit", "Stack", G->GetName(), "parent of:", S->UID, S->GetName(), "moved inside"});
        return TStep::Next;
      }
      if (Arg == "OUT" && Kind == 0) {
        G->SetInCS(0);
        AddReportLine({"AlterCuSubUnit", "Stack", G->GetName(), "parent of:", S->UID, S->GetName(), "moved outside"});
        return TStep::Next;
      }
      const int32_t Dest = StrToIntSafe(Words[1], true, MinInt);
      if (Dest == MinInt || Dest == G->StartSubSpace) return TStep::Next;
      // A destination no map holds is the script's fault, told here; the weather list and the
      // region views are never asked about it.
      if (!IsMapRegion(Dest)) {
        AddReportLine({"=> AlterCuSubUnit, Move to a region UID that no region has:", Dest});
        ++Errors;
        return TStep::Next;
      }
      const TRegionDefs* Defs = GetRegionDefs();
      const int32_t W = Owner ? Owner->GetWeather(Dest) : 0;
      TFaction* F = G->GetFaction();
      bool Moves = false;
      if (Kind == 0) Moves = Defs && Defs->IsNotNavigable(Dest, W);
      else if (Kind == 2)
        Moves = (Defs && Defs->IsNavigable(Dest, W)) ||
                (FactionSel && Owner && Owner->RegionCmns && Owner->RegionCmns->GetDockableHarbor(FactionSel->UID, Dest));
      if (!Moves || !F) return TStep::Next;
      const int32_t From = G->StartSubSpace;
      TRegion* To = F->Regions.Fetch(Dest, true);
      if (!To) return TStep::Next;
      To->PlaceGroup(G);
      if (Owner && Owner->RegionCmns) {
        if (IsMapRegion(From)) Owner->RegionCmns->Update(From, 16);
        Owner->RegionCmns->Update(Dest, 16);
      }
      AddReportLine({"AlterCuSubUnit", Kind == 0 ? "Land Stack" : "Fleet", G->GetName(), "parent of:", S->UID,
                     S->GetName(), "moved to ", Dest, To->GetName()});
    }
    return TStep::Next;
  };

  while (Bag.Count() > 0) {
    if (Attempts < 1) {
      AddReportLine({"AlterCuSubUnit", "All Attempts done, breaking loop"});
      break;
    }
    if (!Spend(1)) break;
    --Attempts;
    if (Dice(100) > Probability) continue;
    const int32_t Drawn = Bag.Draw(true, false);
    TSubUnit* S = ResolveSubUnit(Refs[static_cast<size_t>(Drawn)]);
    if (!S) continue;  // freed since it was selected
    SetSubUnitSel(S);
    SetUnitSel(S->GetUnit());
    TGroup* G = S->GetGroup();
    SetGroupSel(G);
    TFaction* F = S->GetFaction();
    if (F) FactionSel = F;
    SetRegionSel(F && G && IsMapRegion(G->StartSubSpace) ? F->Regions.Fetch(G->StartSubSpace, true) : nullptr);
    if (Alter(S) == TStep::Stop) break;
  }
  return Errors;
}
