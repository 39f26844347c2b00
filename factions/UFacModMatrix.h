// The faction-modifier matrix: one value per modifier kind (a row, fixed by the code that
// reads it) and scope (a column, such as a model family), which the readers add to their base
// values. It is not saved but rebuilt from the faction's modifier sources
// (TFaction.CalcFactionModifiers).
//
// A faction sets a few dozen of the 203 kinds at most, so a row is held only for a kind written
// since the last clear; every other kind reads one shared row of zeros. A look-up costs a row
// pointer and the cell, without a branch, and a faction carries some 2 KB instead of 163 KB
// (a block that size would come fresh from the system, page by page, for every faction made).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TFacModMatrix {
public:
  static constexpr int32_t KindCount = 203;   // kinds 0 .. 202
  static constexpr int32_t ScopeCount = 201;  // scopes 0 .. 200
  // The column a reader without a scope gets.
  static constexpr int32_t NoScope = 199;

  TFacModMatrix() { FRows.fill(Zeros.data()); }
  // The rows point into the matrix's own storage.
  TFacModMatrix(const TFacModMatrix&) = delete;
  TFacModMatrix& operator=(const TFacModMatrix&) = delete;

  // Both tests evaluated (no short circuit): one well-predicted branch for the caller.
  static bool InRange(int32_t Kind, int32_t Scope) {
    return (static_cast<uint32_t>(Kind) < static_cast<uint32_t>(KindCount)) &
           (static_cast<uint32_t>(Scope) < static_cast<uint32_t>(ScopeCount));
  }
  // The cell; Kind and Scope must be in range.
  int32_t Get(int32_t Kind, int32_t Scope) const {
    return FRows[static_cast<size_t>(Kind)][static_cast<size_t>(Scope)];
  }
  // Set once a definition with a scope list has added to the kind; a rebuild keeps it.
  bool IsScoped(int32_t Kind) const { return FScoped[static_cast<size_t>(Kind)] != 0; }
  // A scoped kind read in the column without scope (rare: computed without a branch).
  bool IsScopelessRead(int32_t Kind, int32_t Scope) const {
    return (FScoped[static_cast<size_t>(Kind)] & static_cast<uint8_t>(Scope == NoScope)) != 0;
  }

  // Every cell 0; the scoped marks stay. The rows held are kept for the next rebuild.
  void Clear() {
    FRows.fill(Zeros.data());
    FSlot.fill(0);
    FUsed = 0;
  }
  // Cell [Kind, Scope] += Value, held within 32 bits.
  void AddScoped(int32_t Kind, int32_t Scope, int32_t Value) {
    int32_t& C = OwnRow(Kind, true)[static_cast<size_t>(Scope)];
    C = Saturate(static_cast<int64_t>(C) + Value);
  }
  void MarkScoped(int32_t Kind) { FScoped[static_cast<size_t>(Kind)] = 1; }
  // Cell [Kind, 0] += Value, then every column of the kind takes that cell's value.
  void AddUnscoped(int32_t Kind, int32_t Value) {
    FillKind(Kind, Saturate(static_cast<int64_t>(Get(Kind, 0)) + Value));
  }
  // Every column of the kind holds Value (what an unscoped modifier gives).
  void FillKind(int32_t Kind, int32_t Value) { std::fill_n(OwnRow(Kind, false), ScopeCount, Value); }

  // Kinds with a row of their own since the last clear.
  int32_t RowsHeld() const { return static_cast<int32_t>(FUsed); }

private:
  using TRow = std::array<int32_t, ScopeCount>;
  static constexpr TRow Zeros{};

  // The kind's own row, taken at its first write since the last clear: zeroed when the caller
  // keeps the other cells (Zeroed), else left for the caller to fill whole.
  int32_t* OwnRow(int32_t Kind, bool Zeroed) {
    uint8_t& Slot = FSlot[static_cast<size_t>(Kind)];
    if (Slot == 0) {
      if (FUsed == FHeld.size()) FHeld.push_back(std::make_unique<TRow>());
      TRow& R = *FHeld[FUsed++];
      if (Zeroed) R.fill(0);
      Slot = static_cast<uint8_t>(FUsed);
      FRows[static_cast<size_t>(Kind)] = R.data();
    }
    return FHeld[Slot - 1u]->data();
  }
  static int32_t Saturate(int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }

  // Each kind's row: its own, or the shared zeros.
  std::array<const int32_t*, KindCount> FRows;
  // 1 + the index in FHeld of the kind's own row; 0: none since the last clear.
  std::array<uint8_t, KindCount> FSlot{};
  std::array<uint8_t, KindCount> FScoped{};
  // The rows taken: the first FUsed are in use, the rest wait for the next rebuild.
  std::vector<std::unique_ptr<TRow>> FHeld;
  size_t FUsed = 0;
};
