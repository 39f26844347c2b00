#include "core/UFileParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobVar.h"
#include "core/UKeyLine.h"
#include "core/ULineScan.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"

namespace {

// Direct access to the lines of a string list, for the scans over whole files (hundreds of
// thousands of lines) and for splicing many lines in at once. Only used on lists that are
// not sorted, or read-only.
class TLinesAccess : public TStringList {
public:
  using TStringList::TItem;
  static std::vector<TItem>& ItemsOf(TStringList& L) { return L.*(&TLinesAccess::FItems); }
  static const std::vector<TItem>& ItemsOf(const TStringList& L) {
    return L.*(&TLinesAccess::FItems);
  }
};
using TItem = TLinesAccess::TItem;

// Upper-case fold of one byte, derived once from the string list's own comparison, so that
// two names are the same name here exactly when the string list compares them equal.
const unsigned char* FoldTable() {
  static const std::array<unsigned char, 256> Table = [] {
    std::array<unsigned char, 256> T{};
    for (int C = 0; C < 256; ++C) {
      T[static_cast<size_t>(C)] = static_cast<unsigned char>(C);
      for (int D = 0; D < C; ++D)
        if (CompareTextCI(std::string(1, static_cast<char>(C)),
                          std::string(1, static_cast<char>(D))) == 0) {
          T[static_cast<size_t>(C)] = static_cast<unsigned char>(D);
          break;
        }
    }
    return T;
  }();
  return Table.data();
}

std::string FoldName(const std::string& S) {
  const unsigned char* T = FoldTable();
  std::string R(S);
  for (char& C : R) C = static_cast<char>(T[static_cast<unsigned char>(C)]);
  return R;
}

// Names with a value each, compared without regard to case; the first entry of a name is
// kept. Looked up by the folded name: a loaded file may ask for hundreds of thousands of
// aliases. The order of the hash table is never used; positions are by name order.
class TNameList {
public:
  const TStrObject* Find(const std::string& Name) const {
    // The folded name goes into a buffer kept from call to call: a load looks up an alias
    // on every line that names one.
    thread_local std::string Folded;
    const unsigned char* T = FoldTable();
    Folded.resize(Name.size());
    for (size_t I = 0; I < Name.size(); ++I)
      Folded[I] = static_cast<char>(T[static_cast<unsigned char>(Name[I])]);
    auto It = FItems.find(Folded);
    return It == FItems.end() ? nullptr : It->second.Value.get();
  }
  // False when the name is present already (the first value stays).
  bool Add(const std::string& Name, const std::string& Value) {
    auto [It, Added] = FItems.try_emplace(FoldName(Name));
    if (!Added) return false;
    It->second.Name = Name;
    It->second.Value = std::make_unique<TStrObject>(Value);
    ++FGeneration;
    return true;
  }
  // Position of a present name in name order (as in a sorted list).
  int32_t PositionOf(const std::string& Name) const {
    int32_t Index = 0;
    for (const auto& E : FItems)
      if (CompareTextCI(E.second.Name, Name) < 0) ++Index;
    return Index;
  }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  void Clear() {
    FItems.clear();
    ++FGeneration;
  }
  // Changes whenever the list does: what was worked out from the list before still holds
  // while it stays the same.
  uint64_t Generation() const { return FGeneration; }

private:
  struct TEntry {
    std::string Name;
    std::unique_ptr<TStrObject> Value;
  };
  std::unordered_map<std::string, TEntry> FItems;
  uint64_t FGeneration = 0;
};

// A file's bytes, read into room kept from load to load (never cleared beforehand).
struct TByteBuffer {
  std::unique_ptr<char[]> Room;
  size_t Size = 0;
  size_t Capacity = 0;
  char* Data() const { return Room.get(); }
  // Room for at least N bytes (the bytes held are dropped).
  void Reserve(size_t N) {
    if (N <= Capacity) return;
    Room.reset();
    Capacity = 0;
    Room.reset(new char[std::max<size_t>(N, 1)]);
    Capacity = std::max<size_t>(N, 1);
  }
  // Room for N bytes, keeping the first Used.
  void Grow(size_t Used, size_t N) {
    std::unique_ptr<char[]> New(new char[N]);
    if (Used) std::memcpy(New.get(), Room.get(), Used);
    Room = std::move(New);
    Capacity = N;
  }
};

// Texts that the memo below copied in, in blocks that never move: a loaded file's expanded
// lines point into them, and the file's store holds the blocks it points into, so that they
// outlive the memo's own use of them.
struct TTextBlock {
  std::unique_ptr<char[]> Data;
  size_t Used = 0, Cap = 0;
};
using TTextBlocks = std::vector<std::shared_ptr<const TTextBlock>>;

// The lines of a loaded file without a string each: the file's bytes stay in one buffer and
// each line is known by where it ends in them (it begins after the break of the line before);
// the lines that alias expansion (or a lookup's trimming) changed are moved: their entry
// names a TMove, which places them in the expansions remembered (whose blocks the segment
// holds), in the segment's side text, or narrows them. A large file is split by
// several threads, each into a segment of its own, which stay as they are (putting them
// together would be one more pass over every line); their room is kept from load to load.
struct TMove {
  static constexpr uint64_t InSide = uint64_t{1} << 63;
  static constexpr uint64_t InText = uint64_t{1} << 62;
  static constexpr uint64_t Length = InText - 1;
  uint64_t End;  // where the line ended in the bytes
  uint64_t B;    // its text: in the bytes; in the side text (InSide); at address B (InText)
  uint64_t N;
};
struct TLineSegment {
  static constexpr uint64_t Moved = uint64_t{1} << 63;
  uint64_t From = 0, To = 0;  // the segment's bytes
  LineScan::TPlaces Ends;     // per line: where it ends, or Moved and its entry in Moves
  LineScan::TPlaces Marked;   // while scanning: the lines that hold the indicator
  std::vector<TMove> Moves;
  std::string Side;
  TTextBlocks Held;           // the blocks of expansions that moved lines point into
  void Clear() {
    Ends.Clear();
    Marked.Clear();
    Moves.clear();
    Side.clear();
    Held.clear();
  }
  size_t Count() const { return Ends.Size(); }
  uint64_t EndOf(size_t J) const {
    const uint64_t E = Ends[J];
    return (E & Moved) ? Moves[E & ~Moved].End : E;
  }
  uint64_t StartOf(const char* Bytes, size_t J) const {
    return J == 0 ? From : LineScan::StartAfter(Bytes, EndOf(J - 1), To);
  }
  std::string_view Line(const char* Bytes, size_t J) const {
    const uint64_t E = Ends[J];
    if (E & Moved) {
      const TMove& M = Moves[E & ~Moved];
      const size_t N = static_cast<size_t>(M.N & TMove::Length);
      if (M.N & TMove::InText) return std::string_view(reinterpret_cast<const char*>(M.B), N);
      return std::string_view((M.N & TMove::InSide) ? Side.data() + M.B : Bytes + M.B, N);
    }
    const uint64_t B = StartOf(Bytes, J);
    return std::string_view(Bytes + B, E - B);
  }
  // Narrows line J to [From, From + N) of its present text.
  void Narrow(const char* Bytes, size_t J, size_t NewFrom, size_t N) {
    const uint64_t E = Ends[J];
    if (E & Moved) {
      TMove& M = Moves[E & ~Moved];
      M.B += NewFrom;
      M.N = (M.N & ~TMove::Length) | N;
      return;
    }
    Moves.push_back(TMove{E, StartOf(Bytes, J) + NewFrom, N});
    Ends[J] = Moved | (Moves.size() - 1);
  }
};
struct TLineStore {
  const char* Bytes = nullptr;
  std::vector<TLineSegment> Segs;  // the first Used hold the lines
  size_t Used = 0;
  std::vector<size_t> Ends;        // line index after the last line of each used segment
  size_t Count() const { return Used == 0 ? 0 : Ends[Used - 1]; }
  void Clear() {
    for (size_t C = 0; C < Used; ++C) Segs[C].Clear();
    Used = 0;
    Ends.clear();
  }
  std::string_view Line(size_t I) const {
    size_t C = 0;
    while (I >= Ends[C]) ++C;
    return Segs[C].Line(Bytes, C == 0 ? I : I - Ends[C - 1]);
  }
  // Narrows line I to [From, From + Count) of its present text.
  void Narrow(size_t I, size_t From, size_t N) {
    size_t C = 0;
    while (I >= Ends[C]) ++C;
    Segs[C].Narrow(Bytes, C == 0 ? I : I - Ends[C - 1], From, N);
  }
};

// The room of the cache (the file's bytes and the store), once sized for a big file, is kept
// while loads keep needing it: giving it back and taking it again costs a fault per page,
// more than reading the file. It is given back once files far smaller than it have passed
// through it for four times its size.
class TRoomKeeper {
public:
  // After a load of N bytes: true when the room is to be given back.
  bool GiveBack(uint64_t N) {
    if (N >= FRoom / 4) {
      FRoom = std::max(FRoom, N);
      FPassed = 0;
      return false;
    }
    FPassed += N;
    if (FPassed <= 4 * FRoom || FRoom < (uint64_t{1} << 20)) return false;
    FRoom = N;
    FPassed = 0;
    return true;
  }

private:
  uint64_t FRoom = 0;
  uint64_t FPassed = 0;
};

struct TParserState {
  // The cache: the store while InStore, else the string list (built from the store on the
  // first request for it, and read by the lookups from then on, as callers may change it).
  bool InStore = false;
  TLineStore Store;
  TByteBuffer Bytes;
  TRoomKeeper Room;
  bool GiveBackRoom = false;  // at the start of the next load
  // The strings of the last list built, emptied, for the next one to reuse.
  std::vector<std::string> Spare;
  TStringList CachedLines;
  std::string CachedFileName;
  int32_t LastLine = -1;
  TNameList AliasList;
  TNameList ParseVarList;
};

TParserState& State() {
  static TParserState S;
  return S;
}

// ---- Byte helpers ---------------------------------------------------------------------------

inline bool IsTrimChar(char C) { return static_cast<unsigned char>(C) <= 0x20; }

inline char UpChar(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

// Whether the N bytes at P are all spaces, eight compared at a time.
inline bool OnlySpaces(const char* P, size_t N) {
  constexpr uint64_t Eight = 0x2020202020202020ull;
  size_t I = 0;
  for (; I + 8 <= N; I += 8) {
    uint64_t W;
    std::memcpy(&W, P + I, 8);
    if (W != Eight) return false;
  }
  for (; I < N; ++I)
    if (P[I] != ' ') return false;
  return true;
}

// [B, E) of S without blanks and control characters at both ends.
inline void TrimRange(std::string_view S, size_t& B, size_t& E) {
  while (B < E && IsTrimChar(S[B])) ++B;
  while (E > B && IsTrimChar(S[E - 1])) --E;
}

// True when S holds K (K upper-cased) compared with ASCII letters upper-cased. The empty K
// is held by nothing.
bool ContainsUpper(std::string_view S, const std::string& K) {
  const size_t N = K.size();
  if (N == 0 || S.size() < N) return false;
  const char K0 = K[0];
  const char K0Low = (K0 >= 'A' && K0 <= 'Z') ? static_cast<char>(K0 + 32) : K0;
  const char* P = S.data();
  const char* Last = P + (S.size() - N);
  for (; P <= Last; ++P) {
    if (*P != K0 && *P != K0Low) continue;
    size_t I = 1;
    while (I < N && UpChar(P[I]) == K[I]) ++I;
    if (I == N) return true;
  }
  return false;
}

// True when S[B, B + K.size()) equals K (upper-cased) with ASCII letters upper-cased.
inline bool EqualUpperAt(std::string_view S, size_t B, const std::string& K) {
  if (S.size() - B < K.size()) return false;
  for (size_t I = 0; I < K.size(); ++I)
    if (UpChar(S[B + I]) != K[I]) return false;
  return true;
}

// A line begins with a tag when its trimmed text begins with the tag, in any case.
bool BeginsWithTag(std::string_view Line, const std::string& UpTag) {
  if (UpTag.empty()) return false;
  size_t B = 0, E = Line.size();
  TrimRange(Line, B, E);
  if (E - B < UpTag.size()) return false;
  return EqualUpperAt(Line, B, UpTag);
}

// The key rule of the lookups, on a trimmed line that holds "=": the text before the first
// "=", trimmed, equals K (upper-cased, trimmed).
bool KeyMatches(std::string_view Trimmed, const std::string& K) {
  size_t Eq = Trimmed.find('=');
  if (Eq == std::string::npos) return false;
  size_t B = 0, E = Eq;
  TrimRange(Trimmed, B, E);
  return E - B == K.size() && EqualUpperAt(Trimmed, B, K);
}

// The value cleaning of the list and line readers: one run each of leading blanks, "=" and
// blanks, in this order.
std::string CleanListValue(std::string V) {
  size_t P = 0;
  while (P < V.size() && V[P] == ' ') ++P;
  while (P < V.size() && V[P] == '=') ++P;
  while (P < V.size() && V[P] == ' ') ++P;
  V.erase(0, P);
  return V;
}

// The expansion for an indicator of several characters, which may also be formed across the
// edge of a replacement: each step searches the line again from the start of its value.
bool ExpandLineRescan(std::string& Line, const std::string& Indicator, bool& Stopped,
                      std::string& StoppedAt) {
  if (Indicator.empty()) return false;
  const TNameList& Aliases = State().AliasList;
  const bool BlanksAllowed = TFileParser::AliasBlanksAllowed;
  // The name and the new line are built in buffers kept from call to call: a large file
  // expands hundreds of thousands of lines.
  thread_local std::string Name, NewLine;
  bool Changed = false;
  int32_t Nested = 0;
  const size_t MaxSize = Line.size() + static_cast<size_t>(TFileParser::MaxAliasGrowth);
  for (;;) {
    // The value part: after the first "=", or the whole line; trimmed.
    const size_t Eq = Line.find('=');
    size_t VB = Eq == std::string::npos ? 0 : Eq + 1, VE = Line.size();
    TrimRange(Line, VB, VE);
    const size_t P =
        Indicator.size() == 1 ? Line.find(Indicator[0], VB) : Line.find(Indicator, VB);
    if (P == std::string::npos || P + Indicator.size() > VE) break;
    const size_t NB = P + Indicator.size();
    // The name ends at the first "|", else at the first ";", else (blanks not allowed) at
    // the first blank, else at the end of the value.
    auto FindIn = [&](char C) {
      size_t X = Line.find(C, NB);
      return (X == std::string::npos || X >= VE) ? std::string::npos : X;
    };
    size_t T = FindIn('|');
    if (T == std::string::npos) T = FindIn(';');
    if (T == std::string::npos && !BlanksAllowed) T = FindIn(' ');
    if (T == std::string::npos) T = VE;
    // The name, trimmed and upper-cased; an unknown name stays in the line as that text.
    size_t NameB = NB, NameE = T;
    TrimRange(Line, NameB, NameE);
    Name.assign(Line, NameB, NameE - NameB);
    for (char& C : Name) C = UpChar(C);
    const TStrObject* Alias = Aliases.Find(Name);
    const std::string& Replacement = Alias ? Alias->Value : Name;
    const bool Refers = Alias && Replacement.find(Indicator) != std::string::npos;
    if ((Refers && ++Nested > TFileParser::MaxNestedAliases) ||
        Line.size() + Replacement.size() > MaxSize) {
      Stopped = true;
      StoppedAt = Name;
      break;
    }
    // A line with a key is rewritten in the written form (FormatLine, no indent).
    size_t KB = 0, KE = Eq == std::string::npos ? 0 : Eq;
    TrimRange(Line, KB, KE);
    NewLine.clear();
    if (KE > KB) {
      NewLine.append(Line, KB, KE - KB);
      if (KE - KB < 15) NewLine.append(15 - (KE - KB), ' ');
      NewLine += "  = ";
    }
    NewLine.append(Line, VB, P - VB);
    NewLine += Replacement;
    NewLine.append(Line, T, VE - T);
    Line.assign(NewLine);
    Changed = true;
  }
  return Changed;
}

// One piece of text still to be expanded: the rest of the line's value at the bottom, above
// it the values of aliases that carry further aliases. Where the next indicator, "|", ";"
// and blank lie is remembered, so that every byte is searched once.
struct TPiece {
  const char* D;
  size_t N;
  size_t Pos;
  size_t Next[4];  // indicator, "|", ";", blank
};
constexpr size_t NoPos = SIZE_MAX;
constexpr size_t Unknown = SIZE_MAX - 1;

inline size_t NextIn(TPiece& S, int K, char C, size_t From) {
  size_t& X = S.Next[K];
  if (X == NoPos) return NoPos;  // none from an earlier position on
  if (X != Unknown && X >= From) return X;
  const void* Q = From < S.N ? std::memchr(S.D + From, C, S.N - From) : nullptr;
  X = Q ? static_cast<size_t>(static_cast<const char*>(Q) - S.D) : NoPos;
  return X;
}

// A place in the pieces: piece K (from the bottom), position Pos; K = -1 is the end.
struct TPlace {
  int32_t K;
  size_t Pos;
};

// Expands the aliases of the value part of Line (see ExpandLineAliases), without reporting:
// when the expansion had to stop, Stopped is set and StoppedAt names the alias. Safe to run
// on several threads at once while the alias list does not change.
//
// One pass over the text, in the order the aliases are met: the text before the next
// indicator is final; a name ends at the first "|" after the indicator, else at the first
// ";", else (blanks not allowed) at the first blank, else at the end of the value; an alias
// whose value carries further aliases is read next, then the rest. An unknown name stays as
// its text, upper-cased; a name holding the indicator is never an alias, and the text up to
// that indicator stays as it is.
//
// The expanded line is left in Out (a buffer of the caller's) when the answer is true.
// Without Rescan an alias's value goes in as it is, its own indicators left unread (one-
// character indicators only).
bool ExpandView(std::string_view Line, const std::string& Indicator, bool& Stopped,
                std::string& StoppedAt, std::string& Out, bool Rescan = true) {
  if (Indicator.empty()) return false;
  if (Indicator.size() > 1) {
    std::string Copy(Line);
    if (!ExpandLineRescan(Copy, Indicator, Stopped, StoppedAt)) return false;
    Out.swap(Copy);
    return true;
  }
  const char Ind = Indicator[0];
  const size_t Eq = Line.find('=');
  size_t VB = Eq == std::string::npos ? 0 : Eq + 1, VE = Line.size();
  TrimRange(Line, VB, VE);
  if (std::memchr(Line.data() + VB, Ind, VE - VB) == nullptr) return false;

  const TNameList& Aliases = State().AliasList;
  const bool BlanksAllowed = TFileParser::AliasBlanksAllowed;
  const size_t MaxSize = Line.size() + static_cast<size_t>(TFileParser::MaxAliasGrowth);
  thread_local std::string Name;
  thread_local std::vector<TPiece> Pieces;
  Out.clear();
  Pieces.clear();
  // A line with a key is rewritten in the written form (FormatLine, no indent).
  size_t KB = 0, KE = Eq == std::string::npos ? 0 : Eq;
  TrimRange(Line, KB, KE);
  if (KE > KB) {
    Out.append(Line, KB, KE - KB);
    if (KE - KB < 15) Out.append(15 - (KE - KB), ' ');
    Out += "  = ";
  }
  auto Push = [](const char* D, size_t N) {
    Pieces.push_back(TPiece{D, N, 0, {Unknown, Unknown, Unknown, Unknown}});
  };
  Push(Line.data() + VB, VE - VB);
  size_t Rest = VE - VB;  // bytes left in the pieces
  bool Changed = false;
  int32_t Nested = 0;

  // The first C from the place (top piece, From) on; the end when none.
  auto Find = [](int Slot, char C, size_t From) -> TPlace {
    for (int32_t K = static_cast<int32_t>(Pieces.size()) - 1; K >= 0; --K) {
      TPiece& S = Pieces[static_cast<size_t>(K)];
      const size_t P = NextIn(S, Slot, C, K == static_cast<int32_t>(Pieces.size()) - 1 ? From : S.Pos);
      if (P != NoPos) return {K, P};
    }
    return {-1, 0};
  };
  auto Before = [](const TPlace& A, const TPlace& B) {
    if (A.K < 0) return false;
    if (B.K < 0) return true;
    return A.K != B.K ? A.K > B.K : A.Pos < B.Pos;
  };
  // Walks from the top piece's position to At, handing each run of text to Take and
  // dropping the pieces passed.
  auto Advance = [&Rest](const TPlace& At, auto Take) {
    for (;;) {
      TPiece& S = Pieces.back();
      const bool Here = At.K == static_cast<int32_t>(Pieces.size()) - 1;
      const size_t E = Here ? At.Pos : S.N;
      Take(S.D + S.Pos, E - S.Pos);
      Rest -= E - S.Pos;
      S.Pos = E;
      if (Here) return;
      Pieces.pop_back();
    }
  };
  auto Upper = [](std::string& To, const char* P, size_t N) {
    for (size_t I = 0; I < N; ++I) To += UpChar(P[I]);
  };

  const size_t KeyLen = Out.size();
  for (;;) {
    // The text up to the next indicator is final. While the value is still empty, blanks
    // that would open it go: the value is trimmed at every step.
    if (Pieces.empty()) break;
    const TPlace Next = Find(0, Ind, Pieces.back().Pos);
    if (Next.K < 0) {
      for (auto It = Pieces.rbegin(); It != Pieces.rend(); ++It)
        Out.append(It->D + It->Pos, It->N - It->Pos);
      Pieces.clear();
      Rest = 0;
      break;
    }
    bool Lead = Out.size() == KeyLen;
    Advance(Next, [&](const char* P, size_t N) {
      size_t I = 0;
      if (Lead) {
        while (I < N && IsTrimChar(P[I])) ++I;
        if (I < N) Lead = false;
      }
      Out.append(P + I, N - I);
    });
    const size_t NB = Pieces.back().Pos + 1;
    TPlace T = Find(1, '|', NB);
    if (T.K < 0) T = Find(2, ';', NB);
    if (T.K < 0 && !BlanksAllowed) T = Find(3, ' ', NB);
    const TPlace Inner = Find(0, Ind, NB);
    // The length of the name's text, blanks included.
    size_t Span = 0;
    {
      const int32_t Top = static_cast<int32_t>(Pieces.size()) - 1;
      for (int32_t K = Top; K >= 0; --K) {
        const TPiece& S = Pieces[static_cast<size_t>(K)];
        const size_t From = K == Top ? NB : S.Pos;
        if (T.K == K) {
          Span += T.Pos - std::min(T.Pos, From);
          break;
        }
        Span += S.N - std::min(S.N, From);
      }
    }
    const size_t Size = Out.size() + Rest;
    if (Before(Inner, T)) {
      // Not an alias: its text up to the next indicator stays, upper-cased, without the
      // blanks that lead it.
      if (Size + Span > MaxSize) {
        Stopped = true;
        StoppedAt.assign(Pieces.back().D + NB, std::min<size_t>(64, Pieces.back().N - NB));
        break;
      }
      ++Pieces.back().Pos;
      --Rest;
      bool Lead = true;
      Advance(Inner, [&](const char* P, size_t N) {
        size_t I = 0;
        if (Lead) {
          while (I < N && IsTrimChar(P[I])) ++I;
          if (I < N) Lead = false;
        }
        Upper(Out, P + I, N - I);
      });
      Changed = true;
      continue;
    }
    // The name: trimmed and upper-cased.
    Name.clear();
    {
      const int32_t Top = static_cast<int32_t>(Pieces.size()) - 1;
      for (int32_t K = Top; K >= 0; --K) {
        const TPiece& S = Pieces[static_cast<size_t>(K)];
        const size_t From = K == Top ? NB : S.Pos;
        const size_t To = T.K == K ? T.Pos : S.N;
        if (To > From) Upper(Name, S.D + From, To - From);
        if (T.K == K) break;
      }
      size_t B = 0, E = Name.size();
      TrimRange(Name, B, E);
      Name.erase(E);
      Name.erase(0, B);
    }
    const TStrObject* Alias = Aliases.Find(Name);
    const std::string& Replacement = Alias ? Alias->Value : Name;
    const bool Refers = Rescan && Alias && Replacement.find(Ind) != std::string::npos;
    if ((Refers && ++Nested > TFileParser::MaxNestedAliases) ||
        Size + Replacement.size() > MaxSize) {
      Stopped = true;
      StoppedAt = Name;
      break;
    }
    // Past the indicator and the name.
    ++Pieces.back().Pos;
    --Rest;
    if (T.K >= 0) {
      Advance(T, [](const char*, size_t) {});
    } else {
      Rest = 0;
      Pieces.clear();
    }
    while (!Pieces.empty() && Pieces.back().Pos >= Pieces.back().N) Pieces.pop_back();
    if (Refers) {
      Push(Replacement.data(), Replacement.size());
      Rest += Replacement.size();
    } else {
      Out += Replacement;
    }
    Changed = true;
  }
  if (!Changed) return false;
  // A stopped expansion keeps the text it did not reach.
  for (auto It = Pieces.rbegin(); It != Pieces.rend(); ++It) Out.append(It->D + It->Pos, It->N - It->Pos);
  return true;
}

// ExpandView on a line held in a string, which takes the expanded text.
bool ExpandLine(std::string& Line, const std::string& Indicator, bool& Stopped,
                std::string& StoppedAt) {
  thread_local std::string Out;
  if (!ExpandView(Line, Indicator, Stopped, StoppedAt, Out)) return false;
  Line.assign(Out);
  return true;
}

void ReportStoppedExpansion(const std::string& Name) {
  Log({"TFileParser.ExpandLineAliases", "Alias expansion stopped, aliases nested too deep at:",
       Name},
      sevError);
}

// The lines of one file or list whose expansion stopped: the first few are named, the rest
// counted (a file may hold hundreds of thousands of such lines).
constexpr size_t MaxStopReports = 10;
void ReportStoppedLines(size_t Count, const std::string& Last) {
  if (Count > MaxStopReports)
    Log({"TFileParser.ExpandLineAliases", "Alias expansion stopped on",
         static_cast<int32_t>(std::min<size_t>(Count - MaxStopReports, INT32_MAX)),
         "more lines, the last at:", Last},
        sevError);
}

// A line whose alias expansion stopped, to be reported by the calling thread.
struct TStoppedLine {
  std::string Name;
};

// The expansions of lines, by the line's text: lines that name aliases repeat (the same
// record line, the same type, in one file and from file to file), and a line met again takes
// the expansion worked out the first time. What is kept holds while the aliases and the
// blank rule stay as they are; lines whose expansion stopped are not kept (each one is
// reported). The texts are copied in, so that a look-up stays in the processor's cache
// instead of going back into the file.
class TExpandMemo {
public:
  struct TFound {
    bool Changed;
    const char* Text;  // the expansion, when Changed
    uint64_t N;
  };
  // Starts a scan whose lines are held by Held. The store holds every block of the memo, those
  // made during the scan too: a look-up then need not ask whether the store holds the block
  // it points into.
  void Start(TTextBlocks& Held) {
    const uint64_t Aliases = State().AliasList.Generation();
    const bool Blanks = TFileParser::AliasBlanksAllowed;
    if (Aliases != FAliases || Blanks != FBlanks || FTextBytes > MaxTexts ||
        FCount >= MaxEntries) {
      FAliases = Aliases;
      FBlanks = Blanks;
      FBlocks.clear();
      FTextBytes = 0;
      FCount = 0;
      FSlots.assign(1024, TSlot{});
    }
    FHeld = &Held;
    Held.insert(Held.end(), FBlocks.begin(), FBlocks.end());
  }
  // Brings the slot where the look-up of a line of this hash starts into the cache: the slots
  // of the next few lines are asked for before the first is read, instead of one after the
  // other. (Asked for much earlier, a chunk of lines ahead, they were slower: the requests
  // then wait for room among the reads of the text.)
  void Prefetch(uint64_t Hash) const { __builtin_prefetch(&FSlots[Hash & (FSlots.size() - 1)]); }
  // The line's expansion when known: Changed, and where it is.
  [[gnu::always_inline]] bool Find(std::string_view Line, uint64_t Hash, TFound& Found) {
    const size_t Mask = FSlots.size() - 1;
    for (size_t I = Hash & Mask;; I = (I + 1) & Mask) {
      const TSlot& E = FSlots[I];
      if (E.Hash == 0) return false;
      if (E.Hash != Hash || (E.KeyN & ~ChangedBit) != Line.size() || !Holds(E, Line)) continue;
      Found.Changed = (E.KeyN & ChangedBit) != 0;
      Found.Text = E.Text + Line.size();
      Found.N = E.ExpN;
      return true;
    }
  }
  void Add(std::string_view Line, uint64_t Hash, bool Changed, std::string_view Expanded) {
    const size_t ExpN = Changed ? Expanded.size() : 0;
    const size_t Need = Line.size() + ExpN;
    // Full until the next scan starts afresh; very long lines are expanded each time.
    if (FTextBytes > MaxTexts || FCount >= MaxEntries || Need > MaxText) return;
    if (FBlocks.empty() || FBlocks.back()->Cap - FBlocks.back()->Used < Need) {
      auto B = std::make_shared<TTextBlock>();
      B->Cap = BlockBytes;
      B->Data.reset(new char[B->Cap]);
      FHeld->push_back(B);
      FBlocks.push_back(std::move(B));
    }
    // Only this memo writes into its blocks, and only past what it handed out.
    TTextBlock& Block = *FBlocks.back();
    char* Text = Block.Data.get() + Block.Used;
    std::memcpy(Text, Line.data(), Line.size());
    if (ExpN) std::memcpy(Text + Line.size(), Expanded.data(), ExpN);
    Block.Used += Need;
    FTextBytes += Need;
    if (FCount + 1 > FSlots.size() / 2) Rehash(FSlots.size() * 2);
    TSlot E{};
    E.Hash = Hash;
    E.Text = Text;
    E.KeyN = static_cast<uint32_t>(Line.size()) | (Changed ? ChangedBit : 0u);
    E.ExpN = static_cast<uint32_t>(ExpN);
    std::memcpy(E.Head, Line.data(), std::min(Line.size(), sizeof E.Head));
    Place(E);
    ++FCount;
  }
  // The hash of a line; never 0 (which marks an empty slot). Sixteen bytes a step; a line of
  // 16 to 32 bytes (most that name an alias) in two products side by side instead of a chain
  // of three.
  static uint64_t HashOf(const char* P, size_t N) {
    auto Mum = [](uint64_t A, uint64_t B) {
      const unsigned __int128 R = static_cast<unsigned __int128>(A) * B;
      return static_cast<uint64_t>(R) ^ static_cast<uint64_t>(R >> 64);
    };
    auto Load = [](const char* Q) {
      uint64_t W;
      std::memcpy(&W, Q, 8);
      return W;
    };
    constexpr uint64_t K0 = 0xa0761d6478bd642full, K1 = 0xe7037ed1a0b428dbull,
                       K2 = 0x8ebc6af09c88c6e3ull, K3 = 0x589965cc75374cc3ull;
    if (N >= 16 && N <= 32) {
      // The first and the last 16 bytes, which overlap below 32.
      const uint64_t H = Mum(Load(P) ^ K0, Load(P + 8) ^ K1 ^ N) ^
                         Mum(Load(P + N - 16) ^ K2, Load(P + N - 8) ^ K3);
      return H | (H == 0);
    }
    uint64_t H = N ^ K0;
    uint64_t A = 0, B = 0;
    if (N > 16) {
      size_t Left = N;
      const char* Q = P;
      for (; Left > 16; Left -= 16, Q += 16) H = Mum(Load(Q) ^ K1, Load(Q + 8) ^ H);
      // The last 16 bytes, which may overlap those already taken.
      A = Load(P + N - 16);
      B = Load(P + N - 8);
    } else if (N >= 8) {
      A = Load(P);
      B = Load(P + N - 8);
    } else if (N > 0) {
      std::memcpy(&A, P, N);
    }
    H = Mum(A ^ K1, B ^ H);
    H = Mum(H ^ K2, N ^ K1);
    return H | (H == 0);
  }

private:
  // The texts and lines kept are bounded; past this the memo starts afresh at the next scan.
  static constexpr size_t MaxTexts = size_t{8} << 20;
  static constexpr size_t MaxEntries = size_t{128} << 10;
  static constexpr size_t MaxText = 65536;
  static constexpr size_t BlockBytes = size_t{1} << 20;
  static constexpr uint32_t ChangedBit = uint32_t{1} << 31;
  // One line met, all in one place: a look-up of a line of up to 32 bytes reads its slot only.
  struct alignas(64) TSlot {
    uint64_t Hash;     // 0: empty
    const char* Text;  // the line, then its expansion, in one of the blocks
    uint32_t KeyN;     // the line's length, with ChangedBit when the expansion changed it
    uint32_t ExpN;
    char Head[40];     // the line's first bytes
  };
  // The line is the one of E (whose length it has). A line of up to 32 bytes is compared
  // with the head in a few words that may overlap, without a branch on its length.
  bool Holds(const TSlot& E, std::string_view Line) const {
    const size_t N = Line.size();
    const char* L = Line.data();
    auto W = [](const char* P) {
      uint64_t X;
      std::memcpy(&X, P, 8);
      return X;
    };
    if (N >= 16) {
      const size_t T = std::min<size_t>(N, 32) - 16;  // the last 16 bytes of the head's part
      const uint64_t D = (W(E.Head) ^ W(L)) | (W(E.Head + 8) ^ W(L + 8)) |
                         (W(E.Head + T) ^ W(L + T)) | (W(E.Head + T + 8) ^ W(L + T + 8));
      if (D != 0) return false;
      return N <= 32 || std::memcmp(E.Text + 32, L + 32, N - 32) == 0;
    }
    if (N >= 8) return ((W(E.Head) ^ W(L)) | (W(E.Head + N - 8) ^ W(L + N - 8))) == 0;
    return std::memcmp(E.Head, L, N) == 0;
  }
  void Place(const TSlot& E) {
    const size_t Mask = FSlots.size() - 1;
    size_t I = E.Hash & Mask;
    while (FSlots[I].Hash != 0) I = (I + 1) & Mask;
    FSlots[I] = E;
  }
  void Rehash(size_t Size) {
    std::vector<TSlot> Old(Size, TSlot{});
    Old.swap(FSlots);
    for (const TSlot& E : Old)
      if (E.Hash != 0) Place(E);
  }
  std::vector<TSlot> FSlots;
  size_t FCount = 0;
  std::vector<std::shared_ptr<TTextBlock>> FBlocks;
  TTextBlocks* FHeld = nullptr;  // what the scan's store holds
  size_t FTextBytes = 0;
  uint64_t FAliases = UINT64_MAX;
  bool FBlanks = false;
};

// Where the expansion of a line is: in the memo's texts (B their address), or in the side
// text of the scan (InSide, B an offset there).
struct TExpanded {
  bool Changed;
  bool InSide;
  uint64_t B, N;
};

// The expansion of one line that holds the indicator (of hash Hash) and that the memo does not
// know: worked out, put in Side, and remembered.
[[gnu::noinline]] TExpanded ExpandNew(std::string_view Line, uint64_t Hash,
                                      const std::string& Indicator, TExpandMemo& Memo,
                                      std::string& Side, std::vector<TStoppedLine>& Stops) {
  thread_local std::string Out, StoppedAt;
  bool Stopped = false;
  TExpanded R{ExpandView(Line, Indicator, Stopped, StoppedAt, Out), true, 0, 0};
  if (R.Changed) {
    R.B = Side.size();
    R.N = Out.size();
    Side += Out;
  }
  if (Stopped)
    Stops.push_back(TStoppedLine{StoppedAt});
  else
    Memo.Add(Line, Hash, R.Changed, Out);
  return R;
}

// The alias indicator as the scans use it; the line search marks lines holding its first byte.
const std::string& ScanIndicator() {
  static_assert(TFileParser::AliasIndicator[0] != '\r' && TFileParser::AliasIndicator[0] != '\n');
  static const std::string Indicator = TFileParser::AliasIndicator;
  return Indicator;
}

// Fills Seg with the lines of a text from From on, as its bytes come in; with Expand, the
// aliases of the lines holding the indicator are expanded (through the thread's memo, or into
// the segment's side text), the expansions that stopped kept in Stops.
class TSegmentScan {
public:
  TSegmentScan(uint64_t From, bool Expand, TLineSegment& Seg, std::vector<TStoppedLine>& Stops)
      : FSeg(Emptied(Seg, From)),
        FStops(Stops),
        FMemo(ThreadMemo()),
        FScan(LineScan::Best(), From, Expand, ScanIndicator()[0], Seg.Ends, Seg.Marked) {
    if (Expand) FMemo.Start(Seg.Held);
    // The list of the thread's scan, unless another scan of it holds it.
    TList& L = ThreadList();
    if (!L.InUse) {
      L.InUse = true;
      FList = &L;
    } else {
      FList = &FOwnList;
    }
  }
  ~TSegmentScan() {
    if (FList != &FOwnList) FList->InUse = false;
  }
  TSegmentScan(const TSegmentScan&) = delete;
  TSegmentScan& operator=(const TSegmentScan&) = delete;
  // Base[From, Avail) is there (Base may differ from call to call).
  void Feed(const char* Base, uint64_t Avail) {
    // The lines found so far end before Avail: the bytes they need are there.
    FSeg.To = Avail;
    FScan.Feed(Base, Avail, [&] { ExpandMarked(Base); });
  }
  // The text ends at To.
  void Finish(const char* Base, uint64_t To) {
    FSeg.To = To;
    FScan.Finish(Base, To, [&] { ExpandMarked(Base); });
  }

private:
  struct TMarked {
    size_t J;
    uint64_t B, E, Hash;
  };
  struct TList {
    std::vector<TMarked> Items;
    bool InUse = false;
  };
  // How many lines ahead a line's memo slot is asked for.
  static constexpr size_t Ahead = 16;
  // The segment emptied, before the line search takes its place counts.
  static TLineSegment& Emptied(TLineSegment& Seg, uint64_t From) {
    Seg.Clear();
    Seg.From = From;
    Seg.To = From;
    return Seg;
  }
  static TExpandMemo& ThreadMemo() {
    thread_local TExpandMemo Memo;
    return Memo;
  }
  static TList& ThreadList() {
    thread_local TList List;
    return List;
  }
  // The lines marked since the last call, while their bytes are still in the cache: first
  // all of them hashed, then each expanded, the memo slot of the line Ahead lines on asked for
  // meanwhile. The marks are then dropped, so that their list stays small.
  void ExpandMarked(const char* Base) {
    TLineSegment& Seg = FSeg;
    std::vector<TMarked>& Items = FList->Items;
    Items.clear();
    for (size_t I = 0, N = Seg.Marked.Size(); I < N; ++I) {
      TMarked M;
      M.J = static_cast<size_t>(Seg.Marked[I]);
      M.B = Seg.StartOf(Base, M.J);
      M.E = Seg.Ends[M.J];
      M.Hash = TExpandMemo::HashOf(Base + M.B, M.E - M.B);
      Items.push_back(M);
    }
    Seg.Marked.Clear();
    for (size_t I = 0; I < Items.size() && I < Ahead; ++I) FMemo.Prefetch(Items[I].Hash);
    for (size_t I = 0; I < Items.size(); ++I) {
      if (I + Ahead < Items.size()) FMemo.Prefetch(Items[I + Ahead].Hash);
      const TMarked& M = Items[I];
      const std::string_view Line(Base + M.B, M.E - M.B);
      TExpandMemo::TFound Found;
      const TExpanded X =
          FMemo.Find(Line, M.Hash, Found)
              ? TExpanded{Found.Changed, false, reinterpret_cast<uintptr_t>(Found.Text), Found.N}
              : ExpandNew(Line, M.Hash, ScanIndicator(), FMemo, Seg.Side, FStops);
      if (X.Changed) {
        Seg.Moves.push_back(TMove{M.E, X.B, X.N | (X.InSide ? TMove::InSide : TMove::InText)});
        Seg.Ends[M.J] = TLineSegment::Moved | (Seg.Moves.size() - 1);
      }
    }
  }
  TLineSegment& FSeg;
  std::vector<TStoppedLine>& FStops;
  TExpandMemo& FMemo;
  LineScan::TTextScan FScan;
  TList* FList = nullptr;
  TList FOwnList;
};

// Files from this size on are split into lines by several threads: a load is mostly the
// search for line breaks and the expansion of aliases. The lines, their order and the
// reports are the same either way; reports are made on the calling thread, in line order.
constexpr size_t ParallelLoadBytes = 8u << 20;
constexpr unsigned MaxLoadThreads = 8;
using TStops = std::array<std::vector<TStoppedLine>, MaxLoadThreads>;

// The threads that split a text of Size bytes.
unsigned LoadThreadsFor(uint64_t Size) {
  if (Size < ParallelLoadBytes) return 1;
  const unsigned Hardware = TFileParser::LoadThreads > 0
                                ? static_cast<unsigned>(TFileParser::LoadThreads)
                                : std::thread::hardware_concurrency();
  return std::clamp(Hardware, 1u, MaxLoadThreads);
}

// Room for the line ends of a segment of Bytes bytes: a line takes some 27 bytes in a
// typical file.
void ReserveEnds(TLineSegment& S, uint64_t Bytes) {
  if (S.Ends.Capacity() < Bytes / 32) S.Ends.Reserve(static_cast<size_t>(Bytes / 24));
}

// The store holds the first K segments, scanned: counts its lines and reports the expansions
// that stopped, in line order.
void CloseStore(TLineStore& Store, unsigned K, const TStops& Stops) {
  Store.Used = K;
  Store.Ends.clear();
  size_t Lines = 0;
  for (unsigned C = 0; C < K; ++C) {
    Lines += Store.Segs[C].Count();
    Store.Ends.push_back(Lines);
  }
  size_t Reported = 0;
  std::string Last;
  for (unsigned C = 0; C < K; ++C)
    for (const TStoppedLine& L : Stops[C]) {
      if (Reported++ < MaxStopReports) ReportStoppedExpansion(L.Name);
      Last = L.Name;
    }
  ReportStoppedLines(Reported, Last);
}

// Fills Store with the lines of Data (Size bytes, which stay where they are while the store
// is used), split at CR LF, LF or a lone CR; with Expand, the aliases of every line that holds
// the indicator are expanded. The store's room is kept from load to load.
void BuildStore(const char* Data, size_t Size, TLineStore& Store, bool Expand) {
  Store.Clear();
  Store.Bytes = Data;
  const unsigned K = LoadThreadsFor(Size);
  // Chunks end just after a line break, so that each holds whole lines.
  std::array<size_t, MaxLoadThreads + 1> Bounds;
  Bounds.fill(Size);
  Bounds[0] = 0;
  for (unsigned C = 1; C < K; ++C) {
    size_t Q = std::max(Bounds[C - 1], Size / K * C);
    while (Q < Size && Data[Q] != '\r' && Data[Q] != '\n') ++Q;
    Bounds[C] = Q == Size ? Size : (Data[Q] == '\r' && Q + 1 < Size && Data[Q + 1] == '\n') ? Q + 2 : Q + 1;
  }
  if (Store.Segs.size() < K) Store.Segs.resize(K);
  TStops Stops;
  auto Scan = [&](unsigned C) {
    TLineSegment& S = Store.Segs[C];
    ReserveEnds(S, Bounds[C + 1] - Bounds[C]);
    TSegmentScan(Bounds[C], Expand, S, Stops[C]).Finish(Data, Bounds[C + 1]);
  };
  if (K == 1) {
    Scan(0);
  } else {
    // Work(1 .. K - 1) on threads of their own, Work(0) here.
    std::array<char, MaxLoadThreads> Failed{};
    std::vector<std::thread> Threads;
    for (unsigned C = 1; C < K; ++C)
      Threads.emplace_back([&, C] {
        try {
          Scan(C);
        } catch (...) {
          Failed[C] = 1;
        }
      });
    try {
      Scan(0u);
    } catch (...) {
      Failed[0] = 1;
    }
    for (std::thread& T : Threads) T.join();
    for (char F : Failed)
      if (F) {
        Store.Used = K;
        Store.Clear();
        throw std::bad_alloc();
      }
  }
  CloseStore(Store, K, Stops);
}

// The load of a file that one thread splits, as the file is read: each piece is scanned while
// its bytes are still in the cache, instead of coming back from memory after the whole read.
class TStreamScan {
public:
  explicit TStreamScan(TLineStore& Store) : FStore(Store) {}
  bool Active() const { return FScan.has_value(); }
  // The file's size as told when it was opened.
  void Begin(uint64_t Size) {
    if (LoadThreadsFor(Size) != 1) return;
    FStore.Clear();
    if (FStore.Segs.empty()) FStore.Segs.resize(1);
    ReserveEnds(FStore.Segs[0], Size);
    FScan.emplace(0, true, FStore.Segs[0], FStops[0]);
  }
  // Base[0, Used) has been read.
  void Piece(const char* Base, uint64_t Used) {
    if (FScan) FScan->Feed(Base, Used);
  }
  // The file is read another way: what was scanned goes.
  void Abort() {
    FScan.reset();
    FStops[0].clear();
  }
  // The whole file is Base[0, Size): true when it was scanned as it came in, and the store
  // now holds its lines.
  bool Finish(const char* Base, uint64_t Size) {
    if (!FScan) return false;
    FScan->Finish(Base, Size);
    FScan.reset();
    FStore.Bytes = Base;
    CloseStore(FStore, 1, FStops);
    return true;
  }

private:
  TLineStore& FStore;
  TStops FStops;
  std::optional<TSegmentScan> FScan;
};

// Replaces the lines of Items by those of the store. The strings already in Items are
// reused, so that building over a large list does not free and allocate every line again.
// Strings kept from an earlier list (Spare) are taken first, so that their room is reused.
void StoreToItems(const TLineStore& Store, std::vector<TItem>& Items,
                  std::vector<std::string>* Spare = nullptr) {
  const size_t N = Store.Count();
  if (Items.size() > N) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(N), Items.end());
  const size_t Had = Items.size();
  Items.resize(N);
  for (size_t I = 0; I < N; ++I) {
    TItem& It = Items[I];
    It.Obj = nullptr;
    if (I >= Had && Spare && !Spare->empty()) {
      It.S.swap(Spare->back());
      Spare->pop_back();
    }
    const std::string_view L = Store.Line(I);
    It.S.assign(L.data(), L.size());
  }
  // A list left far larger than its lines (after a big file) gives its room back.
  if (Items.capacity() > 4096 && Items.capacity() / 4 > Items.size()) Items.shrink_to_fit();
}

// Replaces the lines of Items by those of the bytes (see BuildStore).
void SplitLines(const std::string& Data, std::vector<TItem>& Items, bool Expand) {
  TLineStore Store;
  BuildStore(Data.data(), Data.size(), Store, Expand);
  StoreToItems(Store, Items);
}

// The whole file into Buffer, whose room is kept from load to load and never cleared first;
// false when the file cannot be read. Whatever is out of the ordinary (no regular file, over
// the size limit, unreadable) is left to the platform's reader, which reports it. With Stream,
// the file is read in pieces, each handed to it as it comes.
bool ReadWholeFile(const std::string& FileName, TByteBuffer& Buffer, TStreamScan* Stream) {
  Buffer.Size = 0;
  auto Fallback = [&] {
    if (Stream) Stream->Abort();
    std::string Data;
    if (!Plat::ReadFile(FileName, Data)) return false;
    Buffer.Reserve(Data.size());
    if (!Data.empty()) std::memcpy(Buffer.Data(), Data.data(), Data.size());
    Buffer.Size = Data.size();
    return true;
  };
  // The platform's open tries the path as written before searching for the case of its
  // parts; a file it does not open as a regular one is left to its reader, which reports it.
  std::string Why;
  int64_t Size = 0;
  const int Fd = Plat::OpenRegularFile(FileName, Why, &Size);
  if (Fd < 0) return Fallback();
  const uint64_t Limit = Plat::ReadSizeLimit();
  if (static_cast<uint64_t>(Size) > Limit) {
    ::close(Fd);
    return Fallback();
  }
  // The size told is no promise (a file still growing): the limit holds for what is read.
  Buffer.Reserve(static_cast<size_t>(Size) + 1);
  if (Stream) Stream->Begin(static_cast<uint64_t>(Size));
  // Pieces small enough to stay in the processor's last cache until they are scanned; pieces
  // of 1 MB or less measured slower (the copy and the scan then take turns more often).
  constexpr size_t Piece = size_t{4} << 20;
  size_t Used = 0;
  bool Ok = true;
  for (;;) {
    if (Used == Buffer.Capacity) {
      if (Used > Limit) {
        Ok = false;
        break;
      }
      Buffer.Grow(Used, static_cast<size_t>(std::min<uint64_t>(uint64_t{Used} * 2 + 65536, Limit + 1)));
    }
    size_t Want = Buffer.Capacity - Used;
    if (Stream && Stream->Active()) Want = std::min(Want, Piece);
    const ssize_t N = ::read(Fd, Buffer.Data() + Used, Want);
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      break;
    }
    if (N == 0) break;
    Used += static_cast<size_t>(N);
    if (Stream) Stream->Piece(Buffer.Data(), Used);
    // A read of a regular file that stops short at the size told has met the end: asking
    // again would only answer that.
    if (static_cast<size_t>(N) < Want && Used == static_cast<uint64_t>(Size)) break;
  }
  ::close(Fd);
  if (!Ok || Used > Limit) return Fallback();
  Buffer.Size = Used;
  return true;
}

// Lines of a file, without expansion; false when the file cannot be read.
bool ReadFileLines(const std::string& FileName, TStringList& Dest) {
  std::string Data;
  if (!Plat::ReadFile(FileName, Data)) return false;
  Dest.Clear();
  SplitLines(Data, TLinesAccess::ItemsOf(Dest), false);
  return true;
}

// Writes the lines (each followed by CR LF) beside the file and renames them over it, so
// that a failed write never leaves a half-written file in its place.
bool SaveLines(const TStringList& Lines, const std::string& FileName) {
  return Lines.SaveToFile(Plat::Resolve(FileName).string());
}

// The cache holds FileName: the lookups may scan it.
bool CacheHolds(const std::string& FileName) {
  const TParserState& St = State();
  return !St.CachedFileName.empty() && St.CachedFileName == FileName;
}

// PreLoad, and whether the lookups may scan the cache for FileName.
bool LoadForLookup(const std::string& FileName) {
  TFileParser::PreLoad(FileName);
  return CacheHolds(FileName);
}

// The common start of the record readers: with ClearCache the next PreLoad reloads; Dest is
// emptied, or reported when there is none.
bool StartRecord(TStringList* Dest, bool ClearCache) {
  if (ClearCache) State().CachedFileName.clear();
  if (!Dest) {
    Log({"TFileParser.ReadRecord", "Data list not initialized"}, sevCritical);
    return false;
  }
  Dest->Clear();
  return true;
}

void AddName(TNameList& List, const std::string& Name, const std::string& Value,
             const char* InnerIndicatorWarning, bool ReportDuplicate) {
  const std::string Indicator = TFileParser::AliasIndicator;
  std::string N = UpperCase(Name);
  if (N.compare(0, Indicator.size(), Indicator) == 0) {
    N.erase(0, Indicator.size());
  } else {
    size_t P = N.find(Indicator);
    if (P != std::string::npos) {
      Log({InnerIndicatorWarning, static_cast<int32_t>(P + 1)}, sevWarning);
      return;
    }
  }
  if (List.Add(N, Value)) return;
  if (ReportDuplicate && MultipleAliasCheck == 1)
    Log({"=> TFileParser.AddAlias", ": Alias already in list:", N, Value, "at position",
         List.PositionOf(N)},
        sevReport, false, false, 0);
}

}  // namespace

bool TFileParser::ForceReload = false;
bool TFileParser::AliasBlanksAllowed = true;
int32_t TFileParser::LoadThreads = 0;

// ---- Start-up -----------------------------------------------------------------------------

void TFileParser::Init() {
  TParserState& St = State();
  St.InStore = false;
  St.Store.Clear();
  St.Spare.clear();
  St.CachedLines.Clear();
  St.CachedFileName.clear();
  St.LastLine = -1;
  ClearParseVars();
  MakeAliases(AliasesFolder, AliasIndicator);
}

// ---- Reading ------------------------------------------------------------------------------

bool TFileParser::PreLoad(const std::string& FileName) {
  TParserState& St = State();
  if (!ForceReload && CacheHolds(FileName)) return false;
  // Whatever happens below, the cache no longer stands for the old file.
  St.CachedFileName.clear();
  St.InStore = false;
  St.Store.Clear();
  // The list built for the old file goes; its strings are kept for the next list.
  for (TItem& It : TLinesAccess::ItemsOf(St.CachedLines)) {
    St.Spare.emplace_back();
    St.Spare.back().swap(It.S);
  }
  St.CachedLines.Clear();
  if (St.GiveBackRoom) {
    St.GiveBackRoom = false;
    St.Store.Segs = std::vector<TLineSegment>();
    St.Bytes = TByteBuffer();
    St.Spare = std::vector<std::string>();
  }
  bool Ok = false;
  bool Read = false;
  try {
    // The bytes go into a buffer kept from load to load, so that loading file after file
    // allocates nothing; the lines stay places in it until a caller asks for the list.
    TStreamScan Stream(St.Store);
    Read = ReadWholeFile(FileName, St.Bytes, &Stream);
    if (Read) {
      if (!Stream.Finish(St.Bytes.Data(), St.Bytes.Size))
        BuildStore(St.Bytes.Data(), St.Bytes.Size, St.Store, true);
      St.InStore = true;
      St.GiveBackRoom = St.Room.GiveBack(St.Bytes.Size);
      Ok = true;
    }
  } catch (const std::exception&) {
    Ok = false;
  }
  if (!Ok) {
    St.InStore = false;
    St.Store.Clear();
    // Only a file that could not be read is looked for: most loads never need to.
    if (!Read && !Plat::FileExists(FileName)) {
      Log({"TFileParser.PreLoad", "File not found: ", FileName}, sevError);
      return false;
    }
    Log({"TFileParser.PreLoad", "Error on loading file: ", FileName}, sevError);
    return false;
  }
  St.CachedFileName = FileName;
  return true;
}

void TFileParser::SplitText(const std::string& Data, TStringList& Lines, bool ExpandAliases) {
  Lines.Clear();
  SplitLines(Data, TLinesAccess::ItemsOf(Lines), ExpandAliases);
}

TStringList& TFileParser::GetLines() {
  TParserState& St = State();
  if (St.InStore) {
    StoreToItems(St.Store, TLinesAccess::ItemsOf(St.CachedLines), &St.Spare);
    St.InStore = false;
    St.Store.Clear();
  }
  return St.CachedLines;
}

int32_t TFileParser::LineCount() {
  const TParserState& St = State();
  return static_cast<int32_t>(St.InStore ? St.Store.Count() : St.CachedLines.Count());
}

std::string_view TFileParser::CachedLine(int32_t I) {
  const TParserState& St = State();
  if (St.InStore) return St.Store.Line(static_cast<size_t>(I));
  return TLinesAccess::ItemsOf(St.CachedLines)[static_cast<size_t>(I)].S;
}

const std::string& TFileParser::CachedFileName() { return State().CachedFileName; }

int32_t TFileParser::LastLine() { return State().LastLine; }

bool TFileParser::KeyExists(const std::string& FileName, const std::string& Key) {
  if (!LoadForLookup(FileName)) return false;
  const std::string K = UpperCase(Key);
  if (K.empty()) return false;
  const TParserState& St = State();
  if (St.InStore) {
    for (size_t I = 0, N = St.Store.Count(); I < N; ++I)
      if (BeginsWithTag(St.Store.Line(I), K)) return true;
    return false;
  }
  for (const TItem& It : TLinesAccess::ItemsOf(St.CachedLines))
    if (BeginsWithTag(It.S, K)) return true;
  return false;
}

std::string TFileParser::GetValue(const std::string& FileName, const std::string& Key,
                                  const std::string& Default, bool StripComment) {
  TParserState& St = State();
  std::string Result = Default;
  St.LastLine = -1;
  if (!LoadForLookup(FileName)) return Result;
  try {
    const std::string K = Trim(UpperCase(Key));
    // The matching line, trimmed; the lines that get as far as the trimming are stored back
    // trimmed.
    std::string_view Found;
    bool Matched = false;
    if (St.InStore) {
      TLineStore& Store = St.Store;
      for (size_t I = 0, N = Store.Count(); I < N; ++I) {
        const std::string_view S = Store.Line(I);
        if (!ContainsUpper(S, K) || S.find('=') == std::string_view::npos) continue;
        size_t B = 0, E = S.size();
        TrimRange(S, B, E);
        Store.Narrow(I, B, E - B);
        Found = S.substr(B, E - B);
        if (!KeyMatches(Found, K)) continue;
        St.LastLine = static_cast<int32_t>(I);
        Matched = true;
        break;
      }
    } else {
      std::vector<TItem>& Items = TLinesAccess::ItemsOf(St.CachedLines);
      for (size_t I = 0; I < Items.size(); ++I) {
        std::string& S = Items[I].S;
        if (!ContainsUpper(S, K) || S.find('=') == std::string::npos) continue;
        TrimInPlace(S);
        if (!KeyMatches(S, K)) continue;
        St.LastLine = static_cast<int32_t>(I);
        Found = S;
        Matched = true;
        break;
      }
    }
    if (Matched) {
      Result.assign(Found.substr(K.size()));
      if (StripComment) {
        size_t C = Result.find("//");
        if (C != std::string::npos) Result = Trim(Result.substr(0, C));
      }
      size_t P = 0;
      while (P < Result.size() && (Result[P] == ' ' || Result[P] == '=' || Result[P] == '\t')) ++P;
      Result.erase(0, P);
    }
  } catch (const std::exception&) {
    // The lookup ends with what it has.
  }
  return Result;
}

std::string TFileParser::GetValueAndLine(const std::string& FileName, const std::string& Key,
                                         int32_t& Line, const std::string& Default,
                                         bool StripComment) {
  std::string Result = GetValue(FileName, Key, Default, StripComment);
  Line = State().LastLine;
  return Result;
}

std::string TFileParser::GetValueFromList(TStringList& List, const std::string& Key,
                                          const std::string& Default) {
  const std::string K = Trim(UpperCase(Key));
  std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  // A sorted list keeps its lines as they are: trimming could break its order.
  const bool WriteBack = !List.Sorted();
  for (TItem& It : Items) {
    if (!ContainsUpper(It.S, K) || It.S.find('=') == std::string::npos) continue;
    std::string Trimmed = Trim(It.S);
    if (WriteBack) It.S = Trimmed;
    if (!KeyMatches(Trimmed, K)) continue;
    return CleanListValue(Trimmed.substr(K.size()));
  }
  return Default;
}

std::string TFileParser::GetValueFromLine(const std::string& Key, const std::string& Line,
                                          const std::string& Default) {
  const std::string K = Trim(UpperCase(Key));
  if (!ContainsUpper(Line, K) || Line.find('=') == std::string::npos) return Default;
  std::string Trimmed = Trim(Line);
  if (!KeyMatches(Trimmed, K)) return Default;
  std::string Rest = Trimmed.substr(K.size());
  return Rest.empty() ? Rest : CleanListValue(Rest);
}

std::string TFileParser::GetStrFromLine(const std::string& Key, const std::string& Line) {
  return GetValueFromLine(Key, Line, "");
}

int32_t TFileParser::GetIntFromLine(const std::string& Key, const std::string& Line) { return KeyLineInt(Key, Line); }

int32_t KeyLineInt(std::string_view Key, std::string_view Line) {
  // The tests of GetValueFromLine on views, in place of its copies: a region's records read
  // tens of thousands of these lines. The key matches only at the start of the trimmed line
  // (which then holds the key and an "="); the common value ("-" and up to nine digits) is
  // read at once, any other as the text value is.
  size_t KB = 0, KE = Key.size();
  TrimRange(Key, KB, KE);
  const size_t KN = KE - KB;
  size_t B = 0, E = Line.size();
  TrimRange(Line, B, E);
  const std::string_view T(Line.data() + B, E - B);
  const size_t Eq = T.find('=');
  if (KN == 0 || Eq == std::string_view::npos) return 0;
  auto KeyAt = [&](size_t From) {
    // The files write the keys as the readers spell them: the same bytes answer at once.
    if (std::memcmp(T.data() + From, Key.data() + KB, KN) == 0) return true;
    for (size_t I = 0; I < KN; ++I)
      if (UpChar(T[From + I]) != UpChar(Key[KB + I])) return false;
    return true;
  };
  // The value: one run each of blanks, "=" and blanks after the key, then trimmed.
  size_t P = KN;
  if (Eq >= KN && OnlySpaces(T.data() + KN, Eq - KN)) {
    // The common line, its key padded with spaces up to the "=" (the names set in a column):
    // the key is the trimmed name, and its run of blanks ends at the "=", passed a word at a time.
    if (!KeyAt(0)) return 0;
    P = Eq;
  } else {
    size_t NB = 0, NE = Eq;
    TrimRange(T, NB, NE);
    if (NE - NB != KN || !KeyAt(NB)) return 0;
    while (P < T.size() && T[P] == ' ') ++P;
  }
  while (P < T.size() && T[P] == '=') ++P;
  while (P < T.size() && T[P] == ' ') ++P;
  size_t VB = P, VE = T.size();
  TrimRange(T, VB, VE);
  if (int32_t N = 0; ReadPlainDecimal(T.substr(VB, VE - VB), N)) return N;
  return StrToIntSafe(std::string(T.substr(P)), true, 0);
}

std::string TFileParser::GetKeyOfLine(const std::string& Line) {
  size_t Eq = Line.find('=');
  if (Eq == std::string::npos) return std::string();
  size_t B = 0, E = Eq;
  TrimRange(Line, B, E);
  return Line.substr(B, E - B);
}

std::string TFileParser::GetValueOfLine(const std::string& Line) {
  size_t Eq = Line.find('=');
  size_t B = Eq == std::string::npos ? 0 : Eq + 1, E = Line.size();
  TrimRange(Line, B, E);
  return Line.substr(B, E - B);
}

// ---- Records ------------------------------------------------------------------------------

bool TFileParser::ReadRecord(const TStringList& List, const std::string& StartTag,
                             const std::string& EndTag, int32_t Index, TStringList* Dest,
                             bool ClearCache) {
  if (!StartRecord(Dest, ClearCache)) return false;
  const std::string Start = UpperCase(StartTag), Stop = UpperCase(EndTag);
  const std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  int32_t Counter = -1;
  for (size_t I = 0; I < Items.size(); ++I) {
    if (!BeginsWithTag(Items[I].S, Start)) continue;
    if (++Counter != Index) continue;
    // Dest may be List itself, which is empty by now; Items is then empty too.
    for (size_t J = I; J < Items.size(); ++J) {
      const std::string S = Items[J].S;
      Dest->Add(S);
      if (BeginsWithTag(S, Stop)) return true;
    }
    return false;
  }
  return false;
}

bool TFileParser::ReadNextRecord(const TStringList& List, const std::string& StartTag,
                                 const std::string& EndTag, int32_t& Line, TStringList* Dest,
                                 bool ClearCache) {
  if (!StartRecord(Dest, ClearCache)) return false;
  const std::string Start = UpperCase(StartTag), Stop = UpperCase(EndTag);
  const std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  const int32_t N = static_cast<int32_t>(Items.size());
  if (Line >= N) return false;
  if (Line < 0) {
    Line = N;
    return false;
  }
  while (Line < N && !BeginsWithTag(Items[static_cast<size_t>(Line)].S, Start)) ++Line;
  for (; Line < N; ++Line) {
    const std::string& S = Items[static_cast<size_t>(Line)].S;  // List is not Dest: it was not emptied
    Dest->Add(S);
    if (BeginsWithTag(S, Stop)) return true;
  }
  return false;
}

bool TFileParser::ReadRecordFromFile(const std::string& FileName, const std::string& StartTag,
                                     const std::string& EndTag, int32_t Index,
                                     TStringList* Dest) {
  // A file that could not be loaded holds no record; a missing destination is still reported.
  if (!LoadForLookup(FileName))
    return ReadRecord(TStringList(), StartTag, EndTag, Index, Dest, false);
  TParserState& St = State();
  // The cache's own list as the destination is emptied before it is read.
  if (Dest == &St.CachedLines) GetLines();
  if (!St.InStore) return ReadRecord(St.CachedLines, StartTag, EndTag, Index, Dest, false);
  if (!StartRecord(Dest, false)) return false;
  const std::string Start = UpperCase(StartTag), Stop = UpperCase(EndTag);
  const TLineStore& Store = St.Store;
  const size_t N = Store.Count();
  int32_t Counter = -1;
  for (size_t I = 0; I < N; ++I) {
    if (!BeginsWithTag(Store.Line(I), Start)) continue;
    if (++Counter != Index) continue;
    for (size_t J = I; J < N; ++J) {
      const std::string_view S = Store.Line(J);
      Dest->Add(std::string(S));
      if (BeginsWithTag(S, Stop)) return true;
    }
    return false;
  }
  return false;
}

// ---- Writing ------------------------------------------------------------------------------

std::string TFileParser::FormatLine(const std::string& Key, const std::string& Value,
                                    bool Indent) {
  std::string R;
  R.reserve(2 + std::max<size_t>(Key.size(), 15) + 4 + Value.size());
  if (Indent) R += "  ";
  R += Key;
  if (Key.size() < 15) R.append(15 - Key.size(), ' ');
  R += "  = ";
  R += Value;
  return R;
}

std::string TFileParser::FormatIntLine(const std::string& Key, int32_t Value, bool Indent) {
  return FormatLine(Key, IntToText(Value), Indent);
}

int32_t TFileParser::WriteValue(const std::string& FileName, const std::string& Key,
                                const std::string& Value, bool Indent) {
  const std::string NewLine = FormatLine(Key, Value, Indent);
  if (!Plat::FileExists(FileName)) {
    TStringList One;
    One.Add(NewLine);
    if (SaveLines(One, FileName)) return 0;
    Log({"TFileParser.WriteValue", "Error on saving file: ", FileName}, sevError);
    return -1;
  }
  int32_t Line = -1;
  GetValueAndLine(FileName, Key, Line, "", false);
  // An existing file that could not be loaded stays as it is (PreLoad reported it).
  if (!CacheHolds(FileName)) return -1;
  std::vector<TItem>& Items = TLinesAccess::ItemsOf(GetLines());
  if (Line >= 0) {
    Items[static_cast<size_t>(Line)].S = NewLine;
  } else {
    Items.emplace_back();
    Items.back().S = NewLine;
    Line = static_cast<int32_t>(Items.size()) - 1;
  }
  if (!SaveLines(State().CachedLines, FileName)) {
    Log({"TFileParser.WriteValue", "Error on saving file: ", FileName}, sevError);
    return -1;
  }
  return Line;
}

// ---- Aliases and parse variables ----------------------------------------------------------

int32_t TFileParser::MakeAliases(const std::string& Folder, const std::string& Indicator) {
  int32_t Count = 0;
  int32_t NFiles = 0;
  try {
    TStringList Files;
    Files.SetText(FindFiles(Folder + "\\*.ini", false));
    ClearAliases();
    NFiles = Files.Count();
    TStringList Lines;
    for (int32_t F = 0; F < Files.Count(); ++F) {
      const std::string& Path = Files[F];
      if (!ReadFileLines(Path, Lines)) {
        Log({"TFileParser.MakeAliases", "Error on loading file: ", Path}, sevError);
        break;
      }
      for (const TItem& It : TLinesAccess::ItemsOf(Lines)) {
        const std::string L = Trim(It.S);
        if (Indicator.empty() || L.compare(0, Indicator.size(), Indicator) != 0) continue;
        size_t Eq = L.find('=', Indicator.size());
        if (Eq == std::string::npos) continue;
        std::string Name = Trim(L.substr(Indicator.size(), Eq - Indicator.size()));
        std::string Value = Trim(L.substr(Eq + 1));
        if (Name.empty() || Value.empty()) continue;
        size_t C = Value.find("//");
        if (C != std::string::npos) Value = Trim(Value.substr(0, C));
        if (IsInteger(Name))
          Log({"TFileParser.MakeAliases: Adding Alias:", Name, "is a numeric", "in file", Path,
               "this is deemed misleading, please change."},
              sevReport, false, false, 0);
        AddAlias(Name, Value);
        ++Count;
      }
    }
  } catch (const std::exception&) {
    // The count so far is reported below.
  }
  Log({"TFileParser.MakeAliases ", Count, " Aliases loaded, out of ", NFiles, "files "},
      sevReport, false, false, 0);
  return Count;
}

void TFileParser::AddAlias(const std::string& Name, const std::string& Value) {
  AddName(State().AliasList, Name, Value,
          "=> TFileParser.AddAlias: Alias has an alias indicator at position:", true);
}

void TFileParser::AddParseVar(const std::string& Name, const std::string& Value) {
  AddName(State().ParseVarList, Name, Value,
          "=> TFileParser.AddParseVar: ParseVar has an ParseVar indicator at position:", false);
}

std::string TFileParser::GetAlias(const std::string& Name, bool NoDefault) {
  const std::string Indicator = AliasIndicator;
  std::string T = Name.compare(0, Indicator.size(), Indicator) == 0
                      ? Name.substr(Indicator.size())
                      : Name;
  if (const TStrObject* V = State().AliasList.Find(T)) return V->Value;
  return NoDefault ? std::string() : T;
}

std::string TFileParser::GetParseVar(const std::string& Name, bool NoDefault) {
  const std::string Indicator = AliasIndicator;
  std::string T = Name.compare(0, Indicator.size(), Indicator) == 0
                      ? Name.substr(Indicator.size())
                      : Name;
  if (const TStrObject* V = State().ParseVarList.Find(T)) return V->Value;
  return NoDefault ? std::string() : Indicator + UpperCase(T);
}

namespace {

const std::string& NotFoundValue() {
  static const std::string NotFound = "@@@NOTFOUND@@@";
  return NotFound;
}

bool KeepParseVar(const std::string& Key, const std::string& V, std::string& Variable) {
  if (V == NotFoundValue()) return false;
  Variable = V;
  TFileParser::AddParseVar(Key, V);
  return true;
}

}  // namespace

bool TFileParser::ReadParseVar(const std::string& FileName, const std::string& Key,
                               std::string& Variable, bool Overwrite) {
  if (!Overwrite && !Variable.empty()) return false;
  return KeepParseVar(Key, GetValue(FileName, Key, NotFoundValue(), false), Variable);
}

bool TFileParser::ReadParseVar(const TKeyIndex& Index, const std::string& Key, std::string& Variable,
                               bool Overwrite) {
  if (!Overwrite && !Variable.empty()) return false;
  return KeepParseVar(Key, Index.GetValue(Key, NotFoundValue()), Variable);
}

namespace {

// A line as both key indexes read it: T, the line trimmed, and NameEnd, where its key name (the
// trimmed text before the first "=") ends; T begins with no blank, so the name starts there and
// the lookups' value is the rest of T after as many characters. False when the line holds no
// "=" or its name is empty (the empty name matches no key: the empty key is held by no line).
bool KeyLine(std::string_view S, std::string_view& T, size_t& NameEnd) {
  size_t B = 0, E = S.size();
  TrimRange(S, B, E);
  T = S.substr(B, E - B);
  const size_t Eq = T.find('=');
  if (Eq == std::string_view::npos) return false;
  size_t NB = 0;
  NameEnd = Eq;
  TrimRange(T, NB, NameEnd);
  return NameEnd > NB;
}

}  // namespace

// The first line of each key name and its value: the name is what GetValue compares, the
// trimmed text before the first "=" with its ASCII letters upper-cased, and its first line is
// the one GetValue's scan stops at. The values are kept, so that a later change of the cache
// cannot change an answer.
struct TFileParser::TKeyIndex::TImpl {
  struct TEntry {
    int32_t Line;
    std::string Value;
  };
  std::string FileName;
  bool Direct = true;
  std::unordered_map<std::string, TEntry> First;
  // Every line trimmed, its ASCII letters upper-cased, sorted: the lines that begin with a key
  // stand together from the first one not below it.
  std::vector<std::string> Sorted;
};

TFileParser::TKeyIndex::TKeyIndex(const std::string& FileName) : FImpl(std::make_unique<TImpl>()) {
  FImpl->FileName = FileName;
  if (ForceReload || !LoadForLookup(FileName)) return;
  FImpl->Direct = false;
  const int32_t N = LineCount();
  FImpl->First.reserve(static_cast<size_t>(N));
  FImpl->Sorted.reserve(static_cast<size_t>(N));
  std::string Name;
  for (int32_t I = 0; I < N; ++I) {
    std::string_view T;
    size_t NE = 0;
    const bool Keyed = KeyLine(CachedLine(I), T, NE);
    FImpl->Sorted.emplace_back(T);
    for (char& C : FImpl->Sorted.back()) C = UpChar(C);
    if (!Keyed) continue;
    Name.assign(T.substr(0, NE));
    for (char& C : Name) C = UpChar(C);
    auto [It, New] = FImpl->First.try_emplace(Name);
    if (!New) continue;
    size_t P = NE;
    while (P < T.size() && (T[P] == ' ' || T[P] == '=' || T[P] == '\t')) ++P;
    It->second.Line = I;
    It->second.Value.assign(T.substr(P));
  }
  std::sort(FImpl->Sorted.begin(), FImpl->Sorted.end());
}

TFileParser::TKeyIndex::~TKeyIndex() = default;

bool TFileParser::TKeyIndex::KeyExists(const std::string& Key) const {
  if (FImpl->Direct) return TFileParser::KeyExists(FImpl->FileName, Key);
  const std::string K = UpperCase(Key);
  if (K.empty()) return false;
  const auto It = std::lower_bound(FImpl->Sorted.begin(), FImpl->Sorted.end(), K);
  return It != FImpl->Sorted.end() && It->compare(0, K.size(), K) == 0;
}

std::string TFileParser::TKeyIndex::GetValue(const std::string& Key, const std::string& Default) const {
  if (FImpl->Direct) return TFileParser::GetValue(FImpl->FileName, Key, Default, false);
  TParserState& St = State();
  St.LastLine = -1;
  const auto It = FImpl->First.find(Trim(UpperCase(Key)));
  if (It == FImpl->First.end()) return Default;
  St.LastLine = It->second.Line;
  return It->second.Value;
}

namespace {

// FNV-1a over the bytes of [P, P + N) with their ASCII letters upper-cased.
uint32_t UpperHash(const char* P, size_t N) {
  uint32_t H = 2166136261u;
  for (size_t I = 0; I < N; ++I) H = (H ^ static_cast<unsigned char>(UpChar(P[I]))) * 16777619u;
  return H;
}

}  // namespace

size_t TFileParser::TListIndex::Find(const char* P, size_t N, uint32_t H) const {
  const size_t Mask = FSlots.size() - 1;
  for (size_t S = H & Mask;; S = (S + 1) & Mask) {
    const uint32_t E = FSlots[S];
    if (E == 0) return S;
    const TEntry& En = FEntries[E - 1];
    if (En.NameLen != N) continue;
    const char* Q = FNames.data() + En.Name;
    size_t I = 0;
    while (I < N && UpChar(P[I]) == Q[I]) ++I;
    if (I == N) return S;
  }
}

// The first line of each key name and its value: the name is what GetValueFromList compares,
// the trimmed text before the first "=" with its ASCII letters upper-cased; its value is the
// rest of the trimmed line after the name, cleaned as the list reader cleans it.
TFileParser::TListIndex::TListIndex(const TStringList& List) {
  const std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  size_t Bytes = 0;
  for (const TItem& It : Items) Bytes += It.S.size();
  FNames.reserve(Bytes);
  FValues.reserve(Bytes);
  FEntries.reserve(Items.size());
  size_t Slots = 16;
  while (Slots < 2 * Items.size()) Slots *= 2;
  FSlots.assign(Slots, 0);
  for (const TItem& It : Items) {
    std::string_view T;
    size_t NE = 0;
    if (!KeyLine(It.S, T, NE)) continue;
    const size_t Slot = Find(T.data(), NE, UpperHash(T.data(), NE));
    if (FSlots[Slot] != 0) continue;
    TEntry En;
    En.Name = static_cast<uint32_t>(FNames.size());
    En.NameLen = static_cast<uint32_t>(NE);
    for (size_t I = 0; I < NE; ++I) FNames.push_back(UpChar(T[I]));
    // CleanListValue: one run each of blanks, "=" and blanks.
    size_t P = NE;
    while (P < T.size() && T[P] == ' ') ++P;
    while (P < T.size() && T[P] == '=') ++P;
    while (P < T.size() && T[P] == ' ') ++P;
    En.Value = static_cast<uint32_t>(FValues.size());
    En.ValueLen = static_cast<uint32_t>(T.size() - P);
    FValues.append(T.substr(P));
    FEntries.push_back(En);
    FSlots[Slot] = static_cast<uint32_t>(FEntries.size());
  }
}

TFileParser::TListIndex::~TListIndex() = default;

std::string TFileParser::TListIndex::GetValue(const std::string& Key, const std::string& Default) const {
  size_t B = 0, E = Key.size();
  TrimRange(Key, B, E);
  if (E == B) return Default;
  const uint32_t E1 = FSlots[Find(Key.data() + B, E - B, UpperHash(Key.data() + B, E - B))];
  if (E1 == 0) return Default;
  const TEntry& En = FEntries[E1 - 1];
  return FValues.substr(En.Value, En.ValueLen);
}

int32_t TFileParser::AliasCount() { return State().AliasList.Count(); }

int32_t TFileParser::ParseVarCount() { return State().ParseVarList.Count(); }

void TFileParser::ClearAliases() { State().AliasList.Clear(); }

void TFileParser::ClearParseVars() { State().ParseVarList.Clear(); }

bool TFileParser::ExpandAliases(TStringList& List, const std::string& Indicator) {
  if (Indicator.empty()) return false;
  bool Changed = false;
  std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  size_t StoppedLines = 0;
  std::string Last;
  auto Expand = [&](std::string& S) {
    bool Stopped = false;
    std::string At;
    const bool C = ExpandLine(S, Indicator, Stopped, At);
    if (Stopped) {
      if (StoppedLines++ < MaxStopReports) ReportStoppedExpansion(At);
      Last = At;
    }
    return C;
  };
  for (size_t I = 0; I < Items.size(); ++I) {
    if (Items[I].S.find(Indicator) == std::string::npos) continue;
    if (!List.Sorted()) {
      Changed = Expand(Items[I].S) || Changed;
    } else {
      // A sorted list takes its lines back through its own checks.
      std::string S = Items[I].S;
      if (Expand(S)) {
        Changed = true;
        try {
          List.SetStrings(static_cast<int32_t>(I), S);
        } catch (const std::exception&) {
          return Changed;
        }
      }
    }
  }
  ReportStoppedLines(StoppedLines, Last);
  return Changed;
}

bool TFileParser::ExpandLineAliases(std::string& Line, const std::string& Indicator) {
  bool Stopped = false;
  std::string StoppedAt;
  const bool Changed = ExpandLine(Line, Indicator, Stopped, StoppedAt);
  if (Stopped) ReportStoppedExpansion(StoppedAt);
  return Changed;
}

bool TFileParser::ExpandLineAliasesOnce(std::string& Line, const std::string& Indicator, bool& Stopped) {
  Stopped = false;
  std::string StoppedAt;
  thread_local std::string Out;
  if (!ExpandView(Line, Indicator, Stopped, StoppedAt, Out, false)) return false;
  Line.assign(Out);
  return true;
}

// ---- Includes -----------------------------------------------------------------------------

int32_t TFileParser::ParseForIncludes(TStringList& List, const std::string& Folder,
                                      bool Recursive, const std::string& Keyword) {
  int32_t Count = 0;
  if (List.Sorted()) return 0;  // lines cannot be put in place in a sorted list
  std::vector<TItem>& Items = TLinesAccess::ItemsOf(List);
  // Names come up again and again: each is searched (or refused) once per call; the folder
  // does not change meanwhile.
  std::map<std::string, std::string> Searched;
  size_t Bytes = 0;
  // One walk: a file's lines take the place of its include line and are walked next, so
  // that the includes they hold are spliced in turn.
  for (size_t I = 0; I < Items.size(); ++I) {
    TrimInPlace(Items[I].S);
    const std::string& L = Items[I].S;
    if (Keyword.empty() || L.find(Keyword) == std::string::npos) continue;
    auto Known = Searched.find(L);
    if (Known == Searched.end()) {
      std::string Result;
      if (IsPlainRelativeName(L))
        Result = FindFiles(Folder + "\\" + L, Recursive);
      else
        Log({"TFileParser.ParseForIncludes", "Include outside its folder refused:", L},
            sevWarning);
      Known = Searched.emplace(L, std::move(Result)).first;
    }
    const std::string Found = Known->second;
    if (Found.empty() || Found.find_first_of("\r\n") != std::string::npos) continue;
    // A file of the folder that is a link leading out of it is refused like a name would be.
    if (!Plat::IsWithinFolder(Found, Folder)) {
      Log({"TFileParser.ParseForIncludes", "Include outside its folder refused:", L}, sevWarning);
      Known->second.clear();
      continue;
    }
    TStringList Included;
    if (!ReadFileLines(Found, Included)) {
      Log({"TFileParser.ParseForIncludes", "Error on loading file: ", Found}, sevError);
      continue;
    }
    std::vector<TItem>& New = TLinesAccess::ItemsOf(Included);
    size_t Size = 0;
    for (const TItem& It : New) Size += It.S.size() + 2;
    if (Bytes + Size > static_cast<size_t>(incMaxBytes)) {
      Log({"TFileParser.ParseForIncludes", "A file located here:", Folder,
           "has reached the maximum size of included text allowed:",
           static_cast<int32_t>(incMaxBytes), "bytes, not included:", Found},
          sevError);
      return Count;
    }
    Bytes += Size;
    ++Count;
    Items[I].S = " ";
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(I),
                 std::make_move_iterator(New.begin()), std::make_move_iterator(New.end()));
    New.clear();
    if (Count >= incMaxNumber) {
      Log({"TFileParser.ParseForIncludes", "A file located here:", Folder,
           "has reached the maximum number of includes allowed:", incMaxNumber,
           "if you are sure there are no cyclical references involved, then increase this "
           "variable: incMaxNumber"},
          sevError);
      return Count;
    }
    --I;  // the first spliced line is walked next
  }
  return Count;
}
