/*
 * Creates elements from a creation record or from their saved text, writes them back, and guards
 * the values that change during play. Both ways of creation start from Init; the first fills hits,
 * cohesion and stocks from limits, the second takes the numbers as saved and corrects negative
 * ones. One table of member pointers drives both writing and reading, so the two cannot disagree
 * on the order. Model, faction and unit are held as UIDs and looked up when needed, while the
 * unit, the experience level and an empty name are settled on first use and then kept.
 */
#include "forces/USubUnit.h"

#include <algorithm>
#include <cmath>

#include "core/UGlobProc.h"
#include "core/UObjectPool.h"
#include "core/ULineScan.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/URecordBlocks.h"
#include "forces/URecordText.h"
#include "forces/URecordView.h"
#include "forces/UUnit.h"
#include "platform/ULineSpan.h"
#include "regions/UWorld.h"
#include "forces/URecordTextWriter.h"
#include "platform/UTextWriter.h"

namespace {

const char* const SubUnitTag = "{SubUnit}";
const char* const SubUnitEndTag = "{/SubUnit}";
// Must equal the number of entries in SavedIntegers: too many entries do not compile, too few
// leave null member pointers that the record code would use. An entry inserted in the middle
// shifts every later value of records already saved.
constexpr int32_t SubUnitIntegerLines = 25;

int32_t ModelCount() { return Models ? Models->Count() : 0; }

// Needs a model list and an index within it; GetModel checks both before calling.
TModel* ModelAt(int32_t Index) {
  return static_cast<const TObjectList<TModel>&>(*Models).Get(Index);
}

// The saved integers in record order.
constexpr int32_t TSubUnit::* SavedIntegers[SubUnitIntegerLines] = {
    &TSubUnit::UID,
    &TSubUnit::ModelUID,
    &TSubUnit::Hits,
    &TSubUnit::Experience,
    &TSubUnit::UnderConstruction,
    &TSubUnit::Supply,
    &TSubUnit::Ammo,
    &TSubUnit::Power,
    &TSubUnit::NoSupplyTurns,
    &TSubUnit::Cohesion,
    &TSubUnit::StrategicBonus,
    &TSubUnit::OffensiveBonus,
    &TSubUnit::DefensiveBonus,
    &TSubUnit::SeniorityOffset,
    &TSubUnit::POLOffset,
    &TSubUnit::PromoteFlag,
    &TSubUnit::StrategicOffset,
    &TSubUnit::OffensiveOffset,
    &TSubUnit::DefensiveOffset,
    &TSubUnit::DeathChanceOffset,
    &TSubUnit::RankOffset,
    &TSubUnit::UpgradedInConstruction,
    &TSubUnit::Reserved1,
    &TSubUnit::Reserved2,
    &TSubUnit::Reserved3,
};

}  // namespace

// Experience is not among the fields set here, so a structure used a second time keeps its old
// value.
void InitSubUnitStruc(TSubUnitStruc& Struc) {
  Struc.UID = -2;
  Struc.ModelUID = 0;
  Struc.HitsPerc = -1;
  Struc.Spare5 = 0;
  Struc.Supply = -1;
  Struc.Ammo = -1;
  Struc.Power = -1;
  Struc.NoSupplyTurns = 0;
  Struc.CohesionPerc = -1;
  Struc.Name = "_genName";
  Struc.FactionUID = -1;
  Struc.UnitUID = -1;
  Struc.DeathChanceOffset = 0;
  Struc.SeniorityOffset = 0;
  Struc.PromoteFlag = 1;
}

// Resets only the caches, the abilities and the three rating offsets; the other fields rely on
// their initialisers in the class.
void TSubUnit::Init() {
  ExpLevel = -1;
  // The terrain bonuses are computed when asked for, their list grown then: a new element
  // holds none (tens of thousands are read with a game).
  TerrainMoveBonus.clear();
  Abilities.Clear();
  StrategicOffset = OffensiveOffset = DefensiveOffset = 0;
}

bool RandomizeNewLeaders = false;

// The order matters: model and faction UIDs are stored before hits, cohesion, experience and
// stocks, because the limits and rates behind those are found through them.
TSubUnit::TSubUnit(TUnit* Owner, const TSubUnitStruc& Struc) {
  Init();
  UID = MakeGameUID(Struc.UID);
  if (UID < 0) {
    Log({"TSubUnit.Create", "Initialization failure on SubUnit creation, UID data"}, sevCritical,
        true, false, 0);
    return;
  }
  ModelUID = Struc.ModelUID;
  // Checked here because GetModel answers model 0 for a UID outside the list and would hide the
  // error.
  if (ModelUID < 0 || ModelUID >= ModelCount()) {
    Log({"TSubUnit.Create", "Initialization failure on SubUnit creation, Model data"}, sevCritical,
        true, false, 0);
    return;
  }
  FactionUID = Struc.FactionUID;
  if (FactionUID == -1) {
    Log({"TSubUnit.Create", "Initialization failure on SubUnit creation, FactionUID data"},
        sevCritical, true, false, 0);
    return;
  }
  // (The owner is typed: it cannot be anything but a unit.)
  if (Struc.HitsPerc == -1)
    SetHits(MaxHits());
  else
    SetHits(std::max(1, RoundHalfEven(MaxHits() * static_cast<double>(Struc.HitsPerc) / 100.0)));
  // A percentage never yields less than 1: a maximum of 60 at 33 percent gives 20, and 0 percent
  // gives 1. A leader whose maximum is above 0 ends at that maximum whatever the percentage, since
  // SetCohesion restores it first.
  if (Struc.CohesionPerc == -1)
    SetCohesion(MaxCohesion());
  else
    SetCohesion(
        std::max(1, RoundHalfEven(MaxCohesion() * static_cast<double>(Struc.CohesionPerc) / 100.0)));
  SetExperience(Struc.Experience);
  // Without an owner or its faction the name stays empty, and GetName later fills it from the
  // model.
  if (Struc.Name == "_genName") {
    TFaction* F = Owner ? Owner->GetFaction() : nullptr;
    if (F) {
      int32_t Key = -1;
      // The definition's Area is preferred, AltArea stands in when Area is -1, and the key stays
      // -1 without a definition.
      if (TUnitDef* Def = Owner->GetUnitDef()) Key = Def->Area != -1 ? Def->Area : Def->AltArea;
      F->MakeElementName(GetModel(), Key, Name);
    }
  } else {
    Name = CleanPlayerText(Struc.Name);
  }
  Supply = Struc.Supply == -1 ? GetSupplyStore() : Struc.Supply;
  Ammo = Struc.Ammo == -1 ? GetAmmoStore() : Struc.Ammo;
  Power = Struc.Power == -1 ? GetPowerStore() : Struc.Power;
  NoSupplyTurns = Struc.NoSupplyTurns;
  // Until this point GetUnit answers null, which is why the naming above goes through Owner.
  UnitUID = Struc.UnitUID;
  SeniorityOffset = Struc.SeniorityOffset;
  DeathChanceOffset = Struc.DeathChanceOffset;
  PromoteFlag = Struc.PromoteFlag;
  UnitRef = nullptr;
  // Runs after the offsets of the creation record are copied, so that they cannot overwrite what
  // is drawn here.
  if (RandomizeNewLeaders && IsLeader()) RandomizeLeader();
  Created = true;
}

QOR_POOLED_CLASS(TSubUnit)

TSubUnit::TSubUnit() { Init(); }

// Defined here because the header only forward-declares TAbiSubU, whose list is destroyed together
// with the element.
TSubUnit::~TSubUnit() = default;

std::unique_ptr<TSubUnit> TSubUnit::CreateFromRecord(int32_t AFactionUID, const TStringList& Lines,
                                                      int32_t AUnitUID) {
  const TLineViews Views(Lines);
  return CreateFromRecord(AFactionUID, Views.Span(), AUnitUID);
}

std::unique_ptr<TSubUnit> TSubUnit::CreateFromRecord(int32_t AFactionUID, TLineSpan Lines,
                                                      int32_t AUnitUID, const TTagLines* Tags) {
  // The reading constructor: Init, then the record.
  std::unique_ptr<TSubUnit> S(new TSubUnit());
  // On failure the partly filled element is freed with S. Created is set by hand because this path
  // does not pass through the checking constructor.
  if (!S->UnSerialize(AFactionUID, AUnitUID, Lines, Tags)) return nullptr;
  S->Created = true;
  return S;
}

bool TSubUnit::Serialize(TStringList& Lines) {
  Lines.Clear();
  TTextWriter W(Lines);
  return Serialize(W);
}

// A full record has 28 lines: start tag, 25 integers, name and end tag.
bool TSubUnit::Serialize(TTextWriter& W) {
  W.Line(SubUnitTag);
  GetName();
  int32_t Ints[SubUnitIntegerLines];
  for (int32_t I = 0; I < SubUnitIntegerLines; ++I) Ints[I] = this->*SavedIntegers[I];
  W.IntLines(Ints, SubUnitIntegerLines);
  WriteRecordTextLine(W, Name);
  W.Line(SubUnitEndTag);
  return true;
}

bool TSubUnit::UnSerialize(int32_t AFactionUID, int32_t AUnitUID, const TStringList& Lines) {
  const TLineViews Views(Lines);
  return UnSerialize(AFactionUID, AUnitUID, Views.Span());
}

// Checks the frame of the record first, then reads the integers, the name and finally rebuilds
// what is not saved. Each failed check returns before any field is changed.
bool TSubUnit::UnSerialize(int32_t AFactionUID, int32_t AUnitUID, TLineSpan Lines, const TTagLines* Tags) {
  try {
    const int32_t N = Lines.Count();
    // Two lines are the least that can hold both tags. A record of just the tags is accepted and
    // leaves the integers at their former values.
    if (N < 2) {
      Log({"TSubUnit.UnSerialize", "SubUnit (UID, Name):", UID, Name, "Too few entries", N},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[0]) != SubUnitTag) {
      Log({"TSubUnit.UnSerialize", "SubUnit (UID, Name):", UID, Name, "Wrong start tag, found:",
           std::string(Lines[0]), "expected:", SubUnitTag},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(Lines[N - 1]) != SubUnitEndTag) {
      Log({"TSubUnit.UnSerialize", "SubUnit (UID, Name):", UID, Name, "Wrong end tag, found:",
           std::string(Lines[N - 1]), "expected:", SubUnitEndTag},
          sevWarning, true, false, 0);
      return false;
    }
    // An element block that holds the start of another one is a cut record.
    if (const int32_t Cut = FindCutLine(Lines, SubUnitTag, Tags); Cut >= 0) {
      Log({"TSubUnit.UnSerialize", "SubUnit (UID, Name):", UID, Name,
           "Cut record: another element starts at line", Cut, "the block is not read"},
          sevWarning, true, false, 0);
      return false;
    }
    // The integers up to the first line that is none, read in a loop of their own.
    const int32_t Read = ReadRecordIntegerFields(Lines, *this, SavedIntegers);
    // Skips the start tag and the integers read: after all 25 the name is at index 26. A record
    // cut short after 10 integers has its next line at index 11.
    const int32_t Line = 1 + Read;
    Name.clear();
    if (Line < N) {
      const std::string_view T = TrimView(Lines[Line]);
      // A line with a brace is taken for a tag, not a name. This keeps the end tag of a record
      // without a name line from becoming the name.
      if (!LineScan::HoldsByte(T, '{')) AssignRecordTextFromView(Name, T);
    }
    // Hits, cohesion and experience are never negative: a record that says otherwise is
    // corrected and reported.
    for (auto [Field, Label] : {std::pair{&TSubUnit::Hits, "Hits"},
                                std::pair{&TSubUnit::Cohesion, "Cohesion"},
                                std::pair{&TSubUnit::Experience, "Experience"}})
      if (this->*Field < 0) {
        Log({"TSubUnit.UnSerialize", "SubUnit (UID, Name):", UID, Name, "negative", Label,
             this->*Field, "read as 0"},
            sevWarning, true, false, 0);
        this->*Field = 0;
      }
    // The level belongs to the former experience and must be computed anew.
    ExpLevel = -1;
    // The result is not used; the element keeps the UID of its record.
    if (UID >= 0) MakeGameUID(UID);
    FactionUID = AFactionUID;
    UnitUID = AUnitUID;
    // The model's abilities are copied: their room taken at once.
    if (const TModel* M = GetModel()) Abilities.SetCapacity(M->Abilities.Count());
    // Abilities are not in the record. They follow from the model and the experience, so this
    // comes after both are read and corrected.
    RebuildAbilities();
    return true;
  } catch (const std::exception& E) {
    Log({"TSubUnit.UnSerialize", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

TModel* TSubUnit::GetModel() const {
  const int32_t N = ModelCount();
  if (N == 0) return nullptr;
  return ModelAt(ModelUID >= 0 && ModelUID < N ? ModelUID : 0);
}

// Takes the short way through the cached unit only if the stack's faction has the element's own
// FactionUID; otherwise the world's list decides. It reads UnitRef directly, because GetUnit calls
// this method and the two would call each other without end.
TFaction* TSubUnit::GetFaction() const {
  if (UnitRef && UnitRef->GetGroup() && UnitRef->GetGroup()->Faction &&
      UnitRef->GetGroup()->Faction->UID == FactionUID)
    return UnitRef->GetGroup()->Faction;
  if (!GameWorld || !GameWorld->Factions) return nullptr;
  return GameWorld->Factions->GetFactionByUID(FactionUID, false);
}

// The cached pointer is not compared with UnitUID, so code that changes the UID must also set or
// clear the reference. A failed lookup is not remembered and is tried again at the next call.
TUnit* TSubUnit::GetUnit() {
  if (UnitUID == -1) return nullptr;
  if (UnitRef) return UnitRef;
  if (TFaction* F = GetFaction()) UnitRef = F->GetUnitByUID(UnitUID, true);
  return UnitRef;
}

TGroup* TSubUnit::GetGroup() {
  TUnit* U = GetUnit();
  return U ? U->GetGroup() : nullptr;
}

int32_t TSubUnit::GetKind() const {
  TModel* M = GetModel();
  return M ? M->Kind : 0;
}

int32_t TSubUnit::GetDomain() const {
  TModel* M = GetModel();
  return M ? M->Domain : 0;
}

// The model's name is stored in the element on first use, so a later change of ModelUID does not
// by itself alter the name.
const std::string& TSubUnit::GetName() {
  if (Name.empty())
    if (TModel* M = GetModel()) Name = M->Name;
  return Name;
}

// Only the lower bound is kept here; a value above MaxHits is stored as given.
void TSubUnit::SetHits(int32_t Value) {
  if (Value != Hits) Hits = std::max(0, Value);
}

int32_t TSubUnit::GetCohesion() const {
  // The faction's battle-commitment modifier joins here with the battle decisions.
  return std::max(0, Cohesion);
}

void TSubUnit::SetCohesion(int32_t Value) {
  if (Value == Cohesion) return;
  // A leader away from its maximum is put back to it first.
  if (IsLeader() && Cohesion != MaxCohesion()) {
    // Value is dropped in this case: a leader at 40 of 60 who is set to 30 ends at 60.
    Cohesion = std::max(0, MaxCohesion());
    return;
  }
  Cohesion = std::max(0, Value);
}

int32_t TSubUnit::GetExpLevel() {
  if (ExpLevel == -1) CalcExpLevel();
  return ExpLevel;
}

// Does nothing when the progress rate is below 1. Code that writes Experience directly must set
// ExpLevel to -1 itself, as the cached level would otherwise remain.
void TSubUnit::SetExperience(int32_t Value) {
  const int32_t Rate = GetProgRate();
  if (Rate == -1 || Rate < 1 || Value == Experience) return;
  Experience = std::max(0, Value);
  CalcExpLevel();
}

// Answers the total experience, counted from zero, at which the next level begins, not the amount
// still missing. At rate 10 and level 2 that is 10 + 20 + 30 = 60. Without progress, or from level
// 1000 on, it is 10000.
int32_t TSubUnit::GetExpToNextLevel() {
  const int32_t Level = GetExpLevel();
  const int32_t Rate = GetProgRate();
  if (Level >= 1000 || Rate == -1 || Rate <= 0) return 10000;
  int64_t Sum = 0;
  for (int64_t I = 1; I <= Level + 1; ++I) Sum += I * Rate * 100 / 100;
  return static_cast<int32_t>(std::min<int64_t>(Sum, MaxInt));
}

void TSubUnit::CalcExpLevel() {
  // Set before the early returns, so that these leave a computed level 0 and not the mark for an
  // uncomputed one.
  ExpLevel = 0;
  // No experience is level 0 at any rate: the rate (a faction, theater and modifier reading)
  // is left unread where reading it would leave no trace.
  if (Experience <= 0 && ProgRateReadsQuietly()) return;
  const int32_t Rate = GetProgRate();
  if (Rate == -1 || Rate < 1) return;
  int64_t Rest = Experience;
  // Each level costs the rate times its number. At rate 10, an experience of 65 pays 10, 20 and
  // 30, leaves 5, and gives level 3. The products are 64-bit so that a high rate cannot overflow.
  while (ExpLevel < 1000 && Rest >= static_cast<int64_t>(Rate) * (ExpLevel + 1) * 100 / 100) {
    ++ExpLevel;
    // ExpLevel is already raised here, so this takes off exactly the amount the loop condition
    // tested.
    Rest -= static_cast<int64_t>(Rate) * ExpLevel * 100 / 100;
  }
}

// Expr reads the model as M, and None is the answer when no models are loaded. A comma in Expr
// must stand inside parentheses, as in the std::max calls, or the preprocessor takes it for
// another argument.
#define QOR_MODEL_VALUE(Type, Method, Expr, None) \
  Type TSubUnit::Method() const {                 \
    const TModel* M = GetModel();                 \
    return M ? (Expr) : (None);                   \
  }
QOR_MODEL_VALUE(int32_t, GetWeight, M->Weight, 0)
QOR_MODEL_VALUE(bool, IsSupport, M->IsSupport, false)
QOR_MODEL_VALUE(int32_t, GetMoveRatio, M->MoveRatio, 0)
QOR_MODEL_VALUE(int32_t, GetCombatDeathChance, M->CombatDeathChance, 0)
QOR_MODEL_VALUE(int32_t, GetDeathChanceInc, M->DeathChanceInc, 0)
QOR_MODEL_VALUE(int32_t, GetSicknessThreshold, M->DeathBySicknessThresold, 0)
QOR_MODEL_VALUE(bool, IsLandLeader, M->LandLeader, false)
QOR_MODEL_VALUE(bool, IsNavalLeader, M->NavalLeader, false)
QOR_MODEL_VALUE(int32_t, GetHomeArea, M->HomeArea, -1)
QOR_MODEL_VALUE(std::string, GetAttributes, M->Attributes, std::string())
QOR_MODEL_VALUE(bool, GetShareSupply, M->ShareSupply, false)
QOR_MODEL_VALUE(int32_t, GetSupHitPen, M->SupHitPen, 0)
QOR_MODEL_VALUE(int32_t, GetSupMovePen, M->SupMovePen, 0)
QOR_MODEL_VALUE(int32_t, GetSupCbtPen, M->SupCbtPen, 0)
QOR_MODEL_VALUE(int32_t, GetCbtSignature, std::max(1, M->CbtSignature), 1)
QOR_MODEL_VALUE(int32_t, GetBaseCohLoss, std::max(0, M->BaseCohLoss), 0)
QOR_MODEL_VALUE(int32_t, GetBaseAttrition, std::max(0, M->BaseAttrition), 0)
#undef QOR_MODEL_VALUE

// ---- TSubUnits ---------------------------------------------------------------------------

TSubUnits::~TSubUnits() {
  // The base list holds unique pointers that would delete the elements; a borrowing list lets go
  // of them first. OwnsObjects must therefore be right before the list is destroyed or cleared.
  if (!OwnsObjects)
    for (auto& P : FItems) (void)P.release();
}

void TSubUnits::Clear() {
  if (!OwnsObjects)
    for (auto& P : FItems) (void)P.release();
  FItems.clear();
}

// An owning list deletes the element it replaces and takes over Item; a borrowing one leaves the
// old element alive.
void TSubUnits::Put(int32_t Index, TSubUnit* Item) {
  if (Index < 0 || Index >= Count()) Error(Index);
  std::unique_ptr<TSubUnit>& Slot = FItems[static_cast<size_t>(Index)];
  if (!OwnsObjects) (void)Slot.release();
  Slot.reset(Item);
}

// Reads the models directly, so experience and abilities do not enter, and elements without a
// model are passed over.
int32_t TSubUnits::GetMaxRange() const {
  int32_t R = 0;
  for (const auto& S : FItems)
    if (const TModel* M = S->GetModel()) R = std::max(R, M->Range);
  return R;
}
