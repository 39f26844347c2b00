/*
 * Holds the candidate goals of a group as a list of agendas, each valued by multiplying base
 * value, fitness and priority. Agendas are filled from a descriptor or from saved text, thinned
 * out by turn, arrival or kind, and then chosen either by highest value or by a weighted random
 * draw. Both ways of choosing rest on GetValue, which is computed afresh on each call. The list
 * owns its agendas, so the pointers it hands out last only until the agenda is deleted or the list
 * is cleared.
 */
#include "forces/UAIAgenda.h"

#include <string_view>

#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

// Matches what TAIAgenda::Serialize writes: 11 numbers, one fixed word, 5 numbers and 10
// placeholders. UnSerialize rejects any other count, so the two must change together.
constexpr int32_t AgendaFieldCount = 27;

// Indexed by goal kind. Agendas are saved with the kind as a number, so an entry must keep its
// position; a nullptr entry makes GoalName answer as it does for a kind out of range.
const char* const GoalNames[AIGoalKindCount] = {
    "no goal",       "Attack",          "Defend",           "Resupply",          "Transport",
    "Naval Superiority", "Intercept (Master)", nullptr,     "Merge (slave)",     "Recover",
    nullptr,         "Landing",         "Reserve Arty",     "Reserve Supply",    "Gather to GHQ",
    "All Goal, invalid!", "Garrison",   "Keep Position",    "Break Siege",       "Wait for help",
    "Assault structure", "Naval Docking", "Naval Calling",  "Recon&Raid",        "Build Depot",
    "Wait for embarkment", "Naval Blockade", "Synchronize", "Patrol Convoy Box", "Patrol Blockade Box",
    "Convoy Transport", "Hunt Convoy Fleet", "Blockade Box Run", "Repair Railroad", "Prep. Amphibious",
    "Amphib. Operation"};

// The number of fields of S at Delim: the delimiters, plus one unless S ends with one; 0 for
// the empty text.
int32_t CountDelimFields(std::string_view S, char Delim) {
  if (S.empty()) return 0;
  int32_t N = 0;
  for (const char C : S) N += C == Delim;
  if (N == 0) return 1;
  // A closing delimiter ends the last field without opening another: "a&b" and "a&b&" both give 2.
  return S.back() == Delim ? N : N + 1;
}

// The non-empty fields of S at Delim (runs of delimiters count as one), in order.
std::vector<std::string_view> NonEmptyFields(std::string_view S, char Delim) {
  // The views point into the text behind S, which must outlive them.
  std::vector<std::string_view> R;
  size_t Start = 0;
  while (Start <= S.size()) {
    size_t End = S.find(Delim, Start);
    if (End == std::string_view::npos) End = S.size();
    if (End > Start) R.push_back(S.substr(Start, End - Start));
    Start = End + 1;
  }
  return R;
}

// A decimal integer (an optional "-", digits, within 32 bits); 0 for anything else.
int32_t FieldInt(std::string_view F) {
  size_t I = 0;
  bool Neg = false;
  if (I < F.size() && F[I] == '-') {
    Neg = true;
    ++I;
  }
  if (I == F.size()) return 0;
  int64_t V = 0;
  for (; I < F.size(); ++I) {
    if (F[I] < '0' || F[I] > '9') return 0;
    V = V * 10 + (F[I] - '0');
    // One more than INT32_MAX is let through so that "-2147483648", the initial BaseValue, can be
    // read back; without the sign the same digits fail the last check and give 0. Stopping here
    // also keeps V far from overflowing on long digit strings.
    if (V > static_cast<int64_t>(INT32_MAX) + 1) return 0;
  }
  V = Neg ? -V : V;
  return V < INT32_MIN || V > INT32_MAX ? 0 : static_cast<int32_t>(V);
}

}  // namespace

// Kinds outside 0..255 are dropped silently, as the bitset has no place for them.
TAIKindSet AIKinds(std::initializer_list<int32_t> Kinds) {
  TAIKindSet S;
  for (const int32_t K : Kinds)
    if (K >= 0 && K < 256) S.set(static_cast<size_t>(K));
  return S;
}

// The range test must come first, because bitset::test throws for a position outside the set.
bool InKinds(const TAIKindSet& Kinds, int32_t Kind) {
  return Kind >= 0 && Kind < 256 && Kinds.test(static_cast<size_t>(Kind));
}

// ---- TAIAgenda ------------------------------------------------------------------------------

TAIAgenda::TAIAgenda(int32_t AOwnerUID) {
  if (AOwnerUID == -1 && FullDebug)
    Log({"TAIAgenda.Create", "Unknown owner group for agenda"}, sevError, true, false, 0);
  Init(AOwnerUID, -1);
}

// Serves both the constructor and UnSerialize, so a new field needs its starting value here too.
// Fitness and Priority start at 0, which makes the value of a fresh agenda 0 despite the extreme
// BaseValue.
void TAIAgenda::Init(int32_t AOwnerUID, int32_t AAuxUID) {
  OwnerUID = AOwnerUID;
  AuxUID = AAuxUID;
  SetKind(0);
  BaseValue = INT32_MIN;
  TargetRegion = -1;
  Fitness = 0;
  Priority = 0;
  BeginTurn = EndTurn = TargetFactionUID = TargetUnitUID = AuxGroupUID = PostureOverride = -1;
  SpecialOrder1 = SpecialOrder2 = SpecialOrder3 = -1;
}

// Copies the owner as well; a caller that copies an agenda to another group has to set OwnerUID
// afterwards.
void TAIAgenda::CopyFrom(const TAIAgenda& S) {
  OwnerUID = S.OwnerUID;
  AuxUID = S.AuxUID;
  Kind = S.Kind;
  BaseValue = S.BaseValue;
  TargetRegion = S.TargetRegion;
  Fitness = S.Fitness;
  Priority = S.Priority;
  BeginTurn = S.BeginTurn;
  EndTurn = S.EndTurn;
  TargetFactionUID = S.TargetFactionUID;
  TargetUnitUID = S.TargetUnitUID;
  AuxGroupUID = S.AuxGroupUID;
  PostureOverride = S.PostureOverride;
  SpecialOrder1 = S.SpecialOrder1;
  SpecialOrder2 = S.SpecialOrder2;
  SpecialOrder3 = S.SpecialOrder3;
}

// Overwrites the owner given to the constructor with the one in the descriptor. Kind is taken as
// it stands, without a range check.
void TAIAgenda::AssignDesc(const TAIADesc& D) {
  OwnerUID = D.OwnerUID;
  AuxUID = D.AuxUID;
  SetKind(D.Kind);
  BaseValue = D.BaseValue;
  TargetRegion = D.TargetRegion;
  Fitness = D.Fitness;
  Priority = D.Priority;
  BeginTurn = D.BeginTurn;
  EndTurn = D.EndTurn;
  TargetFactionUID = D.TargetFactionUID;
  TargetUnitUID = D.TargetUnitUID;
  AuxGroupUID = D.AuxGroupUID;
  PostureOverride = D.PostureOverride;
  SpecialOrder1 = D.SpecialOrder1;
  SpecialOrder2 = D.SpecialOrder2;
  SpecialOrder3 = D.SpecialOrder3;
}

int32_t TAIAgenda::GetValue() const {
  // Each product keeps its low 32 bits, as the game's integers do.
  const uint32_t A = static_cast<uint32_t>(BaseValue) * static_cast<uint32_t>(Fitness);
  const uint32_t B = A * static_cast<uint32_t>(Priority);
  const int32_t P = static_cast<int32_t>(B);
  // Base value 50, fitness 80 and priority 3 give 12000 and thus 120. The division is signed and
  // cuts towards zero, so a product of -250 gives -2.
  return P / 100;
}

std::string TAIAgenda::GoalName(int32_t AKind) {
  if (AKind < 0 || AKind >= AIGoalKindCount || !GoalNames[AKind]) return "Unknown objective";
  return GoalNames[AKind];
}

std::string TAIAgenda::Text() const {
  std::string S = "Agenda: " + GoalName(Kind) + ", Value: " + std::to_string(GetValue());
  if (TargetRegion != -1) {
    S += ", Region: " + std::to_string(TargetRegion) + " ";
    // A region the map does not have is named by its UID alone.
    if (RegionDefs && TargetRegion >= 0 && TargetRegion < RegionDefs->Count())
      if (const TRegionDef* D = RegionDefs->TObjectList<TRegionDef>::Get(TargetRegion)) S += D->Name;
  }
  return S;
}

std::string TAIAgenda::Serialize() const {
  std::string S;
  S.reserve(120);
  auto Int = [&S](int32_t V) {
    S += std::to_string(V);
    S += '|';
  };
  Int(OwnerUID);
  Int(AuxUID);
  Int(Kind);
  Int(BaseValue);
  Int(TargetRegion);
  Int(Fitness);
  Int(Priority);
  Int(BeginTurn);
  Int(EndTurn);
  Int(TargetFactionUID);
  Int(TargetUnitUID);
  // Holds the place of field 12, which UnSerialize skips; dropping it would shift the later fields
  // and break the count of 27.
  S += "DEPREC|";
  Int(AuxGroupUID);
  Int(PostureOverride);
  Int(SpecialOrder1);
  Int(SpecialOrder2);
  Int(SpecialOrder3);
  S += "PH0|PH1|PH2|PH3|PH4|PH5|PH6|PH7|PH8|PH9";
  return S;
}

void TAIAgenda::UnSerialize(const std::string& S) {
  // Resetting first means that either early return below leaves a complete initial agenda, with no
  // remains of the earlier contents. The owner becomes -1 here, and the list's UnSerialize sets it
  // again.
  Init(-1, -1);
  if (CountDelimFields(S, '|') != AgendaFieldCount) return;
  const std::vector<std::string_view> F = NonEmptyFields(S, '|');
  // N counts from 1, in the order Serialize writes the fields; a field past the end reads as 0.
  auto Field = [&F](int32_t N) { return N <= static_cast<int32_t>(F.size()) ? FieldInt(F[N - 1]) : 0; };
  // A goal kind that does not exist is no agenda the game can hold.
  const int32_t K = Field(3);
  if (K < 0 || K >= AIGoalKindCount) return;
  AuxUID = Field(2);
  Kind = K;
  BaseValue = Field(4);
  TargetRegion = Field(5);
  Fitness = Field(6);
  Priority = Field(7);
  BeginTurn = Field(8);
  EndTurn = Field(9);
  TargetFactionUID = Field(10);
  TargetUnitUID = Field(11);
  AuxGroupUID = Field(13);
  PostureOverride = Field(14);
  SpecialOrder1 = Field(15);
  SpecialOrder2 = Field(16);
  SpecialOrder3 = Field(17);
}

// ---- TAIAgendas -----------------------------------------------------------------------------

TAIAgenda* TAIAgendas::AddFromDesc(const TAIADesc& Desc) {
  auto A = std::make_unique<TAIAgenda>(Desc.OwnerUID);
  A->AssignDesc(Desc);
  // The plain pointer is taken before the move, since A is null once the list owns the agenda.
  TAIAgenda* R = A.get();
  Add(std::move(A));
  return R;
}

std::string TAIAgendas::Serialize() const {
  std::string S;
  for (const auto& A : *this) {
    S += A->Serialize();
    // The mark also follows the last agenda, which CountDelimFields allows for, so the count read
    // back equals the count written.
    S += '&';
  }
  return S;
}

void TAIAgendas::UnSerialize(int32_t OwnerUID, const std::string& S) {
  Clear();
  const int32_t N = CountDelimFields(S, '&');
  const std::vector<std::string_view> F = NonEmptyFields(S, '&');
  for (int32_t I = 0; I < N; ++I) {
    auto A = std::make_unique<TAIAgenda>(OwnerUID);
    // An entry with no text left to read stays in the list as an initial agenda.
    if (I < static_cast<int32_t>(F.size())) A->UnSerialize(std::string(F[static_cast<size_t>(I)]));
    // Needed after reading, because the agenda's own UnSerialize has reset the owner to -1.
    A->OwnerUID = OwnerUID;
    Add(std::move(A));
  }
}

bool TAIAgendas::ClearDone(TGroup& Group, int32_t CurrentTurn) {
  const TWorld* W = Group.GetFaction() ? Group.GetFaction()->GetWorld() : GameWorld;
  const TAgendaDefs* Defs = W ? W->GetAgendaDefs() : nullptr;
  TFaction* F = Group.GetFaction();
  bool Removed = false;
  // Runs from the end so that a deletion does not shift the agendas still to be visited.
  for (int32_t I = Count() - 1; I >= 0; --I) {
    const TAIAgenda* A = Get(I);
    // EndTurn itself still counts: an agenda ending on turn 12 survives turn 12 and goes on turn
    // 13. One left at the initial -1 goes at the first check from turn 0 on.
    bool Drop = A->EndTurn < CurrentTurn;
    if (!Drop) {
      // Without a definition of its kind the agenda holds to its last turn.
      const TAgendaDef* D = Defs ? Defs->FindByUID(A->Kind) : nullptr;
      // The target is looked up through the group's faction; without a faction, or with a target
      // that is no region, T stays null and only the turn test decides.
      TRegion* T = F && A->TargetRegion != -1 && moverules::IsRegion(A->TargetRegion) ? F->Regions.Fetch(A->TargetRegion, true)
                                                                           : nullptr;
      if (D && T) Drop = (T == Group.pStartRegion() && D->ClearOnArrival) || (D->ClearIfHostile && T->IsBesieged(false));
    }
    if (Drop) {
      Delete(I);
      Removed = true;
    }
  }
  return Removed;
}

std::vector<int32_t> TAIAgendas::PickWeights() const {
  std::vector<int32_t> W;
  int32_t M = 0;
  // M starts at 0, so it is never negative, and the test below catches lists without a positive
  // value.
  for (const auto& A : *this) M = std::max(M, A->GetValue());
  // Weights follow the values at or above 0: when every value is 0 or less, every agenda
  // weighs the same (a more negative value is no better).
  if (M <= 0) M = 1;
  for (const auto& A : *this) {
    // Widened to 64 bits because a value times 100 can exceed 32 bits.
    const int64_t V = std::max<int64_t>(0, A->GetValue());
    // Values 200, 50 and -10 give weights 100, 25 and 1. The floor of 1 leaves even a worthless
    // agenda a small chance in the draw.
    W.push_back(static_cast<int32_t>(std::max<int64_t>(1, V * 100 / M)));
  }
  return W;
}

TAIAgenda* TAIAgendas::PickWeighted() const {
  if (Count() == 0) return nullptr;
  if (Count() == 1) return Get(0);
  const std::vector<int32_t> W = PickWeights();
  TRandomBag Bag;
  // The bag holds list positions, not agendas, so the weights must stand in list order.
  for (int32_t I = 0; I < Count(); ++I) Bag.Add(I, W[static_cast<size_t>(I)], false);
  const int32_t Drawn = Bag.Draw(false, false);
  // A draw that yields no valid position falls back to the first agenda, so a list with entries
  // never gives null.
  return Drawn >= 0 && Drawn < Count() ? Get(Drawn) : Get(0);
}

void TAIAgendas::FilterByKinds(const TAIKindSet& Kinds, std::vector<TAIAgenda*>& List) const {
  List.clear();
  for (const auto& A : *this)
    if (InKinds(Kinds, A->Kind)) List.push_back(A.get());
}

int32_t TAIAgendas::MaxPriority() const {
  // Starting at 0 makes the answer 0 for an empty list and also when the priorities are all
  // negative.
  int32_t M = 0;
  for (const auto& A : *this) M = std::max(M, A->Priority);
  return M;
}

int32_t TAIAgendas::CountPriorityAtLeast(int32_t P) const {
  int32_t N = 0;
  for (const auto& A : *this) N += A->Priority >= P;
  return N;
}

TAIAgenda* TAIAgendas::BestOfKind(int32_t AKind) const {
  TAIAgenda* Best = nullptr;
  for (const auto& A : *this) {
    if (AKind != -1 && A->Kind != AKind) continue;
    const int32_t V = A->GetValue();
    // A value of 0 qualifies here, unlike in BestInKinds; the strict comparison keeps the earlier
    // agenda on a tie.
    if (V >= 0 && (!Best || V > Best->GetValue())) Best = A.get();
  }
  return Best;
}

TAIAgenda* TAIAgendas::BestInKinds(const TAIKindSet& Kinds) const {
  TAIAgenda* Best = nullptr;
  for (const auto& A : *this) {
    if (!InKinds(Kinds, A->Kind)) continue;
    const int32_t V = A->GetValue();
    // An agenda worth 0, such as a freshly initialised one, is passed over, so null can come back
    // even when the set matches some kinds.
    if (V > 0 && (!Best || V > Best->GetValue())) Best = A.get();
  }
  return Best;
}

bool TAIAgendas::HasKindIn(const TAIKindSet& Kinds) const {
  for (const auto& A : *this)
    if (InKinds(Kinds, A->Kind)) return true;
  return false;
}

void TAIAgendas::DeleteKinds(const TAIKindSet& Kinds) {
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (InKinds(Kinds, Get(I)->Kind)) Delete(I);
}

// Works in two passes: first the kinds outside the set go, then, with BestOnly, each remaining
// kind is cut down to its best agenda.
void TAIAgendas::KeepOnlyKinds(const TAIKindSet& Kinds, bool BestOnly) {
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (!InKinds(Kinds, Get(I)->Kind)) Delete(I);
  if (!BestOnly || Count() <= 1) return;
  // The best of every kind is chosen before any is deleted.
  std::vector<const TAIAgenda*> Keep;
  for (const auto& A : *this)
    if (BestOfKind(A->Kind) == A.get()) Keep.push_back(A.get());
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (std::find(Keep.begin(), Keep.end(), Get(I)) == Keep.end()) Delete(I);
}
