/*
 * Turns names into single record lines and back: writing cleans a text first and then escapes it,
 * while reading decodes first and then cleans. Integer lines and block tags have their own tests
 * here, working on trimmed text.
 */
#include "forces/URecordText.h"

#include "core/ZuProcUtils.h"
#include "forces/URecordView.h"

namespace {

bool IsControl(unsigned char C) { return C < 32 || C == 127; }

// Capitals only, as the writer produces them: "%7b" is not decoded and stays as it stands.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

std::string CleanPlayerText(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (IsControl(static_cast<unsigned char>(C))) C = ' ';
  size_t B = R.find_first_not_of(' ');
  if (B == std::string::npos) return "";
  size_t E = R.find_last_not_of(' ');
  return R.substr(B, E - B + 1);
}

std::string EscapeRecordText(const std::string& S) {
  const std::string Clean = CleanPlayerText(S);
  // Tested after cleaning, so " NULL " is caught too; unescaped, it would read back as the empty
  // text.
  if (Clean == "NULL") return "%4EULL";
  std::string R;
  R.reserve(Clean.size());
  for (char C : Clean) switch (C) {
      case '%': R += "%25"; break;
      case '{': R += "%7B"; break;
      case '|': R += "%7C"; break;
      case '&': R += "%26"; break;
      default: R += C;
    }
  return R;
}

std::string UnescapeRecordText(const std::string& S) {
  if (S.find('%') == std::string::npos) return S;
  // Only the whole text counts, since the loop below does not accept "N" as a decoded character.
  if (S == "%4EULL") return "NULL";
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '%' && I + 2 < S.size()) {
      int Hi = HexDigit(S[I + 1]), Lo = HexDigit(S[I + 2]);
      if (Hi >= 0 && Lo >= 0) {
        char C = static_cast<char>(Hi * 16 + Lo);
        if (C == '%' || C == '{' || C == '|' || C == '&') {
          R += C;
          // With the loop's own step this passes all three characters, so a decoded "%" is never
          // read again: "%257B" gives "%7B", not "{".
          I += 2;
          continue;
        }
      }
    }
    R += S[I];
  }
  return R;
}

bool IsRecordInteger(const std::string& Trimmed) {
  if (Trimmed.empty()) return false;
  for (char C : Trimmed)
    if (!(C == '-' || (C >= '0' && C <= '9'))) return false;
  return true;
}

int32_t RecordInteger(const std::string& Trimmed) { return StrToIntSafe(Trimmed, true, 0); }

bool ReadUncommonIntegerLine(std::string_view Line, int32_t& Value) {
  return ReadRecordIntegerView(TrimView(Line), Value);
}

int32_t ReadRecordIntegerLines(const std::string_view* Lines, int32_t Count, int32_t* Values) {
  int32_t I = 0;
  // The cheap reading goes first; a line that fails both ends the run and leaves its value unset.
  for (; I < Count; ++I)
    if (!ReadCommonIntegerLine(Lines[I], Values[I]) && !ReadUncommonIntegerLine(Lines[I], Values[I])) break;
  return I;
}

std::string RecordTextLine(const std::string& S) {
  const std::string E = EscapeRecordText(S);
  return E.empty() ? "NULL" : E;
}

std::string RecordTextFromLine(const std::string& Trimmed) {
  // Compared before decoding, so "%4EULL" gets past and comes back as the name "NULL".
  if (Trimmed == "NULL") return "";
  // Cleaned as the writer cleans, so that what was read is what will be written.
  return CleanPlayerText(UnescapeRecordText(Trimmed));
}

bool LineBeginsWithTag(const std::string& Line, const std::string& Tag) {
  const std::string T = Trim(Line);
  return T.size() >= Tag.size() && SameText(T.substr(0, Tag.size()), Tag);
}
