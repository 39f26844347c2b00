#include "core/ULocalize.h"

#include <map>

namespace {
std::string UpperKey(const std::string& Key) {
  std::string R = Key;
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return R;
}

std::map<std::string, std::string>& Texts() {
  static std::map<std::string, std::string> T;
  return T;
}
}  // namespace

std::string LocalText(const std::string& Key) {
  auto It = Texts().find(UpperKey(Key));
  return It == Texts().end() ? std::string() : It->second;
}

void SetLocalText(const std::string& Key, const std::string& Text) { Texts()[UpperKey(Key)] = Text; }

void ClearLocalTexts() { Texts().clear(); }
