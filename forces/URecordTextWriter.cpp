#include "forces/URecordTextWriter.h"

#include "forces/URecordText.h"
#include "platform/UTextWriter.h"

bool IsPlainRecordText(const std::string& S) {
  // Not empty, not "NULL", no blank at either end (the cleaning trims), nothing to clean or
  // escape inside.
  if (S.empty() || S.front() == ' ' || S.back() == ' ' || S == "NULL") return false;
  for (char Ch : S) {
    const unsigned char C = static_cast<unsigned char>(Ch);
    if (C < 32 || C == 127 || C == '%' || C == '{' || C == '|' || C == '&') return false;
  }
  return true;
}

void WriteRecordTextLine(TTextWriter& W, const std::string& S) {
  if (IsPlainRecordText(S))
    W.Line(S);
  else
    W.Line(RecordTextLine(S));
}
