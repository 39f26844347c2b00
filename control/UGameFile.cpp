// The "{Gamesim}" game file: its 51 header lines, the records of the world nested after them,
// the rules line, and the plain or zipped file on disk.
#include "control/UGameFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "factions/UTreatyMatrix.h"
#include "control/UWeather.h"
#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULineScan.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "forces/URecordBlocks.h"
#include "platform/UFileSystem.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "platform/UZipArchive.h"

uint64_t GameFileSizeLimit = 0;

namespace {

// The cap of this reader: its own when set, else every reader's ("MaxFileSizeMB").
uint64_t SizeLimit() { return GameFileSizeLimit ? GameFileSizeLimit : Plat::ReadSizeLimit(); }

constexpr int32_t HeaderLineCount = 51;
const char* const StartTag = "{Gamesim}";
const char* const EndTag = "{/Gamesim}";
const char* const NoDiplomacy = "RSV-DIPLO";

// The options of the rules line, in the line's order.
const char* const RuleKeys[] = {
    "rulNewTrench",         "rulCohesion",          "rulSupply",           "rulBlockade",
    "rulNationalMorale",    "rulCaptureWSU",        "rulPrisoners",        "rulOpReserve",
    "rulStraitBlockOn",     "rulExtFortFiring",     "rulBreachForAssault", "rulRiverMove",
    "rulRailMove",          "rulWindGauge",         "rulROE",              "rulRiverFreeTrpstSup",
    "rulAutoGarrison",      "rulCombi",             "rulAutoInterceptLand", "rulAutoInterceptNav",
    "rulAutoInterceptAir",  "rulHasSteamShips",     "rulSimpleLoyalty",    "rulShipsUseRepl",
    "rulEngagementPts",     "rulEconomyMode",       "rulCommerceMode",     "rulColonialMode",
    "rulDiplomacyMode",     "rulSocialMode",        "rulExploration",      "rulResearches",
    "rulPrestige",          "rulCrossNationGHQ",    "rulGenericPromotions", "rulNoTurnFileForAI",
    "rulNoOrderFileForAI",  "rulProductionIndexes", "rulCommandChain"};
constexpr int32_t RuleCount = static_cast<int32_t>(sizeof(RuleKeys) / sizeof(RuleKeys[0]));
static_assert(RuleCount == 39, "the rules line holds 39 values");

void Warn(const TLogValues& Values) { Log(Values, sevWarning, true, false, 0); }
void Error(const TLogValues& Values) { Log(Values, sevError, true, false, 0); }

std::string FolderOf(const std::string& Path) {
  size_t Sep = Path.find_last_of("\\/");
  return Sep == std::string::npos ? std::string() : Path.substr(0, Sep + 1);
}

// The file name without folder and extension (either separator).
std::string BaseName(const std::string& Path) {
  size_t Sep = Path.find_last_of("\\/");
  std::string Name = Sep == std::string::npos ? Path : Path.substr(Sep + 1);
  size_t Dot = Name.rfind('.');
  return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

// A name beside Path that no entry holds yet: Path + "." + n + Suffix.
std::string FreeNameBeside(const std::string& Path, const std::string& Suffix) {
  for (int32_t N = 1; N < 1000; ++N) {
    std::string Candidate = Path + ".~" + std::to_string(N) + Suffix;
    if (!Plat::PathExists(Candidate)) return Candidate;
  }
  return std::string();
}

// The bytes of a regular file of at most Limit bytes, read into the room that Room(size)
// gives for them.
template <typename TRoom>
bool ReadCappedInto(const std::string& FileName, uint64_t Limit, TRoom&& Room, std::string& Why) {
  int Fd = ::open(Plat::Resolve(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) {
    Why = std::strerror(errno);
    return false;
  }
  struct stat St {};
  bool Ok = ::fstat(Fd, &St) == 0;
  if (!Ok) Why = std::strerror(errno);
  if (Ok && !S_ISREG(St.st_mode)) {
    Why = "not a plain file";
    Ok = false;
  }
  if (Ok && static_cast<uint64_t>(St.st_size) > Limit) {
    Why = "larger than " + std::to_string(Limit) + " bytes";
    Ok = false;
  }
  if (Ok) {
    const size_t Size = static_cast<size_t>(St.st_size);
    char* const Dest = Room(Size);
    size_t Done = 0;
    while (Ok && Done < Size) {
      ssize_t N = ::read(Fd, Dest + Done, Size - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        Why = N < 0 ? std::strerror(errno) : "file shrank while read";
        Ok = false;
      } else {
        Done += static_cast<size_t>(N);
      }
    }
  }
  ::close(Fd);
  return Ok;
}

// A new file (never an existing entry or a link) for writing; -1 when it cannot be made.
int CreateNew(const std::string& FileName) {
  return ::open(Plat::Resolve(FileName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

bool WriteFully(int Fd, const char* Data, size_t Size) {
  size_t Done = 0;
  while (Done < Size) {
    ssize_t N = ::write(Fd, Data + Done, Size - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Done += static_cast<size_t>(N);
  }
  return true;
}

// Flushes the new file to the disk before it may replace the old one (Sync; a file that only
// goes into an archive need not wait for the disk); a file that could not be written whole is
// removed.
bool FinishNew(int Fd, bool Ok, const std::string& FileName, bool Sync) {
  if (Sync) Ok = ::fsync(Fd) == 0 && Ok;
  Ok = ::close(Fd) == 0 && Ok;
  if (!Ok) Plat::DeleteFile(FileName);
  return Ok;
}

// Writes the text form of Lines into a new file a piece at a time: the whole text of a large
// game is never built in memory beside its lines. Sync as for FinishNew.
bool WriteNew(const std::string& FileName, const TStringList& Lines, bool Sync) {
  int Fd = CreateNew(FileName);
  if (Fd < 0) return false;
  constexpr size_t Piece = 1 << 20;
  std::string Bytes;
  Bytes.reserve(Piece + 4096);
  bool Ok = true;
  for (int32_t Next = 0; Ok && Next < Lines.Count();) {
    Bytes.clear();
    Lines.AppendText(Bytes, Next, Piece);
    Ok = WriteFully(Fd, Bytes.data(), Bytes.size());
  }
  return FinishNew(Fd, Ok, FileName, Sync);
}

// Flushes what a file holds so far to the disk on a thread of its own while the rest is still
// being made: the disk's flush takes time by the bytes it has to make safe, and the flush
// before the rename then finds little left. Asked after each piece; asks while a flush runs
// make one more. A failed flush is kept: the file is not taken.
class TBackgroundFlush {
public:
  explicit TBackgroundFlush(int Fd) : FFd(Fd) {
    try {
      FThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread: the flush before the rename does it all.
    }
  }
  ~TBackgroundFlush() { Finish(); }
  TBackgroundFlush(const TBackgroundFlush&) = delete;
  TBackgroundFlush& operator=(const TBackgroundFlush&) = delete;
  void Ask() {
    if (!FThread.joinable()) return;
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FAsked = true;
    }
    FWake.notify_one();
  }
  // Waits for the flush running; false when any flush failed.
  bool Finish() {
    if (FThread.joinable()) {
      {
        std::lock_guard<std::mutex> Lock(FMutex);
        FStop = true;
      }
      FWake.notify_one();
      FThread.join();
    }
    return !FFailed;
  }

private:
  void Run() {
    std::unique_lock<std::mutex> Lock(FMutex);
    for (;;) {
      FWake.wait(Lock, [this] { return FAsked || FStop; });
      if (FStop) return;
      FAsked = false;
      Lock.unlock();
      const bool Ok = ::fdatasync(FFd) == 0;
      Lock.lock();
      if (!Ok) FFailed = true;
    }
  }
  int FFd;
  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FAsked = false, FStop = false, FFailed = false;
};

// A new file that takes its text while the text is made: each piece is written at once and,
// for a file that will replace the old one, its write-back to the disk started and a flush
// asked of Flush (when there is one), so that the flush before the rename has little left to
// wait for.
struct TNewFile {
  int Fd = -1;
  off_t Written = 0;
  bool Sync = true;
  TBackgroundFlush* Flush = nullptr;
};

bool WritePiece(void* Context, std::string_view Bytes) {
  TNewFile& F = *static_cast<TNewFile*>(Context);
  if (!WriteFully(F.Fd, Bytes.data(), Bytes.size())) return false;
  if (F.Sync) ::sync_file_range(F.Fd, F.Written, static_cast<off_t>(Bytes.size()), SYNC_FILE_RANGE_WRITE);  // a hint only
  F.Written += static_cast<off_t>(Bytes.size());
  if (F.Flush) F.Flush->Ask();
  return true;
}

// Moves the finished file over the target in one step (the target's entry is replaced, never
// written through).
bool RenameOver(const std::string& From, const std::string& To) {
  struct stat St {};
  if (::lstat(Plat::Resolve(To).c_str(), &St) == 0 && S_ISDIR(St.st_mode)) return false;
  return std::rename(Plat::Resolve(From).c_str(), Plat::Resolve(To).c_str()) == 0;
}

// The unzipped bytes of the one member of the archive, read as ReadCappedInto reads.
template <typename TRoom>
bool ReadZipMemberInto(const std::string& FileName, TRoom&& Room, std::string& Why) {
  Plat::TZipReader Reader;
  if (!Reader.Open(FileName, Why)) return false;
  std::vector<size_t> Files;
  for (size_t I = 0; I < Reader.Members().size(); ++I)
    if (!Reader.Members()[I].IsFolder) Files.push_back(I);
  if (Files.size() != 1) {
    Why = "the archive holds " + std::to_string(Files.size()) + " files instead of one";
    return false;
  }
  const uint64_t Limit = std::min(SizeLimit(), ZipExtractLimit);
  if (Reader.Members()[Files[0]].Size > Limit) {
    Why = "its member is larger than " + std::to_string(Limit) + " bytes";
    return false;
  }
  const std::string Tmp = FreeNameBeside(FileName, ".tmp");
  if (Tmp.empty()) {
    Why = "no free name beside it";
    return false;
  }
  if (!Reader.ExtractTo(Files[0], ZipPassword, Tmp, Limit, Why)) return false;
  bool Ok = ReadCappedInto(Tmp, Limit, Room, Why);
  Plat::DeleteFile(Tmp);
  return Ok;
}

bool IsBlank(std::string_view S) { return S.find_first_not_of(" \t") == std::string_view::npos; }

// The first line of Text that holds something other than blanks and tabs; empty when none does.
std::string_view FirstFilledLine(std::string_view Text) {
  const size_t At = Text.find_first_not_of(" \t\r\n");
  if (At == std::string_view::npos) return std::string_view();
  const size_t Break = Text.find_last_of("\r\n", At);
  const size_t Begin = Break == std::string_view::npos ? 0 : Break + 1;
  const size_t End = std::min(Text.find_first_of("\r\n", At), Text.size());
  return Text.substr(Begin, End - Begin);
}

// The blanks and tabs S begins with. Every line of a file passes here, and the indentation
// of its nested records runs to tens of blanks: eight bytes are looked at in one step, and in
// the step that finds a byte that is no blank the blanks before it are counted at once.
size_t LeadingBlanks(std::string_view S) {
  const size_t N = S.size();
  size_t F = 0;
  constexpr uint64_t EightBlanks = 0x2020202020202020ull;
  while (F + 8 <= N) {
    uint64_t Word;
    std::memcpy(&Word, S.data() + F, 8);
    if (Word == EightBlanks) {
      F += 8;
      continue;
    }
    // The blanks before the first other byte (the lowest in memory on this byte order).
    if constexpr (std::endian::native == std::endian::little)
      F += static_cast<size_t>(std::countr_zero(Word ^ EightBlanks)) / 8;
    break;
  }
  // Tabs, and the rest of a line too short for a step.
  while (F < N && (S[F] == ' ' || S[F] == '\t')) ++F;
  return F;
}

// S from First (its leading blanks) begins with Tag, any case, as the record readers find
// their tags (no copy: every line of a large file passes here).
bool TagAt(std::string_view S, size_t First, std::string_view Tag) {
  if (S.size() - First < Tag.size()) return false;
  // The tags are ASCII: letters compared upper-cased, any other byte as it is.
  for (size_t I = 0; I < Tag.size(); ++I) {
    char A = S[First + I], B = Tag[I];
    if (A >= 'a' && A <= 'z') A = static_cast<char>(A - 32);
    if (B >= 'a' && B <= 'z') B = static_cast<char>(B - 32);
    if (A != B) return false;
  }
  return true;
}

// S is a tag line of Tag: after its leading blanks it begins with Tag, any case.
bool TrimmedIs(std::string_view S, std::string_view Tag) { return TagAt(S, LeadingBlanks(S), Tag); }

// Drops blank lines before the first and after the last line that holds something.
void TrimBlankLines(TStringList& List) {
  int32_t Last = List.Count() - 1;
  while (Last >= 0 && IsBlank(List[Last])) --Last;
  while (List.Count() > Last + 1) List.Delete(List.Count() - 1);
  int32_t First = 0;
  while (First < List.Count() && IsBlank(List[First])) ++First;
  if (First > 0) {
    TStringList Rest;
    for (int32_t I = First; I < List.Count(); ++I) Rest.Add(List[I]);
    List.Assign(Rest);
  }
}

// A header integer that must be one: false (reported) when it is not.
bool HeaderInt(TLineSpan List, int32_t Line, int32_t& Value) {
  const std::string S(List[Line]);
  if (TryStrToInt(S, Value, MinInt) && Value != MinInt) return true;
  Error({"TGameSim.UnSerialize", "Header line", Line, "is no number:", S.substr(0, 80)});
  return false;
}

// The option table is built once and never changes: its entries of the rules line are looked
// up once, not by name at every read and write of a game.
const TOptionEntry* RuleEntry(int32_t Index) {
  static const std::vector<const TOptionEntry*> Entries = [] {
    std::vector<const TOptionEntry*> R;
    for (int32_t I = 0; I < RuleCount; ++I) R.push_back(USettings::FindOption(RuleKeys[I]));
    return R;
  }();
  return Entries[static_cast<size_t>(Index)];
}

// The faction's definition tag.
std::string TagOf(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : std::string();
}

// One nested record of the file: its kind (its start tag, one of RecordTags) and its start
// and end tags' lines, as indexes of the file's leads (TLeads).
struct TBlock {
  std::string_view Tag;
  int32_t First = 0, Last = 0;
};

const char* const RecordTags[] = {"{Faction}", "{GlobalRegionData}", "{Weather Patterns}", "{EventState}"};
// Their end tags, in the same order.
const char* const RecordEndTags[] = {"{/Faction}", "{/GlobalRegionData}", "{/Weather Patterns}", "{/EventState}"};

bool IsRecordTag(std::string_view Line) {
  for (const char* T : RecordTags)
    if (TrimmedIs(Line, T)) return true;
  return false;
}

// The line without the two blanks of indentation the file gives a record's lines (every
// line of the file passes here: two bytes looked at, no call of the general comparison).
std::string_view WithoutIndent(std::string_view L) {
  return L.size() >= 2 && L[0] == ' ' && L[1] == ' ' ? L.substr(2) : L;
}

// The two bytes at P as one number.
uint16_t Pair(const char* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

// A line that may begin with a tag: its first byte above a blank is "{". Tag is its number
// among the nested records' tags.
bool IsTagLead(std::string_view S, int32_t& Tag) {
  // The indentation's blanks and tabs a word at a time, any other byte up to a blank after.
  size_t B = LeadingBlanks(S);
  while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  if (B >= S.size() || S[B] != RecordTagLead) return false;
  Tag = RecordTagOfLine(S, B);
  return true;
}

// The lines of a file that may begin with a tag, after its header and before its last line, in
// order: their numbers and tags, as a record's reader is given them.
struct TLeads {
  std::vector<TTagLine> Tags;
  void Add(int32_t Line, std::string_view S) {
    int32_t Tag = -1;
    if (IsTagLead(S, Tag)) Tags.push_back({Line, Tag});
  }
};

// Cuts the records out of the lines between the header and the closing line (Last) from the
// lines that may begin with a tag: a line that opens no known record, or a record without its
// end tag, is refused. LineOf(I) is the text of line I. FirstFilled(From, After, To, Line) gives the first line that is not
// blank from line From on, the line After having ended before it, up to the line To (whose
// text is Line when To is a lead), or -1, its text in Line.
template <typename TLineOf, typename TFirstFilled>
bool CutBlocks(const TLeads& Leads, int32_t Last, std::vector<TBlock>& Blocks, TLineOf&& LineOf,
               TFirstFilled&& FirstFilled) {
  const auto Lead = [&](int32_t K) { return LineOf(Leads.Tags[static_cast<size_t>(K)].Line); };
  const int32_t N = static_cast<int32_t>(Leads.Tags.size());
  int32_t From = HeaderLineCount, K = 0;
  std::string_view After;  // the last line of the record before, or none
  for (;;) {
    const int32_t To = K < N ? Leads.Tags[static_cast<size_t>(K)].Line : Last;
    std::string_view Line = K < N ? Lead(K) : std::string_view();
    const int32_t I = FirstFilled(From, After, To, Line);
    if (I < 0 && K >= N) return true;
    int32_t Kind = -1;
    if (I < 0)
      for (int32_t T = 0; T < static_cast<int32_t>(std::size(RecordTags)); ++T)
        if (TrimmedIs(Line, RecordTags[T])) Kind = T;
    if (Kind < 0) {
      Error({"TGameSim.UnSerialize", "Line", I < 0 ? To : I, "opens no record:", std::string(TrimView(Line).substr(0, 80))});
      return false;
    }
    // The tags are the tables' own texts: a record costs no copy of them.
    const char* const Tag = RecordTags[Kind];
    const std::string_view Open = Tag, Close = RecordEndTags[Kind];
    // Both tags begin with "{": a line that does not is inside the record. Nor does a line
    // that begins with a nested record's tag (its number known): none of those tags begins
    // like a record's tag, nor a record's tag like one of them.
    int32_t J = K + 1;
    for (; J < N; ++J) {
      if (Leads.Tags[static_cast<size_t>(J)].Tag >= 0) continue;
      const std::string_view S = Lead(J);
      const size_t F = LeadingBlanks(S);
      if (F < S.size() && S[F] == '{' && (TagAt(S, F, Close) || TagAt(S, F, Open))) break;
    }
    if (J >= N || TrimmedIs(Lead(J), Open)) {
      Error({"TGameSim.UnSerialize", "Record", Tag, "of line", To, "has no end tag", RecordEndTags[Kind]});
      return false;
    }
    Blocks.push_back({Tag, K, J});
    From = Leads.Tags[static_cast<size_t>(J)].Line + 1;
    After = Lead(J);
    K = J + 1;
  }
}

void SetCalendar(int32_t PerYear) {
  const int32_t OldDays = DaysPerTurn;
  TurnsPerYear = PerYear;
  DaysPerTurn = 360 / std::max(4, TurnsPerYear);
  if (DaysPerTurn != OldDays) LoadTurnNames();
}

}  // namespace

// ---- files ----------------------------------------------------------------------------------

namespace {

// The bytes of a game file (unzipped), in Text, with the checks and reports of LoadGameText.
bool LoadGameBytes(const std::string& FileName, const std::string& Tag, Plat::TBigBuffer& Bytes, std::string_view& Text) {
  const char* const Here = "TGameSim.LoadGameFile";
  Text = std::string_view();
  size_t Size = 0;
  auto Room = [&Bytes, &Size](size_t N) {
    Bytes.Allocate(N);
    Size = N;
    return Bytes.Data();
  };
  std::string Why;
  const int32_t Type = GetArchiveType(FileName);
  if (Type == atMissing) {
    Warn({Here, "Unable to open", FileName});
    return false;
  }
  bool Zipped = Type == atZip;
  bool Ok = Zipped ? ReadZipMemberInto(FileName, Room, Why) : ReadCappedInto(FileName, SizeLimit(), Room, Why);
  if (!Ok) {
    Warn({Here, Zipped ? "Unable to unzip" : "Unable to read", FileName, "-", Why});
    return false;
  }
  const std::string_view Read(Bytes.Data(), Size);
  if (!Tag.empty()) {
    const std::string_view First = FirstFilledLine(Read);
    if (First.empty() || TrimView(First) != Tag) {
      Warn({Here, Zipped ? "The archive's member is not a game file:" : "Not a game file:", FileName});
      return false;
    }
  }
  Text = Read;
  return true;
}

}  // namespace

bool LoadGameText(const std::string& FileName, const std::string& Tag, TStringList& Lines) {
  Lines.Clear();
  Plat::TBigBuffer Bytes;
  std::string_view Text;
  if (!LoadGameBytes(FileName, Tag, Bytes, Text)) return false;
  TLineViews Views;
  LineScan::SplitText(LineScan::Best(), Text, Views);
  const TLineSpan L = Views.Span();
  Lines.Reserve(static_cast<size_t>(L.Count()));
  for (int32_t I = 0; I < L.Count(); ++I) Lines.Add(std::string(L[I]));
  return true;
}

namespace {

// An archive reaches the disk before it replaces the old file, as a plain file does.
bool SyncArchive(const std::string& FileName) {
  int Fd = ::open(Plat::Resolve(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return false;
  const bool Ok = ::fsync(Fd) == 0;
  return ::close(Fd) == 0 && Ok;
}

// Zips the text file written beside FileName (when Zip) and moves the result over FileName.
bool ReplaceWithNew(const std::string& FileName, const std::string& Text, bool Zip) {
  const char* const Here = "TGameSim.SaveGameFile";
  std::string Ready = Text;
  if (Zip) {
    const std::string Archive = FreeNameBeside(FileName, ".zip");
    std::string Why;
    std::string Member = BaseName(FileName) + ".tmp";
    int32_t Added = Archive.empty() ? 0 : Plat::ZipAddFiles(Archive, {{Text, Member}}, ZipPassword, nullptr, Why);
    Plat::DeleteFile(Text);
    if (Added == 1 && !SyncArchive(Archive)) {
      Added = 0;
      Why = "the archive could not be flushed to the disk";
    }
    if (Added != 1) {
      if (!Archive.empty()) Plat::DeleteFile(Archive);
      Warn({Here, "Unable to zip", FileName, "-", Why});
      return false;
    }
    Ready = Archive;
  }
  if (!RenameOver(Ready, FileName)) {
    Plat::DeleteFile(Ready);
    Warn({Here, "Unable to replace", FileName});
    return false;
  }
  return true;
}

}  // namespace

bool SaveGameText(const std::string& FileName, const TStringList& Lines, bool Zip) {
  const std::string Text = FreeNameBeside(FileName, ".tmp");
  if (Text.empty() || !WriteNew(Text, Lines, !Zip)) {
    Warn({"TGameSim.SaveGameFile", "Unable to write beside", FileName});
    return false;
  }
  return ReplaceWithNew(FileName, Text, Zip);
}

namespace {

// As SaveGameText, with the text made by Make into the writer while it is written to the file.
// False without a report when Make fails (nothing is left on disk).
bool StreamGameText(const std::string& FileName, bool Zip, const std::function<bool(TTextWriter&)>& Make) {
  constexpr size_t Piece = 1 << 20;
  const std::string Text = FreeNameBeside(FileName, ".tmp");
  TNewFile F;
  F.Sync = !Zip;  // zipped, the text only goes into the archive, which replaces the old file
  if (!Text.empty()) F.Fd = CreateNew(Text);
  if (F.Fd < 0) {
    // Nothing to write into: the text is made all the same, as it would be before writing.
    TTextWriter W;
    if (!Make(W)) return false;
    Warn({"TGameSim.SaveGameFile", "Unable to write beside", FileName});
    return false;
  }
  std::optional<TBackgroundFlush> Flush;
  if (F.Sync) F.Flush = &Flush.emplace(F.Fd);
  TTextWriter W(WritePiece, &F, Piece);
  const bool Made = Make(W);
  const bool Flushed = W.Flush();
  // The background flushes end before the last one and before the file is closed.
  const bool Background = !Flush || Flush->Finish();
  const bool Written = FinishNew(F.Fd, Made && Flushed && Background, Text, F.Sync);
  if (!Made) return false;
  if (!Written) {
    Warn({"TGameSim.SaveGameFile", "Unable to write beside", FileName});
    return false;
  }
  return ReplaceWithNew(FileName, Text, Zip);
}

}  // namespace

// ---- rules line -------------------------------------------------------------------------------

std::string TGameSim::SerializeGameRules() const {
  if (rulProductionIndexes.empty()) rulProductionIndexes = "A";
  std::string S;
  for (int32_t I = 0; I < RuleCount; ++I) {
    if (I) S += '|';
    S += USettings::OptionToText(*RuleEntry(I));
  }
  for (int32_t I = 1; I <= 10; ++I) S += "|PH" + std::to_string(I);
  return S;
}

void TGameSim::UnSerializeGameRules(const std::string& Line) {
  // Fields in strict numbering: every "|" closes a field, an empty one too.
  std::vector<std::string> Fields;
  for (size_t Pos = 0; Pos < Line.size();) {
    size_t End = Line.find('|', Pos);
    if (End == std::string::npos) End = Line.size();
    Fields.push_back(Line.substr(Pos, End - Pos));
    Pos = End + 1;
  }
  if (static_cast<int32_t>(Fields.size()) < RuleCount) return;
  for (int32_t I = 0; I < RuleCount; ++I) {
    const TOptionEntry& E = *RuleEntry(I);
    const std::string& F = Fields[static_cast<size_t>(I)];
    switch (E.Kind) {
      case okBool:
        *static_cast<bool*>(E.Target) = StrToIntSafe(F, true, 0) == 1;
        break;
      case okText:
        *static_cast<std::string*>(E.Target) = F == "A" ? std::string() : F;
        break;
      default:
        *static_cast<int32_t*>(E.Target) = StrToIntSafe(F, true, 0);
        break;
    }
  }
}

// ---- writing ----------------------------------------------------------------------------------

void TGameSim::SerializeHeader(TTextWriter& W, const TFaction* Faction) const {
  auto SideLeader = [this](const std::string& Side) -> std::string {
    if (Side.size() < 3) return "--";
    const std::string Tag = Side.substr(0, 3);
    for (int32_t I = 0; I < Factions->Count(); ++I)
      if (TagOf(Factions->Get(I)) == Tag) return Factions->Get(I)->GetName();
    return "--";
  };
  const bool Scenario = DataType == dtScenario;
  const TFaction* FileFaction = Faction ? Faction : CurrentFaction;
  W.Line(StartTag);
  W.Int(FileFaction ? FileFaction->UID : -1);
  W.Int(TurnNumber);
  W.Int(MaxTurn);
  W.Line(Scenario && !GameFileName.empty() ? BaseName(GameFileName) : ScenarioName);
  W.Line(ScenDisplayName);
  W.Line(ScenText);
  W.Line(Side1);
  W.Line(Side2);
  W.Line(IsTutorial ? "1" : "0");
  W.Line(ScenFavored);
  W.Line(ScenBGround1);
  W.Line(ScenBGround2);
  W.Line(SideLeader(Side1));
  W.Line(SideLeader(Side2));
  W.Line(LoyaltyRule ? "1" : "0");
  W.Line(VersionText);
  W.Int(TurnsPerYear);
  W.Int(Scenario ? TurnNumber : StartTurn);
  W.Int(Seed);
  W.Line(std::to_string(MapLimits[0]) + "|" + std::to_string(MapLimits[1]) + "|" + std::to_string(MapLimits[2]) +
         "|" + std::to_string(MapLimits[3]));
  W.Line("");
  W.Line("GlobSupplyMod|" + std::to_string(GlobSupplyModProd) + "|" + std::to_string(GlobSupplyModCons));
  W.Line(PriceListLine());
  const bool Diplomacy = rulDiplomacyMode > 0;
  W.Line(Diplomacy ? Relations.Serialize() : NoDiplomacy);
  W.Line(Diplomacy ? Treaties->Serialize() : NoDiplomacy);
  W.Line(Diplomacy ? std::to_string(NextDiploItemUID) : NoDiplomacy);
  W.Line(SerializeGameRules());
  for (int32_t N = 1; N <= 23; ++N) {
    W.Begin();
    W.Add("Placeholder");
    W.AddInt(N);
    W.End();
  }
}

bool TGameSim::Serialize(TStringList& List, TFaction* Faction) {
  List.Clear();
  // Room for as many lines as the last game written, so that the list grows once or not at all.
  static size_t LinesLastWritten = 0;
  List.Reserve(LinesLastWritten);
  TTextWriter W(List);
  if (!Serialize(W, Faction)) {
    List.Clear();
    return false;
  }
  LinesLastWritten = static_cast<size_t>(List.Count());
  return true;
}

bool TGameSim::Serialize(TTextWriter& W, TFaction* Faction) {
  W.Clear();
  SerializeHeader(W, Faction);
  // A turn file is written as its faction may see the world.
  const THostState SavedHost = Host;
  Host.WritingFactionUID = Faction ? Faction->UID : -1;
  bool Ok = true;
  W.Nest();
  for (int32_t I = 0; I < Factions->Count() && Ok; ++I) Ok = SerializeFactionRecord(*Factions->Get(I), W);
  for (int32_t I = 0; I < RegionCmns->Count() && Ok; ++I) Ok = SerializeRegionRecord(*RegionCmns->Get(I), W);
  Host = SavedHost;
  if (!Ok) {
    W.Clear();
    return false;
  }
  Weather->Serialize(W);
  if (!Faction)
    for (int32_t I = 0; I < EventStates->Count(); ++I) EventStates->Get(I)->Serialize(W);
  W.Unnest();
  W.Line(EndTag);
  return true;
}

// ---- reading ----------------------------------------------------------------------------------

// What a load replaces, put aside so that a failed load can put it back.
struct TGameSim::TLoadState {
  std::unique_ptr<TFactions> Factions;
  std::unique_ptr<TRegionCmns> RegionCmns;
  std::vector<int32_t> WeatherCodes;
  std::unique_ptr<TEventStates> EventStates;
  std::unique_ptr<TTreatyMatrix> Treaties;
  std::string RelationsText;
  TGameHeader Header;
  int32_t TurnNumber = 0;
  bool LoyaltyRule = false, IsTutorial = false, IsLoaded = false;
  TFaction *Current = nullptr, *Leader = nullptr, *RunnerUp = nullptr;
  std::vector<std::string> Rules;
  int32_t TurnsPerYear = 0, DaysPerTurn = 0, SupplyProd = 100, SupplyCons = 100, NextDiplo = 0;
  int32_t NextUID = FirstGameUID;
  std::string PriceList;
};

void TGameSim::TakeAside(TLoadState& Old) {
  Old.Factions = std::move(Factions);
  Old.RegionCmns = std::move(RegionCmns);
  Old.WeatherCodes = Weather->Codes();
  Old.EventStates = std::move(EventStates);
  Old.Treaties = std::move(Treaties);
  Old.RelationsText = Relations.Serialize();
  Old.Header = static_cast<const TGameHeader&>(*this);
  Old.TurnNumber = TurnNumber;
  Old.LoyaltyRule = LoyaltyRule;
  Old.IsTutorial = IsTutorial;
  Old.IsLoaded = IsLoaded;
  Old.Current = CurrentFaction;
  Old.Leader = LeaderFaction;
  Old.RunnerUp = RunnerUpFaction;
  for (int32_t I = 0; I < RuleCount; ++I) Old.Rules.push_back(USettings::OptionToText(*RuleEntry(I)));
  Old.TurnsPerYear = ::TurnsPerYear;
  Old.DaysPerTurn = DaysPerTurn;
  Old.SupplyProd = GlobSupplyModProd;
  Old.SupplyCons = GlobSupplyModCons;
  Old.NextDiplo = NextDiploItemUID;
  Old.NextUID = cuUID;
  Old.PriceList = EcoModule->PriceListToText();

  // The fresh world the file is read into.
  Factions = std::make_unique<TFactions>(this);
  RegionCmns = RegionDefs ? std::make_unique<TRegionCmns>(*RegionDefs, this) : std::make_unique<TRegionCmns>();
  EventStates = std::make_unique<TEventStates>();
  Treaties = std::make_unique<TTreatyMatrix>(this);
  Relations.Clear();
  CurrentFaction = LeaderFaction = RunnerUpFaction = nullptr;
  IsLoaded = false;
}

void TGameSim::PutBack(TLoadState& Old) {
  Factions = std::move(Old.Factions);
  RegionCmns = std::move(Old.RegionCmns);
  Weather->RestoreCodes(Old.WeatherCodes);
  EventStates = std::move(Old.EventStates);
  Treaties = std::move(Old.Treaties);
  Relations.Clear();
  if (!Old.RelationsText.empty()) Relations.Unserialize(Old.RelationsText);
  static_cast<TGameHeader&>(*this) = Old.Header;
  TurnNumber = Old.TurnNumber;
  LoyaltyRule = Old.LoyaltyRule;
  IsTutorial = Old.IsTutorial;
  IsLoaded = Old.IsLoaded;
  CurrentFaction = Old.Current;
  LeaderFaction = Old.Leader;
  RunnerUpFaction = Old.RunnerUp;
  for (int32_t I = 0; I < RuleCount; ++I) USettings::OptionFromText(*RuleEntry(I), Old.Rules[static_cast<size_t>(I)]);
  DaysPerTurn = Old.DaysPerTurn;
  SetCalendar(Old.TurnsPerYear);
  DaysPerTurn = Old.DaysPerTurn;
  GlobSupplyModProd = Old.SupplyProd;
  GlobSupplyModCons = Old.SupplyCons;
  NextDiploItemUID = Old.NextDiplo;
  cuUID = Old.NextUID;
  EcoModule->PriceListFromText(Old.PriceList);
}

// The lines of a game being read, without the blank lines around them: a list's, or a file's
// text. A list's views are changed when they are Writable (the records' indentation is dropped
// there instead of in a copy). A text is scanned once, 64 bytes at a time, for where its lines
// end and which may begin with a tag: a record's views are made only when it is read, into one
// room taken again by the next, which stays in the cache, instead of a view of every line of
// the file at once.
class TGameSim::TGameLines {
public:
  TGameLines(TLineSpan List, std::string_view* Writable) {
    int32_t Last = List.Count() - 1;
    while (Last >= 0 && IsBlank(List[Last])) --Last;
    int32_t First = 0;
    while (First <= Last && IsBlank(List[First])) ++First;
    FList = List.Sub(First, Last + 1 - First);
    FWritable = Writable ? Writable + First : nullptr;
    FCount = FList.Count();
    if (FCount > 0) FLast = FList[FCount - 1];
  }
  explicit TGameLines(std::string_view Text);
  int32_t Count() const { return FCount; }
  // The first lines, up to the header's, and the last line.
  TLineSpan Head() const { return FIsText ? FHead.Span() : FList.First(std::min(FCount, HeaderLineCount)); }
  std::string_view Last() const { return FLast; }
  // The records after the header (see CutBlocks), in order.
  bool FindBlocks(std::vector<TBlock>& Blocks);
  // The lines of a record without their indentation, until the next record's are asked for.
  TLineSpan Record(const TBlock& B);
  // A record read: the whole pages of a text's bytes that lie inside it, or inside it and the
  // records read before it that it follows in the file, are given back to the system. No
  // record is read twice nor kept in views by what it was read into, only blank lines lie
  // between records, and the world built from the records would otherwise stand beside the
  // whole file at the load's end.
  void Release(const TBlock& B);
  // Its lines that may begin with a tag, numbered from its first.
  TTagLines RecordTags(const TBlock& B) const {
    const size_t F = static_cast<size_t>(B.First);
    return TTagLines(&FLeads.Tags[F], B.Last - B.First + 1, FLeads.Tags[F].Line);
  }

private:
  // The first line that is not blank in the text between After (the header's last line when
  // empty) and Before, the line To; its number from line From on, its text in Line; or -1.
  int32_t FirstFilledText(int32_t From, std::string_view After, std::string_view Before, std::string_view& Line) const;
  // Line I of a text.
  std::string_view LineAt(int32_t I) const;
  TLineSpan FList;
  std::string_view* FWritable = nullptr;
  TLineViews FRoom;
  bool FIsText = false;
  std::string_view FText;
  LineScan::TLineEnds FEnds;  // of a text's lines: where each one's break begins, or the text ends
  TLineViews FHead, FRecord;
  int32_t FCount = 0;
  std::string_view FLast;
  TLeads FLeads;
  // The run of records read that Release gives back: the lead after its last record's, and
  // where the bytes given back so far end.
  int32_t FRunNext = -1;
  uintptr_t FRunDone = 0;
};

TGameSim::TGameLines::TGameLines(std::string_view Text) : FIsText(true) {
  // The text from the first line that is not blank to the end of the last one (its break left
  // out: no line follows it).
  const std::string_view First = FirstFilledLine(Text);
  if (First.empty()) return;
  const size_t Begin = static_cast<size_t>(First.data() - Text.data());
  const size_t End = std::min(Text.find_first_of("\r\n", Text.find_last_not_of(" \t\r\n")), Text.size());
  FText = Text.substr(Begin, End - Begin);
  const char* const Base = FText.data();
  const uint64_t To = FText.size();
  // Room for the ends of lines of eight bytes or more (a game file's are longer), grown when
  // they outnumber it. An end is a quarter of a view, and no line is written twice.
  FEnds.Reserve(static_cast<size_t>(To / 8) + 64);
  // The scan's places of a few kilobytes of text at a time, taken into the ends after each.
  LineScan::TPlaces Found, Marked;
  // The lines holding "{" are looked at while their bytes are still in the cache, cut out
  // where the scan found them: a line of the chunk begins after the end found before it, its
  // first one after the last end of the chunks before (or at the text's start).
  uint64_t LastEnd = 0;
  LineScan::ScanText(LineScan::Best(), Base, 0, To, true, RecordTagLead, Found, Marked, [&] {
    const size_t Before = FEnds.Size(), Taken = Found.Size();
    const uint64_t* const Ends = Found.Data();
    for (size_t K = 0; K < Marked.Size(); ++K) {
      const size_t J = static_cast<size_t>(Marked[K]);
      const int32_t I = static_cast<int32_t>(Before + J);
      if (I < HeaderLineCount) continue;
      const uint64_t After = J > 0 ? Ends[J - 1] : LastEnd;
      const uint64_t Start = J > 0 || Before > 0 ? LineScan::StartAfter(Base, After, To) : 0;
      FLeads.Add(I, std::string_view(Base + Start, static_cast<size_t>(Ends[J] - Start)));
    }
    if (Taken > 0) LastEnd = Ends[Taken - 1];
    FEnds.Append(Ends, Taken);
    Found.Clear();
    Marked.Clear();
  });
  FCount = static_cast<int32_t>(FEnds.Size());
  // The last line, which holds something (it has no break), is never a lead.
  if (!FLeads.Tags.empty() && FLeads.Tags.back().Line == FCount - 1) FLeads.Tags.pop_back();
  FLast = LineAt(FCount - 1);
  const int32_t Lines = std::min(FCount, HeaderLineCount);
  std::string_view* const Head = FHead.Grow(static_cast<size_t>(Lines), 0);
  for (int32_t I = 0; I < Lines; ++I) new (Head + I) std::string_view(LineAt(I));
  FHead.SetCount(Lines);
}

std::string_view TGameSim::TGameLines::LineAt(int32_t I) const {
  const uint64_t Start = I == 0 ? 0 : LineScan::StartAfter(FText.data(), FEnds[static_cast<size_t>(I - 1)], FText.size());
  return std::string_view(FText.data() + Start, static_cast<size_t>(FEnds[static_cast<size_t>(I)] - Start));
}

int32_t TGameSim::TGameLines::FirstFilledText(int32_t From, std::string_view After, std::string_view Before,
                                              std::string_view& Line) const {
  const char* const Base = FText.data();
  const uint64_t To = FText.size();
  if (After.empty()) After = FHead.Span()[HeaderLineCount - 1];
  const uint64_t Begin = LineScan::StartAfter(Base, static_cast<uint64_t>(After.data() + After.size() - Base), To);
  const std::string_view Gap(Base + Begin, static_cast<size_t>(Before.data() - (Base + Begin)));
  if (Gap.find_first_not_of(" \t\r\n") == std::string_view::npos) return -1;
  // A line that is not blank lies between: the lines are walked to find its number.
  TLineViews Lines;
  Lines.SplitText(Gap);
  for (int32_t I = 0; I < Lines.Count(); ++I)
    if (!IsBlank(Lines.Span()[I])) {
      Line = Lines.Span()[I];
      return From + I;
    }
  return -1;
}

bool TGameSim::TGameLines::FindBlocks(std::vector<TBlock>& Blocks) {
  if (FIsText)
    return CutBlocks(FLeads, FCount - 1, Blocks, [this](int32_t I) { return LineAt(I); },
                     [this](int32_t From, std::string_view After, int32_t To, std::string_view& Line) {
                       return FirstFilledText(From, After, To < FCount - 1 ? Line : FLast, Line);
                     });
  for (int32_t I = HeaderLineCount; I < FCount - 1; ++I)
    if (LineScan::HoldsByte(FList[I], RecordTagLead)) FLeads.Add(I, FList[I]);
  return CutBlocks(FLeads, FCount - 1, Blocks, [this](int32_t I) { return FList[I]; },
                   [this](int32_t From, std::string_view, int32_t To, std::string_view& Line) {
    for (int32_t I = From; I < To; ++I)
      if (!IsBlank(FList[I])) {
        Line = FList[I];
        return I;
      }
    return -1;
  });
}

TLineSpan TGameSim::TGameLines::Record(const TBlock& B) {
  const int32_t First = FLeads.Tags[static_cast<size_t>(B.First)].Line, Last = FLeads.Tags[static_cast<size_t>(B.Last)].Line;
  const int32_t N = Last - First + 1;
  if (FIsText) {
    // Each line begins after the break that ends the one before. A record's last line is
    // followed by the file's closing line: the two bytes at every line's start and at its
    // break lie inside the text, and are each read as one pair, without a branch (the
    // indentation dropped as WithoutIndent drops it: a line of less than two bytes is followed
    // by its break, never two blanks; the break passed as StartAfter passes it).
    const char* const Base = FText.data();
    const uint16_t Blanks = Pair("  "), CrLf = Pair("\r\n");
    uint64_t Start = LineAt(First).data() - Base;
    std::string_view* V = FRecord.Grow(static_cast<size_t>(N), 0);
    FEnds.Walk(static_cast<size_t>(First), static_cast<size_t>(N), [&](uint64_t End) {
      const char* const L = Base + Start;
      const size_t Indent = 2 * static_cast<size_t>(Pair(L) == Blanks);
      new (V++) std::string_view(L + Indent, static_cast<size_t>(End - Start) - Indent);
      Start = End + 1 + static_cast<uint64_t>(Pair(Base + End) == CrLf);
    });
    FRecord.SetCount(N);
    return FRecord.Span();
  }
  std::string_view* Dest = FWritable;
  if (!Dest) {
    if (FRoom.Count() < FCount) FRoom.Resize(FCount);
    Dest = FRoom.Data();
  }
  for (int32_t I = First; I <= Last; ++I) Dest[I] = WithoutIndent(FList[I]);
  return TLineSpan(Dest + First, N);
}

void TGameSim::TGameLines::Release(const TBlock& B) {
  if (!FIsText) return;
  // A text of megabytes lies on huge pages: a page given back from inside one splits it, which
  // costs more than reading the record did. Smaller texts lie on the allocator's pages.
  static const uintptr_t SmallPage = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t Page = FText.size() >= (size_t{4} << 20) ? std::max(SmallPage, uintptr_t{2} << 20) : SmallPage;
  if (B.First != FRunNext) {
    // A new run, from the first whole page of this record.
    const std::string_view First = LineAt(FLeads.Tags[static_cast<size_t>(B.First)].Line);
    FRunDone = (reinterpret_cast<uintptr_t>(First.data()) + Page - 1) & ~(Page - 1);
  }
  FRunNext = B.Last + 1;
  const std::string_view Last = LineAt(FLeads.Tags[static_cast<size_t>(B.Last)].Line);
  const uintptr_t To = reinterpret_cast<uintptr_t>(Last.data() + Last.size()) & ~(Page - 1);
  if (FRunDone >= To) return;
  // The bytes read as zeros afterwards; a failed call leaves them as they were.
  (void)::madvise(reinterpret_cast<void*>(FRunDone), To - FRunDone, MADV_DONTNEED);
  FRunDone = To;
}

bool TGameSim::UnSerialize(TStringList& List) {
  TrimBlankLines(List);
  TLineViews Views(List);
  TGameLines Lines(Views.Span(), Views.Data());
  return UnSerializeLines(Lines);
}

bool TGameSim::UnSerialize(TLineSpan List) {
  TGameLines Lines(List, nullptr);
  return UnSerializeLines(Lines);
}

bool TGameSim::UnSerializeLines(TGameLines& Lines) {
  const char* const Here = "TGameSim.UnSerialize";
  StartTimer(10);
  IsLoading = true;
  bool Ok = false;
  const TLineSpan Head = Lines.Head();
  if (Lines.Count() <= 1) {
    Error({Here, "Too few entries", Lines.Count()});
  } else if (TrimView(Head[0]) != StartTag) {
    Warn({Here, "Wrong start tag, found:", std::string(Head[0].substr(0, 80)), "expected:", StartTag});
  } else if (TrimView(Lines.Last()) != EndTag) {
    Warn({Here, "Wrong end tag, found:", std::string(Lines.Last().substr(0, 80)), "expected:", EndTag});
  } else if (Lines.Count() < HeaderLineCount + 1) {
    Error({Here, "Too few entries", Lines.Count()});
  } else {
    TLoadState Old;
    TakeAside(Old);
    int32_t Step = 10;
    try {
      Ok = ReadGame(Lines, Step);
    } catch (const std::exception& E) {
      Log({Here, "Exception caught:", E.what(), "DebugStep:", Step}, sevError, true, false, 0);
      Ok = false;
    }
    if (!Ok) PutBack(Old);
    // The engine's selections and open event belong to the world just replaced.
    else if (ScriptEngine) ScriptEngine->WorldReplaced();
  }
  IsLoading = false;
  int64_t Micro = StopTimer(10, "", false);
  Log({"All gamesim data loaded in:", static_cast<int32_t>(Micro / 1000), "ms"}, sevReport, true, false, 0);
  return Ok;
}

bool TGameSim::ReadGame(TGameLines& Lines, int32_t& Step) {
  const char* const Here = "TGameSim.UnSerialize";
  const TLineSpan List = Lines.Head();
  Step = 10;
  ResetGameUIDs();
  // A record's start tag in the header: the header is short of lines.
  for (int32_t I = 1; I < HeaderLineCount; ++I)
    if (IsRecordTag(List[I])) {
      Error({Here, "The header ends at line", I, "instead of", HeaderLineCount});
      return false;
    }

  Step = 20;
  int32_t FileFactionUID = 0, Turn = 0, Last = 0, PerYear = 0, First = 0, StoredSeed = 0;
  if (!HeaderInt(List, 1, FileFactionUID) || !HeaderInt(List, 2, Turn) || !HeaderInt(List, 3, Last) ||
      !HeaderInt(List, 17, PerYear) || !HeaderInt(List, 18, First))
    return false;
  if (!RenewSeed && !HeaderInt(List, 19, StoredSeed)) return false;
  // A turn must leave room for the next one: the host raises it at the end of the turn, and a
  // wrapped turn number would be a game no later pass could load.
  if (Turn < 0 || Turn > MaxGameTurn) {
    Error({Here, "Turn number out of range:", Turn, "(0 to", MaxGameTurn, ")"});
    return false;
  }
  TurnNumber = Turn;
  MaxTurn = Last;
  ScenarioName = std::string(List[4]);
  ScenDisplayName = std::string(List[5]);
  ScenText = std::string(List[6]);
  Side1 = std::string(List[7]);
  Side2 = std::string(List[8]);
  IsTutorial = std::string(List[9]) == "1";
  ScenFavored = std::string(List[10]);
  ScenBGround1 = std::string(List[11]);
  ScenBGround2 = std::string(List[12]);
  LoyaltyRule = std::string(List[15]) == "1";
  FileVersion = std::string(List[16]);
  TurnsPerYear = PerYear == 0 ? 12 : PerYear;
  SetCalendar(TurnsPerYear);
  StartTurn = First;
  if (RenewSeed) {
    const int32_t Current = static_cast<int32_t>(RandSeed);
    Seed = Current % 2048 + 10000;
  } else {
    Seed = StoredSeed;
  }
  if (LimitMapScn) {
    for (int32_t K = 0; K < 4; ++K) MapLimits[static_cast<size_t>(K)] = GetIntWord(std::string(List[20]), K + 1, '|', 0, true);
    MapUnlimited = false;
  } else {
    DefaultMapLimits();
  }
  ReservedHeaderText = std::string(List[21]);
  if (CountFields(std::string(List[22]), '|') == 3 && GetWord(std::string(List[22]), 1, '|', false) == "GlobSupplyMod") {
    GlobSupplyModProd = StrToIntSafe(GetWord(std::string(List[22]), 2, '|', false), true, 100);
    GlobSupplyModCons = StrToIntSafe(GetWord(std::string(List[22]), 3, '|', false), true, 100);
  } else {
    GlobSupplyModProd = GlobSupplyModCons = 100;
  }
  // The rules line first: the price list and the diplomacy lines are read as the file's own
  // rules say, not as the option files of this machine happen to be set.
  UnSerializeGameRules(std::string(List[27]));
  ReadPriceListLine(std::string(List[23]));
  if (Trim(std::string(List[24])) != NoDiplomacy) {
    Relations.Clear();
    if (!Trim(std::string(List[24])).empty() && !Relations.Unserialize(std::string(List[24]))) return false;
  }
  if (Trim(std::string(List[25])) != NoDiplomacy && !Treaties->UnSerialize(std::string(List[25]))) return false;
  if (Trim(std::string(List[26])) != NoDiplomacy) NextDiploItemUID = StrToIntSafe(std::string(List[26]), true, 0);

  // Every record is found before any is read: a file refused here is read no further. From
  // here on a list's views of the records may be changed: only the unindented lines are read.
  std::vector<TBlock> Blocks;
  if (!Lines.FindBlocks(Blocks)) return false;
  TStringList Record;

  Step = 30;
  for (const TBlock& B : Blocks) {
    if (B.Tag != "{GlobalRegionData}") continue;
    if (!ReadRegionRecord(Lines.Record(B))) return false;
    Lines.Release(B);
  }

  Step = 40;
  // The first weather section; without one the weather model says so and keeps its codes. A
  // section naming a region beyond the map refuses the file.
  Record.Clear();
  for (const TBlock& B : Blocks) {
    if (B.Tag != "{Weather Patterns}") continue;
    CopyLines(Lines.Record(B), Record);
    Lines.Release(B);
    break;
  }
  if (!Weather->UnSerialize(Record) && Record.Count() >= 2) return false;

  Step = 50;
  for (const TBlock& B : Blocks) {
    if (B.Tag != "{Faction}") continue;
    const TTagLines FactionTags = Lines.RecordTags(B);
    if (!ReadFactionRecord(Lines.Record(B), &FactionTags)) return false;
    Lines.Release(B);
  }

  Step = 60;
  for (const TBlock& B : Blocks) {
    if (B.Tag != "{EventState}") continue;
    CopyLines(Lines.Record(B), Record);
    Lines.Release(B);
    auto State = std::make_unique<TEventState>();
    State->UnSerialize(Record);
    EventStates->Add(std::move(State));
  }

  Step = 70;
  // A faction stands on its definition in the module (its name, its files' names, its sides):
  // a game whose factions the module does not define is not loaded.
  if (FactionDefs) {
    std::string Missing;
    for (const auto& F : *Factions)
      if (!F->GetFactionDef())
        Missing += (Missing.empty() ? "" : ", ") + std::to_string(F->GetDefIndex() >= 0 ? F->GetDefIndex() : F->UID);
    if (!Missing.empty()) {
      Error({Here, "The module holds no faction definition of UID", Missing, "- its faction definitions are in",
             Plat::ToNative(FactionsFolder)});
      return false;
    }
  }
  // Line 1 = -1 is a file of no current faction (a host file written without one).
  CurrentFaction = FileFactionUID == -1 ? nullptr : Factions->GetFactionByUID(FileFactionUID, false);
  if (!CurrentFaction && FileFactionUID != -1 && Factions->Count() > 0) Error({Here, "No current faction"});

  Step = 80;
  LeaderFaction = RunnerUpFaction = nullptr;
  for (const auto& F : *Factions) {
    F->VPRankKindZero = F->GetVPRank(true);
    F->VPRankAll = F->GetVPRank(false);
    if (F->VPRankKindZero == 1) LeaderFaction = F.get();
    if (F->VPRankKindZero == 2) RunnerUpFaction = F.get();
  }
  if (!LeaderFaction) LeaderFaction = CurrentFaction;
  if (!RunnerUpFaction) RunnerUpFaction = CurrentFaction;

  Step = 90;
  FinalizeLoading();
  Step = 100;
  return true;
}

// ---- nested records ---------------------------------------------------------------------------

bool TGameSim::SerializeFactionRecord(TFaction& F, TTextWriter& W) { return F.Serialize(W); }

bool TGameSim::SerializeRegionRecord(TRegionCmn& R, TTextWriter& W) { return R.Serialize(W); }

bool TGameSim::ReadFactionRecord(TLineSpan Lines, const TTagLines* Tags) {
  const int32_t UID = TFaction::PeekUID(Lines);
  if (UID < FirstGameUID || Factions->GetFactionByUID(UID, false)) {
    Error({"TGameSim.UnSerialize", "A faction record of no new faction UID:", Lines.Count() > 1 ? std::string(Lines[1]) : std::string()});
    return false;
  }
  Factions->Add(TFaction::CreateByUID(Factions.get(), UID));
  TFaction* F = Factions->Last();
  F->GameSim = this;
  return F->UnSerialize(Lines, Tags);
}

bool TGameSim::ReadRegionRecord(TLineSpan Lines) {
  // The region is named on the block's line 1 ("UID = n").
  int32_t UID = MinInt;
  const std::string Named = Lines.Count() > 1 ? std::string(Lines[1]) : std::string();
  if (Lines.Count() < 2 || !SameText(TFileParser::GetKeyOfLine(Named), "UID") ||
      !TryStrToInt(TFileParser::GetValueOfLine(Named), UID, MinInt) || UID < 0 || UID >= RegionCmns->Count()) {
    Error({"TGameSim.UnSerialize", "A region record names no region of the map:", Named.substr(0, 80)});
    return false;
  }
  return RegionCmns->Get(UID)->UnSerialize(Lines);
}

int32_t TGameSim::GetFileFactionUID(const TStringList& List) {
  int32_t V = MinInt;
  if (List.Count() < 2 || !TryStrToInt(List[1], V, MinInt)) return MinInt;
  return V;
}

// ---- files of the game ------------------------------------------------------------------------

bool TGameSim::SaveToFile(const std::string& FileName, TFaction* Faction) {
  const std::string OldName = GameFileName;
  if (!Faction && DataType == dtScenario) GameFileName = FileName;  // line 4 names the file
  // The text goes to the file while it is made.
  const bool Ok = StreamGameText(FileName, UseZip && !EditorMode, [&](TTextWriter& W) { return Serialize(W, Faction); });
  GameFileName = OldName;
  if (!Ok) return false;
  CurrentGameFolder = FolderOf(FileName);
  return true;
}

bool TGameSim::LoadFromFile(const std::string& FileName) {
  // The records are read from views of the file's bytes: no line is copied.
  Plat::TBigBuffer Bytes;
  std::string_view Text;
  if (!LoadGameBytes(FileName, StartTag, Bytes, Text)) return false;
  TGameLines Game(Text);
  if (!UnSerializeLines(Game)) return false;
  GameFileName = FileName;
  CurrentGameFolder = FolderOf(FileName);
  return true;
}

void TGameSim::ReadGameFileInfos(const std::string& FileName, TScenInfos& Infos) const {
  Infos.DisplayName.clear();
  if (!Plat::FileExists(FileName)) return;
  TStringList L;
  if (!LoadGameText(FileName, StartTag, L)) return;
  TrimBlankLines(L);
  if (L.Count() < HeaderLineCount) return;
  auto Alias = [](const std::string& Key) { return TFileParser::GetAlias(Key, false); };
  Infos.DisplayName = Alias(L[5]);
  Infos.Description = Alias(L[6]);
  Infos.Side1 = L[7];
  Infos.Side2 = L[8];
  Infos.Favored = Alias(L[10]);
  Infos.Leader1 = Alias(L[13]);
  Infos.Leader2 = Alias(L[14]);
  const int32_t Turn = StrToIntSafe(L[2], true, 0), Last = StrToIntSafe(L[3], true, 0);
  Infos.Turn = Turn;
  Infos.TurnsLeft = Last - Turn;
  Infos.FirstTurn = StrToIntSafe(L[18], true, 0);
  // The dates follow the file's calendar; the loaded game keeps its own.
  const int32_t OldPerYear = ::TurnsPerYear, OldDays = DaysPerTurn;
  const int32_t PerYear = StrToIntSafe(L[17], true, 0);
  SetCalendar(PerYear == 0 ? 12 : PerYear);
  Infos.TurnDate = GetTurnDateText(Turn, false);
  Infos.LastTurnDate = GetTurnDateText(Last, false);
  SetCalendar(OldPerYear);
  ::TurnsPerYear = OldPerYear;
  DaysPerTurn = OldDays;
}

bool TGameSim::IsValidGameFile(const std::string& FileName) {
  try {
    if (!Plat::FileExists(FileName)) return false;
    std::string Head;
    if (!Plat::ReadFileHead(FileName, 100, Head) || Head.size() <= 99) return false;
    TStringList L;
    if (!LoadGameText(FileName, "", L)) return false;
    return L.Count() > 100;
  } catch (const std::exception& E) {
    Log({"TGameSim.IsValidGameFile", "Exception caught:", E.what()}, sevError, true, false, 0);
    return false;
  }
}

bool TGameSim::IsAiFile(const std::string& FileName) {
  bool Result = true;
  try {
    if (!Plat::FileExists(FileName)) return Result;
    TStringList L;
    if (!LoadGameText(FileName, "", L)) return Result;
    TrimBlankLines(L);
    const int32_t UID = GetFileFactionUID(L);
    std::vector<TBlock> Blocks;
    for (int32_t I = 0; I < L.Count(); ++I) {
      if (Trim(L[I]) != "{Faction}") continue;
      // Line 1 of the block is the faction's UID, line 6 its AI level.
      if (I + 6 >= L.Count()) break;
      int32_t BlockUID = MinInt;
      if (TryStrToInt(L[I + 1], BlockUID, MinInt) && BlockUID == UID)
        return StrToIntSafe(L[I + 6], true, 0) != 0;
    }
  } catch (const std::exception& E) {
    Log({"TGameSim.IsAiFile", "Exception caught:", E.what()}, sevError, true, false, 0);
  }
  return Result;
}
