/*
 * Packs the matrix and the text of the treaty items into one string between tags and unpacks it
 * again. The matrix is parsed; the items' text passes through as it stands.
 */
#include "control/UTreatyMatrix.h"

#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"

int32_t NextDiploItemUID = 1;

namespace {
const char* const MatrixTag = "[TMILM]";
const char* const TreatiesTag = "[TMTDB]";

int32_t CountSub(const std::string& S, const std::string& Sub) {
  int32_t N = 0;
  // Sub must not be empty: the search moves on by its length and would otherwise stay at the same
  // place forever.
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

std::string TTreatyMatrix::Serialize() const {
  return std::string(MatrixTag) + Matrix.Serialize() + MatrixTag + TreatiesTag + TreatiesText + TreatiesTag;
}

bool TTreatyMatrix::UnSerialize(const std::string& S) {
  // Checked before Matrix.Clear, so text without both pairs of tags leaves the object unchanged.
  if (CountSub(S, MatrixTag) < 2 || CountSub(S, TreatiesTag) < 2) {
    Log({"TTreatyMatrix.UnSerialize", "Missing markers in", S.substr(0, 80)}, sevError, true, false, 0);
    return false;
  }
  Matrix.Clear();
  if (!Matrix.Unserialize(TextBetween(S, MatrixTag, 1))) return false;
  TreatiesText = TextBetween(S, TreatiesTag, 1);
  return true;
}
