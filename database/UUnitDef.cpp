/*
 * Builds unit definitions from text files and answers questions about the models they are made of.
 * The loader fills one record per file, turns it into a definition, hands that to the list and
 * then adds its model and family pairs. Sorting and checking follow, so that a UID can serve as a
 * position in the list. Definitions hold model UIDs only and look the models up at call time, so
 * the model list must exist before power, cost or images are asked for.
 */
#include "database/UUnitDef.h"

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>

#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModel.h"
#include "database/UModuleData.h"

TListUnitDefs* ListUnitDefs = nullptr;

// ---- TUnitDef -------------------------------------------------------------------------------

TUnitDef::TUnitDef(const TUnitDefStruc& Rec) {
  UID = Rec.UID;
  Name = Rec.Name;
  SymbolID = Rec.SymbolID;
  Bitmap = Rec.Bitmap;
  ShortName = Rec.ShortName;
  Text = Rec.Text;
  ForcePool = Rec.ForcePool;
  AutoRaise = Rec.AutoRaise;
  Area = Rec.Area;
  AltArea = Rec.AltArea;
  NationTag = Rec.NationTag;
  OverrideTag = Rec.OverrideTag;
  Color = Rec.Color;
  ArmyNames = Rec.ArmyNames;
  CmdCost = Rec.CmdCost;
  Pillage = Rec.Pillage;
  TechAutoUpg = Rec.TechAutoUpg;
  TrainAutoUpg = Rec.TrainAutoUpg;
  RaiseRule = Rec.RaiseRule;
  BuildWeight = Rec.BuildWeight;
  DoubleLength = Rec.DoubleLength;
  PoolGeneration = Rec.PoolGeneration;
  PoolUpgrade = Rec.PoolUpgrade;
  Attributes = Rec.Attributes;
  DateIn = Rec.DateIn;
  DateOut = Rec.DateOut;
  // A definition with only one area uses it for both: Area 12 with AltArea -1 gives 12 and 12. The
  // loader corrects Area earlier, so a corrected 0 also fills a missing AltArea.
  if (AltArea == -1 && Area != -1) AltArea = Area;
  if (Area == -1 && AltArea != -1) Area = AltArea;
}

static std::string UnitContext(const TUnitDef& D) {
  return "UD: " + std::to_string(D.UID) + " " + D.Name;
}

void TUnitDef::AddModelType(const std::string& S) {
  ModelTypes.AddEltFromString(S, true, UnitContext(*this));
}

void TUnitDef::AddFamilyType(const std::string& S) {
  FamilyTypes.AddEltFromString(S, true, UnitContext(*this));
}

static TModel* ModelOf(int32_t ModelUID) { return Models ? Models->Get(ModelUID) : nullptr; }

TModel* TUnitDef::GetFirstModel() const {
  if (ModelTypes.Count() == 0) {
    Log({"TUnitDef.GetFirstModel", UID, Name,
         "has no models registered, check if alias parsing was done correctly for the models of "
         "this unit."},
        sevError);
    return nullptr;
  }
  return ModelOf(ModelTypes.Keys.GetInt(0));
}

TModel* TUnitDef::GetSecondModel() const {
  if (ModelTypes.Count() == 0) {
    Log({"TUnitDef.GetSecondModel", UID, Name,
         "has no models registered, check if alias parsing was done correctly for the models of "
         "this unit."},
        sevError);
    return nullptr;
  }
  if (ModelTypes.Count() == 1) return GetFirstModel();
  return ModelOf(ModelTypes.Keys.GetInt(1));
}

// A definition without a (known) first model has no kind, category or class: -1, after the
// first-model report.
int32_t TUnitDef::GetModelKind() const {
  TModel* M = GetFirstModel();
  return M ? M->Kind : -1;
}

int32_t TUnitDef::GetBuildCategory() const {
  TModel* M = GetFirstModel();
  return M ? M->Domain : -1;
}

// The family decides first; sub-type and move type matter only for a family not listed here.
// Family 32 gives 1 whatever its sub-type, while family 50 with sub-type 6 gives 6 for move type 8
// or 10 and 7 otherwise.
int32_t TUnitDef::GetActorClass() const {
  TModel* M = GetFirstModel();
  if (!M) return -1;
  int32_t F = M->Family;
  if (F >= 21 && F <= 23) return 0;
  if (F >= 31 && F <= 34) return 1;
  if (F == 41 || F == 42) return 2;
  if (F >= 51 && F <= 53) return 3;
  if (F >= 61 && F <= 64) return 4;
  if (F == 0 || F == 11 || F == 12 || (F >= 71 && F <= 76)) return 5;
  if (F == 91) return 7;
  if (M->SubType == 6) return (M->MoveType == 8 || M->MoveType == 10) ? 6 : 7;
  return -1;
}

int32_t TUnitDef::GetModelCount() const {
  int32_t N = 0;
  for (int32_t I = 0; I < ModelTypes.Count(); ++I) N += ModelTypes.IntValues.GetInt(I);
  return N;
}

bool TUnitDef::HasModel(int32_t ModelUID) const {
  for (int32_t I = 0; I < ModelTypes.Count(); ++I)
    if (ModelTypes.Keys.GetInt(I) == ModelUID) return true;
  return false;
}

// Positive means a surplus, negative a shortage: against 3 listed, 5 present gives 2 and 1 present
// gives -2. A model outside the composition is wholly in excess.
int32_t TUnitDef::GetModelExcess(int32_t ModelUID, int32_t Present) const {
  for (int32_t I = 0; I < ModelTypes.Count(); ++I)
    if (ModelTypes.Keys.GetInt(I) == ModelUID) return Present - ModelTypes.IntValues.GetInt(I);
  return Present;
}

bool TUnitDef::HasFamily(int32_t Family) const {
  for (int32_t I = 0; I < FamilyTypes.Count(); ++I)
    if (FamilyTypes.Keys.GetInt(I) == Family) return true;
  return false;
}

int32_t TUnitDef::GetFamilyCount(int32_t Family) const {
  int32_t N = 0;
  for (int32_t I = 0; I < FamilyTypes.Count(); ++I)
    if (FamilyTypes.Keys.GetInt(I) == Family) N += FamilyTypes.IntValues.GetInt(I);
  return N;
}

int32_t TUnitDef::GetFamilyTotal() const {
  int32_t N = 0;
  for (int32_t I = 0; I < FamilyTypes.Count(); ++I) N += FamilyTypes.IntValues.GetInt(I);
  return N;
}

// Unknown models are passed over, so an empty composition, or one of unknown models only, answers
// false and counts as support-only.
bool TUnitDef::HasNonSupportModel() const {
  for (int32_t I = 0; I < ModelTypes.Count(); ++I) {
    TModel* M = ModelOf(ModelTypes.Keys.GetInt(I));
    if (M && !M->IsSupport) return true;
  }
  return false;
}

// A plain substring test, so "Foot" is also found inside "LightFoot". Empty text is refused
// because find would match it at position 0.
bool TUnitDef::HasAttribute(const std::string& S) const {
  return !S.empty() && Attributes.find(S) != std::string::npos;
}

int32_t TUnitDef::GetPower() const {
  int32_t Sum = 0;
  for (int32_t I = 0; I < ModelTypes.Count(); ++I) {
    TModel* M = ModelOf(ModelTypes.Keys.GetInt(I));
    if (!M) continue;
    // Each product is rounded before it is added, halves to even in the default rounding mode: 2.5
    // adds 2 and 3.5 adds 4.
    Sum += static_cast<int32_t>(std::nearbyint(ModelTypes.IntValues.GetInt(I) * M->GetPower()));
  }
  return Sum;
}

// Whatever Assets held is cleared first. A pair of 3 elements adds its model's cost three times; a
// count of 0 or less, or an unknown model, adds nothing. Percent is applied once, to the money
// total only.
int32_t TUnitDef::GetCost(int32_t Percent, TAssetVector& Assets) const {
  ClearResources(Assets);
  for (int32_t I = 0; I < ModelTypes.Count(); ++I) {
    int32_t N = ModelTypes.IntValues.GetInt(I);
    if (N <= 0) continue;
    TModel* M = ModelOf(ModelTypes.Keys.GetInt(I));
    if (!M) continue;
    for (int32_t K = 0; K < N; ++K) AddResources(Assets, M->Cost);
  }
  Assets[astMoney] = AddPercent(Assets[astMoney], Percent);
  return Assets[astMoney];
}

// The part of a portrait from its first "_" on, at most 255 characters.
static std::string SuffixOf(const TModel* M) {
  if (!M) return "";
  size_t P = M->Portrait.find('_');
  // "Inf_Ger_2" gives "_Ger_2"; a portrait without an underscore is used whole.
  std::string S = P == std::string::npos ? M->Portrait : M->Portrait.substr(P);
  if (S.size() > 255) S.resize(255);
  return S;
}

void TUnitDef::CalcImageSuffix() {
  // Leaving early stores nothing, so a request made before the models are loaded is tried again at
  // the next GetImageSuffix.
  if (ModelTypes.Count() == 0 || !Models || Models->Count() == 0) return;
  TModel* First = ModelOf(ModelTypes.Keys.GetInt(0));
  if (!First) return;
  // In these cases the first model stands for the whole unit and the counts play no part.
  if (First->Family == 0 || (IsSupportOnly() && (First->Family == 11 || First->Family == 12))) {
    ImageSuffix = SuffixOf(First);
    return;
  }
  // The main model: the largest total count, the smallest UID among equal totals.
  std::map<int32_t, int64_t> Totals;
  // Pairs of the same model are joined before comparing: (7, 2), (3, 2), (7, 1) give model 7 a
  // total of 3 against 2 for model 3.
  for (int32_t I = 0; I < ModelTypes.Count(); ++I)
    Totals[ModelTypes.Keys.GetInt(I)] += ModelTypes.IntValues.GetInt(I);
  int32_t Main = Totals.begin()->first;
  int64_t Best = Totals.begin()->second;
  // The map runs in ascending UID order and only a strictly larger total replaces the best, which
  // is what gives a tie to the smallest UID.
  for (const auto& [ModelUID, Total] : Totals)
    if (Total > Best) {
      Best = Total;
      Main = ModelUID;
    }
  ImageSuffix = SuffixOf(ModelOf(Main));
}

// An empty suffix counts as not yet derived. Once filled it does not follow later changes of
// ModelTypes; CalcImageSuffix must be called for that.
std::string TUnitDef::GetImageSuffix() {
  if (ImageSuffix.empty()) CalcImageSuffix();
  return ImageSuffix;
}

std::string TUnitDef::GetUnitImageName() { return "Unit" + GetImageSuffix(); }

std::string TUnitDef::GetArmyImageName() {
  // Every kind but 0 takes the fleet prefix, including the -1 of a definition without a known
  // first model.
  return (GetModelKind() == 0 ? "Army" : "Fleet") + GetImageSuffix();
}

// ---- TListUnitDefs --------------------------------------------------------------------------

TListUnitDefs::TListUnitDefs() { Description = "Units Definitions"; }

TListUnitDefs::TListUnitDefs(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = "Units Definitions";
}

namespace {

void StripIfNeeded(std::string& S) {
  if (Language == 4 || Language == 6) S = StripAccents(S);
}

// The number of areas of the map; throws when the area list does not exist.
int32_t AreaCount() {
  // LoadFromFile catches this, marks the load as failed and stops.
  if (!Areas) throw std::runtime_error("the area list does not exist");
  return Areas->Count();
}

}  // namespace

void TListUnitDefs::LoadFromFile(const std::string& Folder) {
  Clear();
  SequenceFailed = false;
  StartTimer(450);
  std::vector<std::string> Files = FindDefFiles(Folder, "uni", true);
  int32_t Loaded = 0;
  std::string Current;
  // Step and Current serve the outer handler's report: they tell which file and which stage an
  // exception interrupted.
  int32_t Step = 0;
  TUnitDefStruc R;
  try {
    for (const std::string& F : Files) {
      Current = F;
      Step = 10;
      std::string UIDText = ReadDefText(F, "UID", "");
      // A file skipped here still counts in the file total of the closing report, but not in
      // Loaded.
      if (!IsInteger(UIDText)) {
        Log({"TListUnitDefs.Create", "UnitDef UID is not a numeric in file", F}, sevCritical, true,
            false, 0);
        continue;
      }
      Step = 20;
      R.Bitmap = ReadDefText(F, "Bitmap", "");
      R.SymbolID = ReadDefText(F, "SymbolID", "");
      R.Name = ReadDefText(F, "Name", "");
      StripIfNeeded(R.Name);
      R.ShortName = ReadDefText(F, "ShortName", "");
      StripIfNeeded(R.ShortName);
      R.Text = ReadDefText(F, "Text", "");
      StripIfNeeded(R.Text);
      R.ForcePool = ReadDefIntQuiet(F, "ForcePool", "-1", MinInt);
      R.PoolGeneration = ReadDefText(F, "PoolGeneration", "");
      R.PoolUpgrade = ReadDefIntQuiet(F, "PoolUpgrade", "-1", MinInt);
      R.AutoRaise = ReadDefIntQuiet(F, "AutoRaise", "-1", MinInt);
      R.Area = ReadDefIntQuiet(F, "Area", "-1", MinInt);
      R.AltArea = ReadDefIntQuiet(F, "AltArea", "-1", MinInt);
      R.NationTag = Trim(ReadDefText(F, "NationTag", ""));
      R.OverrideTag = Trim(ReadDefText(F, "OverrideTag", ""));
      R.Color = TextToColor(Trim(ReadDefText(F, "Color", "255|255|255|255")));
      R.UID = StrToIntSafe(UIDText, true, 0);
      R.Attributes = ReadDefText(F, "Attributes", "");
      R.ArmyNames = ReadDefText(F, "ArmyNames", "");
      R.CmdCost = ReadDefIntQuiet(F, "CmdCost", "", 1);
      R.Pillage = ReadDefIntQuiet(F, "Pillage", "", 0);
      R.TechAutoUpg = ReadDefIntQuiet(F, "TechAutoUpg", "-1", MinInt);
      R.TrainAutoUpg = ReadDefIntQuiet(F, "TrainAutoUpg", "-1", MinInt);
      R.RaiseRule = 0;
      // BuildRule is read second and wins when both keys exist: RaiseRule 1 with BuildRule 2 gives
      // 2.
      if (TFileParser::KeyExists(F, "RaiseRule"))
        R.RaiseRule = ReadDefIntQuiet(F, "RaiseRule", "0", MinInt);
      if (TFileParser::KeyExists(F, "BuildRule"))
        R.RaiseRule = ReadDefIntQuiet(F, "BuildRule", "0", MinInt);
      R.BuildWeight = ReadDefIntQuiet(F, "BuildWeight", "0", MinInt);
      ReadBool(ReadDefText(F, "DoubleLength", "0"), R.DoubleLength);
      R.DateIn = ReadDefText(F, "DateIn", "1900/01/01");
      R.DateOut = ReadDefText(F, "DateOut", "1800/01/01");
      Step = 30;
      try {
        if (R.AutoRaise != -1 && R.Area == -1 && R.AltArea == -1) {
          Log({"TListUnitDefs.Create", "This unit", R.UID, R.Name,
               "has an autoraise rule but no area defined. Corrected to Area 0"},
              sevError);
          R.Area = 0;
        }
        // -1 stays legal and means no area. With 500 areas, 0 to 499 pass, while 500 or -2 becomes
        // 0.
        if (R.Area < -1 || R.Area > AreaCount() - 1) {
          Log({"TListUnitDefs.Create", "This unit", R.UID, R.Name,
               "This unit has an invalid area. Corrected to Area 0"},
              sevError);
          R.Area = 0;
        }
      } catch (const std::exception&) {
        // The load stops here and answers failure; the caller ends the run.
        Log({"While loading unit definition: ", UIDText, "an exception was raised."}, sevCritical,
            true, false, 0);
        // The return skips the sort and the check, so definitions added so far stay in loading
        // order; SequenceFailed tells the caller.
        SequenceFailed = true;
        return;
      }
      Step = 40;
      auto Owned = std::make_unique<TUnitDef>(R);
      TUnitDef* D = Owned.get();
      Add(std::move(Owned));
      Step = 50;
      // Numbering must start at 0 without a gap: with ModelType0, ModelType1 and ModelType3, the
      // last is never read. ModelType0 comes first in the composition, and kind, category and
      // class rest on it. An entry without "|" is reported but still passed on.
      for (int32_t N = 0;; ++N) {
        std::string V = ReadDefText(F, ("ModelType" + std::to_string(N)).c_str(), "");
        if (V.empty()) break;
        if (CountFields(V, '|') == 1)
          Log({"While loading unit definition: ", UIDText, "No Specified number of models"},
              sevError);
        D->AddModelType(V);
      }
      Step = 60;
      std::string CN = ReadDefText(F, "CustomNames", "");
      if (!CN.empty())
        ReadCustomNames(CN, D->CustomNames,
                        {"While loading unit definition: ", UIDText,
                         "Error when reading CustomNames string, check format"});
      Step = 70;
      for (int32_t N = 0;; ++N) {
        std::string V = ReadDefText(F, ("FamilyType" + std::to_string(N)).c_str(), "");
        if (V.empty()) break;
        if (CountFields(V, '|') == 1)
          Log({"While loading unit definition: ", UIDText, "No Specified number of families"},
              sevError);
        D->AddFamilyType(V);
      }
      ++Loaded;
    }
  } catch (const std::exception& E) {
    Log({"TListUnitDefs.LoadFromFile", "Exception caught:", E.what(), "DebugStep:", Current, Step},
        sevCritical);
  }
  Log({"TListUnitDefs.Create ", Loaded, " UnitDef loaded, out of ",
       static_cast<int32_t>(Files.size()), " UnitDef files in",
       std::to_string(StopTimer(450, "", false) / 1000), "ms"},
      sevReport);
  // Must precede the check, which compares each UID with its position. Both also run on a partial
  // list after an exception ended the loop.
  SortByUID();
  if (!CheckDatas()) {
    SequenceFailed = true;
    // The caller decides whether the run ends.
    Log({"UnitDefs.LoadFromFile", "Error(s) while checking datas, the application will now terminate."},
        sevCritical);
  }
}

TUnitDef* TListUnitDefs::Get(int32_t Index) const {
  if (Index < 0 || Index > Count() - 1) {
    Log({"TListUnitDefs.Get", "ListUnitDefs Index out of range (Index/MaxIndex):", Index,
         Count() - 1},
        sevCritical);
    return nullptr;
  }
  return TObjectList<TUnitDef>::Get(Index);
}

bool TListUnitDefs::CheckDatas() const {
  bool Ok = true;
  for (int32_t I = 0; I < Count(); ++I) {
    const TUnitDef* D = TObjectList<TUnitDef>::Get(I);
    // UIDs must run from 0 without gaps or duplicates: for 0, 1, 3 the entry at position 2 is
    // reported, for 0, 1, 1, 2 those at positions 2 and 3. The loop goes on so that each wrong
    // entry gets its report.
    if (D->UID != I) {
      Log({"UnitDefs.CheckDatas", "The entry", D->UID, D->Name, "has an erroneous UID"}, sevCritical,
          true, false, 0);
      Ok = false;
    }
  }
  return Ok;
}

TUnitDef* TListUnitDefs::FindSingleModelDef(int32_t ModelUID) const {
  // Searching from the end lets the highest UID win in a sorted list. One pair is required, not
  // one element, so 4 elements of this model qualify too.
  for (int32_t I = Count() - 1; I >= 0; --I) {
    TUnitDef* D = TObjectList<TUnitDef>::Get(I);
    if (D->ModelTypes.Count() == 1 && D->ModelTypes.Keys.GetInt(0) == ModelUID) return D;
  }
  return nullptr;
}

// Starts from one entry per slot and takes one off for each double-length entry met until the
// slots are used up. For entries single, double, double, Used goes 1, 3, 5: with 5 slots the
// answer is 3, with 4 slots it is 2, as the last double does not fit.
int32_t TListUnitDefs::CountFitting(const TDoubleList& List, int32_t Start, int32_t Slots) const {
  if (List.Count() == 0) return 0;
  int32_t R = Slots;
  int32_t Used = 0;
  for (int32_t I = 0; Start + I >= 0 && Start + I < List.Count(); ++I) {
    TUnitDef* D = Get(List.Keys.GetInt(Start + I));
    if (D && D->DoubleLength) {
      Used += 2;
      R -= 1;
    } else {
      Used += 1;
    }
    if (Used >= Slots) break;
  }
  return R;
}

void LoadUnitDefs() {
  FreeUnitDefs();
  // The whole load runs inside the constructor; a list whose load failed is still handed over,
  // with SequenceFailed set.
  ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>(UnitsFolder));
}

void FreeUnitDefs() { ModuleData().SetUnitDefs(nullptr); }
