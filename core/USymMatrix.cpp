/*
 * Keeps one integer or one integer list per unordered pair of keys and turns the whole matrix into
 * text and back. A lookup by key finds each key's position in Keys, and the two positions select a
 * cell of the triangular Rows. Keys and Rows therefore have to grow together, which the AddColumn
 * methods do by appending one key and one row. Failed cell access is logged as critical, while a
 * failed parse is logged as an error and makes Unserialize answer false.
 */
#include "core/USymMatrix.h"

#include <exception>
#include <memory>

#include "core/UFieldSplit.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"

namespace {

void Critical(const char* Location, const std::string& Message) {
  Log({Location, Message}, sevCritical);
}

void CriticalException(const char* Location, const std::exception& E) {
  Log({Location, "Exception caught:", E.what()}, sevCritical);
}

// A matrix read from a file that is not well formed is the file's fault, not the program's:
// an error, and the reader's caller refuses the file.
void ReadError(const char* Location, const std::string& Message) { Log({Location, Message}, sevError); }

void ReadException(const char* Location, const std::exception& E) {
  Log({Location, "Exception caught:", E.what()}, sevError);
}

// Both orders of a pair fold onto one cell: (1, 3) and (3, 1) each give row 3, column 1, so
// callers need not sort their positions.
int32_t RowOf(int32_t I, int32_t J) { return I > J ? I : J; }
int32_t ColOf(int32_t I, int32_t J) { return I > J ? J : I; }

// No row at all, or one row per key with r + 1 cells in row r.
template <class TRow>
bool ShapeIsValid(const TObjectList<TRow>& Rows, const TIntegerList& Keys) {
  if (Rows.Count() == 0) return true;
  if (Rows.Count() != Keys.Count()) return false;
  for (int32_t R = 0; R < Rows.Count(); ++R)
    if (Rows.Get(R)->Count() != R + 1) return false;
  return true;
}

}  // namespace

// ---- TIntSymMatrix ---------------------------------------------------------------------------

void TIntSymMatrix::Clear() {
  Rows.Clear();
  Keys.Clear();
}

void TIntSymMatrix::AddColumn(int32_t Key, int32_t Value) {
  try {
    if (AllowDuplicates || Keys.IndexOf(Key) < 0) {
      // The count before the insertion is the new key's position: with two rows present R is 2,
      // and the new row gets three cells, two for the earlier keys and one for itself.
      int32_t R = Rows.Count();
      auto Row = std::make_unique<TIntegerList>();
      Row->SetCapacity(R + 1);
      for (int32_t C = 0; C <= R; ++C) Row->Add(Value);
      Rows.Add(std::move(Row));
      Keys.Add(Key);
      // Key and row are both in place by now; between the two additions the counts differ and the
      // test would fail.
      if (!CheckShape()) Critical("TIntSymMatrix.AddColumn", "Invalid matrix shape.");
    } else if (ReportDuplicates) {
      Critical("TIntSymMatrix.AddColumn", "Unexpected dublicate of UID.");
    }
  } catch (const std::exception& E) {
    CriticalException("TIntSymMatrix.AddColumn", E);
  }
}

int32_t TIntSymMatrix::GetValue(int32_t I, int32_t J) const {
  try {
    return Rows.Get(RowOf(I, J))->Get(ColOf(I, J));
  } catch (const std::exception& E) {
    CriticalException("TIntSymMatrix.GetValue", E);
    return MinInt;
  }
}

int32_t TIntSymMatrix::GetValueByKeys(int32_t KeyA, int32_t KeyB, int32_t Default) const {
  int32_t I = Keys.IndexOf(KeyA);
  int32_t J = Keys.IndexOf(KeyB);
  // An absent key is an ordinary case here and is not logged, while a bad position given to
  // GetValue is a critical report.
  if (I < 0 || J < 0) return Default;
  return GetValue(I, J);
}

void TIntSymMatrix::SetValue(int32_t Value, int32_t I, int32_t J) {
  try {
    Rows.Get(RowOf(I, J))->Put(ColOf(I, J), Value);
  } catch (const std::exception& E) {
    CriticalException("TIntSymMatrix.SetValue", E);
  }
}

bool TIntSymMatrix::SetValueByKeys(int32_t Value, int32_t KeyA, int32_t KeyB) {
  int32_t I = Keys.IndexOf(KeyA);
  int32_t J = Keys.IndexOf(KeyB);
  if (I < 0 || J < 0) return false;
  SetValue(Value, I, J);
  return true;
}

bool TIntSymMatrix::CheckShape() const { return ShapeIsValid(Rows, Keys); }

std::string TIntSymMatrix::Serialize() const {
  // Unserialize takes the empty text as an empty matrix, so a matrix without keys survives the
  // round trip.
  if (Keys.Count() == 0) return std::string();
  std::string S = Keys.ToText('|') + "&";
  for (const auto& Row : Rows) S += Row->ToText('|') + "&";
  return S;
}

bool TIntSymMatrix::Unserialize(const std::string& S) {
  try {
    // The old contents go first, so after a failure the matrix holds only what was read up to
    // then, not its former state.
    Clear();
    if (S.empty()) return true;
    TMergedFields F(S, '&');
    Keys.Unserialize(F.Field(1), true, '|');
    int32_t N = CountFields(S, '&');
    // Field 1 holds the keys, so the row at position r comes from field r + 2.
    for (int32_t K = 2; K <= N; ++K) {
      auto Row = std::make_unique<TIntegerList>();
      Row->Unserialize(F.Field(K), true, '|');
      Rows.Add(std::move(Row));
    }
    if (!CheckShape()) {
      ReadError("TIntSymMatrix.Unserialize", "Invalid matrix shape.");
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    ReadException("TIntSymMatrix.Unserialize", E);
    return false;
  }
}

// ---- TIntListSymMatrix -----------------------------------------------------------------------

void TIntListSymMatrix::Clear() {
  Rows.Clear();
  Keys.Clear();
}

void TIntListSymMatrix::AddColumn(int32_t Key) {
  try {
    int32_t R = Rows.Count();
    Keys.Add(Key);
    auto Row = std::make_unique<TIntListRow>();
    Row->SetCapacity(R + 1);
    // Each cell gets its own list object at once, so GetValue has a list to hand out for every
    // pair, a key with itself included.
    for (int32_t C = 0; C <= R; ++C) Row->Add(std::make_unique<TIntegerList>());
    Rows.Add(std::move(Row));
    if (!CheckShape()) Critical("TIntListSymMatrix.AddColumn", "Invalid matrix shape.");
  } catch (const std::exception& E) {
    CriticalException("TIntListSymMatrix.AddColumn", E);
  }
}

// The list stays part of its row: a pointer kept across Clear or Unserialize no longer belongs to
// a cell of this matrix.
TIntegerList* TIntListSymMatrix::GetValue(int32_t I, int32_t J) const {
  try {
    return Rows.Get(RowOf(I, J))->Get(ColOf(I, J));
  } catch (const std::exception& E) {
    CriticalException("TIntListSymMatrix.GetValue", E);
    return nullptr;
  }
}

TIntegerList* TIntListSymMatrix::GetValueByKeys(int32_t KeyA, int32_t KeyB) const {
  int32_t I = Keys.IndexOf(KeyA);
  int32_t J = Keys.IndexOf(KeyB);
  if (I < 0 || J < 0) return nullptr;
  return GetValue(I, J);
}

bool TIntListSymMatrix::CheckShape() const { return ShapeIsValid(Rows, Keys); }

std::string TIntListSymMatrix::Serialize() const {
  if (Keys.Count() == 0) return std::string();
  std::string S = Keys.ToText('|') + SymMatrixRowSep;
  for (const auto& Row : Rows) {
    // The "&" follows even an empty cell, so empty cells keep their column when read back.
    for (const auto& Cell : *Row) S += Cell->ToText('|') + "&";
    S += SymMatrixRowSep;
  }
  return S;
}

bool TIntListSymMatrix::Unserialize(const std::string& S) {
  try {
    Clear();
    if (S.empty()) return true;
    TMergedFields F(S, SymMatrixRowSep);
    Keys.Unserialize(F.Field(1), true, '|');
    int32_t N = CountFields(S, SymMatrixRowSep);
    // Rows in strict numbering, so that every piece keeps its place.
    size_t Pos = 0;
    // In 10|20|§&§7|&7|8|&§ piece 1 is the keys, already read above and only stepped over here;
    // piece 2 is "&", one empty cell; piece 3 is "7|&7|8|&", the cells 7 and 7, 8.
    for (int32_t K = 1; K <= N; ++K) {
      size_t End = S.find(SymMatrixRowSep, Pos);
      if (End == std::string::npos) End = S.size();
      if (K >= 2) {
        std::string RowText = S.substr(Pos, End - Pos);
        auto Row = std::make_unique<TIntListRow>();
        int32_t Cells = CountFields(RowText, '&');
        size_t CPos = 0;
        for (int32_t C = 1; C <= Cells; ++C) {
          size_t CEnd = RowText.find('&', CPos);
          if (CEnd == std::string::npos) CEnd = RowText.size();
          auto Cell = std::make_unique<TIntegerList>();
          Cell->Unserialize(RowText.substr(CPos, CEnd - CPos), true, '|');
          Row->Add(std::move(Cell));
          CPos = CEnd + 1;
        }
        Rows.Add(std::move(Row));
      }
      Pos = End + 1;
    }
    if (!CheckShape()) {
      ReadError("TIntListSymMatrix.Unserialize", "Invalid matrix shape.");
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    ReadException("TIntListSymMatrix.Unserialize", E);
    return false;
  }
}
