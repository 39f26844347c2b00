// Unit type conversion, upgrades and obsolete generations: ChangeUnitType, UpgradeUnit,
// ObsoleteModelGen, ObsoleteStrucGen and the conditions IsObsoleteModelGen and
// IsObsoleteStrucGen. The obsolete lists are the faction's own: the training and
// construction phases read them.
#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptReportText.h"

namespace {

bool Has(const std::string& Word, const TStringList& Params) {
  return !TScriptEngine::FindParam(Word, Params).empty();
}

int32_t UnitDefCount() { return ListUnitDefs ? ListUnitDefs->Count() : 0; }

std::string UnitDefName(int32_t UID) {
  if (UID < 0 || UID >= UnitDefCount()) return "";
  return static_cast<const TObjectList<TUnitDef>&>(*ListUnitDefs).Get(UID)->Name;
}

}  // namespace

TScriptEngine::TRegionScope TScriptEngine::ReadRegionScope(const TStringList& Params) {
  TRegionScope Scope;
  if (const std::string P = FindParam("AREA", Params); !P.empty()) {
    SplitParamWords(P);
    Scope.AreaUID = StrToIntSafe(Words[1], true, 0);
    Scope.Kind = TRegionScope::Area;
  } else if (Has("REG", Params)) {
    Scope.Kind = TRegionScope::Region;
  }
  return Scope;
}

std::vector<TRegion*> TScriptEngine::ScopeRegions(const TRegionScope& Scope, TFaction& F) const {
  std::vector<TRegion*> Visit;
  if (Scope.Kind == TRegionScope::Region) {
    if (TRegion* V = RegionSel()) Visit.push_back(V);
  } else if (Scope.Kind == TRegionScope::Area) {
    const TArea* Area = Areas ? Areas->Get(Scope.AreaUID) : nullptr;
    for (int32_t I = 0; Area && I < Area->GetRegionCount(); ++I)
      if (TRegion* V = F.Regions.Find(Area->GetInt(I))) Visit.push_back(V);
  } else {
    // Copied without a check of each index: a faction views thousands of regions.
    Visit.reserve(static_cast<size_t>(F.Regions.Count()));
    for (const auto& V : F.Regions) Visit.push_back(V.get());
  }
  return Visit;
}

int32_t TScriptEngine::ChangeUnitType(TStringList& Params) {
  if (Params.Count() < 2 || Params.Count() > 5) {
    AddReportLine({"=> ChangeUnitType, need to have from 2 to 4 parameters: ChangeUnitType = "
                   "<OldUnitDef>;<NewUnitDef>[;InFP][;OnMap][;REGorAREA_AreaUID]"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"=> ChangeUnitType command, no faction selected"});
    return 1;
  }
  int32_t Errors = 0;
  TFaction& F = *FactionSel;
  const TRegionScope Scope = ReadRegionScope(Params);
  if (Scope.Kind == TRegionScope::Region && !RegionSel()) {
    AddReportLine({"=> ChangeUnitType command, no region selected."});
    ++Errors;
  }
  const int32_t Old = StrToIntSafe(Params[0], true, MinInt);
  const int32_t New = StrToIntSafe(Params[1], true, MinInt);
  const bool InFP = Has("InFP", Params), OnMap = Has("OnMap", Params), CopyPR = Has("CopyPR", Params);
  if (!InFP && !OnMap) {
    AddReportLine({"=> ChangeUnitType command, Must be either InFp or OnMap, or both."});
    ++Errors;
  }
  if (Old < 0 || Old > UnitDefCount() - 1) {
    AddReportLine({"=> ChangeUnitType command, the Old StrucDef UID given is either negative or above the structures "
                   "definitions UID. ",
                   Old});
    return Errors + 1;
  }
  if (New < 0 || New > UnitDefCount() - 1) {
    AddReportLine({"=> ChangeUnitType command, the New StrucDef UID given is either negative or above the structures "
                   "definitions UID. ",
                   New});
    return Errors + 1;
  }
  if (OnMap) {
    // Most views hold no stack: only those that hold one are kept, each with the count of
    // views without one before it. Their steps are spent together, before the next view that
    // holds one and at the end, which stops the walk where one step at a time would. Nothing
    // the walk does places or removes a stack (a region's refresh only reads the views'
    // stacks), so the views found here are those the walk would find holding one.
    struct THeld {
      TRegion* View;
      int64_t IdleBefore;
    };
    std::vector<THeld> Held;
    int64_t Idle = 0;
    auto Take = [&](TRegion* V) {
      if (V->RegionGroups.empty()) {
        ++Idle;
        return;
      }
      Held.push_back({V, Idle});
      Idle = 0;
    };
    if (Scope.Kind == TRegionScope::All) {
      // The faction's own list, read in place: a faction views thousands of regions.
      for (const auto& V : F.Regions) Take(V.get());
    } else {
      for (TRegion* V : ScopeRegions(Scope, F)) Take(V);
    }
    const std::string OldName = UnitDefName(Old), NewName = UnitDefName(New);
    scriptreport::TLine Line(*this);
    bool Stopped = false;
    for (const THeld& H : Held) {
      TRegion* V = H.View;
      if (!Spend(H.IdleBefore + 1)) {
        Stopped = true;
        break;
      }
      bool Converted = false;
      for (TGroup* G : V->RegionGroups) {
        if (!Spend(G->Count())) break;
        for (const auto& U : *G) {
          if (U->UnitType != Old) continue;
          const std::string Name = U->GetName();
          U->UnitType = New;
          U->SubTypeCache = -1;
          U->ShownUnitTypeCache = -1;
          if (Name == OldName) U->SetName(NewName);
          Converted = true;
          (Line << "ChangeUnitType command In Region" << V->UID << V->GetName() << "Unit:" << Name << "of type"
                << Old << "converted to type" << New << "Database Name:" << NewName)
              .Add();
        }
      }
      if (Converted && Owner && Owner->RegionCmns && IsMapRegion(V->UID)) Owner->RegionCmns->Update(V->UID, 16);
    }
    if (!Stopped && Idle > 0) Spend(Idle);
  }
  if (InFP && F.TransferUnitPool(Old, New, -1))
    AddReportLine({"ChangeUnitType command", "Force Pool conversion of", Old, UnitDefName(Old), "to", New,
                   UnitDefName(New)});
  // The computer player buys the new definition at least as readily as the old one.
  int32_t Ratio = 0;
  const bool Copy = CopyPR && F.AIBuildList.TryGetValue(Old, Ratio) && Ratio > 0;
  F.AIBuildList.SetValue(New, Copy ? Ratio : 100, false, true);
  return Errors;
}

int32_t TScriptEngine::UpgradeUnit(TStringList& Params) {
  if (Params.Count() != 1 && Params.Count() != 2) {
    AddReportLine({"=> UpgradeUnit command, erroneous number of params, syntax is: UpgradeUnit IsTechUpg [;ForceTo "
                   "<ModelUID>]"});
    return 1;
  }
  TUnit* U = UnitSel();
  if (!U) {
    AddReportLine({"=> UpgradeUnit command, no unit selected"});
    return 0;
  }
  int32_t Forced = -1;
  if (const std::string P = FindParam("ForceTo", Params); !P.empty()) {
    SplitParamWords(P);
    Forced = StrToIntSafe(Words[1], true, 0);
    // A model the list does not hold would leave elements without a model to read.
    const int32_t ModelCount = Models ? Models->Count() : 0;
    if (Forced < 0 || Forced >= ModelCount) {
      AddReportLine({"=> UpgradeUnit command, ForceTo names no model:", Words[1]});
      return 1;
    }
  }
  // The flag is the word alone, or the word followed by "1"; any other value is no.
  bool Tech = false;
  if (const std::string P = FindParam("IsTechUpg", Params); !P.empty()) {
    SplitParamWords(P);
    Tech = Words[1].empty() || Words[1] == "1";
  }
  U->SetModels(Tech, Forced);
  U->ResetCachedValues();
  AddReportLine({"Unit upgraded", U->GetName()});
  return 0;
}

namespace {

int32_t AddGens(TScriptEngine& E, TStringList& Params, bool Structures) {
  if (!E.FactionSel) {
    E.AddReportLine({Structures ? "=> ObsoleteStrucGen command, no faction selected"
                                : "=> ObsoleteModelGen command, no faction selected"});
    return 1;
  }
  for (int32_t I = 0; I < Params.Count(); ++I) {
    if (!E.Spend(1)) break;
    if (Structures) E.FactionSel->AddObsoleteStrucGen(Params[I]);
    else E.FactionSel->AddObsoleteModelGen(Params[I]);
  }
  return 0;
}

int32_t IsObsoleteGen(TScriptEngine& E, TStringList& Params, bool Structures) {
  const char* Key = Structures ? "IsObsoleteStrucGen" : "IsObsoleteModelGen";
  if (Params.Count() >= 3) {
    E.AddReportLine({std::string("=> ") + Key + ", Syntax is " + Key + " = GenerationTag [;NOT]"});
    return 1;
  }
  if (!E.FactionSel) {
    E.AddReportLine({std::string("=> ") + Key + " command, no faction selected"});
    return 1;
  }
  const bool Negated = !TScriptEngine::FindParam("NOT", Params).empty();
  const std::string Tag = Params.Empty() ? std::string() : Params[0];
  const bool Obsolete = Structures ? E.FactionSel->IsObsoleteStrucGen(Tag) : E.FactionSel->IsObsoleteModelGen(Tag);
  if (Negated == Obsolete) E.CondState = 1;
  const std::string What = Structures ? "Structure" : "Model";
  E.AddReportLine({std::string(Key) + ":",
                   "Checking if this " + What + " Generation Tag is " + (Negated ? "NOT " : "") + "obsolete",
                   E.FactionSel->UID, E.FactionSel->GetName(), E.CondState == 2 ? "True" : "False"});
  return 0;
}

}  // namespace

int32_t TScriptEngine::ObsoleteModelGen(TStringList& Params) { return AddGens(*this, Params, false); }
int32_t TScriptEngine::ObsoleteStrucGen(TStringList& Params) { return AddGens(*this, Params, true); }
int32_t TScriptEngine::IsObsoleteModelGen(TStringList& Params) { return IsObsoleteGen(*this, Params, false); }
int32_t TScriptEngine::IsObsoleteStrucGen(TStringList& Params) { return IsObsoleteGen(*this, Params, true); }
