/*
 * Keeps treaties in two linked stores: the matrix cells hold treaty UIDs for each pair of
 * factions, and Treaties holds the items those UIDs lead to. Adding and deleting must touch both,
 * and lookups go from cell to UID to item. Factions have to be entered before a treaty can name
 * them. Serialize and UnSerialize carry both stores in one text, split by markers.
 */
#include "factions/UTreatyMatrix.h"

#include <exception>
#include <vector>

#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"

namespace {
// Serialize writes these markers and UnSerialize searches for them, so a changed marker makes
// texts saved earlier fail to load.
const char* const MatrixTag = "[TMILM]";
const char* const TreatiesTag = "[TMTDB]";

// Counts occurrences that do not overlap, resuming each search behind the last hit; Sub must not
// be empty, or the search would never advance.
int32_t CountSub(const std::string& S, const std::string& Sub) {
  int32_t N = 0;
  for (size_t P = S.find(Sub); P != std::string::npos; P = S.find(Sub, P + Sub.size())) ++N;
  return N;
}
}  // namespace

void TTreatyMatrix::AddFaction(int32_t FactionUID) {
  try {
    Matrix.AddColumn(FactionUID);
  } catch (const std::exception& E) {
    Log({"TTreatyMatrix.AddFaction", "Exception caught:", E.what()}, sevCritical, true, false, 0);
  }
}

void TTreatyMatrix::AddTreaty(std::unique_ptr<TDiploItem>& Treaty) {
  const char* const Loc = "TTreatyMatrix.AddTreaty";
  int32_t Step = 10;
  try {
    if (!Treaty) {
      Log({Loc, "Invalid Treaty"}, sevError);
      return;
    }
    const std::vector<int32_t>& P = Treaty->Participants.Items;
    if (P.size() < 2) {
      Log({Loc, "Treaty has less than 2 participants."}, sevError);
      return;
    }
    // Every cell is found before any is changed: a treaty naming a faction twice, or one
    // without key, is refused whole and leaves the matrix as it was.
    Step = 20;
    // Participants 3, 7 and 9 give the cells of (3,7), (3,9) and (7,9). The pointers stay usable
    // because the matrix gains no key before they are used.
    std::vector<TIntegerList*> Cells;
    for (size_t I = 0; I < P.size(); ++I)
      for (size_t J = I + 1; J < P.size(); ++J) {
        if (P[I] == P[J]) {
          Log({Loc, "Treaty names a faction twice (Treaty/Faction):", Treaty->UID, P[I]}, sevError);
          return;
        }
        TIntegerList* Cell = Matrix.GetValueByKeys(P[I], P[J]);
        if (!Cell) {
          Log({Loc, "Treaty names a faction without key (Treaty/FacA/FacB):", Treaty->UID, P[I], P[J]}, sevError);
          return;
        }
        Cells.push_back(Cell);
      }
    Step = 30;
    for (TIntegerList* Cell : Cells) Cell->Add(Treaty->UID);
    Step = 40;
    // The move comes last because the loop above still reads the UID through Treaty, which is null
    // afterwards.
    Treaties.Add(std::move(Treaty), true);
  } catch (const std::exception& E) {
    Log({Loc, "Exception caught:", E.what(), "DebugStep:", Step}, sevCritical);
  }
}

bool TTreatyMatrix::DeleteTreaty(int32_t UID) {
  const char* const Loc = "TTreatyMatrix.DeleteTreaty";
  int32_t Step = 10;
  try {
    const TDiploItem* T = GetTreaty(UID);
    if (!T) {
      Log({Loc, "No treaty of UID", UID}, sevError);
      return false;
    }
    Step = 20;
    // P refers into the treaty item itself, so the cells must be cleaned before DeleteByUID frees
    // it.
    const std::vector<int32_t>& P = T->Participants.Items;
    for (size_t I = 0; I < P.size(); ++I)
      for (size_t J = I + 1; J < P.size(); ++J)
        if (TIntegerList* Cell = Matrix.GetValueByKeys(P[I], P[J])) Cell->Remove(UID);
    Step = 30;
    return Treaties.DeleteByUID(UID);
  } catch (const std::exception& E) {
    Log({Loc, "Exception caught:", E.what(), "DebugStep:", Step}, sevCritical);
    return false;
  }
}

TIntegerList* TTreatyMatrix::GetTreatyUIDs(int32_t FacA, int32_t FacB) const {
  return Matrix.GetValueByKeys(FacA, FacB);
}

void TTreatyMatrix::GetTreatyList(int32_t FacA, int32_t FacB, TDiploItemRefs& List) const {
  // Clearing first means the caller gets an empty list, not old entries, when the pair has no
  // cell.
  List.Clear();
  const TIntegerList* UIDs = GetTreatyUIDs(FacA, FacB);
  if (!UIDs) {
    Log({"TTreatyMatrix.GetTreatyList", "No cell for the factions (FacA/FacB):", FacA, FacB}, sevError);
    return;
  }
  for (int32_t UID : UIDs->Items) {
    if (TDiploItem* T = GetTreaty(UID)) {
      List.Items.push_back(T);
      continue;
    }
    Log({"TTreatyMatrix.GetTreatyList", "No treaty item for the UID of the cell (UID/FacA/FacB):", UID, FacA, FacB},
        sevError);
  }
}

TWorld* TTreatyMatrix::GetGameSim(bool Silent) const {
  if (!GameSim && !Silent) Log({"TTreatyMatrix.GetGameSim", "GameSim not found!"}, sevCritical);
  return GameSim;
}

std::string TTreatyMatrix::Serialize() {
  return std::string(MatrixTag) + Matrix.Serialize() + MatrixTag + TreatiesTag + Treaties.Serialize() + TreatiesTag;
}

bool TTreatyMatrix::UnSerialize(const std::string& S) {
  // Each marker must occur twice, as opening and closing. The test precedes the clearing, so a
  // text without markers leaves the present contents alone, while a later failure has already
  // discarded them.
  if (CountSub(S, MatrixTag) < 2 || CountSub(S, TreatiesTag) < 2) {
    Log({"TTreatyMatrix.UnSerialize", "Missing markers in", S.substr(0, 80)}, sevError, true, false, 0);
    return false;
  }
  Matrix.Clear();
  Treaties.Clear();
  if (!Matrix.Unserialize(TextBetween(S, MatrixTag, 1))) return false;
  return Treaties.UnSerialize(TextBetween(S, TreatiesTag, 1));
}
