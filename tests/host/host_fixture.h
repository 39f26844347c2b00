// A small hosted game for the driver's and the files' tests: a bare world of a few factions
// whose game file is a short text of our own (turn, current faction, one line per faction),
// and a game folder in the test's folder holding its host file and orders files.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "host/UHostFiles.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "regions/UWorld.h"
#include "tests/support/TestEnv.h"

namespace hosttest {

namespace fs = std::filesystem;

// The file identifiers of the factions by UID.
inline const std::map<int32_t, std::string>& FileIDs() {
  static const std::map<int32_t, std::string> M = {{1, "AAA"}, {2, "BBB"}, {3, "CCC"}};
  return M;
}

class TSmallGame : public THostedGame {
public:
  TWorld W;
  int32_t DataType = hdtHostFile;
  std::string FileName;
  bool Loaded = true;
  bool Online = false;
  std::set<int32_t> Inactive;
  // Failures to show: the writer of one faction's turn file (UID; 0 the host file) fails, or
  // raises; the reader fails.
  int32_t FailSerializeOf = -1;
  int32_t ThrowSerializeOf = -1;
  bool FailUnSerialize = false;
  int32_t Flushes = 0;

  TWorld& World() override { return W; }
  bool IsLoaded() const override { return Loaded; }
  int32_t GetDataType() const override { return DataType; }
  void SetDataType(int32_t D) override { DataType = D; }
  std::string GetGameFileName() const override { return FileName; }
  void SetGameFileName(const std::string& F) override { FileName = F; }
  bool IsOnlineGame() const override { return Online; }
  std::string FileIDOf(const TFaction& F) const override { return FileIDs().at(F.UID); }
  bool IsInactive(const TFaction& F) const override { return Inactive.count(F.UID) > 0; }
  void CalcRegionCommons(uint8_t) override {}
  void SetStoredSeed(int32_t S) override { StoredSeed = S; }
  int32_t StoredSeed = 0;
  void Flush() override {
    ++Flushes;
    W.Factions = std::make_unique<TFactions>();
    W.CurrentFaction = nullptr;
    Loaded = false;
  }

  bool Serialize(TTextWriter& L, TFaction* Only) override {
    const int32_t Who = Only ? Only->UID : 0;
    if (Who == ThrowSerializeOf) throw std::runtime_error("writer failed");
    if (Who == FailSerializeOf) return false;
    L.Clear();
    L.Line("{SmallGame}");
    L.Line(std::to_string(Only ? hdtTurnFile : DataType));
    L.Line(std::to_string(W.TurnNumber));
    L.Line(std::to_string(Only ? Only->UID : (W.CurrentFaction ? W.CurrentFaction->UID : -1)));
    for (int32_t I = 0; I < W.Factions->Count(); ++I) {
      const TFaction* F = W.Factions->Get(I);
      if (Only && F != Only) continue;
      L.Line(std::to_string(F->UID) + "|" + F->Name + "|" + std::to_string(F->AILevel));
    }
    L.Line("{End SmallGame}");
    return true;
  }

  bool UnSerialize(TStringList& L) override {
    if (FailUnSerialize || L.Count() < 5 || L[0] != "{SmallGame}" || L[L.Count() - 1] != "{End SmallGame}")
      return false;
    auto Fresh = std::make_unique<TFactions>();
    for (int32_t I = 4; I < L.Count() - 1; ++I) {
      const std::string& S = L[I];
      const size_t A = S.find('|'), B = S.rfind('|');
      auto F = std::make_unique<TFaction>();
      F->UID = std::stoi(S.substr(0, A));
      F->Name = S.substr(A + 1, B - A - 1);
      F->AILevel = std::stoi(S.substr(B + 1));
      Fresh->Add(std::move(F));
    }
    W.Factions = std::move(Fresh);
    W.TurnNumber = std::stoi(L[2]);
    W.CurrentFaction = W.Factions->GetFactionByUID(std::stoi(L[3]), false);
    Loaded = true;
    return true;
  }

  // Three factions at turn 1, the first the player's.
  void Populate() {
    W.Factions = std::make_unique<TFactions>();
    for (int32_t U = 1; U <= 3; ++U) {
      auto F = std::make_unique<TFaction>();
      F->UID = U;
      F->Name = "Faction" + std::to_string(U);
      F->AILevel = U == 1 ? 0 : 2;
      W.Factions->Add(std::move(F));
    }
    W.CurrentFaction = W.Factions->Get(0);
    W.TurnNumber = 1;
    Loaded = true;
  }
};

// A host whose phases can be made to fail: the phase of that name on that day (any day for
// the pre-turn and end-of-turn phases with Day -1). Records the phases that ran.
class TTestHost : public THost {
public:
  using THost::THost;
  std::string FailPhase;
  int32_t FailDay = -1;
  std::vector<std::string> Ran;

protected:
  bool RunPhase(const THostPhase& P) override {
    Ran.push_back(P.Name);
    if (P.Name == FailPhase && (FailDay < 0 || FailDay == Day)) return false;
    return THost::RunPhase(P);
  }
};

// Every file below a folder, by relative path, with its bytes (zipped game files unzipped).
inline std::map<std::string, std::string> Snapshot(const fs::path& Root) {
  std::map<std::string, std::string> M;
  if (!fs::exists(Root)) return M;
  for (const auto& E : fs::recursive_directory_iterator(Root)) {
    const std::string Rel = fs::relative(E.path(), Root).string();
    if (E.is_directory()) {
      M[Rel + "/"] = "";
      continue;
    }
    TStringList L;
    std::string Bytes = qortest::ReadBytes(E.path());
    if (Bytes.rfind("PK", 0) == 0 && ReadGameText(E.path().string(), L)) Bytes = "unzipped:" + L.Text();
    M[Rel] = Bytes;
  }
  return M;
}

class HostTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    TQorTest::SetUp();
    FlushChannel(1);
    OldHostLog = LogFileName(1);
    SetLogFileName(1, (Dir / "log1.txt").string());
    OldDays = DaysPerTurn;
    OldYear = TurnsPerYear;
    TurnsPerYear = 12;
    DaysPerTurn = 30;
    OldUseZip = UseZip;
    OldAI = AIActivated;
    OldNoTurnAI = rulNoTurnFileForAI;
    UseZip = false;
    AIActivated = true;
    rulNoTurnFileForAI = false;
    OldFolder = CurrentGameFolder;
    OldTrench = rulNewTrench;
    OldDiplo = rulDiplomacyMode;
    rulNewTrench = false;
    rulDiplomacyMode = 0;
    OldExt = {ExtHost, ExtScenario, ExtTurn, ExtOrders, BackupSuffix};
    ExtHost = "hst";
    ExtScenario = "scn";
    ExtTurn = "trn";
    ExtOrders = "ord";
    BackupSuffix = "\\Backup";
    GameDir = Dir / "Saves" / "Scen";
    fs::create_directories(GameDir);
    Game.Populate();
    Game.FileName = (GameDir / "Scen.hst").string();
    WriteHostFile();
    qortest::WriteBytes(GameDir / "Scen~AAA.ord", "orders of AAA\r\n");
    qortest::WriteBytes(GameDir / "Scen~BBB.ord", "orders of BBB\r\n");
  }

  void TearDown() override {
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    DaysPerTurn = OldDays;
    TurnsPerYear = OldYear;
    UseZip = OldUseZip;
    AIActivated = OldAI;
    rulNoTurnFileForAI = OldNoTurnAI;
    CurrentGameFolder = OldFolder;
    rulNewTrench = OldTrench;
    rulDiplomacyMode = OldDiplo;
    ExtHost = OldExt[0];
    ExtScenario = OldExt[1];
    ExtTurn = OldExt[2];
    ExtOrders = OldExt[3];
    BackupSuffix = OldExt[4];
    TQorTest::TearDown();
  }

  void WriteHostFile() {
    TTextWriter L;
    ASSERT_TRUE(Game.Serialize(L, nullptr));
    ASSERT_TRUE(WriteGameText(Game.FileName, L.TakeText(), UseZip));
  }

  // Hosts the loaded game to its end; answers whether the turn was hosted, Steps the days run.
  bool HostTurn(THost& H, int32_t* Steps = nullptr) {
    int32_t N = 0;
    bool Ok = H.LoadAndPreHost();
    while (Ok && H.Hosting && N < 1000) {
      ++N;
      if (!H.MakeStep()) Ok = false;
    }
    if (Steps) *Steps = N;
    return Ok && !H.Aborted;
  }

  std::string HostLogText() const {
    FlushChannel(1);
    return Read("log1.txt");
  }
  int32_t CountInHostLog(const std::string& Needle) const {
    const std::string L = HostLogText();
    int32_t N = 0;
    for (size_t At = L.find(Needle); At != std::string::npos; At = L.find(Needle, At + 1)) ++N;
    return N;
  }

  TSmallGame Game;
  fs::path GameDir;

private:
  std::string OldHostLog, OldFolder;
  std::vector<std::string> OldExt;
  bool OldTrench = false;
  int32_t OldDiplo = 0;
  int32_t OldDays = 0, OldYear = 0;
  bool OldUseZip = false, OldAI = true, OldNoTurnAI = false;
};

}  // namespace hosttest
