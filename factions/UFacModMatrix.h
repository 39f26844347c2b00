// The faction-modifier matrix: one value per modifier kind (a row, fixed by the code that
// reads it) and scope (a column, such as a model family), which the readers add to their base
// values. A flat inline array, so that a look-up costs one index computation; it is not saved
// but rebuilt from the faction's modifier sources (TFaction.CalcFactionModifiers).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

class TFacModMatrix {
public:
  static constexpr int32_t KindCount = 203;   // kinds 0 .. 202
  static constexpr int32_t ScopeCount = 201;  // scopes 0 .. 200
  // The column a reader without a scope gets.
  static constexpr int32_t NoScope = 199;

  // Both tests evaluated (no short circuit): one well-predicted branch for the caller.
  static bool InRange(int32_t Kind, int32_t Scope) {
    return (static_cast<uint32_t>(Kind) < static_cast<uint32_t>(KindCount)) &
           (static_cast<uint32_t>(Scope) < static_cast<uint32_t>(ScopeCount));
  }
  // The cell; Kind and Scope must be in range.
  int32_t Get(int32_t Kind, int32_t Scope) const { return FCells[Index(Kind, Scope)]; }
  // Set once a definition with a scope list has added to the kind; a rebuild keeps it.
  bool IsScoped(int32_t Kind) const { return FScoped[static_cast<size_t>(Kind)] != 0; }
  // A scoped kind read in the column without scope (rare: computed without a branch).
  bool IsScopelessRead(int32_t Kind, int32_t Scope) const {
    return (FScoped[static_cast<size_t>(Kind)] & static_cast<uint8_t>(Scope == NoScope)) != 0;
  }

  // Every cell 0; the scoped marks stay.
  void Clear() { FCells.fill(0); }
  // Cell [Kind, Scope] += Value, held within 32 bits.
  void AddScoped(int32_t Kind, int32_t Scope, int32_t Value) {
    int32_t& C = FCells[Index(Kind, Scope)];
    C = Saturate(static_cast<int64_t>(C) + Value);
  }
  void MarkScoped(int32_t Kind) { FScoped[static_cast<size_t>(Kind)] = 1; }
  // Cell [Kind, 0] += Value, then every column of the kind takes that cell's value.
  void AddUnscoped(int32_t Kind, int32_t Value) {
    FillKind(Kind, Saturate(static_cast<int64_t>(FCells[Index(Kind, 0)]) + Value));
  }
  // Every column of the kind holds Value (what an unscoped modifier gives).
  void FillKind(int32_t Kind, int32_t Value) {
    std::fill_n(FCells.begin() + Index(Kind, 0), ScopeCount, Value);
  }

private:
  static size_t Index(int32_t Kind, int32_t Scope) {
    return static_cast<size_t>(Kind) * ScopeCount + static_cast<size_t>(Scope);
  }
  static int32_t Saturate(int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }
  std::array<int32_t, static_cast<size_t>(KindCount) * ScopeCount> FCells{};
  std::array<uint8_t, KindCount> FScoped{};
};
