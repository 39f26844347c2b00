// All fields of a text in merged numbering at once, for readers that walk every field of a
// long text form: field N of the merged numbering is element N - 1, and a field beyond the
// last one is the empty text, as GetWord with SkipEmpty answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMergedFields {
public:
  TMergedFields(const std::string& S, char Delim) {
    size_t I = 0;
    while (I < S.size()) {
      while (I < S.size() && S[I] == Delim) ++I;
      size_t Start = I;
      while (I < S.size() && S[I] != Delim) ++I;
      if (I > Start) FFields.emplace_back(S, Start, I - Start);
    }
  }
  int32_t Count() const { return static_cast<int32_t>(FFields.size()); }
  // Field N, counted from 1; the empty text when it does not exist.
  const std::string& Field(int32_t N) const {
    static const std::string Empty;
    if (N < 1 || N > Count()) return Empty;
    return FFields[static_cast<size_t>(N - 1)];
  }

private:
  std::vector<std::string> FFields;
};
