#include "core/UFileParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/UGlobClasses.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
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
    auto It = FItems.find(FoldName(Name));
    return It == FItems.end() ? nullptr : It->second.Value.get();
  }
  // False when the name is present already (the first value stays).
  bool Add(const std::string& Name, const std::string& Value) {
    auto [It, Added] = FItems.try_emplace(FoldName(Name));
    if (!Added) return false;
    It->second.Name = Name;
    It->second.Value = std::make_unique<TStrObject>(Value);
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
  void Clear() { FItems.clear(); }

private:
  struct TEntry {
    std::string Name;
    std::unique_ptr<TStrObject> Value;
  };
  std::unordered_map<std::string, TEntry> FItems;
};

struct TParserState {
  TStringList CachedLines;
  std::string CachedFileName;
  int32_t LastLine = -1;
  TNameList AliasList;
  TNameList ParseVarList;
  std::string ReadBuffer;
};

TParserState& State() {
  static TParserState S;
  return S;
}

// ---- Byte helpers ---------------------------------------------------------------------------

inline bool IsTrimChar(char C) { return static_cast<unsigned char>(C) <= 0x20; }

inline char UpChar(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

// [B, E) of S without blanks and control characters at both ends.
inline void TrimRange(const std::string& S, size_t& B, size_t& E) {
  while (B < E && IsTrimChar(S[B])) ++B;
  while (E > B && IsTrimChar(S[E - 1])) --E;
}

void TrimInPlace(std::string& S) {
  size_t B = 0, E = S.size();
  TrimRange(S, B, E);
  if (B == 0 && E == S.size()) return;
  S.erase(E);
  S.erase(0, B);
}

// True when S holds K (K upper-cased) compared with ASCII letters upper-cased. The empty K
// is held by nothing.
bool ContainsUpper(const std::string& S, const std::string& K) {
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
inline bool EqualUpperAt(const std::string& S, size_t B, const std::string& K) {
  if (S.size() - B < K.size()) return false;
  for (size_t I = 0; I < K.size(); ++I)
    if (UpChar(S[B + I]) != K[I]) return false;
  return true;
}

// A line begins with a tag when its trimmed text begins with the tag, in any case.
bool BeginsWithTag(const std::string& Line, const std::string& UpTag) {
  if (UpTag.empty()) return false;
  size_t B = 0, E = Line.size();
  TrimRange(Line, B, E);
  if (E - B < UpTag.size()) return false;
  return EqualUpperAt(Line, B, UpTag);
}

// The key rule of the lookups, on a trimmed line that holds "=": the text before the first
// "=", trimmed, equals K (upper-cased, trimmed).
bool KeyMatches(const std::string& Trimmed, const std::string& K) {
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
bool ExpandLine(std::string& Line, const std::string& Indicator, bool& Stopped,
                std::string& StoppedAt) {
  if (Indicator.empty()) return false;
  if (Indicator.size() > 1) return ExpandLineRescan(Line, Indicator, Stopped, StoppedAt);
  const char Ind = Indicator[0];
  const size_t Eq = Line.find('=');
  size_t VB = Eq == std::string::npos ? 0 : Eq + 1, VE = Line.size();
  TrimRange(Line, VB, VE);
  if (std::memchr(Line.data() + VB, Ind, VE - VB) == nullptr) return false;

  const TNameList& Aliases = State().AliasList;
  const bool BlanksAllowed = TFileParser::AliasBlanksAllowed;
  const size_t MaxSize = Line.size() + static_cast<size_t>(TFileParser::MaxAliasGrowth);
  thread_local std::string Out, Name;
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
    const bool Refers = Alias && Replacement.find(Ind) != std::string::npos;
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

// The first CR, LF or indicator byte from P on; End when there is none. Sixteen bytes at a
// time where the processor allows: loading a file is mostly this search.
inline const char* NextLineByte(const char* P, const char* End, char Indicator) {
#if defined(__SSE2__)
  const __m128i Cr = _mm_set1_epi8('\r'), Lf = _mm_set1_epi8('\n'), In = _mm_set1_epi8(Indicator);
  while (End - P >= 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const int M = _mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(V, Cr), _mm_cmpeq_epi8(V, Lf)), _mm_cmpeq_epi8(V, In)));
    if (M != 0) return P + __builtin_ctz(static_cast<unsigned>(M));
    P += 16;
  }
#endif
  while (P < End && *P != '\r' && *P != '\n' && *P != Indicator) ++P;
  return P;
}

// The line that starts at P runs to the returned position (its CR or LF, or End); Next is
// where the following line starts (a CR LF pair is one break), and HasIndicator tells
// whether the line holds the indicator byte.
inline const char* ScanLine(const char* P, const char* End, char Indicator, bool& HasIndicator,
                            const char*& Next) {
  HasIndicator = false;
  const char* Q = P;
  for (;;) {
    Q = NextLineByte(Q, End, Indicator);
    if (Q == End || *Q == '\r' || *Q == '\n') break;
    HasIndicator = true;
    ++Q;
  }
  if (Q == End)
    Next = End;
  else if (*Q == '\r')
    Next = (Q + 1 < End && Q[1] == '\n') ? Q + 2 : Q + 1;
  else
    Next = Q + 1;
  return Q;
}

size_t CountLines(const char* P, const char* End) {
  size_t N = 0;
  bool Has;
  while (P < End) {
    ScanLine(P, End, '\n', Has, P);
    ++N;
  }
  return N;
}

// A line whose alias expansion stopped, to be reported by the calling thread.
struct TStoppedLine {
  std::string Name;
};

// Copies the lines of [P, End) into Items from Out on (reusing their strings); with Expand,
// expands their aliases on the way, keeping the expansions that stopped in Stops.
void FillLines(const char* P, const char* End, TItem* Out, bool Expand,
               std::vector<TStoppedLine>& Stops) {
  const char IndicatorChar = Expand ? TFileParser::AliasIndicator[0] : '\n';
  const std::string Indicator = TFileParser::AliasIndicator;
  bool Has;
  std::string StoppedAt;
  while (P < End) {
    const char* Next;
    const char* Q = ScanLine(P, End, IndicatorChar, Has, Next);
    Out->Obj = nullptr;
    Out->S.assign(P, static_cast<size_t>(Q - P));
    bool Stopped = false;
    if (Expand && Has) ExpandLine(Out->S, Indicator, Stopped, StoppedAt);
    if (Stopped) Stops.push_back(TStoppedLine{StoppedAt});
    ++Out;
    P = Next;
  }
}

// Files from this size on are split into lines by several threads: a load is mostly copying
// lines into their strings and expanding their aliases. The lines, their order and the
// reports are the same either way; reports are made on the calling thread, in line order.
constexpr size_t ParallelLoadBytes = 8u << 20;
constexpr unsigned MaxLoadThreads = 8;

// Replaces the lines of Items by those of the file bytes, split at CR LF, LF or a lone CR (a
// break at the very end opens no further line); with Expand, the aliases of every line that
// holds the indicator are expanded. The strings already in Items are reused, so that
// loading over a large cache does not free and allocate every line again.
void SplitLines(const std::string& Data, std::vector<TItem>& Items, bool Expand) {
  const char* Begin = Data.data();
  const char* End = Begin + Data.size();
  const unsigned Hardware = TFileParser::LoadThreads > 0
                                ? static_cast<unsigned>(TFileParser::LoadThreads)
                                : std::thread::hardware_concurrency();
  const unsigned K =
      Data.size() < ParallelLoadBytes ? 1u : std::clamp(Hardware, 1u, MaxLoadThreads);

  // Chunks end just after a line break, so that each holds whole lines.
  std::vector<const char*> Bounds(K + 1, End);
  Bounds[0] = Begin;
  for (unsigned C = 1; C < K; ++C) {
    const char* Q = std::max(Bounds[C - 1], Begin + Data.size() / K * C);
    while (Q < End && *Q != '\r' && *Q != '\n') ++Q;
    Bounds[C] = Q == End ? End : (*Q == '\r' && Q + 1 < End && Q[1] == '\n') ? Q + 2 : Q + 1;
  }

  std::vector<size_t> Starts(K + 1, 0);
  std::vector<std::vector<TStoppedLine>> Stops(K);
  std::vector<char> Failed(K, 0);
  // Runs Work(0) here and Work(1 .. K - 1) on threads of their own.
  auto InParallel = [&](auto Work) {
    std::vector<std::thread> Threads;
    for (unsigned C = 1; C < K; ++C)
      Threads.emplace_back([&, C] {
        try {
          Work(C);
        } catch (...) {
          Failed[C] = 1;
        }
      });
    try {
      Work(0u);
    } catch (...) {
      Failed[0] = 1;
    }
    for (std::thread& T : Threads) T.join();
    for (char F : Failed)
      if (F) throw std::bad_alloc();
  };

  // Line counts per chunk, so that every chunk knows where its lines go. A single chunk is
  // only counted to size a list that is far too short for it.
  if (K > 1 || Items.capacity() < Data.size() / 64) {
    InParallel([&](unsigned C) { Starts[C + 1] = CountLines(Bounds[C], Bounds[C + 1]); });
    for (unsigned C = 0; C < K; ++C) Starts[C + 1] += Starts[C];
    Items.resize(Starts[K]);
  }
  if (K == 1) {
    // Lines are added as they come.
    std::vector<TStoppedLine>& S = Stops[0];
    const std::string Indicator = TFileParser::AliasIndicator;
    const char IndicatorChar = Expand ? Indicator[0] : '\n';
    std::string StoppedAt;
    size_t Used = 0;
    bool Has;
    for (const char* P = Begin; P < End;) {
      const char* Next;
      const char* Q = ScanLine(P, End, IndicatorChar, Has, Next);
      if (Used == Items.size()) Items.emplace_back();
      TItem& It = Items[Used];
      It.Obj = nullptr;
      It.S.assign(P, static_cast<size_t>(Q - P));
      bool Stopped = false;
      if (Expand && Has) ExpandLine(It.S, Indicator, Stopped, StoppedAt);
      if (Stopped) S.push_back(TStoppedLine{StoppedAt});
      ++Used;
      P = Next;
    }
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(Used), Items.end());
  } else {
    InParallel([&](unsigned C) {
      FillLines(Bounds[C], Bounds[C + 1], Items.data() + Starts[C], Expand, Stops[C]);
    });
  }
  // A list left far larger than its lines (after a big file) gives its room back.
  if (Items.capacity() > 4096 && Items.capacity() / 4 > Items.size()) Items.shrink_to_fit();
  size_t Reported = 0;
  std::string Last;
  for (const std::vector<TStoppedLine>& S : Stops)
    for (const TStoppedLine& L : S) {
      if (Reported++ < MaxStopReports) ReportStoppedExpansion(L.Name);
      Last = L.Name;
    }
  ReportStoppedLines(Reported, Last);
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

// A name of an include line stays inside its folder: no absolute path, no drive, no ".."
// part, and no control character (which no file name holds, and which the system would take
// as the end of the path: a NUL turns "a\0x\sub" into "a").
bool IsSafeIncludeName(const std::string& Name) {
  if (Name.empty()) return true;
  for (char C : Name)
    if (static_cast<unsigned char>(C) < 0x20) return false;
  if (Name[0] == '\\' || Name[0] == '/') return false;
  if (Name.size() >= 2 && Name[1] == ':') return false;
  size_t B = 0;
  while (B <= Name.size()) {
    size_t E = Name.find_first_of("\\/", B);
    if (E == std::string::npos) E = Name.size();
    size_t PB = B, PE = E;
    TrimRange(Name, PB, PE);
    // Windows drops trailing dots and blanks of a name, so "..." and ".. " climb as well.
    if (PE - PB >= 2 && Name.find_first_not_of('.', PB) >= PE) return false;
    B = E + 1;
  }
  return true;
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
  bool Ok = false;
  bool Read = false;
  try {
    // The bytes go into a buffer kept from load to load, so that loading file after file
    // allocates nothing; one left far larger than its file by a big one is given back.
    std::string& Data = St.ReadBuffer;
    Read = Plat::ReadFile(FileName, Data);
    if (Read) {
      SplitLines(Data, TLinesAccess::ItemsOf(St.CachedLines), true);
      Ok = true;
    }
    if (Data.capacity() > (1u << 20) && Data.capacity() / 4 > Data.size()) std::string().swap(Data);
  } catch (const std::exception&) {
    Ok = false;
  }
  if (!Ok) {
    St.CachedLines.Clear();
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

TStringList& TFileParser::GetLines() { return State().CachedLines; }

const std::string& TFileParser::CachedFileName() { return State().CachedFileName; }

int32_t TFileParser::LastLine() { return State().LastLine; }

bool TFileParser::KeyExists(const std::string& FileName, const std::string& Key) {
  if (!LoadForLookup(FileName)) return false;
  const std::string K = UpperCase(Key);
  if (K.empty()) return false;
  for (const TItem& It : TLinesAccess::ItemsOf(State().CachedLines))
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
    std::vector<TItem>& Items = TLinesAccess::ItemsOf(St.CachedLines);
    for (size_t I = 0; I < Items.size(); ++I) {
      std::string& S = Items[I].S;
      if (!ContainsUpper(S, K) || S.find('=') == std::string::npos) continue;
      // Lines that get this far are stored back trimmed.
      TrimInPlace(S);
      if (!KeyMatches(S, K)) continue;
      St.LastLine = static_cast<int32_t>(I);
      Result = S.substr(K.size());
      if (StripComment) {
        size_t C = Result.find("//");
        if (C != std::string::npos) Result = Trim(Result.substr(0, C));
      }
      size_t P = 0;
      while (P < Result.size() && (Result[P] == ' ' || Result[P] == '=' || Result[P] == '\t')) ++P;
      Result.erase(0, P);
      break;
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

int32_t TFileParser::GetIntFromLine(const std::string& Key, const std::string& Line) {
  return StrToIntSafe(GetValueFromLine(Key, Line, "0"), true, 0);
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
  return ReadRecord(State().CachedLines, StartTag, EndTag, Index, Dest, false);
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
  std::vector<TItem>& Items = TLinesAccess::ItemsOf(State().CachedLines);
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

bool TFileParser::ReadParseVar(const std::string& FileName, const std::string& Key,
                               std::string& Variable, bool Overwrite) {
  if (!Overwrite && !Variable.empty()) return false;
  static const std::string NotFound = "@@@NOTFOUND@@@";
  std::string V = GetValue(FileName, Key, NotFound, false);
  if (V == NotFound) return false;
  Variable = V;
  AddParseVar(Key, V);
  return true;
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
      if (IsSafeIncludeName(L))
        Result = FindFiles(Folder + "\\" + L, Recursive);
      else
        Log({"TFileParser.ParseForIncludes", "Include outside its folder refused:", L},
            sevWarning);
      Known = Searched.emplace(L, std::move(Result)).first;
    }
    const std::string Found = Known->second;
    if (Found.empty() || Found.find_first_of("\r\n") != std::string::npos) continue;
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
