// Free text helpers used by every reader and writer of the text data: fields of delimited
// texts, integer and real conversions with defaults, Roman numerals, padding, accent stripping
// and small choice functions. Positions in texts count from 1.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class TStringList;

constexpr int32_t MinInt = INT32_MIN;  // -2147483648, "no default" for the conversions
constexpr int32_t MaxInt = INT32_MAX;

// The conversion error of the platform's number conversions.
class EConvertError : public std::runtime_error {
public:
  explicit EConvertError(const std::string& Msg) : std::runtime_error(Msg) {}
};

// The process-wide decimal separator of real conversions: "." for the whole run; only
// GetFloatWord switches it, for one retry, and always sets it back.
extern char DecimalSeparator;

// ---- Basic text operations of the platform -------------------------------------------------
// Blanks and control characters (every byte up to 0x20) removed at both ends / one end.
std::string Trim(const std::string& S);
// Trim of S in place, without a second string.
void TrimInPlace(std::string& S);
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
// ASCII letters only, as the platform's plain case conversion.
std::string UpperCase(const std::string& S);
std::string LowerCase(const std::string& S);
bool SameText(const std::string& A, const std::string& B);  // ASCII case-insensitive equality
// Strict conversion: throws EConvertError when IsInteger rejects S.
int32_t StrToInt(const std::string& S);
// Locale-independent real conversion with the current DecimalSeparator (see GetFloatWord for
// the syntax); false when S is no real text.
bool TryStrToFloat(const std::string& S, double& Value);

// ---- Field functions -----------------------------------------------------------------------
// Field N of S: merged numbering when SkipEmpty (runs of delimiters only separate), else
// strict numbering (every delimiter closes a field; one at the very end opens none). Empty
// text for a missing field.
std::string GetWord(const std::string& S, int32_t N, char Delim, bool SkipEmpty);
// Field N as GetWord, converted when IsInteger accepts it untrimmed; else Default.
int32_t GetIntWord(const std::string& S, int32_t N, char Delim, int32_t Default, bool SkipEmpty);
// Field N (merged numbering) as a real: "." first, then "," as decimal separator, else 0.
float GetFloatWord(const std::string& S, int32_t N, char Delim);
// Number of fields in strict numbering; 0 for the empty text.
int32_t CountFields(const std::string& S, char Delim);
// Whether some non-empty "|" field of Tags (strict numbering) is found within Text.
bool AnyFieldIn(const std::string& Tags, const std::string& Text);
// With Clear, empties List first; appends fields 1, 2, ... (merged) up to field 16,383.
void SplitToList(const std::string& S, TStringList* List, char Delim, bool Clear);
void SplitToList(const std::string& S, TStringList& List, char Delim, bool Clear);
// As SplitToList, every character of Delims being a delimiter.
void SplitToListBySet(const std::string& S, TStringList* List, const std::string& Delims,
                      bool Clear);
void SplitToListBySet(const std::string& S, TStringList& List, const std::string& Delims,
                      bool Clear);
// Regroups the fields of S into rows of FieldsPerRow fields, each followed by "|".
void SplitIntoRows(const std::string& S, int32_t FieldsPerRow, TStringList& List, char Delim);
// Removes field N; the remaining (non-empty) fields are each followed by Delim.
void DeleteField(std::string& S, int32_t N, char Delim);
// Number (merged numbering) of the first field equal to Field; 0 when none.
int32_t IndexOfField(const std::string& S, const std::string& Field, char Delim,
                     bool IgnoreCase);
// Text between the end of the N-th occurrence of Tag and the start of the next one.
std::string TextBetween(const std::string& S, const std::string& Tag, int32_t N);

// ---- Search functions ----------------------------------------------------------------------
// Position of the N-th (overlapping) occurrence of Sub in S; 0 when none.
int32_t PosN(const std::string& Sub, const std::string& S, int32_t N);
int32_t LastCharPos(const std::string& S, char Ch);  // -1 when none
int32_t CountChar(const std::string& S, char Ch);
// First Ch at a position greater than After; -1 when none or After >= Length(S).
int32_t NextCharPos(const std::string& S, char Ch, int32_t After);
// S up to the first Sep (whole S when none), optionally trimmed.
std::string TextBefore(const std::string& S, const std::string& Sep, bool IgnoreCase,
                       bool DoTrim);

// ---- Number texts --------------------------------------------------------------------------
// The platform's integer syntax: leading blanks, sign, decimal digits or hexadecimal after
// "$", "x", "X", "0x", "0X"; 32-bit range; nothing after the digits.
bool IsInteger(const std::string& S);
// Trimmed S converted; on failure Value := Default (True) unless Default is MinInt (False).
bool TryStrToInt(const std::string& S, int32_t& Value, int32_t Default);
// Default for the empty text or any character other than "-" and digits; a text of those
// characters that is still no integer gives Default when Quiet, else throws EConvertError.
int32_t StrToIntSafe(const std::string& S, bool Quiet, int32_t Default);
void ReadBool(const std::string& S, bool& B);  // B := (S == "1")
void ReadIntPair(const std::string& S, int32_t& A, int32_t& B);
std::string IntToText(int32_t N);
// First run of decimal digits of trimmed S; -1 when none; throws EConvertError beyond 32 bits.
int32_t FirstNumber(const std::string& S);

// ---- Roman numerals ------------------------------------------------------------------------
std::string IntToRoman(int32_t N);
int32_t RomanToInt(const std::string& S);
std::string ExtractRoman(const std::string& S);

// ---- Padding and characters ----------------------------------------------------------------
std::string PadRight(const std::string& S, int32_t Len, char Ch);
std::string PadLeft(const std::string& S, int32_t Len, char Ch);
void ReplaceChar(std::string& S, char OldCh, char NewCh);
std::string RemoveChar(const std::string& S, const std::string& Ch);
std::string ReplaceAll(const std::string& S, const std::string& OldText,
                       const std::string& NewText);
std::string StripAccents(const std::string& S);

// ---- Choices and limits --------------------------------------------------------------------
inline std::string IfThenStr(bool Cond, const std::string& A, const std::string& B) {
  return Cond ? A : B;
}
inline int32_t IfThenInt(bool Cond, int32_t A, int32_t B) { return Cond ? A : B; }
inline double IfThenFloat(bool Cond, double A, double B) { return Cond ? A : B; }
int32_t Clamp(int32_t V, int32_t Lo, int32_t Hi);
void ClampVar(int32_t& V, int32_t Lo, int32_t Hi);
template <class T>
inline void ClearPointer(T*& P) {
  P = nullptr;
}

// ---- Container checks of the save-record writers and readers -------------------------------
bool ResetContainer(TStringList* List);  // empties List: True; False for no list
bool CheckContainer(TStringList* List);  // True for a usable list (empty ones call DebugHook)
void DebugHook();
