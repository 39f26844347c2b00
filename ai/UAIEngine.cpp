#include "ai/UAIEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ai/UAIStepLog.h"
#include "control/UGameSim.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "platform/UFileSystem.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// The faction record's hidden flag (line 17 counting "{Faction}" as line 0).
constexpr int32_t ilHidden = 16;
// Profiler timer of one faction's pass.
constexpr int32_t FactionTimerSlot = 2;
// "§" of the game's texts: a line break of the caption's text blocks.
const char* const CaptionBreaks = "\xA7\xA7";



bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Raises the host's busy mark for its life (the frame loop does not step the host meanwhile).
class TBusyMark {
public:
  explicit TBusyMark(THost* H) : FHost(H) {
    if (FHost) FHost->SetBusy(true);
  }
  ~TBusyMark() {
    if (FHost) FHost->SetBusy(false);
  }
  TBusyMark(const TBusyMark&) = delete;
  TBusyMark& operator=(const TBusyMark&) = delete;

private:
  THost* FHost;
};

class TRunningMark {
public:
  explicit TRunningMark(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TRunningMark() { FFlag = false; }
  TRunningMark(const TRunningMark&) = delete;
  TRunningMark& operator=(const TRunningMark&) = delete;

private:
  bool& FFlag;
};

}  // namespace

TAIEngine::TAIEngine(THost& Host) : pHost(&Host), FullDebugAI(FullDebug) {
  pGameSim = dynamic_cast<TGameSim*>(&Host.Game.World());
  if (!pGameSim) Log({"TAIEngine.Create, pGameSim is not a GameSim"}, sevCritical);
}

TAIEngine::~TAIEngine() = default;

std::unique_ptr<THostAI> TAIEngine::Make(THost& Host) { return std::make_unique<TAIEngine>(Host); }

TWorld& TAIEngine::World() const { return pHost->Game.World(); }

void TAIEngine::AILog(const TLogValues& Values, int32_t Severity) { Log(Values, Severity, false, false, AILogChannel); }

void TAIEngine::SetProgress(int32_t Value) {
  ProgressValue = Value;
  if (ProgressView) ProgressView->ShowProgress(Value);
  if (Dormant) return;
  TBusyMark Busy(pHost);
  if (ProgressView) ProgressView->RenderFrame();
}

void TAIEngine::StepProgress(int32_t Step, int32_t Max) { SetProgress(std::min(ProgressValue + Step, Max)); }

bool TAIEngine::IsAIDumpFile(const std::string& FileName) {
  // The AI's own files: the data, theater and naval evaluation dumps, the agenda list and the
  // per-goal lists.
  if (EndsWith(FileName, "_DataDump.txt") || EndsWith(FileName, "_Evaluation.txt") ||
      EndsWith(FileName, "_NavalEvaluation.txt") || EndsWith(FileName, "_Agendas.csv"))
    return true;
  for (int32_t K = 0; K <= AIGoalKindCount; ++K)
    if (EndsWith(FileName, "_" + TAIAgenda::GoalName(K) + ".txt") ||
        EndsWith(FileName, "_" + PlainFileName(TAIAgenda::GoalName(K)) + ".txt"))
      return true;
  return false;
}

void TAIEngine::PrepareDumpFolder(const std::string& Folder) {
  std::string Dir = Folder;
  while (!Dir.empty() && (Dir.back() == '\\' || Dir.back() == '/')) Dir.pop_back();
  if (!IsFolderSafeToEmpty(Dir)) return;
  if (Plat::IsLink(Dir)) {
    // A link may lead anywhere: nothing is deleted through it.
    AILog({"TAIEngine.Execute", "The AI folder is a link, not emptied:", Dir}, sevWarning);
    return;
  }
  if (!Plat::FolderExists(Dir)) {
    if (Plat::PathExists(Dir) || !Plat::ForceFolders(Dir))
      Log({"TAIEngine.Execute", "The AI folder could not be made:", Dir}, sevWarning);
    return;
  }
  std::string Found = FindFiles(Dir + "\\*.*", false);
  size_t Start = 0;
  while (Start < Found.size()) {
    size_t End = Found.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Found.size();
    const std::string Path = Found.substr(Start, End - Start);
    Start = End + 1;
    if (Path.empty()) continue;
    const size_t Sep = Path.find_last_of("\\/");
    const std::string Name = Sep == std::string::npos ? Path : Path.substr(Sep + 1);
    // Only files: a folder of that name stays; a link is removed, never followed.
    if (IsAIDumpFile(Name) && !Plat::FolderExists(Path)) Plat::DeleteFile(Path);
  }
}

void TAIEngine::SettleAILevel(TFaction& F) {
  if (AllAI) {
    F.AILevel = DiffLevel;
    return;
  }
  const std::string OrdersFile = pHost->OrdersFileOf(F);
  if (!Plat::PathExists(OrdersFile)) {
    F.AILevel = DiffLevel;
    return;
  }
  // Only orders the merge takes make the faction a human's this turn.
  std::string Why;
  if (pHost->AcceptsOrdersFile(F, Why)) {
    F.AILevel = 0;
    return;
  }
  AILog({"TAIEngine.Execute", "Faction", F.GetName(), "orders file not taken:", Why, "- AI level stays",
         F.AILevel});
}

bool TAIEngine::Execute() {
  bool Result = true;
  bool Failed = false;
  // One AI log, the channel's own file, begun anew with the pass.
  FlushChannel(AILogChannel);
  DeleteLogFiles(AILogChannel);
  PrepareDumpFolder(AILogsFolder);
  TWorld& W = World();
  if (!W.Factions) return Result;
  TFactions& L = *W.Factions;
  // Every faction's totals first: the posture ratios read the other factions' totals.
  for (int32_t I = 0; I < L.Count(); ++I) L.Get(I)->CalcAIGuideTotals();
  for (int32_t I = 0; I < L.Count(); ++I) CalcPostureRatios(*L.Get(I));
  for (int32_t I = 0; I < L.Count() && Result; ++I) {
    TFaction* F = L.Get(I);
    try {
      StartTimer(FactionTimerSlot);
      AILog({"Processing ", F->UID, F->GetName()});
      SettleAILevel(*F);
      // Hidden factions, every faction while the computer player is off, and inactive factions
      // of kind 3 get their level but are not played.
      if (F->IntLine[ilHidden] == 1 || !AIActivated || (!F->IsActive() && F->GetFactionKind() == 3)) continue;
      if (F->AILevel != 0) {
        TBusyMark Busy(pHost);
        TRunningMark Running(AIRunning);
        if (ProgressView) {
          ProgressView->SetProgressCaption(LocalText("strGenAIFiles") + " " + F->GetName() + CaptionBreaks, "", true);
          ProgressView->RenderFrame();
        }
      }
      {
        TRunningMark Running(AIRunning);
        // What one faction's pass reports cannot end the program: the other factions are
        // still played and the turn hosted.
        TReportSeverityCap Cap(sevError);
        Result = Process(F->UID);
      }
      if (F->AILevel != 0) ++pHost->AIFactionsComputed;
      AILog({"Process done in ", aistep::ElapsedMs(FactionTimerSlot), "ms"});
    } catch (const std::exception& E) {
      // This faction gets no orders this turn; the others are played.
      Log({"TAIEngine.Execute", "Exception caught:", E.what(), "Faction", F->UID, F->GetName(),
           "- no AI orders this turn"},
          sevError);
      AILog({"Process failed for", F->UID, F->GetName(), E.what()}, sevError);
      Failed = true;
    }
  }
  return Result && !Failed;
}

void TAIEngine::CalcPostureRatios(TFaction& F) {
  TAIFactionGuide& G = F.AIGuide;
  G.LandPosture = 0;
  G.NavalPosture = 0;
  TWorld& W = World();
  if (!W.Factions) return;
  TFactions& L = *W.Factions;
  std::vector<TFaction*> Enemies, Allies;
  for (int32_t I = 0; I < L.Count(); ++I)
    if (L.Get(I)->IsEnemy(&F)) Enemies.push_back(L.Get(I));
  for (int32_t I = 0; I < L.Count(); ++I) {
    TFaction* A = L.Get(I);
    if (A == &F || !A->IsAlly(&F)) continue;
    for (TFaction* E : Enemies)
      if (A->IsEnemy(E)) Allies.push_back(A);
  }
  // A guide whose totals were never counted holds 0: the faction's own power counts at least
  // 1, so that the ratio is defined.
  auto Ratio = [&](int32_t TAIFactionGuide::*Power) {
    const double Own = std::max(1, G.*Power);
    double Threat = 0;
    for (TFaction* E : Enemies) {
      const double P = E->AIGuide.*Power;
      Threat += RoundHalfEven(P * std::min(std::max(P / Own, 0.20), 1.0));
    }
    double Strength = Own;
    for (TFaction* A : Allies) Strength += RoundHalfEven(A->AIGuide.*Power * 50.0 / 100.0);
    return static_cast<int32_t>(std::min<double>(RoundHalfEven(Threat * 100.0 / Strength), 500));
  };
  G.LandPosture = Ratio(&TAIFactionGuide::LandPower);
  const int32_t Kind = F.GetFactionKind();
  const TRegionDefs* Defs = GetRegionDefs();
  const bool Adjust = (Kind == 0 || (Kind == 1 && AIExtendTime)) && F.CapitalRegion >= 0 && Defs && W.RegionCmns;
  // Enemy against own power near the capital: a fixed unit counts half (fix type 1), a tenth
  // (fix type 2) or nothing.
  auto Near = [&](int32_t Steps, int32_t UnitKind, int32_t None, int32_t Low, int32_t Mid, int32_t High) {
    TIntList Regions;
    Defs->GetRegionsInRange(F.CapitalRegion, Regions, Steps, true, nullptr);
    const int64_t T = W.RegionCmns->GetEnemyUnitsPowerInRegions(Regions, F.UID, UnitKind, 50, 10, 0, 0, 0);
    const int64_t Own = std::max(1, W.RegionCmns->GetUnitsPowerInRegions(Regions, F.UID, UnitKind, 50, 10, 0, 0, 0));
    if (T == 0) return None;
    if (T <= Own * 25 / 100) return Low;
    if (T <= Own) return Mid;
    return High;
  };
  if (Adjust) {
    G.LandPosture += Near(3, 0, -20, 10, 25, 50);
    G.LandPosture += Near(6, 0, -10, 5, 10, 25);
  }
  G.LandPosture = std::max(G.LandPosture, 0);
  G.NavalPosture = Ratio(&TAIFactionGuide::NavalPower);
  if (Adjust) G.NavalPosture += Near(6, 2, -10, 5, 10, 25);
  G.NavalPosture = std::max(G.NavalPosture, 0);
}
