// Matrices holding one value per unordered pair of keys (faction UIDs in practice): one
// integer per pair (the diplomatic relation matrix) or one integer list per pair (the treaty
// matrix). Only the lower triangle, diagonal included, is stored: row r holds the cells
// (r, 0) .. (r, r), and the cell of positions (i, j) is (max(i, j), min(i, j)).
//
// The matrix is well formed when it has no row, or as many rows as keys with r + 1 cells in
// row r. Failures are critical reports, except the readers' (a malformed text is an error
// report and a false answer, so that a bad file is refused, not the program ended); nothing
// is raised to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "platform/UObjectList.h"

class TIntSymMatrix : public TObject {
public:
  bool AllowDuplicates = false;  // AddColumn adds a key even when present
  bool ReportDuplicates = true;  // AddColumn reports a key that is present
  TObjectList<TIntegerList> Rows;
  TIntegerList Keys;

  void Clear();
  // A new key with a new last row whose cells (its relations to every earlier key and to
  // itself) all start at Value.
  void AddColumn(int32_t Key, int32_t Value);
  // MinInt (after a critical report) for a position outside the matrix.
  int32_t GetValue(int32_t I, int32_t J) const;
  int32_t GetValueByKeys(int32_t KeyA, int32_t KeyB, int32_t Default) const;
  void SetValue(int32_t Value, int32_t I, int32_t J);
  bool SetValueByKeys(int32_t Value, int32_t KeyA, int32_t KeyB);
  bool CheckShape() const;
  // The keys, each followed by "|", then "&"; then each row's values, each followed by "|",
  // then "&" (10|20|&1|&2|3|&). The empty text when there is no key.
  std::string Serialize() const;
  // Reads the text form; a shape that does not match is reported (error), kept as read and
  // answered false.
  bool Unserialize(const std::string& S);
};

// The separator between the keys and the rows of the list matrix's text form: the byte 0xA7
// ("§" in the game files' character set).
constexpr char SymMatrixRowSep = '\xA7';

using TIntListRow = TObjectList<TIntegerList>;

class TIntListSymMatrix : public TObject {
public:
  bool AllowDuplicates = false;
  bool ReportDuplicates = true;
  TObjectList<TIntListRow> Rows;
  TIntegerList Keys;

  void Clear();
  // Adds Key (no duplicate test) and a new last row of empty cells.
  void AddColumn(int32_t Key);
  // The cell's list, changed in place by the caller; nil (after a critical report) for a
  // position outside the matrix.
  TIntegerList* GetValue(int32_t I, int32_t J) const;
  TIntegerList* GetValueByKeys(int32_t KeyA, int32_t KeyB) const;  // nil when a key is absent
  bool CheckShape() const;
  // The keys, each followed by "|", then "§"; then per row, each cell's values each followed
  // by "|", then "&", and "§" after the row (10|20|§&§7|&7|8|&§).
  std::string Serialize() const;
  // As the integer matrix's: false (after an error report) for a malformed text.
  bool Unserialize(const std::string& S);
};
