// Fuzz target of the text data-file reader and writer: alias files, data files, lookups,
// records, line readers, alias expansion, include splicing and single-key writing over
// arbitrary bytes. Every file it writes lies in one private folder made at start (in memory,
// under /dev/shm, where the system has it) and removed at exit; a file is written again only
// when its bytes differ from those it holds. The log lies in a private folder of its own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "fuzz/FuzzLog.h"
#include "platform/UStringList.h"

namespace {

namespace fs = std::filesystem;

struct TPrivateFolder {
  fs::path Dir;
  // The bytes each file of the folder holds, as this target wrote them.
  std::map<std::string, std::string> Held;
  TPrivateFolder() {
    std::string Tmpl = (fuzzlog::TempBase() / "qor_fuzz_fileparser_XXXXXX").string();
    if (!::mkdtemp(Tmpl.data())) std::abort();
    Dir = Tmpl;
    fs::create_directories(Dir / "Aliases");
    fs::create_directories(Dir / "Includes" / "sub");
    // Reports go to a file of their own folder, not beside the program nor among the files read.
    fuzzlog::ToPrivateFolder("fileparser_log");
    TerminateOnCritical = false;
  }
  ~TPrivateFolder() {
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  void Write(const std::string& Name, const std::string& Bytes) {
    auto It = Held.find(Name);
    if (It != Held.end() && It->second == Bytes) return;
    std::ofstream F(Dir / Name, std::ios::binary | std::ios::trunc);
    F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    Held[Name] = Bytes;
  }
  // Name was changed by the program: the next Write writes it whatever it holds.
  void Forget(const std::string& Name) { Held.erase(Name); }
};

TPrivateFolder& Folder() {
  static TPrivateFolder F;
  return F;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TPrivateFolder& F = Folder();
  fuzzlog::Trim();
  std::error_code Ec;
  fs::remove(F.Dir / "out.opt", Ec);
  FuzzedDataProvider In(Data, Size);
  const uint8_t Flags = In.ConsumeIntegral<uint8_t>();
  const std::string AliasText = In.ConsumeRandomLengthString(1024);
  const std::string IncText = In.ConsumeRandomLengthString(256);
  const std::string Key = In.ConsumeRandomLengthString(32);
  const std::string Tag = In.ConsumeRandomLengthString(16);
  const std::string Value = In.ConsumeRandomLengthString(64);
  const int32_t Index = In.ConsumeIntegralInRange<int32_t>(-2, 8);
  const std::string Text = In.ConsumeRemainingBytesAsString();

  TFileParser::ForceReload = (Flags & 1) != 0;
  TFileParser::AliasBlanksAllowed = (Flags & 2) != 0;
  const bool Strip = (Flags & 4) != 0;
  const bool Recursive = (Flags & 8) != 0;

  // Aliases from a file of bytes, and one more from the input.
  F.Write("Aliases/a.ini", AliasText);
  TFileParser::MakeAliases(F.Path("Aliases"), "$");
  TFileParser::AddAlias(Key, Value);

  // The data file: load, lookups, records.
  const std::string DataFile = F.Path("data.txt");
  F.Write("data.txt", Text);
  TFileParser::PreLoad(DataFile);
  int32_t Line = 0;
  TFileParser::GetValueAndLine(DataFile, Key, Line, "def", Strip);
  TFileParser::KeyExists(DataFile, Key);
  TStringList Rec;
  TFileParser::ReadRecordFromFile(DataFile, Tag, "{/" + Tag, Index, &Rec);
  TFileParser::GetValueFromList(Rec, Key, "def");
  std::string Var;
  TFileParser::ReadParseVar(DataFile, Key, Var, (Flags & 128) != 0);
  TFileParser::GetParseVar(Key.empty() ? "$" : Key, (Flags & 128) != 0);
  TFileParser::GetAlias(Key, (Flags & 128) != 0);
  int32_t Walk = 0;
  for (int32_t N = 0; N < 16 && TFileParser::ReadNextRecord(TFileParser::GetLines(), Tag, Tag,
                                                           Walk, &Rec, false);
       ++N)
    ++Walk;
  for (int32_t I = 0; I < TFileParser::GetLines().Count() && I < 32; ++I) {
    const std::string& S = TFileParser::GetLines()[I];
    TFileParser::GetIntFromLine(Key, S);
    TFileParser::GetKeyOfLine(S);
    std::string Copy = S;
    TFileParser::ExpandLineAliases(Copy, Tag.empty() ? "$" : Tag.substr(0, 1));
  }

  // Includes: the data lines name files of the Includes folder.
  F.Write("Includes/x.inc", IncText);
  F.Write("Includes/sub/y.inc", Value);
  TStringList Lines;
  Lines.SetText(Text.substr(0, 512));
  TFileParser::ParseForIncludes(Lines, F.Path("Includes"), Recursive, ".inc");

  // Writing one key into a file of the folder.
  if (Flags & 16) TFileParser::WriteValue(F.Path("out.opt"), Key, Value, (Flags & 32) != 0);
  if (Flags & 64) {
    TFileParser::WriteValue(DataFile, Key, Value, false);
    F.Forget("data.txt");
  }

  // Nothing kept from one input to the next, so that the leak check sees every allocation
  // of the input freed.
  TFileParser::ClearAliases();
  TFileParser::ClearParseVars();
  TFileParser::ReadRecord(TFileParser::GetLines(), "", "", 0, &Rec, true);
  TFileParser::GetLines().Clear();
  return 0;
}
