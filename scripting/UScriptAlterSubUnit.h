// The options of AltercuSubUnit read once for the whole command: the command reads the same
// options again for every sub-unit it alters, and each search upper-cases every parameter.
// The order the command draws its sub-units in, without the bag's search for each value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TScriptEngine;
class TStringList;

namespace altersub {

// Options named by their index in Names, each looked up with FindParam on its first read and
// split into words (SplitParamWords) on its first word read; later reads answer the kept
// values. The engine's Words are left as reads that split every time would leave them: the
// words of the last option read are put there by Settle, which runs before the caller runs a
// nested command and when the reader goes.
class TOptionReader {
public:
  using TWords = std::array<std::string, 33>;
  TOptionReader(TScriptEngine& Engine, const TStringList& Params, const char* const* Names, size_t Count);
  ~TOptionReader();
  TOptionReader(const TOptionReader&) = delete;
  TOptionReader& operator=(const TOptionReader&) = delete;

  // The parameter holding option I, trimmed ('' when none holds it).
  const std::string& Text(size_t I) {
    TEntry& E = FEntries[I];
    if (!E.Looked) Look(E, I);
    return E.Text;
  }
  bool Has(size_t I) { return !Text(I).empty(); }
  // The words of option I (slots 1 .. 32, as SplitParamWords makes them); nil when absent.
  const TWords* Words(size_t I) {
    TEntry& E = FEntries[I];
    if (Text(I).empty()) return nullptr;
    if (!E.Split) Split(E, I);
    FLast = I;
    return &E.Words;
  }
  // Words(I)[1] as a quiet integer (0 when it is none); option I must have been read by Words.
  int32_t Int(size_t I) const { return FEntries[I].Int; }
  // The engine's Words := the words of the last option read, when they are not there yet.
  // A nested command may change the engine's Words: the reader takes nothing for granted
  // about them afterwards.
  void Settle();

private:
  struct TEntry {
    bool Looked = false, Split = false;
    std::string Text;
    TWords Words;
    int32_t Int = 0;
  };
  void Look(TEntry& E, size_t I);
  void Split(TEntry& E, size_t I);
  static constexpr size_t None = static_cast<size_t>(-1);
  TScriptEngine& FEngine;
  const TStringList& FParams;
  const char* const* FNames;
  std::vector<TEntry> FEntries;
  size_t FLast = None;      // the option whose words the last read answered, not yet settled
  size_t FInEngine = None;  // the option whose words the engine's Words hold, when known
};

// The indices 0 .. Count-1 drawn without repeat, in the order a TRandomBag holding each once
// draws them (Draw with Remove): the same random number for each draw, the same entry taken,
// the rest kept in order. The bag looks the drawn value up again to remove it; here the
// entry is known, which the command's thousands of draws were paying a search of the list for.
class TDrawOrder {
public:
  explicit TDrawOrder(size_t Count);
  int32_t Count() const { return static_cast<int32_t>(FLeft.size()); }
  // The next index (the list must not be empty).
  int32_t Draw();

private:
  std::vector<int32_t> FLeft;
};

}  // namespace altersub
