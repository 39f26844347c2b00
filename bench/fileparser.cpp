// The text data-file reader on a generated file of about 100 MB of "Key = Value" lines and
// records (a fifth of them naming aliases), against two floors measured in the same run:
// read() into a reused buffer faulted in beforehand, and a line count over those bytes (as
// "wc -l" does). PreLoad is timed on one thread and on as many as it takes (process CPU time
// beside the wall time); the same bytes cut into thousands of small files show the cost per
// byte of a real module's many small definition files, loaded as they are and with the string
// list built (as the few callers that ask for it get it). Interleaved rounds; both sides of
// each comparison must agree on the number of lines.
//
// Beside the small files stands the system's own floor for them: each opened, read once into a
// reused buffer and closed, against one read() of the same bytes in one file.
//
// "bench_fileparser --rounds N" sets the number of rounds; "--only 1" runs the one-thread
// load alone, "--only 2" the threaded one, "--only 3" the small files (for profiling).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchHarness.h"
#include "bench/gen/fileparser_gen.h"
#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

constexpr uint64_t TargetBytes = 100ull * 1024 * 1024;

// read() of the whole file into Buf, which keeps its size from call to call.
size_t ReadInto(const std::string& Native, std::string& Buf) {
  const int Fd = ::open(Native.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) std::abort();
  size_t Got = 0;
  for (;;) {
    const ssize_t N = ::read(Fd, Buf.data() + Got, Buf.size() - Got);
    if (N <= 0) break;
    Got += static_cast<size_t>(N);
    if (Got == Buf.size()) break;
  }
  ::close(Fd);
  return Got;
}

// Each file opened, read with one read() into Buf (larger than any of them) and closed: the
// least the system asks for a small file. Answers the bytes read.
size_t ReadSmall(const std::vector<std::string>& Native, std::vector<char>& Buf) {
  size_t Total = 0;
  for (const std::string& F : Native) {
    const int Fd = ::open(F.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) std::abort();
    const ssize_t N = ::read(Fd, Buf.data(), Buf.size());
    if (N < 0 || static_cast<size_t>(N) == Buf.size()) std::abort();
    Total += static_cast<size_t>(N);
    ::close(Fd);
  }
  return Total;
}

// Lines as the reader counts them: a break at the very end opens no further line.
int64_t CountLines(const char* P, size_t N) {
  int64_t Count = 0;
  const char* E = P + N;
  while (P < E) {
    const char* Q = static_cast<const char*>(std::memchr(P, '\n', static_cast<size_t>(E - P)));
    ++Count;
    if (!Q) break;
    P = Q + 1;
  }
  return Count;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 5);
  const int Only = bench::OnlyFromArgs(argc, argv);
  bench::TScratch Scratch("fileparser");
  const std::string Folder = Scratch.Folder();
  SetLogFileName(0, Folder + "\\log.txt");
  TFileParserBenchData Data;
  if (!GenerateFileParserData(Folder, TargetBytes, 20240611u, Data)) {
    std::fprintf(stderr, "cannot write the generated files in %s\n", Folder.c_str());
    return 1;
  }
  TFileParser::MakeAliases(Data.AliasFolder, TFileParser::AliasIndicator);
  std::printf("reader: %.1f MB, %lld lines, %lld naming aliases, %d aliases, %d rounds\n",
              static_cast<double>(Data.Bytes) / 1048576.0, static_cast<long long>(Data.Lines),
              static_cast<long long>(Data.AliasLines), TFileParser::AliasCount(), Rounds);
  const std::string Native = Plat::Resolve(Data.DataFile).string();
  std::string Buf(Data.Bytes, '\0');  // faulted in once
  ReadInto(Native, Buf);
  TFileParser::ForceReload = true;

  int64_t Ours = 0, Floor = 0;
  auto Load = [&] {
    if (!TFileParser::PreLoad(Data.DataFile)) std::abort();
    Ours = TFileParser::LineCount();
  };
  for (int32_t Threads : {1, 0}) {
    if (Only != 0 && Only != (Threads == 1 ? 1 : 2)) continue;
    TFileParser::LoadThreads = Threads;
    const std::string Label = Threads == 1 ? "PreLoad, one thread" : "PreLoad, threads";
    bench::TComparison C = bench::Compare(Rounds, Load, [&] { Floor = static_cast<int64_t>(ReadInto(Native, Buf)); });
    bench::Print(Label + " / read()", "load", "read", C, true);
    std::printf("%-44s load runs at %.3f of the read's speed (median ratio)\n", "",
                1.0 / C.MedianRatio());
    bench::TComparison W = bench::Compare(Rounds, Load, [&] { Floor = CountLines(Buf.data(), Buf.size()); });
    bench::Check(Ours == Floor, "lines: ours " + std::to_string(Ours) + ", count " + std::to_string(Floor));
    bench::Print(Label + " / line count", "load", "count", W, true);
  }
  TFileParser::LoadThreads = 0;
  if (Only != 0 && Only != 3) return 0;

  // The same lines cut into small files of 2 to 40 KB, each ending at a line break.
  std::vector<std::string> Small, SmallNative;
  {
    const std::filesystem::path SmallPath = Scratch.Path() / "small";
    std::filesystem::create_directory(SmallPath);
    size_t P = 0, K = 0;
    while (P < Buf.size() && Small.size() < 10000) {
      size_t Want = 2048 + (K++ * 7919) % (38 * 1024);
      size_t E = std::min(Buf.size(), P + Want);
      while (E < Buf.size() && Buf[E - 1] != '\n') ++E;
      const std::string Name = "f" + std::to_string(Small.size()) + ".txt";
      Small.push_back(Folder + "\\small\\" + Name);
      SmallNative.push_back((SmallPath / Name).string());
      std::FILE* F = std::fopen(SmallNative.back().c_str(), "wb");
      if (!F) std::abort();
      std::fwrite(Buf.data() + P, 1, E - P, F);
      std::fclose(F);
      P = E;
    }
    Data.Bytes = P;  // the bytes the small files hold
  }
  const uint64_t SmallBytes = Data.Bytes;
  // The large file's first SmallBytes, for the same bytes in one file.
  const std::string Part = Folder + "\\part.txt";
  const std::string PartNative = (Scratch.Path() / "part.txt").string();
  {
    std::FILE* F = std::fopen(PartNative.c_str(), "wb");
    std::fwrite(Buf.data(), 1, SmallBytes, F);
    std::fclose(F);
  }
  const std::string Sizes = std::to_string(Small.size()) + " small files";
  const std::string Same = ", same " + std::to_string(SmallBytes >> 20) + " MB";
  const double Files = static_cast<double>(Small.size());
  // The system's floor: the small files opened, read and closed, against one read of the
  // same bytes in one file.
  std::vector<char> SmallBuf(1 << 20);
  size_t FloorSmall = 0, FloorOne = 0;
  bench::TComparison O = bench::Compare(
      Rounds, [&] { FloorSmall = ReadSmall(SmallNative, SmallBuf); },
      [&] { FloorOne = ReadInto(PartNative, Buf); });
  bench::Check(FloorSmall == SmallBytes && FloorOne == SmallBytes, "bytes of the plain reads");
  bench::Print("floor: " + Sizes + " read / one read()" + Same, "small", "one", O);

  int64_t SmallLines = 0, PartLines = 0;
  TFileParser::LoadThreads = 1;
  auto LoadSmall = [&] {
    SmallLines = 0;
    for (const std::string& F : Small) {
      TFileParser::PreLoad(F);
      SmallLines += TFileParser::LineCount();
    }
  };
  bench::TComparison S = bench::Compare(Rounds, LoadSmall, [&] {
    TFileParser::PreLoad(Part);
    PartLines = TFileParser::LineCount();
  });
  bench::Check(SmallLines == PartLines, "lines of the small files and of the same bytes in one");
  bench::Print(Sizes + " / one file" + Same, "small", "one", S);
  // What loading costs per file beyond the system's floor for it.
  bench::TComparison F = bench::Compare(Rounds, LoadSmall, [&] { FloorSmall = ReadSmall(SmallNative, SmallBuf); });
  bench::Print(Sizes + " loaded / read (the floor)", "load", "floor", F);
  std::printf("%-44s per file: load %.2f us, floor %.2f us; one file's load per file's bytes %.2f us\n", "",
              F.MedianWall(true) * 1000 / Files, F.MedianWall(false) * 1000 / Files,
              S.MedianWall(false) * 1000 / Files);
  // Callers that ask for the string list (a few read every line through it) get it built
  // from the store: the small files loaded that way, against the same files as loaded.
  int64_t ListLines = 0;
  bench::TComparison L = bench::Compare(
      Rounds,
      [&] {
        ListLines = 0;
        for (const std::string& F : Small) {
          TFileParser::PreLoad(F);
          ListLines += TFileParser::GetLines().Count();
        }
      },
      LoadSmall);
  bench::Check(ListLines == SmallLines, "lines of the small files with and without the list");
  bench::Print("small files with the list / as loaded", "list", "loaded", L);
  TFileParser::LoadThreads = 0;
  TFileParser::ForceReload = false;
  TFileParser::GetLines().Clear();
  return 0;
}
