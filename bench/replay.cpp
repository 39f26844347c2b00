// The replays of a hosted turn on the generated world of 2,000 regions with 5,000 stacks of 20
// factions (areas and theaters everywhere): four factions played by a person, each with the shot before the
// first day and one after each of the 30 days (31 shots), saved as replay files and loaded
// back, beside a plain write and a plain read of the same bytes, in the same run.
//
// Printed (medians over the rounds, wall clock, CPU beside it, and the load average):
// - the 124 shots against a plain write of the bytes they make (aim: at most 3);
// - saving the four replays (unzipped) against the same plain write (for reference);
// - loading the four replays against a plain read of their files (aim: at most 2);
// - a digest of the bytes written and one of the replays loaded back (field by field).
//
// The plain sides are the tuned reference: one open, one write (or a read of the known size
// into a string sized once) and one close per file, no copy beyond that.
//
// "bench_replay --rounds N" sets the number of rounds (5 by default). The program's paths are
// written as the game writes them; the plain sides open their native form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "database/URegionDefs.h"
#include "control/UReplay.h"
#include "core/UApplication.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "platform/UFileSystem.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t Days = 30;

constexpr int32_t Players = 4, StacksPerFaction = 250;  // 20 factions: 5,000 stacks

bool PlainWrite(const std::string& Path, const std::string& Bytes) {
  const int Fd = ::open(Plat::ToNative(Path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (Fd < 0) return false;
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0) break;
    Done += static_cast<size_t>(N);
  }
  return ::close(Fd) == 0 && Done == Bytes.size();
}

bool PlainRead(const std::string& Path, std::string& Bytes) {
  const int Fd = ::open(Plat::ToNative(Path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return false;
  struct stat St{};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return false;
  }
  Bytes.resize(static_cast<size_t>(St.st_size));
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::read(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0) break;
    Done += static_cast<size_t>(N);
  }
  ::close(Fd);
  return Done == Bytes.size();
}

// FNV-1a over a replay as loaded, field by field (not through its writer), and over bytes: the
// same replays and files before and after a change to the writer or the reader.
struct TDigest {
  uint64_t H = 1469598103934665603ull;
  void Bytes(const void* P, size_t N) {
    const auto* B = static_cast<const unsigned char*>(P);
    for (size_t I = 0; I < N; ++I) H = (H ^ B[I]) * 1099511628211ull;
  }
  void Int(int64_t V) { Bytes(&V, sizeof V); }
  void Str(const std::string& S) {
    Int(static_cast<int64_t>(S.size()));
    Bytes(S.data(), S.size());
  }
  template <class T, size_t K>
  void Ints(const std::array<T, K>& A) {
    for (const T& V : A) Int(V);
  }
  template <class TTexts>
  void Strs(const TTexts& A) {
    for (const std::string& S : A) Str(S);
  }
  void Item(const TReplayItem& I) {
    Int(I.Day);
    Ints(I.Ints);
    Strs(I.Texts);
    Int(static_cast<int64_t>(I.Regions.Items.size()));
    for (const TRpRegion& R : I.Regions.Items) {
      Ints(std::array<int32_t, 7>{R.UID, R.Owner, R.Weather, R.VP, R.Objective, R.Capital, R.Hidden});
      Str(R.Structures);
      Str(R.Name);
      Ints(R.Ints);
      Strs(R.Texts);
    }
    Int(static_cast<int64_t>(I.Groups.Items.size()));
    for (const TRpGroup& G : I.Groups.Items) {
      Ints(std::array<int32_t, 8>{G.UID, G.X, G.Y, G.Region, G.StackCount, G.Kind, G.FactionDefUID, G.Flag});
      Str(G.Name);
      Str(G.Picture);
      Ints(G.Ints);
      Strs(G.Texts);
    }
    Int(static_cast<int64_t>(I.Battles.Texts.size()));
    for (const std::string& T : I.Battles.Texts) Str(T);
    Int(static_cast<int64_t>(I.Battles.Items.size()));
  }
  void Replay(const TReplay& R) {
    Ints(std::array<int32_t, 5>{R.Infos.Version, R.Infos.Valid, R.Infos.Turn, R.Infos.FactionDefUID, R.Infos.ViewX});
    Int(R.Infos.ViewY);
    Bytes(&R.Infos.Created, sizeof R.Infos.Created);
    Str(R.Infos.ScenarioName);
    Ints(R.Infos.Ints);
    Strs(R.Infos.Texts);
    Item(R.Initial);
    Int(static_cast<int64_t>(R.Items.size()));
    for (const auto& I : R.Items) Item(*I);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  bench::TScratch Scratch("replay");
  InitLogFiles();
  LogBatch = 1000;
  SetLogFileName(0, Scratch.Folder() + "\\log.txt");
  SetLogFileName(1, Scratch.Folder() + "\\hostlog.txt");
  TerminateOnCritical = false;
  Application.SetHaltHandler([](int32_t) {});
  DaysPerTurn = Days;
  UseZip = false;

  // The generated world with areas and theaters everywhere, as a real map has them: a stack is
  // seen through its theater, and a world without one reports every stack a viewer does not see.
  std::string Error;
  TGameSim* G = MakeBigAIWorld(Scratch.Folder(), Error, 2000, true, StacksPerFaction, 3);
  if (!G) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim* W = G;
  TRegionCmns& Cmns = *W->RegionCmns;
  std::vector<TFaction*> People;
  for (int32_t I = 0; I < Players && I < W->Factions->Count(); ++I) People.push_back(W->Factions->Get(I));

  std::vector<std::string> Files, Plain;
  for (size_t I = 0; I < People.size(); ++I) {
    Files.push_back(Scratch.Folder() + "\\Replay_" + std::to_string(I) + ".rpl");
    Plain.push_back(Scratch.Folder() + "\\Plain_" + std::to_string(I) + ".bin");
  }
  std::vector<std::unique_ptr<TReplay>> Replays;
  std::vector<std::string> Bytes(People.size());
  bool Ok = true;
  size_t Shots = 0, Total = 0;

  // As the host takes them: the first shots, then each day's, one replay after the other,
  // sharing what does not depend on the viewer.
  auto Record = [&] {
    Replays.clear();
    Shots = 0;
    {
      TShotDay Shared(Cmns);
      for (TFaction* F : People) {
        auto R = std::make_unique<TReplay>();
        R->Initial.TakeShot(0, *F, Cmns, &Shared);
        ++Shots;
        Replays.push_back(std::move(R));
      }
    }
    for (int32_t Day = 1; Day <= Days; ++Day) {
      TShotDay Shared(Cmns);
      for (size_t I = 0; I < People.size(); ++I) {
        auto Item = std::make_unique<TReplayItem>(Replays[I].get());
        Item->TakeShot(Day, *People[I], Cmns, &Shared);
        Replays[I]->Items.push_back(std::move(Item));
        ++Shots;
      }
    }
  };
  auto Serialize = [&] {
    Total = 0;
    for (size_t I = 0; I < Replays.size(); ++I) {
      Bytes[I] = Replays[I]->ToBytes();
      Total += Bytes[I].size();
    }
  };
  // The shots with the writing of their bytes (the replay's own serializer) against the plain
  // write of those bytes.
  auto ShotsSide = [&] {
    Record();
    Serialize();
  };
  auto WriteSide = [&] {
    for (size_t I = 0; I < Bytes.size(); ++I) Ok = PlainWrite(Plain[I], Bytes[I]) && Ok;
  };
  auto SaveSide = [&] {
    for (size_t I = 0; I < Replays.size(); ++I) Ok = Replays[I]->Save(Files[I]) && Ok;
  };
  auto LoadSide = [&] {
    for (size_t I = 0; I < Files.size(); ++I) {
      TReplay L;
      Ok = L.Load(Files[I]) && Ok;
      bench::DoNotOptimize(L);
    }
  };
  auto ReadSide = [&] {
    for (size_t I = 0; I < Files.size(); ++I) {
      std::string B;
      Ok = PlainRead(Files[I], B) && Ok;
      bench::DoNotOptimize(B);
    }
  };

  ShotsSide();
  WriteSide();
  SaveSide();
  // What is saved is read back equal.
  TDigest Written, Loaded;
  for (size_t I = 0; I < Files.size(); ++I) {
    TReplay L;
    if (!L.Load(Files[I]) || L.ToBytes() != Bytes[I] || L.Items.size() != static_cast<size_t>(Days)) {
      std::fprintf(stderr, "replay %zu does not read back equal\n", I);
      return 1;
    }
    Written.Str(Bytes[I]);
    Loaded.Replay(L);
  }
  const bench::TComparison Shot = bench::Compare(Rounds, ShotsSide, WriteSide);
  const bench::TComparison Save = bench::Compare(Rounds, SaveSide, WriteSide);
  const bench::TComparison Load = bench::Compare(Rounds, LoadSide, ReadSide);
  if (!Ok) {
    std::fprintf(stderr, "a write, save or load failed\n");
    return 1;
  }
  std::printf("replays of %zu factions on %d regions, 5000 stacks: %zu shots, %.2f MB written\n", People.size(),
              GetRegionDefs()->Count(), Shots, static_cast<double>(Total) / 1e6);
  std::printf("digest of the bytes written %016llx, of the replays loaded %016llx\n",
              static_cast<unsigned long long>(Written.H), static_cast<unsigned long long>(Loaded.H));
  bench::Print("shots (with their bytes) / plain write (aim 3)", "shots", "write", Shot, true);
  bench::Print("save / plain write", "save", "write", Save, true);
  bench::Print("load / plain read (aim 2)", "load", "read", Load, true);
  Application.RunProgramEndSteps();
  return 0;
}
