/*
 * Cuts delimited texts into fields, converts texts to and from numbers, and searches, pads and
 * rewrites strings. Merged numbering comes from one walker, ForEachMergedField, whose callback
 * decides when to stop; strict numbering is done by separate scans that count the empty pieces
 * too, so one text can give different field numbers under the two. The integer conversions share
 * ParseInteger and differ in what they trim, refuse beforehand and do on failure. Real conversions
 * go through ParseReal with DecimalSeparator, the one piece of mutable state here, which
 * GetFloatWord changes and restores. Positions handed out count from 1, while the scans inside use
 * indexes from 0.
 */
#include "core/ZuProcUtils.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "core/UKeyLine.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"

char DecimalSeparator = '.';

namespace {

// Most fields that the splitting and searching functions take from one text.
constexpr int32_t MaxFields = 16383;

// The cast matters where char is signed: bytes from 0x80 up would be negative there, and accented
// letters would be trimmed as if they were control characters.
inline bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }
inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Returns -1 for a character that is no hexadecimal digit, so that 0 stays a real digit value.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// The platform's integer syntax (see IsInteger); Value is set when it answers true.
bool ParseInteger(std::string_view S, int32_t& Value) {
  // Only spaces are skipped, and only in front: "12 " fails at its last character. Callers that
  // accept blanks at the end trim first.
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  bool Neg = false;
  if (I < N && (S[I] == '+' || S[I] == '-')) {
    Neg = S[I] == '-';
    ++I;
  }
  // The sign stands before the prefix, so "-$10" is read as -16. The two-character test needs I +
  // 1 < N, which lets a lone "0" fall through to the decimal branch.
  bool Hex = false;
  if (I < N && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
    Hex = true;
    ++I;
  } else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Hex = true;
    I += 2;
  }
  // Catches the empty text, a lone sign and a prefix with no digits, such as "$" or "0x".
  if (I >= N) return false;
  uint64_t V = 0;
  if (Hex) {
    for (; I < N; ++I) {
      int H = HexValue(S[I]);
      if (H < 0) return false;
      V = V * 16 + static_cast<uint64_t>(H);
      // Checked after each digit, so V stays far below the 64-bit limit however long the text is.
      if (V > 0xFFFFFFFFull) return false;
    }
    // Taken as its 32-bit pattern.
    uint32_t U = static_cast<uint32_t>(V);
    // Negation works on the bit pattern: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
    if (Neg) U = 0u - U;
    Value = static_cast<int32_t>(U);
    return true;
  }
  for (; I < N; ++I) {
    if (!IsDigit(S[I])) return false;
    V = V * 10 + static_cast<uint64_t>(S[I] - '0');
    // The loop lets 2147483648 through because it is valid behind a minus sign; the test after the
    // loop refuses it for positive numbers.
    if (V > 2147483648ull) return false;
  }
  if (!Neg && V > 2147483647ull) return false;
  // Subtracting as unsigned avoids negating a signed value that has no positive counterpart: for
  // "-2147483648" the pattern 0x80000000 comes out unchanged and is the smallest int32_t.
  Value = Neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(V)) : static_cast<int32_t>(V);
  return true;
}

// Walks the fields of S in merged numbering, calling Fn(Start, Len) for each until it
// answers false; IsDelim tells the delimiters.
template <class IsDelimFn, class Fn>
void ForEachMergedField(const std::string& S, IsDelimFn IsDelim, Fn F) {
  // Leading, trailing and repeated delimiters produce no call, so Len is at least 1 in each call.
  // For "|a||bc|" with "|" the calls are F(1, 1) and F(4, 2).
  size_t I = 0, N = S.size();
  while (I < N) {
    while (I < N && IsDelim(S[I])) ++I;
    if (I >= N) return;
    size_t Start = I;
    while (I < N && !IsDelim(S[I])) ++I;
    if (!F(Start, I - Start)) return;
  }
}

// Common body of the four list splitters. A null List is accepted and does nothing. Without Clear
// the fields are appended to what the list holds, and the limit of MaxFields counts only those
// added by this call.
void SplitMerged(const std::string& S, TStringList* List,
                 bool (*IsDelim)(const std::string& D, char C), const std::string& D,
                 bool Clear) {
  if (Clear) {
    if (!List) return;
    List->Clear();
  }
  if (!List) return;
  int32_t Added = 0;
  ForEachMergedField(
      S, [&](char C) { return IsDelim(D, C); },
      [&](size_t Start, size_t Len) {
        List->Add(S.substr(Start, Len));
        return ++Added < MaxFields;
      });
}

// Reads D[0], so D must hold its one delimiter; SplitToList builds it that way.
bool IsDelimChar(const std::string& D, char C) { return C == D[0]; }
bool IsDelimSet(const std::string& D, char C) { return D.find(C) != std::string::npos; }

// Real syntax with separator Sep: blanks, sign, digits with at most one Sep, exponent, blanks.
bool ParseReal(const std::string& S, char Sep, double& Value) {
  size_t I = 0, N = S.size();
  while (I < N && S[I] == ' ') ++I;
  size_t E = N;
  while (E > I && S[E - 1] == ' ') --E;
  // Norm collects the number with "." as separator and without its sign, because std::from_chars
  // reads "." in any locale and accepts no leading "+". The sign is applied at the end.
  std::string Norm;
  Norm.reserve(E - I);
  bool Neg = false;
  if (I < E && (S[I] == '+' || S[I] == '-')) {
    Neg = S[I] == '-';
    ++I;
  }
  int Digits = 0;
  bool SeenSep = false;
  for (; I < E; ++I) {
    char C = S[I];
    if (IsDigit(C)) {
      Norm += C;
      ++Digits;
    } else if (C == Sep && !SeenSep) {
      SeenSep = true;
      Norm += '.';
    } else {
      break;
    }
  }
  // A separator alone is no number, but ".5" and "5." both pass, since one digit on either side is
  // enough.
  if (Digits == 0) return false;
  if (I < E && (S[I] == 'e' || S[I] == 'E')) {
    Norm += 'e';
    ++I;
    if (I < E && (S[I] == '+' || S[I] == '-')) Norm += S[I++];
    int ExpDigits = 0;
    for (; I < E && IsDigit(S[I]); ++I, ++ExpDigits) Norm += S[I];
    if (ExpDigits == 0) return false;
  }
  // Whatever stopped the digit loop must have been the exponent or the end. With "," as Sep, "1.5"
  // stops at the "." and is refused here.
  if (I != E) return false;
  double V = 0;
  auto R = std::from_chars(Norm.data(), Norm.data() + Norm.size(), V);
  // Also refuses numbers outside the range of double, such as "1e400". Value is left untouched on
  // each false result.
  if (R.ec != std::errc() || R.ptr != Norm.data() + Norm.size()) return false;
  Value = Neg ? -V : V;
  return true;
}

// 0 marks a character that is no numeral; RomanToInt and ExtractRoman both rely on it.
int RomanValue(char C) {
  switch (C) {
    case 'I': case 'i': return 1;
    case 'V': case 'v': return 5;
    case 'X': case 'x': return 10;
    case 'L': case 'l': return 50;
    case 'C': case 'c': return 100;
    case 'D': case 'd': return 500;
    case 'M': case 'm': return 1000;
    default: return 0;
  }
}

}  // namespace

// ---- Basic text operations -----------------------------------------------------------------

std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlankOrControl(S[B])) ++B;
  while (E > B && IsBlankOrControl(S[E - 1])) --E;
  return S.substr(B, E - B);
}

// A text that needs no trimming is left alone. Otherwise the tail is cut first, because E is an
// index into the full text and would be off by B once the front is gone.
void TrimInPlace(std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && IsBlankOrControl(S[B])) ++B;
  while (E > B && IsBlankOrControl(S[E - 1])) --E;
  if (B == 0 && E == S.size()) return;
  S.erase(E);
  S.erase(0, B);
}

std::string TrimLeft(const std::string& S) {
  size_t B = 0;
  while (B < S.size() && IsBlankOrControl(S[B])) ++B;
  return S.substr(B);
}

std::string TrimRight(const std::string& S) {
  size_t E = S.size();
  while (E > 0 && IsBlankOrControl(S[E - 1])) --E;
  return S.substr(0, E);
}

// Changes bytes one for one, so the length and the positions stay the same; TextBefore depends on
// this.
std::string UpperCase(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
  return R;
}

std::string LowerCase(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return R;
}

// Folds both sides to capitals while comparing, without building copies. Bytes outside a-z must
// match exactly, so accented letters differ by case.
bool SameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

int32_t StrToInt(const std::string& S) {
  int32_t V = 0;
  if (!ParseInteger(S, V)) throw EConvertError("'" + S + "' is not a valid integer value");
  return V;
}

bool TryStrToFloat(const std::string& S, double& Value) {
  return ParseReal(S, DecimalSeparator, Value);
}

// ---- Field functions -----------------------------------------------------------------------

namespace {

// Field N of S as GetWord finds it, in place (empty when there is none).
std::string_view WordView(const std::string& S, int32_t N, char Delim, bool SkipEmpty) {
  // The result points into S and holds only as long as S lives unchanged; GetWord copies it,
  // GetIntWord converts it at once. For "a||b" field 2 is "b" with SkipEmpty but empty without it,
  // where "b" is field 3.
  if (N < 1 || S.empty()) return std::string_view();
  const std::string_view T(S);
  if (SkipEmpty) {
    std::string_view R;
    int32_t K = 0;
    ForEachMergedField(
        S, [Delim](char C) { return C == Delim; },
        [&](size_t Start, size_t Len) {
          if (++K == N) {
            R = T.substr(Start, Len);
            return false;
          }
          return true;
        });
    return R;
  }
  int32_t K = 1;
  size_t Start = 0;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] != Delim) continue;
    if (K == N) return T.substr(Start, I - Start);
    ++K;
    // The next field opens right behind this delimiter, so two delimiters in a row give a field of
    // length 0.
    Start = I + 1;
  }
  // The piece after the last delimiter is a field only when it is not empty.
  if (K == N && Start < T.size()) return T.substr(Start);
  return std::string_view();
}

}  // namespace

std::string GetWord(const std::string& S, int32_t N, char Delim, bool SkipEmpty) {
  return std::string(WordView(S, N, Delim, SkipEmpty));
}

// Fills Values in a single walk instead of searching from the start for each field. Values must
// have room for Count numbers. With Count 3, "5||x" gives 5, 0, 0: "x" is no number and the third
// field is missing.
void MergedIntFields(const std::string& S, char Delim, int32_t* Values, int32_t Count) {
  if (Count <= 0) return;
  int32_t K = 0;
  ForEachMergedField(
      S, [Delim](char C) { return C == Delim; },
      [&](size_t Start, size_t Len) {
        // The common field ("-" and up to nine digits) read at once, any other as the text is.
        int32_t V = 0;
        if (!ReadPlainDecimal(std::string_view(S).substr(Start, Len), V)) V = StrToIntSafe(S.substr(Start, Len), true, 0);
        Values[K++] = V;
        // Stops the walk once Values is full; a further call would write past its end.
        return K < Count;
      });
  for (; K < Count; ++K) Values[K] = 0;
}

int32_t GetIntWord(const std::string& S, int32_t N, char Delim, int32_t Default,
                   bool SkipEmpty) {
  // Read where it stands: the records' counters are read field by field.
  int32_t V = 0;
  return ParseInteger(WordView(S, N, Delim, SkipEmpty), V) ? V : Default;
}

// "2,5" fails with "." because the comma ends the digits, then gives 2.5 on the second try. The
// FLT_MAX test keeps the narrowing to float in range; a larger number counts as a failure and ends
// as 0.
float GetFloatWord(const std::string& S, int32_t N, char Delim) {
  std::string W = GetWord(S, N, Delim, true);
  double V = 0;
  bool Ok = false;
  DecimalSeparator = '.';
  Ok = TryStrToFloat(W, V) && std::fabs(V) <= FLT_MAX;
  if (!Ok) {
    DecimalSeparator = ',';
    Ok = TryStrToFloat(W, V) && std::fabs(V) <= FLT_MAX;
  }
  // Must run on success and on failure alike, since TryStrToFloat reads this variable for other
  // callers too.
  DecimalSeparator = '.';
  return Ok ? static_cast<float>(V) : 0.0f;
}

// Counts the delimiters, plus one for an unclosed last piece: "a|b" and "a|b|" both give 2, "|"
// gives 1.
int32_t CountFields(const std::string& S, char Delim) {
  if (S.empty()) return 0;
  int32_t N = 0;
  for (char C : S)
    if (C == Delim) ++N;
  if (S.back() != Delim) ++N;
  return N;
}

bool AnyFieldIn(const std::string& Tags, const std::string& Text) {
  // One walk over the fields, each looked for where it stands: the picks ask it of every
  // group they weigh.
  const std::string_view T(Tags);
  for (size_t Start = 0; Start < T.size();) {
    size_t End = T.find('|', Start);
    if (End == std::string_view::npos) End = T.size();
    // Empty fields are skipped, since an empty text would be found in any Text and make the answer
    // true.
    if (End > Start && Text.find(T.substr(Start, End - Start)) != std::string::npos) return true;
    Start = End + 1;
  }
  return false;
}

void SplitToList(const std::string& S, TStringList* List, char Delim, bool Clear) {
  std::string D(1, Delim);
  SplitMerged(S, List, IsDelimChar, D, Clear);
}

void SplitToList(const std::string& S, TStringList& List, char Delim, bool Clear) {
  SplitToList(S, &List, Delim, Clear);
}

void SplitToListBySet(const std::string& S, TStringList* List, const std::string& Delims,
                      bool Clear) {
  SplitMerged(S, List, IsDelimSet, Delims, Clear);
}

void SplitToListBySet(const std::string& S, TStringList& List, const std::string& Delims,
                      bool Clear) {
  SplitToListBySet(S, &List, Delims, Clear);
}

// FieldsPerRow below 1 leaves List as it was; after that it is cleared, so a field count that
// doesn't divide evenly leaves it empty. With 2 per row, "a,b,c,d" split at "," gives "a|b|" and
// "c|d|".
void SplitIntoRows(const std::string& S, int32_t FieldsPerRow, TStringList& List, char Delim) {
  if (FieldsPerRow < 1) return;
  List.Clear();
  int32_t N = CountFields(S, Delim);
  if (N == 0 || N % FieldsPerRow != 0) return;
  // Strict fields in order (a delimiter at the end opens none).
  std::vector<std::string> Fields;
  Fields.reserve(static_cast<size_t>(N));
  size_t Start = 0;
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == Delim) {
      Fields.push_back(S.substr(Start, I - Start));
      Start = I + 1;
    }
  // Mirrors the last rule of CountFields, so Fields holds exactly N entries and the row indexes
  // below stay in range.
  if (Start < S.size()) Fields.push_back(S.substr(Start));
  for (int32_t R = 0; R < N / FieldsPerRow; ++R) {
    std::string Row;
    for (int32_t I = 0; I < FieldsPerRow; ++I) {
      Row += Fields[static_cast<size_t>(R * FieldsPerRow + I)];
      Row += '|';
    }
    List.Add(Row);
  }
}

// The limit for N is the strict count, but the field removed is counted in merged numbering.
// "a||b|c" with N = 2 has 4 strict fields and becomes "a|c|". When N passes the limit yet matches
// no merged field, S is still rewritten without its empty fields: "a||b" with N = 3 becomes
// "a|b|".
void DeleteField(std::string& S, int32_t N, char Delim) {
  int32_t C = CountFields(S, Delim);
  if (C < N) return;
  // The merged fields in order; strict field numbers beyond them read as empty and drop.
  std::vector<std::string> Merged;
  ForEachMergedField(
      S, [Delim](char Ch) { return Ch == Delim; },
      [&](size_t Start, size_t Len) {
        Merged.push_back(S.substr(Start, Len));
        return static_cast<int32_t>(Merged.size()) < C;
      });
  std::string R;
  for (int32_t I = 1; I <= C; ++I) {
    if (I == N || I > static_cast<int32_t>(Merged.size())) continue;
    R += Merged[static_cast<size_t>(I - 1)];
    R += Delim;
  }
  if (!R.empty() && R.back() != Delim) R += Delim;
  S = R;
}

// An empty Field gives 0, since merged fields are not empty. The search ends after MaxFields
// fields.
int32_t IndexOfField(const std::string& S, const std::string& Field, char Delim,
                     bool IgnoreCase) {
  std::string Want = IgnoreCase ? UpperCase(Field) : Field;
  int32_t K = 0, Found = 0;
  ForEachMergedField(
      S, [Delim](char C) { return C == Delim; },
      [&](size_t Start, size_t Len) {
        ++K;
        std::string W = S.substr(Start, Len);
        if (IgnoreCase) W = UpperCase(W);
        if (W == Want) {
          Found = K;
          return false;
        }
        return K < MaxFields;
      });
  return Found;
}

// In "a<b<c" with "<" and N = 1, P1 is 2, P2 is 4 and Start is 3, which leaves "b". A missing
// second occurrence gives the empty text, not the rest of S.
std::string TextBetween(const std::string& S, const std::string& Tag, int32_t N) {
  int32_t P1 = PosN(Tag, S, N);
  if (P1 == 0) return std::string();
  int32_t P2 = PosN(Tag, S, N + 1);
  if (P2 == 0) return std::string();
  int32_t Start = P1 + static_cast<int32_t>(Tag.size());  // 1-based first character
  if (P2 <= Start) return std::string();  // overlapping occurrences hold nothing between
  return S.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(P2 - Start));
}

// ---- Search functions ----------------------------------------------------------------------

int32_t PosN(const std::string& Sub, const std::string& S, int32_t N) {
  if (N < 1 || Sub.empty()) return 0;
  size_t From = 0;
  for (int32_t K = 1;; ++K) {
    size_t P = S.find(Sub, From);
    if (P == std::string::npos) return 0;
    if (K == N) return static_cast<int32_t>(P) + 1;
    // Moving on by one character, not by the length of Sub, is what makes occurrences overlap:
    // "aa" is found in "aaa" at 1 and 2.
    From = P + 1;
  }
}

// None is -1 here and in NextCharPos, but 0 in PosN, so the results need different tests.
int32_t LastCharPos(const std::string& S, char Ch) {
  size_t P = S.rfind(Ch);
  return P == std::string::npos ? -1 : static_cast<int32_t>(P) + 1;
}

int32_t CountChar(const std::string& S, char Ch) {
  int32_t N = 0;
  for (char C : S)
    if (C == Ch) ++N;
  return N;
}

int32_t NextCharPos(const std::string& S, char Ch, int32_t After) {
  if (After < 0) After = 0;
  if (After >= static_cast<int32_t>(S.size())) return -1;
  // Position After, counted from 1, is the index of the character behind it, so the search starts
  // just past it. Passing each result back in walks through all occurrences.
  size_t P = S.find(Ch, static_cast<size_t>(After));
  return P == std::string::npos ? -1 : static_cast<int32_t>(P) + 1;
}

std::string TextBefore(const std::string& S, const std::string& Sep, bool IgnoreCase,
                       bool DoTrim) {
  // An empty Sep would be found at index 0 and give an empty result; it is treated as not found,
  // which keeps the whole S.
  size_t P = Sep.empty() ? std::string::npos
                         : (IgnoreCase ? UpperCase(S).find(UpperCase(Sep)) : S.find(Sep));
  std::string R = P == std::string::npos ? S : S.substr(0, P);
  return DoTrim ? Trim(R) : R;
}

// ---- Number texts --------------------------------------------------------------------------

bool IsInteger(const std::string& S) {
  int32_t V = 0;
  return ParseInteger(S, V);
}

// Value is set in each case. With MinInt as Default a failure stores MinInt and answers false; any
// other Default makes the call answer true, so the caller can't tell a default from a converted
// number.
bool TryStrToInt(const std::string& S, int32_t& Value, int32_t Default) {
  int32_t V = 0;
  if (ParseInteger(Trim(S), V)) {
    Value = V;
    return true;
  }
  Value = Default;
  if (Default != MinInt) return true;
  DebugHook();
  return false;
}

// The character test runs before ParseInteger and shuts out "+", "$" and "x" forms: "$1F" gives
// Default even when Quiet is false. What can still fail is text like "1-2", "99999999999" or
// blanks only, and there Quiet decides between Default and the exception.
int32_t StrToIntSafe(const std::string& S, bool Quiet, int32_t Default) {
  if (S.empty()) return Default;
  std::string T = Trim(S);
  for (char C : T)
    if (C != '-' && !IsDigit(C)) return Default;
  int32_t V = 0;
  if (ParseInteger(T, V)) return V;
  if (Quiet) return Default;
  throw EConvertError("'" + T + "' is not a valid integer value");
}

void ReadBool(const std::string& S, bool& B) { B = S == "1"; }

void ReadIntPair(const std::string& S, int32_t& A, int32_t& B) {
  A = GetIntWord(S, 1, '|', 0, true);
  B = GetIntWord(S, 2, '|', 0, true);
}

std::string IntToText(int32_t N) { return std::to_string(N); }

// A minus sign is passed over like any other character: "a-12b3" gives 12.
int32_t FirstNumber(const std::string& S) {
  std::string T = Trim(S);
  size_t I = 0;
  while (I < T.size() && !IsDigit(T[I])) ++I;
  if (I >= T.size()) return -1;
  size_t Start = I;
  uint64_t V = 0;
  bool Over = false;
  // Goes on after an overflow so that the message can quote the whole run of digits.
  for (; I < T.size() && IsDigit(T[I]); ++I) {
    V = V * 10 + static_cast<uint64_t>(T[I] - '0');
    if (V > 2147483647ull) {
      Over = true;
      V = 2147483648ull;  // keeps the sum bounded however long the run
    }
  }
  if (Over)
    throw EConvertError("'" + T.substr(Start, I - Start) + "' is not a valid integer value");
  return static_cast<int32_t>(V);
}

// ---- Roman numerals ------------------------------------------------------------------------

std::string IntToRoman(int32_t N) {
  if (N < 1) return std::string();
  std::string R;
  while (N >= 1000) {
    R += 'M';
    N -= 1000;
  }
  // One decimal digit with the letters for one, five and ten of its place.
  auto Digit = [&R](int32_t D, char One, char Five, char Ten) {
    if (D == 9) {
      R += One;
      R += Ten;
    } else if (D >= 5) {
      R += Five;
      R.append(static_cast<size_t>(D - 5), One);
    } else if (D == 4) {
      R += One;
      R += Five;
    } else {
      R.append(static_cast<size_t>(D), One);
    }
  };
  Digit(N / 100, 'C', 'D', 'M');
  Digit(N / 10 % 10, 'X', 'L', 'C');
  Digit(N % 10, 'I', 'V', 'X');
  return R;
}

// A smaller letter before a larger one is taken as a pair: "XIV" is 10 + (5 - 1) = 14. The form
// isn't checked, so "IC" gives 99. One foreign character makes the whole result 0, the same as for
// the empty text.
int32_t RomanToInt(const std::string& S) {
  size_t I = 0;
  bool Neg = false;
  if (!S.empty() && S[0] == '-') {
    Neg = true;
    I = 1;
  }
  uint32_t Sum = 0;  // wraps rather than overflow on absurd lengths
  while (I < S.size()) {
    int Cur = RomanValue(S[I]);
    if (Cur == 0) return 0;
    int Next = I + 1 < S.size() ? RomanValue(S[I + 1]) : 0;
    if (Next > Cur) {
      Sum += static_cast<uint32_t>(Next - Cur);
      I += 2;
    } else {
      Sum += static_cast<uint32_t>(Cur);
      ++I;
    }
  }
  if (Neg) Sum = 0u - Sum;
  return static_cast<int32_t>(Sum);
}

// Takes the leading numeral letters as capitals without checking that they form a number: "xiv. a"
// gives "XIV", but "Dice" gives "DIC".
std::string ExtractRoman(const std::string& S) {
  std::string R;
  for (char C : S) {
    if (RomanValue(C) == 0) break;
    R += (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C;
  }
  return R;
}

// ---- Padding and characters ----------------------------------------------------------------

std::string PadRight(const std::string& S, int32_t Len, char Ch) {
  if (Len < 1) return std::string();
  if (static_cast<int32_t>(S.size()) >= Len) return S;
  return S + std::string(static_cast<size_t>(Len) - S.size(), Ch);
}

std::string PadLeft(const std::string& S, int32_t Len, char Ch) {
  if (Len < 1) return std::string();
  if (static_cast<int32_t>(S.size()) >= Len) return S;
  return std::string(static_cast<size_t>(Len) - S.size(), Ch) + S;
}

void ReplaceChar(std::string& S, char OldCh, char NewCh) {
  for (char& C : S)
    if (C == OldCh) C = NewCh;
}

// Ch must be exactly one character; for any other length S comes back unchanged.
std::string RemoveChar(const std::string& S, const std::string& Ch) {
  if (Ch.size() != 1) return S;
  std::string R;
  R.reserve(S.size());
  for (char C : S)
    if (C != Ch[0]) R += C;
  return R;
}

std::string ReplaceAll(const std::string& S, const std::string& OldText,
                       const std::string& NewText) {
  if (OldText.empty()) return S;
  if (NewText.find(OldText) != std::string::npos) {
    // Repeating would never end: replace the occurrences of S once, left to right.
    std::string R;
    size_t From = 0, P;
    while ((P = S.find(OldText, From)) != std::string::npos) {
      R.append(S, From, P - From);
      R += NewText;
      From = P + OldText.size();
    }
    R.append(S, From, std::string::npos);
    return R;
  }
  std::string R = S;
  const size_t L = OldText.size();
  // No occurrence starts before From: an occurrence that a change creates must reach into
  // the changed part, so it starts at most L - 1 characters before it.
  size_t From = 0;
  size_t P;
  while ((P = R.find(OldText, From)) != std::string::npos) {
    // NewText goes in before the old occurrence, which stays in R, so the next search is sure to
    // find one. It may find an earlier one formed with the inserted text, and that one is removed.
    R.insert(P, NewText);
    size_t Q = R.find(OldText, P + 1 > L ? P + 1 - L : 0);
    R.erase(Q, L);
    // Steps back so that an occurrence formed by the change is found too: removing "ab" from
    // "aabb" leaves "ab", and the next round empties it.
    From = Q + 1 > L ? Q + 1 - L : 0;
  }
  return R;
}

// Expects one byte per character. In UTF-8 text 0xC2 is a lead byte and would be replaced on its
// own. The cast to unsigned lets the labels match where char is signed.
std::string StripAccents(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    switch (static_cast<unsigned char>(C)) {
      case 0xE0: case 0xE2: case 0xE4: C = 'a'; break;
      case 0xE8: case 0xE9: case 0xEA: case 0xEB: C = 'e'; break;
      case 0xEE: case 0xEF: C = 'i'; break;
      case 0xF4: case 0xF6: C = 'o'; break;
      case 0xF9: case 0xFB: case 0xFC: C = 'u'; break;
      case 0xE7: C = 'c'; break;
      case 0xC2: case 0xC4: C = 'A'; break;
      case 0xCA: case 0xCB: C = 'E'; break;
      case 0xCE: case 0xCF: C = 'I'; break;
      case 0xD4: case 0xD6: C = 'O'; break;
      case 0xDB: case 0xDC: C = 'U'; break;
      default: break;
    }
  }
  return R;
}

// ---- Choices and limits --------------------------------------------------------------------

int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi) {
  int32_t R = V < Lo ? Lo : V;
  return R > Hi ? Hi : R;
}

void ClampVar(int32_t& V, int32_t Lo, int32_t Hi) { V = Clamp(V, Lo, Hi); }

// ---- Container checks ----------------------------------------------------------------------

bool ResetContainer(TStringList* List) {
  if (!List) return false;
  List->Clear();
  return true;
}

// An empty list still counts as usable; only a null one gives false.
bool CheckContainer(TStringList* List) {
  if (!List) return false;
  if (List->Empty()) DebugHook();
  return true;
}

// A place to stop a debugger at suspicious values; it sounds nothing in any run.
void DebugHook() {}
