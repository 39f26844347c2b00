#include "forces/URecordTextWriter.h"

#include <cstring>

#include "forces/URecordText.h"
#include "platform/UTextWriter.h"

namespace {

// The bytes a plain text may not hold: control characters and the escaped ones.
struct TNotPlain {
  bool Byte[256] = {};
  constexpr TNotPlain() {
    for (int C = 0; C < 32; ++C) Byte[C] = true;
    Byte[127] = true;
    Byte[static_cast<unsigned char>('%')] = true;
    Byte[static_cast<unsigned char>('{')] = true;
    Byte[static_cast<unsigned char>('|')] = true;
    Byte[static_cast<unsigned char>('&')] = true;
  }
};
constexpr TNotPlain NotPlain;

}  // namespace

bool IsPlainRecordText(const std::string& S) {
  // Not empty, not "NULL", no blank at either end (the cleaning trims), nothing to clean or
  // escape inside.
  if (S.empty() || S.front() == ' ' || S.back() == ' ') return false;
  // The length first: the usual comparison with a C string calls the byte comparison for any.
  if (S.size() == 4 && std::memcmp(S.data(), "NULL", 4) == 0) return false;
  const unsigned char* P = reinterpret_cast<const unsigned char*>(S.data());
  const unsigned char* const E = P + S.size();
  bool Bad = false;
  for (; P != E; ++P) Bad |= NotPlain.Byte[*P];
  return !Bad;
}

void WriteRecordTextLine(TTextWriter& W, const std::string& S) {
  // The empty text, common among a record's optional names, is the record's "NULL".
  if (S.empty())
    W.Line("NULL");
  else if (IsPlainRecordText(S))
    W.Line(S);
  else
    W.Line(RecordTextLine(S));
}
