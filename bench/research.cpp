// The research phase of the end of the turn on the generated world of 2,000 regions and 20
// factions (250 stacks of four units each per faction: 5,000 stacks; 40 regions of three
// structures each per faction), with 200 research definitions keyed on structure attributes
// and levels, element families and attributes, combat hits, relations and national
// attributes, all open at the turn. Every round starts from empty research lists, so every
// pair of definition and faction discovers its item and runs every modifier term.
//
// Beside it, in the same rounds and interleaved: one plain pass over every faction's
// structures (their levels summed) and elements (their families counted). Aim: the phase
// within 10 plain passes. Printed: the median ratio with its minimum and maximum, CPU beside
// wall time, and the load average. "--rounds N" sets the rounds (7 by default).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UResearchDef.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "host/UHostedGameSim.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

namespace {

constexpr int32_t StacksPerFaction = 250, UnitsPerStack = 4, StrucRegionsPerFaction = 40, DefinitionCount = 200;
const char* const StrucAttribs[] = {"*Industry*", "*Extraction*", "*Logistics*", "*Urban*"};
const char* const ElementAttribs[] = {"*Infantry*", "*Cavalry*", "*Artillery*", "*Line*"};
const int32_t Families[] = {1, 2, 3, 4, 5, 6};

std::unique_ptr<TResearchDefs> MakeDefinitions() {
  auto Defs = std::make_unique<TResearchDefs>();
  for (int32_t U = 0; U < DefinitionCount; ++U) {
    auto D = std::make_unique<TResearchDef>();
    D->UID = U;
    D->Name = "Research " + std::to_string(U);
    D->Kind = 1 + U % 3;
    D->Progressive = U % 10 != 9;
    D->BasePerc = U % 5;
    D->BaseProg = 150 + U % 7 * 25;
    D->MinProg = 100;
    D->ModByEducation = 10;
    D->ModByFacAttribute.setModFatTech(1, 50);
    D->ModByFacAttribute.setModFatOrganization(0, 25);
    D->ModByFriendlyFaction = {20, 60};
    D->ModByNeutralFaction = {10, 40};
    D->ModByHostileFactionOnly = {15, 45};
    D->ModByFriendlyMonopol = {40, 0};
    D->ModByStrucLevel.Add(StrucAttribs[U % 4], 10, 500, 1 + U % 2);
    D->ModByMaxStruc.Add(25, StrucAttribs[(U + 1) % 4]);
    D->ModBySUFamilyNb.Add(Families[U % 6], 2);
    D->ModBySUFamilyNb.Add(Families[(U + 3) % 6], 1);
    D->ModBySUAttrNb.Add(3, ElementAttribs[U % 4]);
    D->ModBySUAttribCbt.Add(5, ElementAttribs[(U + 2) % 4]);
    D->ModBySUFamilyCbt.Add(Families[(U + 1) % 6], 5);
    if (U >= 20 && U % 4 == 0) D->RIMustMaster.AddInt(U - 20);
    Defs->Add(D.release());
  }
  return Defs;
}

}  // namespace

int main(int argc, char** argv) {
  bench::TScratch Scratch("research");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  std::vector<int32_t> Land;
  for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
    if (GetRegionDefs()->IsLand(R)) Land.push_back(R);
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  if (Land.empty() || Defs.empty() || !StrucDefs || StrucDefs->Count() < 8) {
    std::fprintf(stderr, "no land region, unit definition or structure definitions\n");
    return 1;
  }
  // The models carry the families and attributes the definitions ask for.
  for (int32_t M = 0; M < Models->Count(); ++M) {
    TModel* Model = Models->Get(M);
    if (!Model || Model->IsLeader()) continue;
    Model->Family = Families[M % 6];
    Model->Attributes = std::string(ElementAttribs[M % 4]) + "|" + ElementAttribs[(M + 1) % 4];
  }
  int32_t Stacks = 0, Strucs = 0;
  for (int32_t K = 0; K < G.Factions->Count(); ++K) {
    TFaction* F = G.Factions->Get(K);
    F->Attributes.Organization = 0;
    F->Attributes.Tech = K % 4;
    for (int32_t S = 0; S < StacksPerFaction; ++S) {
      const int32_t Region = Land[static_cast<size_t>(K * 97 + S * 13) % Land.size()];
      TGroup* Grp = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, 1);
      for (int32_t U = 0; U < UnitsPerStack; ++U) {
        TUnit* Unit = Grp->CreateUnit(Defs[static_cast<size_t>(S + U) % Defs.size()], uidNew, "Unit", updNone);
        if (Unit) Unit->FillFromUnitDef(-1, 100, 100, 0);
      }
      Grp->Update(updMove);
      ++Stacks;
    }
    for (int32_t S = 0; S < StrucRegionsPerFaction; ++S) {
      const int32_t Region = Land[static_cast<size_t>(K * 101 + S * 7) % Land.size()];
      for (int32_t D : {4, 5, 7}) Strucs += AddBigWorldStructure(*F, Region, D, 1 + (S + D) % 5) ? 1 : 0;
    }
    // The battles of the turn.
    for (int32_t Fam : Families) F->History.AddFamilyCbt(Fam, 10 + K);
    F->History.AddAttribCbt("*Infantry*|*Artillery*", 40 + K);
  }
  for (int32_t A = 0; A < G.Factions->Count(); ++A)
    for (int32_t B = A + 1; B < G.Factions->Count(); ++B)
      G.Relations.SetValueByKeys((A + B) % 3 == 0 ? 50 : (A + B) % 3 == 1 ? -50 : 0, G.Factions->Get(A)->UID,
                                 G.Factions->Get(B)->UID);
  rulResearches = true;
  Verbosity_Tech = false;
  G.ResearchDefs = MakeDefinitions();
  G.TurnNumber = 2;
  THostedGameSim Hosted(G);
  THost Host(Hosted);
  PrepareBigHosting(G, Host);
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);

  int64_t Sum = 0;
  int64_t Items = 0;
  auto Reset = [&] {
    for (const auto& F : *G.Factions) {
      F->Research.Clear();
      F->Events.Clear();
    }
    RandSeed = 1861;
  };
  auto Phase = [&] { bench::Check(Host.CheckResearch(), "the research phase failed"); };
  auto Plain = [&] {
    for (const auto& F : *G.Factions) {
      int64_t Levels = 0, FamilySum = 0;
      for (int32_t R = 0; R < F->Regions.Count(); ++R) {
        const TRegion* V = F->Regions.Get(R);
        if (!V->RegionStructures) continue;
        for (const TStructure* S : *V->RegionStructures) Levels += S->Level;
      }
      for (const auto& Grp : F->Groups)
        for (const auto& U : *Grp)
          for (const auto& E : *U)
            if (const TModel* M = E->GetModel()) FamilySum += M->Family;
      Sum += Levels + FamilySum;
    }
  };
  bench::TComparison C;
  for (int I = 0; I < Rounds; ++I) {
    Reset();
    bench::TTiming TP, TS;
    if (I % 2) {
      TS = bench::Time(Plain);
      TP = bench::Time(Phase);
    } else {
      TP = bench::Time(Phase);
      TS = bench::Time(Plain);
    }
    for (const auto& F : *G.Factions) Items += F->Research.Count();
    C.A.push_back(TP);
    C.B.push_back(TS);
    C.Ratios.push_back(TS.Wall > 0 ? TP.Wall / TS.Wall : 0);
  }
  std::printf("research phase, %d regions, 20 factions, %d stacks, %d structures, %d definitions (items %lld, checksum %lld)\n",
              GetRegionDefs()->Count(), Stacks, Strucs, DefinitionCount, static_cast<long long>(Items / Rounds),
              static_cast<long long>(Sum));
  bench::Print("the phase against one plain pass", "phase", "plain", C, true);
  Application.RunProgramEndSteps();
  return 0;
}
