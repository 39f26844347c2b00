// Saving and loading the game file of a generated world of 2,000 regions, 20 factions, 5,000
// stacks, 20,000 units and 60,000 elements, beside a plain write and read of the same bytes in
// the same run (the write over the file, into a new file, and safely: into a new file flushed
// to the disk and renamed over, as a save must). Rounds interleave the plain and the game operations; each prints the median
// of the speed ratios (plain time / game time, so 1 is as fast as the plain operation) with
// their minimum and maximum, plain and zipped, the load average and the peak memory; then the
// records alone: written into the file's text, written into a list of lines (as the host
// writes its files) and read back, and the file's text split into lines. "bench_gamefile save"
// runs only saving rounds, beside the records written alone, for a profile of the writer
// ("bench_gamefile save zip": zipped saves); "bench_gamefile write FILE [zip]" copies the first
// save (or a zipped one) to FILE, to compare the bytes two builds write. With QOR_BENCH_ROUNDS
// set, each round's plain write, save and zipped save times are printed too. "bench_gamefile load"
// runs only loading rounds, for a profile of the reader (QOR_LOAD_ROUNDS of them when set, one
// under a profiler; with QOR_LOAD_COPY=FILE the save after the last load is copied to FILE, to
// compare the bytes two builds read back). Then the load and the save beside a
// plain program that parses the same file into plain structs and writes them back (the
// reference of bench/gen/plaintext), and the memory of both ("bench_gamefile plain": that alone).
//
// The sample module's definitions (models, unit and structure definitions, factions) dress a
// generated map of bench/gen.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/plaintext.h"
#include "bench/gen/worldgen.h"
#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"

namespace {

constexpr int32_t RegionCount = 2000, FactionCount = 20, StackCount = 5000, UnitsPerStack = 4,
                  ElementsPerUnit = 3, Rounds = 7;

using TClock = std::chrono::steady_clock;

double Ms(const std::function<void()>& F) {
  auto T0 = TClock::now();
  F();
  return std::chrono::duration<double, std::milli>(TClock::now() - T0).count();
}

// The run's work folder, removed by a failing run too.
std::string WorkFolder;

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "bench_gamefile: %s\n", What.c_str());
  if (!WorkFolder.empty()) {
    std::error_code Ec;
    std::filesystem::remove_all(Plat::Resolve(WorkFolder), Ec);
  }
  // Ended without the static destructors: the world is still built and would be torn down in
  // the wrong order (a crash instead of the exit code).
  std::fflush(stdout);
  std::_Exit(1);
}

// The land models of the sample module that fill a unit of the definition.
struct TArm {
  int32_t UnitDef = -1, Model = -1;
};

std::vector<TArm> LandArms() {
  std::vector<TArm> R;
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    const TModel* M = D ? D->GetFirstModel() : nullptr;
    if (!M || M->IsLeader() || D->GetModelKind() != 0 || D->GetBuildCategory() != 0) continue;
    R.push_back({D->UID, M->UID});
  }
  return R;
}

void BuildWorld(TGameSim& G) {
  G.DataType = dtHostFile;
  G.TurnNumber = 1;
  G.Seed = 7;
  std::vector<int32_t> Land;
  for (int32_t R = 0; R < GetRegionDefs()->Count(); ++R)
    if (GetRegionDefs()->IsLand(R)) Land.push_back(R);
  const std::vector<TArm> Arms = LandArms();
  if (Land.empty() || Arms.empty()) Fail("no land or no land units");
  for (int32_t F = 0; F < FactionCount; ++F) {
    auto Fac = std::make_unique<TFaction>(G.Factions.get(), F % FactionDefs->Count());
    Fac->GameSim = &G;
    G.Factions->Add(std::move(Fac));
  }
  G.CurrentFaction = G.Factions->Get(0);
  for (int32_t S = 0; S < StackCount; ++S) {
    TFaction* F = G.Factions->Get(S % FactionCount);
    const int32_t Region = Land[static_cast<size_t>(S * 7919) % Land.size()];
    TGroup* Stack = F->CreateGroup(F->Regions.Fetch(Region, true), uidNew, "Stack " + std::to_string(S), -1, 0, false, 0, 1);
    for (int32_t U = 0; U < UnitsPerStack; ++U) {
      const TArm& A = Arms[static_cast<size_t>(S + U) % Arms.size()];
      TUnit* Unit = Stack ? Stack->CreateUnit(A.UnitDef, uidNew, "Unit", 0) : nullptr;
      if (!Unit || !Unit->CreateSubUnits(A.Model, ElementsPerUnit, 100, 100, "_genName")) Fail("a unit could not be raised");
    }
  }
}

struct TSeries {
  std::vector<double> Ratios, Games;
  void Add(double Plain, double Game) {
    Ratios.push_back(Plain / Game);
    Games.push_back(Game);
  }
  void Print(const char* Name) const {
    std::vector<double> R = Ratios, G = Games;
    std::sort(R.begin(), R.end());
    std::sort(G.begin(), G.end());
    std::printf("%-22s median %.3f  min %.3f  max %.3f  (game median %.0f ms, %.0f-%.0f)\n", Name, R[R.size() / 2],
                R.front(), R.back(), G[G.size() / 2], G.front(), G.back());
  }
};

// The plain operations: the whole file in one read, the bytes in one write, straight through
// the system calls. (Through stdio, the stream's own buffer is allocated at each open; after a
// load has freed the old world, that first allocation gathers all its freed chunks, and the
// plain side paid 10-13 ms of the game's allocator work.) The read goes into one buffer made
// and touched once, as the other benchmarks' references do: otherwise its time is mostly the
// page faults of a fresh allocation, which depend on what the game side left in the allocator.
void ReadFully(int Fd, char* Data, size_t Size) {
  for (size_t Done = 0; Done < Size;) {
    const ssize_t N = ::read(Fd, Data + Done, Size - Done);
    if (N <= 0) Fail("the plain read failed");
    Done += static_cast<size_t>(N);
  }
}

void ReadInto(const std::string& Path, std::string& Buffer) {
  const int Fd = ::open(Plat::Resolve(Path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat St {};
  if (Fd < 0 || ::fstat(Fd, &St) != 0) Fail("the plain file could not be opened");
  const size_t Size = static_cast<size_t>(St.st_size);
  if (Buffer.size() != Size) Buffer.resize(Size);
  ReadFully(Fd, Buffer.data(), Size);
  ::close(Fd);
}

std::string ReadAll(const std::string& Path) {
  std::string Bytes;
  ReadInto(Path, Bytes);
  return Bytes;
}

void WriteFd(int Fd, const std::string& Bytes) {
  if (Fd < 0) Fail("the plain file could not be made");
  for (size_t Done = 0; Done < Bytes.size();) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0) Fail("the plain write failed");
    Done += static_cast<size_t>(N);
  }
}

// The bytes over the existing file, as a game is saved over its last save.
void WriteAll(const std::string& Path, const std::string& Bytes) {
  const int Fd = ::open(Plat::Resolve(Path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  WriteFd(Fd, Bytes);
  ::close(Fd);
}

// The same bytes into a file made new (never one that exists), as a save makes the file it
// renames over the game: the write alone, with no old file's blocks to give back.
void WriteFresh(const std::string& Path, const std::string& Bytes) {
  const int Fd = ::open(Plat::Resolve(Path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  WriteFd(Fd, Bytes);
  ::close(Fd);
}

// The same bytes as a save must write them to be safe: into a new file beside the target,
// flushed to the disk, then renamed over the target. A save does no less than this.
void WriteSafely(const std::string& Path, const std::string& Bytes) {
  const std::string Tmp = Path + ".new";
  const int Fd = ::open(Plat::Resolve(Tmp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  WriteFd(Fd, Bytes);
  if (::fdatasync(Fd) != 0 || ::close(Fd) != 0) Fail("the safe plain file could not be flushed");
  if (std::rename(Plat::Resolve(Tmp).c_str(), Plat::Resolve(Path).c_str()) != 0)
    Fail("the safe plain file could not be renamed");
}

// The process's CPU time (every thread) in milliseconds.
double CpuMs() {
  timespec T{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0.0 : V[V.size() / 2];
}

// The resident set and its peak ("VmRSS", "VmHWM") in bytes; the peak is set back to the
// present by writing 5 to /proc/self/clear_refs.
size_t StatusBytes(const char* Key) {
  std::FILE* F = std::fopen("/proc/self/status", "r");
  if (!F) return 0;
  char Line[256];
  size_t Kb = 0;
  const size_t KeyLen = std::strlen(Key);
  while (std::fgets(Line, sizeof Line, F))
    if (std::strncmp(Line, Key, KeyLen) == 0 && Line[KeyLen] == ':') Kb = std::strtoull(Line + KeyLen + 1, nullptr, 10);
  std::fclose(F);
  return Kb * 1024;
}

bool ResetPeak() {
  std::FILE* F = std::fopen("/proc/self/clear_refs", "w");
  if (!F) return false;
  const bool Ok = std::fputs("5", F) >= 0;
  return std::fclose(F) == 0 && Ok;
}

// The load and the save beside the plain program of bench/gen/plaintext: the same file read
// and parsed into plain structs; the structs formatted back into the same bytes and written as
// a save must write them (a new file flushed to the disk, renamed over). That program is the
// least any reader and writer of the file does (records by their tags, numbers parsed, texts
// kept, lines in order), kept lean: one arena for every text, line records of 24 bytes, the
// output text built in one reused buffer. Process CPU time, rounds interleaved and alternating.
void BesidePlainStructs(TGameSim& G, const std::string& File, const std::string& Plain, int32_t Rounds) {
  if (!G.SaveToFile(File, nullptr)) Fail("save failed");
  const std::string Bytes = ReadAll(File);
  std::string Buffer, Out;
  plaintext::TDocument Doc;
  if (!plaintext::Parse(Bytes, Doc)) Fail("the plain parser refused the game file");
  plaintext::Write(Doc, Out);
  if (Out != Bytes) Fail("the plain writer does not give the file's bytes back");
  const auto PlainLoad = [&] {
    ReadInto(File, Buffer);
    if (!plaintext::Parse(Buffer, Doc)) Fail("plain parse failed");
  };
  const auto GameLoad = [&] {
    if (!G.LoadFromFile(File)) Fail("load failed");
  };
  const auto PlainSave = [&] {
    plaintext::Write(Doc, Out);
    WriteSafely(Plain, Out);
  };
  const auto GameSave = [&] {
    if (!G.SaveToFile(File, nullptr)) Fail("save failed");
  };
  const bench::TComparison Load = bench::Compare(Rounds, GameLoad, PlainLoad);
  const bench::TComparison Save = bench::Compare(Rounds, GameSave, PlainSave);
  std::vector<double> LoadCpu, SaveCpu;
  for (size_t R = 0; R < Load.Ratios.size(); ++R) {
    LoadCpu.push_back(Load.A[R].Cpu / Load.B[R].Cpu);
    SaveCpu.push_back(Save.A[R].Cpu / Save.B[R].Cpu);
  }
  const auto Line = [](const char* Name, const bench::TComparison& C, std::vector<double> Cpu) {
    std::sort(Cpu.begin(), Cpu.end());
    std::printf("%-10s game %.0f ms CPU (wall %.0f), plain %.0f ms CPU (wall %.0f); CPU ratio median %.2f min %.2f max %.2f, "
                "wall ratio median %.2f\n",
                Name, C.MedianCpu(true), C.MedianWall(true), C.MedianCpu(false), C.MedianWall(false), bench::Median(Cpu),
                Cpu.front(), Cpu.back(), C.MedianRatio());
  };
  std::printf("the game file beside a plain parse into structs and a plain writer, %d interleaved rounds (load %s):\n",
              Rounds, bench::LoadAverage().c_str());
  Line("load", Load, LoadCpu);
  Line("save", Save, SaveCpu);
}

// Memory: the plain structs against the loaded world, and what a load adds at its peak, both
// from nothing (the old world freed first). The world's bytes are the heap in use.
void MemoryBesidePlainStructs(const std::string& File, int32_t Elements) {
  const std::string Bytes = ReadAll(File);
  const size_t FileBytes = Bytes.size();
  size_t PlainPeak = 0, PlainHeld = 0;
  {
    std::string Buffer;
    plaintext::TDocument Doc;
    ::malloc_trim(0);
    const size_t Heap0 = ::mallinfo2().uordblks;
    const bool Peak = ResetPeak();
    const size_t Rss0 = StatusBytes("VmRSS");
    ReadInto(File, Buffer);
    if (!plaintext::Parse(Buffer, Doc)) Fail("plain parse failed");
    PlainPeak = Peak ? StatusBytes("VmHWM") - Rss0 : 0;
    std::string().swap(Buffer);
    PlainHeld = ::mallinfo2().uordblks - Heap0;
  }
  FreeGameSim();
  ::malloc_trim(0);
  const size_t Heap0 = ::mallinfo2().uordblks;
  TGameSim& G = *CreateGameSim();
  const bool Peak = ResetPeak();
  const size_t Rss0 = StatusBytes("VmRSS");
  if (!G.LoadFromFile(File)) Fail("load failed");
  const size_t GamePeak = Peak ? StatusBytes("VmHWM") - Rss0 : 0;
  ::malloc_trim(0);
  const size_t World = ::mallinfo2().uordblks - Heap0;
  const double Mb = 1 << 20;
  std::printf("memory, from nothing: the load's peak adds %.0f MB (the file %.0f MB + the world %.0f MB = %.0f MB); "
              "the plain parse's peak adds %.0f MB\n",
              static_cast<double>(GamePeak) / Mb, static_cast<double>(FileBytes) / Mb, static_cast<double>(World) / Mb,
              static_cast<double>(FileBytes + World) / Mb, static_cast<double>(PlainPeak) / Mb);
  std::printf("bytes per element: the loaded world %.0f, the plain structs %.0f (%d elements)\n",
              static_cast<double>(World) / Elements, static_cast<double>(PlainHeld) / Elements, Elements);
  if (!Peak) std::printf("(the peaks are not measured: /proc/self/clear_refs cannot be written)\n");
}

}  // namespace

int main(int Argc, char** Argv) {
  // "bench_gamefile save": only the rounds of saving, for a profile of the writer.
  const bool SaveOnly = Argc > 1 && std::string(Argv[1]) == "save";
  // "bench_gamefile load": only the rounds of loading, for a profile of the reader.
  const bool LoadOnly = Argc > 1 && std::string(Argv[1]) == "load";
  const std::string Work = Plat::TempFolder() + "\\qor_bench_gamefile_" + std::to_string(::getpid());
  Plat::ForceFolders(Work);
  WorkFolder = Work;
  for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, Work + "\\log.txt");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  const std::string Sample = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
  USettings::LoadSettings(Sample + "Settings");
  USettings::SetWeatherTags();
  sysCachedModels = false;
  rulDiplomacyMode = 1;
  std::string Error;
  if (!GenerateWorld(Work + "\\World", LargeWorldParams(RegionCount), Error)) Fail(Error);
  AbilitiesFolder = Sample + "GameData/Abilities";
  StructuresFolder = Sample + "GameData/Structures";
  FactionsFolder = Sample + "GameData/Factions";
  ModelsFolder = Sample + "GameData/Models";
  UnitsFolder = Sample + "GameData/Units";
  MerchandisesFolder = Sample + "GameData/Merchandises";
  AreasFile = Sample + "GameData/Areas.ini";
  AreasExtInfosFile = Sample + "GameData/AreasExtInfos.ini";
  ModuleData().SetTerrainDefs(std::make_unique<TTerrainDefs>(Work + "\\World\\GameData\\Terrains"));
  LoadAreasAndTheaters();
  LoadAbiDefs();
  LoadStrucDefs();
  LoadFactionDefs();
  ModuleData().SetRegionDefs(
      std::make_unique<TRegionDefs>(Work + "\\World\\GameData\\Regions", Work + "\\World\\GameData\\Map.ini"));
  if (!LoadGameWorldDefinitions()) Fail("the sample module's models and units did not load");
  TGameSim& G = *CreateGameSim();
  BuildWorld(G);
  // The game and the module freed and the work folder removed: the end of every mode.
  const auto Finish = [&Work] {
    FreeGameSim();
    FreeModuleData();
    std::error_code Ec;
    std::filesystem::remove_all(Plat::Resolve(Work), Ec);
    return 0;
  };

  int32_t Units = 0, Elements = 0, Stacks = 0;
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (const auto& S : G.Factions->Get(F)->Groups) {
      ++Stacks;
      Units += S->Count();
      for (int32_t U = 0; U < S->Count(); ++U) Elements += S->Get(U)->Count();
    }
  const std::string File = Work + "\\Bench.hst", Plain = Work + "\\Plain.txt";
  UseZip = false;
  if (!G.SaveToFile(File, nullptr)) Fail("the game could not be saved");
  const std::string Bytes = ReadAll(File);
  std::printf("world: %d regions, %d factions, %d stacks, %d units, %d elements; file %.1f MB\n",
              GetRegionDefs()->Count(), G.Factions->Count(), Stacks, Units, Elements,
              static_cast<double>(Bytes.size()) / (1 << 20));

  // "bench_gamefile write FILE [zip]": the first save (or a zipped one) copied to FILE, to
  // compare builds' bytes.
  if (Argc > 2 && std::string(Argv[1]) == "write") {
    std::string Copy = Bytes;
    if (Argc > 3 && std::string(Argv[3]) == "zip") {
      UseZip = true;
      if (!G.SaveToFile(File, nullptr)) Fail("the zipped save failed");
      Copy = ReadAll(File);
    }
    std::FILE* Out = std::fopen(Argv[2], "wbx");
    if (!Out || std::fwrite(Copy.data(), 1, Copy.size(), Out) != Copy.size() || std::fclose(Out) != 0)
      Fail("the copy could not be written");
    return Finish();
  }
  // "bench_gamefile plain": only the load and the save beside the plain structs, and memory.
  if (Argc > 1 && std::string(Argv[1]) == "plain") {
    BesidePlainStructs(G, File, Plain + "_structs", Rounds * 2);
    MemoryBesidePlainStructs(File, Elements);
    return Finish();
  }
  if (LoadOnly) {
    TSeries Load;
    std::string Back(Bytes.size(), ' ');
    WriteAll(Plain, Bytes);
    if (!G.SaveToFile(File, nullptr)) Fail("save failed");
    const char* const Asked = std::getenv("QOR_LOAD_ROUNDS");
    const int32_t LoadRounds = Asked ? std::max(1, std::atoi(Asked)) : Rounds * 4;
    for (int32_t R = 0; R < LoadRounds; ++R)
      Load.Add(Ms([&] { ReadInto(Plain, Back); }), Ms([&] {
                 if (!G.LoadFromFile(File)) Fail("load failed");
               }));
    Load.Print("load");
    if (const char* Copy = std::getenv("QOR_LOAD_COPY")) {
      if (!G.SaveToFile(File, nullptr)) Fail("save failed");
      const std::string After = ReadAll(File);
      std::FILE* Out = std::fopen(Copy, "wbx");
      if (!Out || std::fwrite(After.data(), 1, After.size(), Out) != After.size() || std::fclose(Out) != 0)
        Fail("the copy could not be written");
    }
    return Finish();
  }
  if (SaveOnly) {
    // "bench_gamefile save zip": the zipped save.
    UseZip = Argc > 2 && std::string(Argv[2]) == "zip";
    TSeries Save, Records;
    TTextWriter Text;
    for (int32_t R = 0; R < Rounds * 4; ++R) {
      const double PlainWrite = Ms([&] { WriteAll(Plain, Bytes); });
      Save.Add(PlainWrite, Ms([&] {
                 if (!G.SaveToFile(File, nullptr)) Fail("save failed");
               }));
      Records.Add(PlainWrite, Ms([&] {
                    if (!G.Serialize(Text, nullptr)) Fail("serialize failed");
                  }));
    }
    Save.Print("save");
    Records.Print("records alone");
    return Finish();
  }
  TSeries Save, Load, ZipSave, ZipLoad, SaveFresh, SaveSafe;
  std::vector<double> SaveCpu;  // process CPU of a save (the flushing thread's time too)
  // The records alone (into the file's text; into a list of lines, as the host writes turn
  // files), the file read and split into line views alone.
  double WriteRecords = 0, WriteLines = 0, ReadRecords = 0, ReadText = 0;
  // The records are written as the save writes them, a piece at a time, here into no file.
  const TTextWriter::TSink Discard = [](void*, std::string_view) { return true; };
  // A sink that compares the pieces with the lines, each ended by CR LF.
  struct TCompare {
    const TStringList* Lines = nullptr;
    int32_t Line = 0;
    size_t At = 0;  // in the line and its CR LF
    bool Same = true;
  };
  const TTextWriter::TSink Compare = [](void* Context, std::string_view Piece) {
    TCompare& C = *static_cast<TCompare*>(Context);
    for (char Ch : Piece) {
      if (!C.Same || C.Line >= C.Lines->Count()) return C.Same = false;
      const std::string& L = (*C.Lines)[C.Line];
      const char Want = C.At < L.size() ? L[C.At] : (C.At == L.size() ? '\r' : '\n');
      if (Ch != Want) return C.Same = false;
      if (++C.At == L.size() + 2) {
        ++C.Line;
        C.At = 0;
      }
    }
    return true;
  };
  std::string Back(Bytes.size(), ' ');
  TLineViews Views;
  for (int32_t R = 0; R < Rounds; ++R) {
    const double PlainWrite = Ms([&] { WriteAll(Plain, Bytes); });
    UseZip = false;
    const double Cpu0 = CpuMs();
    const double GameSave = Ms([&] {
      if (!G.SaveToFile(File, nullptr)) Fail("save failed");
    });
    SaveCpu.push_back(CpuMs() - Cpu0);
    const double PlainRead = Ms([&] { ReadInto(Plain, Back); });
    if (Back != Bytes) Fail("the plain read differs");
    const double GameLoad = Ms([&] {
      if (!G.LoadFromFile(File)) Fail("load failed");
    });
    UseZip = true;
    const double ZSave = Ms([&] {
      if (!G.SaveToFile(File, nullptr)) Fail("zipped save failed");
    });
    const double ZLoad = Ms([&] {
      if (!G.LoadFromFile(File)) Fail("zipped load failed");
    });
    UseZip = false;
    TStringList L;
    WriteRecords += Ms([&] {
      TTextWriter Text(Discard, nullptr, 1 << 20);
      if (!G.Serialize(Text, nullptr) || !Text.Flush()) Fail("serialize failed");
    });
    WriteLines += Ms([&] {
      if (!G.Serialize(L, nullptr)) Fail("serialize into lines failed");
    });
    TCompare Check;
    Check.Lines = &L;
    TTextWriter Checked(Compare, &Check, 1 << 20);
    if (!G.Serialize(Checked, nullptr) || !Checked.Flush() || Check.Line != L.Count())
      Fail("the records' text differs from their lines");
    ReadRecords += Ms([&] {
      if (!G.UnSerialize(L)) Fail("unserialize failed");
    });
    if (!G.SaveToFile(File, nullptr)) Fail("save failed");
    // The file read and split into line views, as a load splits it.
    ReadText += Ms([&] {
      ReadInto(File, Back);
      Views.SplitText(Back);
    });
    if (Views.Count() < L.Count()) Fail("the split found too few lines");
    Save.Add(PlainWrite, GameSave);
    {
      const std::string Fresh = Plain + "_fresh";
      SaveFresh.Add(Ms([&] { WriteFresh(Fresh, Bytes); }), GameSave);
      std::error_code Ec;
      std::filesystem::remove(Plat::Resolve(Fresh), Ec);
    }
    // The safe write after the same plain write that comes before a save, so that both share
    // the disk's flush of those pages alike.
    WriteAll(Plain, Bytes);
    SaveSafe.Add(Ms([&] { WriteSafely(Plain + "_safe", Bytes); }), GameSave);
    if (std::getenv("QOR_BENCH_ROUNDS")) std::printf("round %d: plain write %.1f ms, save %.1f ms, zipped %.1f ms\n", R, PlainWrite, GameSave, ZSave);
    Load.Add(PlainRead, GameLoad);
    ZipSave.Add(PlainWrite, ZSave);
    ZipLoad.Add(PlainRead, ZLoad);
  }
  std::printf("speed of the game file against the plain operation, %d interleaved rounds:\n", Rounds);
  Save.Print("save");
  SaveFresh.Print("save against a write into a new file");
  SaveSafe.Print("save against a safe write (a new file flushed to the disk, renamed over)");
  std::printf("process CPU of a save: %.0f ms (median)\n", Median(SaveCpu));
  Load.Print("load");
  ZipSave.Print("save zipped");
  ZipLoad.Print("load zipped");
  std::printf("of which the records alone: writing %.0f ms (into lines %.0f ms), reading %.0f ms; the file read and split into lines %.0f ms\n",
              WriteRecords / Rounds, WriteLines / Rounds, ReadRecords / Rounds, ReadText / Rounds);
  double Avg[3] = {0, 0, 0};
  if (::getloadavg(Avg, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", Avg[0], Avg[1], Avg[2]);
  struct rusage U {};
  ::getrusage(RUSAGE_SELF, &U);
  std::printf("peak memory: %.0f MB\n", static_cast<double>(U.ru_maxrss) / 1024.0);
  BesidePlainStructs(G, File, Plain + "_structs", Rounds);
  MemoryBesidePlainStructs(File, Elements);
  return Finish();
}
