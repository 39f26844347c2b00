/*
 * Turns the model list into text lines and back, and uses a fingerprint to decide whether stored
 * lines still fit the model files. On saving, the source files' state is hashed and WriteCache
 * puts a header, one line per model and a trailer around the result. On loading, the fingerprint
 * is computed again and ReadCache takes the lines only if header, models and trailer agree.
 * ModelLine and ParseModelLine are two halves of one format without field names, so they must
 * change together, along with CacheFieldCount and CacheVersion. Ability definitions must be loaded
 * first, because the fingerprint and the rebuilt abilities both draw on them.
 */
#include "database/UModelCache.h"

#include <charconv>
#include <ctime>
#include <cstdio>
#include <memory>
#include <algorithm>

#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "database/UAbiDef.h"
#include "database/UDefList.h"
#include "database/UEcoModule.h"
#include "database/UModel.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

// Bumped whenever the line layout changes, so that an older cache is rebuilt.
constexpr const char* CacheMagic = "QorModelCache";
constexpr int32_t CacheVersion = 2;
constexpr const char* CacheTrailer = "End";
// A list counts as one field: 93 plain values, then cost pairs, abilities, range bands and custom
// names (94 to 97), three more plain values and the cost vector. ParseModelLine refuses a line
// with any other number.
constexpr int32_t CacheFieldCount = 101;
constexpr int32_t RangeBandCount = 32;
constexpr const char* Loc = "TModels.ReadCache";

// ---- Fingerprint --------------------------------------------------------------------------

struct THash {
  uint64_t H = 1469598103934665603ull;  // FNV-1a, 64 bits
  // Without the closing length, "ab" then "c" would feed the same bytes as "a" then "bc"; with it,
  // a 2 follows "ab" and a 1 follows "a".
  void Bytes(const std::string& S) {
    for (unsigned char C : S) {
      H ^= C;
      H *= 1099511628211ull;
    }
    // Length closes each part, so that two parts never read as one.
    Int(static_cast<int64_t>(S.size()));
  }
  // Feeds eight bytes, lowest first, by shifting, so the result does not depend on the machine's
  // byte order. A negative value such as -1 feeds eight bytes of 255.
  void Int(int64_t V) {
    for (int I = 0; I < 8; ++I) {
      H ^= static_cast<unsigned char>(static_cast<uint64_t>(V) >> (8 * I));
      H *= 1099511628211ull;
    }
  }
};

int64_t NowNs() {
  timespec T{};
  clock_gettime(CLOCK_REALTIME, &T);
  return static_cast<int64_t>(T.tv_sec) * 1000000000 + T.tv_nsec;
}

// A file counts by its name, size and modification time, which are read without opening it.
// A file changed within the last two seconds (or dated in the future) counts by its bytes as
// well: the clock that stamps files may not tick between two writes that close together, so
// its time alone could miss a change of the same size.
constexpr int64_t RacyNs = 2000000000;

// One file of a fingerprint: its path, its name below the searched folder and its state as
// the folder listing found it.
struct TFileState {
  std::string Path, Name;
  bool IsFile = false;  // a regular file (or a link to one); else it counts as unreadable
  int64_t Size = 0, ModifiedNs = 0;
};

// The files of Folder (and of its subfolders when Recursive, links to folders not followed)
// whose names end in "." + Ext, in the order of the definition-file search: each folder's
// entries in listing order, a subfolder's files in the place of the subfolder. The state
// comes from the listing itself, so that no file is looked at twice.
void ListFileStates(const std::string& Folder, const std::string& Sub, const std::string& Mask,
                    bool Recursive, std::vector<TFileState>& Out) {
  std::vector<Plat::TFolderEntry> Entries;
  if (!Plat::ListFolder(Folder + Sub, Entries)) return;
  for (Plat::TFolderEntry& E : Entries) {
    if (E.IsFolder) {
      if (Recursive && !E.IsLink) ListFileStates(Folder, Sub + E.Name + "\\", Mask, true, Out);
      continue;
    }
    if (!Plat::MatchesMask(E.Name, Mask)) continue;
    TFileState F;
    F.Name = Sub + E.Name;
    F.Path = Folder + F.Name;
    F.IsFile = E.IsFile;
    F.Size = E.Size;
    F.ModifiedNs = E.ModifiedNs;
    Out.push_back(std::move(F));
  }
}

void HashFileState(THash& H, const TFileState& F, int64_t Now) {
  H.Bytes(F.Name);
  if (!F.IsFile) {
    H.Bytes("\x01unreadable");
    return;
  }
  H.Int(F.Size);
  H.Int(F.ModifiedNs);
  // A future date makes the difference negative and passes too. With Now at 10.0 s, a file stamped
  // 8.5 s is read, while one stamped 8.0 s is not, as exactly 2 s is no longer below the limit.
  // Once a young file has aged, its bytes drop out of the hash, so a cache stored while it was
  // young is refused later.
  if (Now - F.ModifiedNs < RacyNs) {
    std::string Bytes;
    if (!Plat::ReadFile(F.Path, Bytes)) Bytes = "\x01unreadable";
    H.Bytes(Bytes);
  }
}

// ---- Writing ------------------------------------------------------------------------------

void PutInt(std::string& L, int64_t V) {
  L += std::to_string(V);
  L += '&';
}
void PutFlag(std::string& L, bool B) { L += B ? "1&" : "0&"; }
void PutText(std::string& L, const std::string& S) {
  L += EncodeCacheText(S);
  L += '&';
}

// Every value is closed by "&", the last one too, as SplitClosed demands. The order must match
// ParseModelLine: if Hits and MenPerHit were swapped on one side alone, the line would still parse
// and each would load the other's value.
std::string ModelLine(const TModel& M) {
  std::string L;
  L.reserve(640);
  PutInt(L, M.UID);
  PutInt(L, M.Kind);
  PutText(L, M.Name);
  PutText(L, M.Text);
  PutInt(L, M.Domain);
  PutText(L, M.ImageID);
  PutText(L, M.Portrait);
  PutText(L, M.ShortName);
  // Four fields, lowest byte first: a colour of 0x00C08040 gives 64&128&192&0&.
  for (int I = 0; I < 4; ++I) PutInt(L, (M.Color >> (8 * I)) & 0xFF);
  PutText(L, M.NationTag);
  PutText(L, M.Sound_FactionTag);
  PutText(L, M.Attributes);
  for (int32_t V : {M.OffFire, M.DefFire, M.Initiative, M.Range, M.ROF, M.Protection, M.TQ,
                    M.Assault, M.Police, M.Patrol, M.Evasion, M.Hits, M.MenPerHit, M.GunsPerHit,
                    M.HorsesPerHit, M.PlanesPerHit, M.ArmouredPerHit, M.VehiclesPerHit,
                    M.HitsPerShip, M.Cohesion, M.CohMove, M.AtrMove, M.DmgDone, M.AsltDmgDone,
                    M.CohDone, M.AsltCohDone, M.TargetType, M.Blockade, M.HomeArea,
                    M.CbtSignature, M.BaseCohLoss, M.BaseAttrition})
    PutInt(L, V);
  PutFlag(L, M.UsesWindGauge);
  for (int32_t V : {M.MoveType, M.MoveRatio, M.DetectLand, M.DetectSea, M.HideValue}) PutInt(L, V);
  PutFlag(L, M.IsSupport);
  PutInt(L, M.Weight);
  PutInt(L, M.ProgRate);
  PutFlag(L, M.SpareFlag1);
  PutInt(L, M.TechUpg);
  PutInt(L, M.TrainUpg);
  for (int32_t V : {M.SubType, M.Family, M.VPValue, M.POLValue, M.CapturePerc, M.LeaderRank,
                    M.Seniority, M.CombatDeathChance, M.DeathChance, M.DeathChanceInc,
                    M.DeathBySicknessThresold})
    PutInt(L, V);
  PutFlag(L, M.LandLeader);
  PutFlag(L, M.NavalLeader);
  PutFlag(L, M.SpareFlag2);
  PutInt(L, M.Strategic);
  PutInt(L, M.Offensive);
  PutInt(L, M.Defensive);
  PutText(L, M.Title);
  PutInt(L, M.GenPromotable);
  PutFlag(L, M.CanBeGHQStack);
  PutFlag(L, M.CanBeHQStack);
  for (int32_t V : {M.SupplyUsage, M.PowerUsage, M.AmmoUsage, M.SupplyStore, M.PowerStore,
                    M.AmmoStore})
    PutInt(L, V);
  PutFlag(L, M.ShareSupply);
  for (int32_t V : {M.SupHitPen, M.SupMovePen, M.SupCbtPen, M.AIRole_Raider, M.AIRole_Skirmisher,
                    M.SpareValue})
    PutInt(L, V);
  // 94: the cost list as merchandise pairs.
  if (M.CostList.Count() == 0) {
    L += "NULL&";
  } else {
    for (int32_t I = 0; I < M.CostList.Count(); ++I)
      L += M.CostList.Keys.Strings(I) + "|" + M.CostList.IntValues.Strings(I) + "|";
    L += '&';
  }
  // 95: every ability with its own values.
  if (M.Abilities.Count() == 0) {
    L += "NULL&";
  } else {
    // Four numbers per ability. The Definition pointer is not stored; ParseModelLine finds it
    // again by UID.
    for (const auto& A : M.Abilities)
      L += std::to_string(A->UID) + "|" + std::to_string(A->Level) + "|" +
           std::to_string(A->ProgRate) + "|" + std::to_string(A->MaxUse) + "|";
    L += '&';
  }
  // 96: range bands, row by row.
  for (const auto& Row : M.RangeBandValues)
    for (int32_t V : Row) L += std::to_string(V) + "|";
  L += '&';
  // 97: custom names, each name escaped.
  if (M.CustomNames.Count() == 0) {
    L += "NULL&";
  } else {
    // A bar inside a name is escaped to %7C, so splitting at bars stays exact. An empty name gives
    // "-1|NULL|", which still differs from the bare NULL of an empty list.
    for (int32_t I = 0; I < M.CustomNames.Count(); ++I)
      L += M.CustomNames.Keys.Strings(I) + "|" + EncodeCacheText(M.CustomNames.Values.Strings(I)) +
           "|";
    L += '&';
  }
  PutText(L, M.Generation);
  PutText(L, M.TechUpgCost);
  PutInt(L, M.TechLevel);
  // 101: the whole cost vector (the merchandise pairs above do not carry every slot).
  for (int32_t V : M.Cost.Items) L += std::to_string(V) + "|";
  L += '&';
  return L;
}

// ---- Reading ------------------------------------------------------------------------------

// Splits at Delim, strictly: every delimiter closes a field, the text must end with one.
bool SplitClosed(std::string_view S, char Delim, std::vector<std::string_view>& Out) {
  // "a||b|" gives a, an empty field and b. The views point into S, whose text must outlive Out.
  Out.clear();
  if (S.empty() || S.back() != Delim) return false;
  size_t Start = 0;
  while (Start < S.size()) {
    size_t End = S.find(Delim, Start);
    Out.push_back(S.substr(Start, End - Start));
    Start = End + 1;
  }
  return true;
}

// Takes a whole decimal int32_t and nothing else: leading blanks, a plus sign, an overflow or
// left-over characters as in "12x" fail. V may have changed even on failure, so callers must go by
// the result.
bool ParseInt(std::string_view S, int32_t& V) {
  if (S.empty()) return false;
  const char* B = S.data();
  const char* E = B + S.size();
  auto R = std::from_chars(B, E, V);
  return R.ec == std::errc() && R.ptr == E;
}

// Integers each closed by "|", read in one pass: every field must be a whole integer.
bool ParseIntList(std::string_view S, std::vector<int32_t>& Out) {
  Out.clear();
  if (S.empty() || S.back() != '|') return false;
  const char* P = S.data();
  const char* const E = P + S.size();
  while (P < E) {
    int32_t V;
    auto R = std::from_chars(P, E, V);
    // Reading *R.ptr stays inside the text, because from_chars must stop at the closing bar at the
    // latest. An empty entry as in "5||" fails the whole list.
    if (R.ec != std::errc() || R.ptr == P || *R.ptr != '|') return false;
    Out.push_back(V);
    P = R.ptr + 1;
  }
  return true;
}

// Hands out the fields of one line in order and notes a failure in Ok instead of stopping, so the
// caller can read straight through and test once at the end. It refers to the caller's vector and
// must not outlive it. Reading past the last field gives empty text and clears Ok.
class TLineReader {
public:
  explicit TLineReader(std::vector<std::string_view>& F) : FFields(F) {}
  bool Ok = true;
  std::string_view Raw() { return Next(); }
  int32_t Int() {
    int32_t V = 0;
    if (!ParseInt(Next(), V)) Ok = false;
    return V;
  }
  bool Flag() {
    std::string_view S = Next();
    if (S != "0" && S != "1") Ok = false;
    return S == "1";
  }
  std::string Text() {
    std::string Out;
    if (!DecodeCacheText(Next(), Out)) Ok = false;
    return Out;
  }
  void Int(int32_t& V) { V = Int(); }

private:
  std::string_view Next() {
    if (FPos >= FFields.size()) {
      Ok = false;
      return {};
    }
    return FFields[FPos++];
  }
  std::vector<std::string_view>& FFields;
  size_t FPos = 0;
};

// Gives null when a field is unsound. Fields is the caller's buffer, reused from line to line; its
// views point into Line and must not be used after that string is gone. Values are taken as
// stored, without a call of Validate, so derived ones such as Domain and SubType must already be
// in the line.
std::unique_ptr<TModel> ParseModelLine(const std::string& Line,
                                       std::vector<std::string_view>& Fields) {
  if (!SplitClosed(Line, '&', Fields) || static_cast<int32_t>(Fields.size()) != CacheFieldCount)
    return nullptr;
  auto P = std::make_unique<TModel>();
  TModel& M = *P;
  TLineReader R(Fields);
  R.Int(M.UID);
  R.Int(M.Kind);
  M.Name = R.Text();
  M.Text = R.Text();
  R.Int(M.Domain);
  M.ImageID = R.Text();
  M.Portrait = R.Text();
  M.ShortName = R.Text();
  TColor C = 0;
  for (int I = 0; I < 4; ++I) {
    int32_t V = R.Int();
    // Without the range test, 300 would be cut to 44 and pass as a colour byte.
    if (V < 0 || V > 255) R.Ok = false;
    C |= static_cast<TColor>(V & 0xFF) << (8 * I);
  }
  M.Color = C;
  M.NationTag = R.Text();
  M.Sound_FactionTag = R.Text();
  M.Attributes = R.Text();
  for (int32_t* V : {&M.OffFire, &M.DefFire, &M.Initiative, &M.Range, &M.ROF, &M.Protection, &M.TQ,
                     &M.Assault, &M.Police, &M.Patrol, &M.Evasion, &M.Hits, &M.MenPerHit,
                     &M.GunsPerHit, &M.HorsesPerHit, &M.PlanesPerHit, &M.ArmouredPerHit,
                     &M.VehiclesPerHit, &M.HitsPerShip, &M.Cohesion, &M.CohMove, &M.AtrMove,
                     &M.DmgDone, &M.AsltDmgDone, &M.CohDone, &M.AsltCohDone, &M.TargetType,
                     &M.Blockade, &M.HomeArea, &M.CbtSignature, &M.BaseCohLoss, &M.BaseAttrition})
    R.Int(*V);
  M.UsesWindGauge = R.Flag();
  for (int32_t* V : {&M.MoveType, &M.MoveRatio, &M.DetectLand, &M.DetectSea, &M.HideValue}) R.Int(*V);
  M.IsSupport = R.Flag();
  R.Int(M.Weight);
  R.Int(M.ProgRate);
  M.SpareFlag1 = R.Flag();
  R.Int(M.TechUpg);
  R.Int(M.TrainUpg);
  for (int32_t* V : {&M.SubType, &M.Family, &M.VPValue, &M.POLValue, &M.CapturePerc, &M.LeaderRank,
                     &M.Seniority, &M.CombatDeathChance, &M.DeathChance, &M.DeathChanceInc,
                     &M.DeathBySicknessThresold})
    R.Int(*V);
  M.LandLeader = R.Flag();
  M.NavalLeader = R.Flag();
  M.SpareFlag2 = R.Flag();
  R.Int(M.Strategic);
  R.Int(M.Offensive);
  R.Int(M.Defensive);
  M.Title = R.Text();
  R.Int(M.GenPromotable);
  M.CanBeGHQStack = R.Flag();
  M.CanBeHQStack = R.Flag();
  for (int32_t* V : {&M.SupplyUsage, &M.PowerUsage, &M.AmmoUsage, &M.SupplyStore, &M.PowerStore,
                     &M.AmmoStore})
    R.Int(*V);
  M.ShareSupply = R.Flag();
  for (int32_t* V : {&M.SupHitPen, &M.SupMovePen, &M.SupCbtPen, &M.AIRole_Raider,
                     &M.AIRole_Skirmisher, &M.SpareValue})
    R.Int(*V);
  std::vector<int32_t> Ints;
  // 94: cost list.
  const std::string_view F94 = R.Raw();
  if (F94 != "NULL") {
    if (!ParseIntList(F94, Ints) || Ints.size() % 2 != 0) return nullptr;
    for (size_t I = 0; I < Ints.size(); I += 2) M.CostList.Add(Ints[I], Ints[I + 1]);
  }
  // 95: abilities.
  const std::string_view F95 = R.Raw();
  if (F95 != "NULL") {
    if (!ParseIntList(F95, Ints) || Ints.size() % 4 != 0) return nullptr;
    for (size_t I = 0; I < Ints.size(); I += 4) {
      auto A = std::make_unique<TAbiModel>();
      A->UID = Ints[I];
      // Taken from the definitions loaded now, or null when there are none. Level, ProgRate and
      // MaxUse come from the line and not from the definition.
      A->Definition = AbiDefs ? AbiDefs->Get(A->UID) : nullptr;
      A->Level = Ints[I + 1];
      A->ProgRate = Ints[I + 2];
      A->MaxUse = Ints[I + 3];
      M.Abilities.Add(std::move(A));
    }
  }
  // 96: range bands.
  if (!ParseIntList(R.Raw(), Ints) || Ints.size() != RangeBandCount) return nullptr;
  // Value 13 lands in row 1, column 5; the size test above keeps the index below 32.
  for (size_t I = 0; I < Ints.size(); ++I) M.RangeBandValues[I / 8][I % 8] = Ints[I];
  // 97: custom names.
  const std::string_view F97 = R.Raw();
  if (F97 != "NULL") {
    std::vector<std::string_view> Parts;
    // Splitting comes before decoding, so an escaped bar in a name is not taken for a separator.
    if (!SplitClosed(F97, '|', Parts) || Parts.size() % 2 != 0) return nullptr;
    for (size_t I = 0; I < Parts.size(); I += 2) {
      int32_t Key;
      std::string Name;
      if (!ParseInt(Parts[I], Key) || !DecodeCacheText(Parts[I + 1], Name)) return nullptr;
      M.CustomNames.Add(Key, Name);
    }
  }
  M.Generation = R.Text();
  M.TechUpgCost = R.Text();
  R.Int(M.TechLevel);
  // If the cost vector gets another number of slots, older lines are refused here even when
  // CacheVersion was not raised.
  if (!ParseIntList(R.Raw(), Ints) || Ints.size() != M.Cost.Items.size()) return nullptr;
  for (size_t I = 0; I < Ints.size(); ++I) M.Cost.Items[I] = Ints[I];
  // Tested last, because failures in the plain fields are merely noted in R.Ok on the way.
  if (!R.Ok) return nullptr;
  return P;
}

// For 340 models this is "QorModelCache|2|", the fingerprint and "|340|". The fingerprint must
// hold no bar, or ReadCache would count more than four parts.
std::string HeaderLine(const std::string& Fingerprint, int32_t Count) {
  return std::string(CacheMagic) + "|" + std::to_string(CacheVersion) + "|" + Fingerprint + "|" +
         std::to_string(Count) + "|";
}

// Ends with a bar while a model line ends with "&", so neither can be mistaken for the other.
std::string TrailerLine(int32_t Count) {
  return std::string(CacheTrailer) + "|" + std::to_string(Count) + "|";
}

}  // namespace

// ---- Text codec -------------------------------------------------------------------------------

std::string EncodeCacheText(const std::string& S) {
  if (S.empty()) return "NULL";
  // The real word NULL must look different from the empty text: %4E is 4 * 16 + 14 = 78, the
  // letter N.
  if (S == "NULL") return "%4EULL";
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(S.size());
  // Unsigned, so that bytes from 128 up pass unescaped instead of looking like control characters.
  // A line break becomes %0A, which keeps a model on one line; "A&B" becomes "A%26B".
  for (unsigned char C : S) {
    if (C == '%' || C == '&' || C == '|' || C < 0x20 || C == 0x7F) {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 0x0F];
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

bool DecodeCacheText(std::string_view S, std::string& Out) {
  Out.clear();
  // Compared before escapes are resolved, so "%4EULL" gives back the word and not the empty text.
  if (S == "NULL") return true;
  auto HexVal = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
  };
  Out.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    if (C == '&' || C == '|') return false;
    if (C != '%') {
      Out += C;
      continue;
    }
    // Both digits must lie inside S: "%4" has size 2, which I + 2 reaches, so it is refused; "%4E"
    // has size 3 and goes on.
    if (I + 2 >= S.size()) return false;
    int Hi = HexVal(S[I + 1]);
    int Lo = HexVal(S[I + 2]);
    if (Hi < 0 || Lo < 0) return false;
    Out += static_cast<char>(Hi * 16 + Lo);
    I += 2;
  }
  // An empty result can only come from "NULL".
  return !S.empty();
}

// ---- TModels members --------------------------------------------------------------------------

void TModels::WriteCache(TStringList& Lines, const std::string& Fingerprint) const {
  Lines.Clear();
  Lines.Add(HeaderLine(Fingerprint, Count()));
  for (const auto& M : *this) Lines.Add(ModelLine(*M));
  Lines.Add(TrailerLine(Count()));
}

// Changes the list only after the last check, so a refusal at any point keeps the models as they
// were. The version is tested before the fingerprint, because CacheVersion is part of the hash and
// a mismatch would otherwise be reported as changed model files.
bool TModels::ReadCache(const TStringList& Lines, const std::string& Fingerprint) {
  // Header: magic, version, fingerprint, count.
  if (Lines.Count() < 2) {
    Log({Loc, "The model cache is empty or truncated"}, sevWarning);
    return false;
  }
  std::vector<std::string_view> H;
  int32_t Version = 0;
  int32_t N = -1;
  if (!SplitClosed(Lines.Strings(0), '|', H) || H.size() != 4 || H[0] != CacheMagic ||
      !ParseInt(H[1], Version) || !ParseInt(H[3], N) || N < 0) {
    Log({Loc, "The model cache has no valid header, it was not written by this version"},
        sevWarning);
    return false;
  }
  if (Version != CacheVersion) {
    Log({Loc, "The model cache has format version", Version, "instead of", CacheVersion},
        sevWarning);
    return false;
  }
  if (H[2] != Fingerprint) {
    Log({Loc, "The model cache was written from other model files"}, sevWarning);
    return false;
  }
  // Model lines, then the trailer; empty lines are skipped.
  std::vector<std::unique_ptr<TModel>> Read;
  // The count is the file's word: room for no more models than it has lines.
  Read.reserve(static_cast<size_t>(std::min(N, Lines.Count())));
  std::vector<std::string_view> Fields;
  // Built from the header's count, so a trailer with another count is not recognised and is
  // reported as a damaged line.
  const std::string TrailerText = TrailerLine(N);
  bool Trailer = false;
  for (int32_t I = 1; I < Lines.Count(); ++I) {
    const std::string& L = Lines.Strings(I);
    if (L.empty()) continue;
    if (Trailer) {
      Log({Loc, "The model cache holds lines after its end, line", I + 1}, sevWarning, true, false,
          0);
      return false;
    }
    if (L == TrailerText) {
      Trailer = true;
      continue;
    }
    std::unique_ptr<TModel> M = ParseModelLine(L, Fields);
    if (!M) {
      Log({Loc, "The model cache is damaged at line", I + 1}, sevWarning);
      return false;
    }
    Read.push_back(std::move(M));
  }
  const int32_t Got = static_cast<int32_t>(Read.size());
  // A missing trailer means the end was cut off; a wrong count with the right trailer means model
  // lines were lost or added before it.
  if (!Trailer || Got != N) {
    Log({Loc, "The model cache is truncated: models read", Got, "expected", N}, sevWarning);
    return false;
  }
  // All checks are passed, so the old content gives way to the new models, in the order in which
  // they were written.
  Clear();
  SetCapacity(N);
  for (auto& M : Read) Add(std::move(M));
  // The UIDs read were not compared with their positions, so the check in Get, which relies on
  // such a comparison, is switched off.
  CheckUIDs = false;
  return true;
}

// ---- Files ------------------------------------------------------------------------------------

std::string ModelCacheFileName(const std::string& Folder) { return Folder + "\\Models.Cached"; }

std::string ModelCacheFingerprint(const std::string& Folder) {
  THash H;
  H.Int(CacheVersion);
  H.Int(Language);
  // A folder that the layout has not set yet holds no files (no search from the root).
  std::vector<TFileState> Files;
  if (!Folder.empty()) ListFileStates(Folder, "\\", "*.mdl", true, Files);
  H.Int(static_cast<int64_t>(Files.size()));
  const int64_t Now = NowNs();
  // Names below the folder, so that a moved module keeps its cache.
  for (const TFileState& F : Files) HashFileState(H, F, Now);
  // The aliases that the model files may use.
  int32_t NAlias = TFileParser::AliasCount();
  H.Int(NAlias);
  if (!AliasesFolder.empty()) {
    std::vector<TFileState> AliasFiles;
    ListFileStates(AliasesFolder, "\\", "*.ini", false, AliasFiles);
    for (const TFileState& F : AliasFiles) HashFileState(H, F, Now);
  }
  // The ability values that a model's abilities default to.
  if (AbiDefs) {
    H.Int(AbiDefs->Count());
    for (const auto& D : *AbiDefs) {
      H.Int(D->UID);
      H.Int(D->Level);
      H.Int(D->ProgRate);
      H.Int(D->MaxUse);
    }
  } else {
    // Differs from the 0 of a loaded but empty list.
    H.Int(-1);
  }
  // The merchandises that the cost lists name.
  TAssetVector Ones;
  // A one in each slot gives the conversion an amount everywhere, so the serialized result
  // reflects how slots and merchandises are tied together, not any model's prices.
  Ones.Items.fill(1);
  TDoubleList Binding;
  AssetsToMerchList(Ones, Binding, true);
  H.Bytes(Binding.Serialize());
  // Room for the longest result: 20 digits of a 64-bit count, a dash, 16 hex digits and the
  // closing zero make 38.
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%zu-%016llx", Files.size(),
                static_cast<unsigned long long>(H.H));
  return Buf;
}

// Models is the list to fill and hides the global of that name here. A refused cache leaves two
// reports: the reason from ReadCache, then the consequence from this function.
bool LoadModelCache(TModels& Models, const std::string& Folder) {
  std::string File = ModelCacheFileName(Folder);
  TStringList Lines;
  if (!Lines.LoadFromFile(File)) {
    Log({Loc, "The model cache cannot be read:", File}, sevWarning);
    return false;
  }
  if (!Models.ReadCache(Lines, ModelCacheFingerprint(Folder))) {
    Log({Loc, "The model files are read instead of the cache", File}, sevWarning);
    return false;
  }
  return true;
}

bool SaveModelCache(const TModels& Models, const std::string& Folder) {
  std::string File = ModelCacheFileName(Folder);
  TStringList Lines;
  Models.WriteCache(Lines, ModelCacheFingerprint(Folder));
  if (!Lines.SaveToFile(File)) {
    Log({"TModels.WriteCache", "The model cache cannot be written:", File}, sevWarning, true, false,
        0);
    return false;
  }
  return true;
}
