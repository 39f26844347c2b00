// The start of one faction's pass: the per-faction scratch state and the groups' AI marks reset,
// finished agendas dropped, the theaters ordered by prevalence and evaluated, and the data dump
// written into the AI folder.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "ai/UAIStepLog.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "regions/URegion.h"

using namespace aihelp;

namespace {

using aistep::StepTimerSlot;
constexpr int32_t PrepAmphibiousKind = 34;


}  // namespace

// The returned pointer is borrowed: the faction's theater list keeps ownership, so it must not be
// held across a rebuild of that list. Null means that no theater has this UID, and callers test
// for it.
TArea* TAIEngine::GetTheater(const TFaction& F, int32_t TheaterUID) {
  for (const auto& T : F.AITheaters)
    if (T && T->UID == TheaterUID) return T.get();
  return nullptr;
}

// Letters, digits, underscore, hyphen and dot are kept, and the rest is dropped rather than
// replaced: "North 1/b" becomes "North1b". The result can be empty, which SaveDump checks. Looping
// over unsigned char matters, since isalnum is undefined for negative values.
std::string TAIEngine::PlainFileName(const std::string& Name) {
  std::string R;
  for (unsigned char C : Name)
    if (std::isalnum(C) || C == '_' || C == '-' || C == '.') R += static_cast<char>(C);
  return R;
}

// Writes the lines to "!" + tag + "_" + theater + suffix. Tag "AB", theater "North 1" and suffix
// "_Dump.txt" give "!AB_North1_Dump.txt". Tag and theater are filtered, while the suffix goes in
// as given. False means that nothing usable was written, and a warning has been logged.
bool TAIEngine::SaveDump(const std::string& Tag, const std::string& Theater, const std::string& Suffix,
                         const TStringList& Lines) {
  std::string Name = PlainFileName(Tag);
  // A theater name that filters down to nothing is refused, not ignored: without its theater part
  // the dump would take the name of the faction-wide one.
  if (Name.empty() || (!Theater.empty() && PlainFileName(Theater).empty())) {
    AILog({"TAIEngine.SaveDump", "No file name can be made of", Tag, Theater, "- dump not written"}, sevWarning);
    return false;
  }
  if (!Theater.empty()) Name += "_" + PlainFileName(Theater);
  // Only the letters the names keep: the dump stays a plain file of the AI folder, which the
  // pass made; a caller outside a pass finds it made here.
  std::string Dir = AILogsFolder;
  while (!Dir.empty() && (Dir.back() == '\\' || Dir.back() == '/')) Dir.pop_back();
  // The separators are stripped from a copy for these tests only. PathExists also catches a plain
  // file of that name: no folder is forced over it, and the save below reports the failure.
  if (!Dir.empty() && !Plat::FolderExists(Dir) && !Plat::PathExists(Dir)) Plat::ForceFolders(Dir);
  const std::string Path = AILogsFolder + "!" + Name + Suffix;
  if (!Lines.SaveToFile(Path)) {
    AILog({"TAIEngine.SaveDump", "Unable to write", Path}, sevWarning);
    return false;
  }
  return true;
}

// With a ratio of 0.25, own value 100 and whole value 300, the result is 75 + 75 = 150, scaled to
// 15000. With a ratio of 2 it is 300 / 2 = 150, also 15000. Both formulas meet at the whole value
// when the ratio is 1. The floor of 1 before scaling keeps the result at 100 or more.
int32_t TAIEngine::TheaterPrevalence(double Ratio, int32_t OwnValue, int32_t AllValue) {
  double P;
  if (Ratio > 1.0) P = AllValue / Ratio;
  else P = RoundInt((1 - Ratio) * OwnValue + Ratio * AllValue);
  return RoundInt(std::max(P, 1.0) * 100);
}

// The keys are theater UIDs, not positions in the list, so readers of the order resolve them
// through GetTheater. The naval mark decides which of the two ratios weighs the theater.
void TAIEngine::OrderTheaters(const TAreas& Theaters, TDoubleList& Order) {
  Order.Clear();
  for (const auto& T : Theaters)
    if (T) Order.Add(T->UID, TheaterPrevalence(T->NavalMark ? T->NavRatio : T->LandRatio, T->CoreOwnValue, T->CoreAllValue));
  Order.Sort(true, true);
}

// Resets come first, then the threats, then the per-theater evaluation that reads them, and the
// dump last so that it shows the finished region values. A dormant faction gets only the resets
// and the group clean-up.
bool TAIEngine::InitAndDumpData(TFaction& F) {
  bool Result = true;
  try {
    TWorld& W = World();
    StartTimer(StepTimerSlot);
    AILog({"Entering InitAndDumpData (_IAD_)"});
    for (int32_t I = 0; Theaters && I < Theaters->Count(); ++I)
      if (TArea* T = Theaters->Get(I)) T->ResetAIValues();
    if (!Dormant && !F.AIInitTheaters()) {
      AILog({"TAIEngine.InitAndDumpData, Error(s) during theaters initialization"}, FullDebugAI ? sevWarning : sevReport);
      return false;
    }
    StepProgress(5, 5);
    // These belong to the engine, not to the faction, so entries would carry over from one pass to
    // the next. EnableStagingRegions appends to StagingRegions without emptying it and relies on
    // this.
    PathCache.Clear();
    RailRepairRegions.Clear();
    StagingRegions.clear();
    F.CalcMidAreaRatios();
    if (rulEconomyMode >= 2) CalcMilitaryBudget(F);
    // Walked from the end, so that a group leaving the list does not shift the ones still to be
    // visited.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = F.Groups.Get(I);
      if (G && G->Count() == 0) F.KillGroup(G, true);
    }
    StrategicMovesOther = StrategicMovesRank2 = StrategicMovesRank1 = 0;
    for (int32_t I = 0; I < F.Groups.Count(); ++I) {
      TGroup* G = F.Groups.Get(I);
      if (!G) continue;
      G->PathCosts.Clear();
      G->InterceptFactionUID = G->InterceptUnitUID = -1;
      G->AISummary.clear();
      G->AIAgendaDone = 0;
      G->CallingFleet = false;
      // Done agendas go before the log and the growth below, so both see only the agendas that are
      // kept.
      G->Agendas.ClearDone(*G, W.TurnNumber);
      for (int32_t A = 0; A < G->Agendas.Count(); ++A) {
        const TAIAgenda* Ag = G->Agendas.Items(A);
        if (Ag) AILog({" ", G->UID, G->GetName(), "Agenda Kept", Ag->Text(), "EndTurn", Ag->EndTurn});
      }
      // A standing amphibious preparation grows by a quarter every turn.
      if (TAIAgenda* Prep = G->Agendas.BestOfKind(PrepAmphibiousKind); Prep && Prep->Kind == PrepAmphibiousKind)
        Prep->BaseValue = RoundInt(Prep->BaseValue * 125.0 / 100.0);
      for (int32_t U = 0; U < G->Count(); ++U)
        if (G->Get(U)) G->Get(U)->AIRelocated = false;
    }
    if (Dormant) return true;

    // Outmatched, a theater weighs by what the faction owns there; superior, by the whole value
    // at stake divided by its superiority.
    OrderTheaters(F.AITheaters, TheaterOrder);
    AILog({" "});
    for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
      const TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
      AILog({"Theater Prevalences", T ? T->Name : std::string(), "Ordered Value:", TheaterOrder.IntValues.GetInt(I)});
    }
    // Reset even for a faction without groups, since PickLandingRegion later compares the two land
    // totals.
    AllOwnPowLand = AllOppPowLand = AllOwnPowNav = AllOppPowNav = 0;
    if (F.Groups.Count() > 0) {
      CalcLocalThreats(F);
      SpreadThreats(F, TheaterOrder);
      StepProgress(5, 10);
      for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
        TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
        if (!T) continue;
        AILog({" "});
        AILog({"Evaluating Theater", T->UID, T->Name, T->IsLand() ? "(Land)" : "(Nav)"});
        // Summed in 64 bits and then clamped: 2,000,000,000 + 500,000,000 would overflow a 32-bit
        // total.
        AllOwnPowLand = Clamp32(static_cast<int64_t>(AllOwnPowLand) + T->OwnPowLand);
        AllOppPowLand = Clamp32(static_cast<int64_t>(AllOppPowLand) + T->OppPowLand);
        AllOwnPowNav = Clamp32(static_cast<int64_t>(AllOwnPowNav) + T->OwnPowNav);
        AllOppPowNav = Clamp32(static_cast<int64_t>(AllOppPowNav) + T->OppPowNav);
        if (T->IsLand() && Result) Result = PrepareLandTheater(F, *T);
        CalcNavalValues(F, *T);
      }
      F.UpdateGroupNames();
      AILog({" "});
      AILog({"*** Land Theaters Special Regions ***"});
      // A loop of its own, because it starts only after the loop above has been through the whole
      // order. It stops at the first failure.
      for (int32_t I = 0; I < TheaterOrder.Count() && Result; ++I) {
        TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
        if (T && T->IsLand()) Result = CalcMaxRegionsAndDump(F, *T);
      }
      AILog({" "});
    }

    TStringList Lines;
    Lines.Add(PadRight("RgnUID - RegionName", 40) +
              "AISelfVal  - AIOwnVal  - AISelfNav - AIThreat  - AIOwnPower-AIOppPower - AINeed    "
              "-AIOwnHarbor-AIOppHarbor-AILocalRatio");
    for (int32_t I = 0; W.RegionCmns && I < W.RegionCmns->Count(); ++I) {
      TRegion* V = F.Regions.Find(I);
      const TRegionCmn* C = W.RegionCmns->Get(I);
      if (!V || !C || C->BlockState != 0) continue;
      std::string L = PadRight(std::to_string(I) + " " + V->GetName(), 40);
      // The sequence must match the header's columns, with the local ratio last; a value added
      // here needs its heading there.
      for (int32_t X : {V->AISelfVal, V->AIOwnVal, V->AISelfNav, V->AIThreat, V->AIOwnPower, V->AIOppPower, V->AINeed,
                        V->AIOwnHarbor, V->AIOppHarbor})
        L += PadRight(std::to_string(X), 12);
      L += PadRight(Fixed2(V->AILocalRatio), 12);
      Lines.Add(L);
    }
    const TFactionDef* D = F.GetFactionDef();
    // Without a faction definition the tag is empty, so SaveDump logs a warning and writes
    // nothing. The pass goes on either way.
    SaveDump(D ? D->FactionTag : std::string(), std::string(), "_DataDump.txt", Lines);
    Result = true;
    AILog({"Ended InitAndDumpData " + F.GetName(), aistep::ElapsedMs(StepTimerSlot), "ms"});
  } catch (const std::exception& E) {
    Log({"TAIEngine.InitAndDumpData", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  return Result;
}
