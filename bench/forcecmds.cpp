// The forces commands on the generated world of 2,000 regions and 20 factions, each faction
// with 50 stacks of one five-element line unit (5,000 elements in all): per faction,
// "ChangeUnitType" on the map and back again, then every element of the faction selected and
// altered with "AltercuSubUnit" (cohesion changed, health set). Beside them, in the same
// rounds, a plain loop makes the same changes through the unit and element services: the same
// conversions with their region refresh, the same two changes on every element. The ratio is
// script / loop; the run's world refresh is shown apart. A digest of what the rounds leave (every
// stack, unit and element, the last run's report and the random state) closes the output, so
// that two builds can be compared. "--rounds N" sets the rounds (9 by default).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ScriptBench.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

constexpr int32_t StacksPerFaction = 50;

// Two land line definitions of the same element count: the conversion's two sides.
std::pair<int32_t, int32_t> ConversionPair() {
  std::vector<const TUnitDef*> Line;
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    const TModel* M = D ? D->GetFirstModel() : nullptr;
    if (D && M && !M->IsLeader() && D->GetModelKind() == 0 && D->GetBuildCategory() == 0) Line.push_back(D);
  }
  for (size_t A = 0; A < Line.size(); ++A)
    for (size_t B = A + 1; B < Line.size(); ++B)
      if (Line[A]->GetModelCount() == 5 && Line[B]->GetModelCount() == 5) return {Line[A]->UID, Line[B]->UID};
  return {-1, -1};
}

// FNV-1a over the values, each closed by a separator.
struct TDigest {
  uint64_t H = 14695981039346656037ull;
  void Add(const std::string& S) {
    for (const char C : S) Byte(static_cast<unsigned char>(C));
    Byte(0xff);
  }
  void Add(int64_t V) { Add(std::to_string(V)); }
  void Byte(unsigned char B) {
    H ^= B;
    H *= 1099511628211ull;
  }
};

uint64_t WorldDigest(TGameSim& G, const TScriptEngine& E) {
  TDigest D;
  for (const auto& F : *G.Factions) {
    D.Add(F->UID);
    for (const auto& Grp : F->Groups) {
      D.Add(Grp->UID);
      D.Add(Grp->StartSubSpace);
      for (const auto& U : *Grp) {
        D.Add(U->UID);
        D.Add(U->UnitType);
        D.Add(U->GetName());
        for (const auto& S : *U) {
          D.Add(S->UID);
          D.Add(S->ModelUID);
          D.Add(S->Hits);
          D.Add(S->GetCohesion());
          D.Add(S->Experience);
          D.Add(S->Name);
        }
      }
    }
  }
  for (int32_t I = 0; I < E.Report.Count(); ++I) D.Add(E.Report[I]);
  D.Add(static_cast<int64_t>(RandSeed));
  return D.H;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  bench::TScratch Scratch("forcecmds");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  TScriptEngine& E = scriptbench::EngineOf(G);
  const auto [Old, New] = ConversionPair();
  bench::Check(Old >= 0, "the module has no two line units of five elements");
  std::vector<int32_t> Land;
  for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
    if (GetRegionDefs()->IsLand(R)) Land.push_back(R);
  int32_t Elements = 0;
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    for (int32_t S = 0; S < StacksPerFaction; ++S) {
      const int32_t Region = Land[static_cast<size_t>(K * 97 + S * 13) % Land.size()];
      TGroup* Grp = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
      TUnit* U = Grp ? Grp->CreateUnit(Old, uidNew, "Unit", updNone) : nullptr;
      if (U && U->FillFromUnitDef(-1, 100, 100, 0)) Elements += U->Count();
      if (Grp) Grp->Update(updMove);
    }
  }
  bench::Check(Elements == 5 * StacksPerFaction * G.Factions->Count(), "the stacks were not raised");
  // The game seeds its draws from the clock; a fixed seed makes the digest comparable.
  RandSeed = 20261215;

  std::vector<std::string> Script = {"StartEvent = Bench|999999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    Script.push_back("SelectFaction = " + scriptbench::Tag(K));
    Script.push_back("ChangeUnitType = " + std::to_string(Old) + ";" + std::to_string(New) + ";OnMap");
    Script.push_back("ChangeUnitType = " + std::to_string(New) + ";" + std::to_string(Old) + ";OnMap");
    Script.push_back("SelectSubUnits");
    Script.push_back("AltercuSubUnit = ApplyToList;ChgCohesion -1;SetHealthPerc 90");
  }
  Script.push_back("EndEvent");
  int32_t Errors = 0;
  auto ScriptSide = [&] { Errors += scriptbench::Run(E, Script); };

  // The faction's own stacks (those its region views hold), then each region where a unit
  // changed refreshed once.
  std::vector<int32_t> Touched;
  auto Convert = [&](TFaction& F, int32_t From, int32_t To) {
    const std::string FromName = ListUnitDefs->Get(From)->Name, ToName = ListUnitDefs->Get(To)->Name;
    Touched.clear();
    for (const auto& Grp : F.Groups)
      for (const auto& U : *Grp) {
        if (U->UnitType != From) continue;
        U->UnitType = To;
        U->SubTypeCache = -1;
        U->ShownUnitTypeCache = -1;
        if (U->GetName() == FromName) U->SetName(ToName);
        Touched.push_back(Grp->StartSubSpace);
      }
    std::sort(Touched.begin(), Touched.end());
    Touched.erase(std::unique(Touched.begin(), Touched.end()), Touched.end());
    for (const int32_t R : Touched) G.RegionCmns->Update(R, 16);
  };
  auto PlainSide = [&] {
    for (const auto& F : *G.Factions) {
      Convert(*F, Old, New);
      Convert(*F, New, Old);
      for (const auto& Grp : F->Groups)
        for (const auto& U : *Grp)
          for (const auto& S : *U) {
            S->SetCohesion(std::max(S->GetCohesion() - 1, -1000000));
            S->SetHitsPerc(90);
          }
    }
  };
  std::printf("forces commands, 2,000 regions, %d factions, %d elements, %d rounds, load %s\n", G.Factions->Count(),
              Elements, Rounds, bench::LoadAverage().c_str());
  scriptbench::CompareWithRefresh("ChangeUnitType and AltercuSubUnit", Rounds, E, ScriptSide, PlainSide);
  std::printf("  (errors the script runs reported: %d)\n", Errors);
  std::printf("  digest of the forces, the last run's report (%d lines) and the random state: %016llx\n",
              E.Report.Count(), static_cast<unsigned long long>(WorldDigest(G, E)));
  Application.RunProgramEndSteps();
  return 0;
}
