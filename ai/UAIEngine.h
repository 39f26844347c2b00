// The computer player: one engine, owned by the turn host, that plays the computer factions
// once per hosted turn. Execute prepares the AI log and dump folder, refreshes every faction's
// power totals and posture ratios, settles every faction's AI level for the turn and runs the
// per-faction sequence (Process) for each faction it may play, in the game's faction order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "host/UHost.h"

class TFaction;
class TGameSim;
class TRegion;
class TWorld;

// The AI log channel ("!AILog.txt" of the Logs folder).
constexpr int32_t AILogChannel = 3;

// Where the hosting screen shows the computer player's progress; none while hosting in the
// background, where nothing is drawn.
class TAIProgressView {
public:
  virtual ~TAIProgressView() = default;
  // The progress bar's value, 0..100 (-1 after a faction's pass).
  virtual void ShowProgress(int32_t Value) = 0;
  // The caption: Prefix + a loading tip (a new one drawn when NewTip) + Suffix.
  virtual void SetProgressCaption(const std::string& Prefix, const std::string& Suffix, bool NewTip) = 0;
  // One export-and-draw pass of the window.
  virtual void RenderFrame() = 0;
};

class TAIEngine : public THostAI {
public:
  explicit TAIEngine(THost& Host);
  ~TAIEngine() override;
  TAIEngine(const TAIEngine&) = delete;
  TAIEngine& operator=(const TAIEngine&) = delete;
  // The maker the program installs into the host.
  static std::unique_ptr<THostAI> Make(THost& Host);

  // ---- read by the movement rules while the computer plays ----
  bool AIRunning = false;
  int32_t PathTargetRegion = -1;
  bool PathIgnoresThreat = false;

  THost* pHost = nullptr;
  TGameSim* pGameSim = nullptr;  // the host's game simulation; nil for a bare world (reported)

  // ---- the current faction's scratch state ----
  TDoubleList TheaterOrder;              // theater UID -> prevalence, highest first
  std::vector<TRegion*> StagingRegions;  // not owned
  TListGen PathCache;
  bool FullDebugAI = false;
  int32_t AllOwnPowLand = 0, AllOppPowLand = 0, AllOwnPowNav = 0, AllOppPowNav = 0;
  int32_t ProgressValue = 0;
  int32_t StrategicMovesOther = 0, StrategicMovesRank2 = 0, StrategicMovesRank1 = 0;
  TIntList RailRepairRegions;
  bool AtPeace = false;
  bool Dormant = false;
  TDoubleList MilitaryStocks, CivilStocks;

  // The hosting screen's progress display; nil headless (no frame is drawn).
  TAIProgressView* ProgressView = nullptr;

  // The pass of one hosted turn; true when every faction it processed succeeded.
  bool Execute() override;
  // The per-faction sequence.
  virtual bool Process(int32_t FactionUID);
  // One line on the AI log channel, the values as given, the first not padded.
  static void AILog(const TLogValues& Values, int32_t Severity = sevReport);
  void StepProgress(int32_t Step, int32_t Max);
  void SetProgress(int32_t Value);
  // The faction guide's land and naval posture ratios from every faction's power totals.
  void CalcPostureRatios(TFaction& F);

  // The AI's dump folder is emptied of the AI's own files (or made) at the start of a pass.
  static bool IsAIDumpFile(const std::string& FileName);
  static void PrepareDumpFolder(const std::string& Folder);

protected:
  // The faction list of the hosted world.
  TWorld& World() const;

private:
  // AILevel of F for this turn: "DiffLevel" for all under "AllAI"; else 0 when the merge
  // takes its orders file, "DiffLevel" when it has none, its stored level when refused.
  void SettleAILevel(TFaction& F);
};
