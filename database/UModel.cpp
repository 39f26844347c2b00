/*
 * Loads the unit models and answers questions about them, such as their power, their movement cost
 * and the end of their upgrade chain. LoadModels builds a new list, which comes either from the
 * cache or from the model files. From files, each model gets its keys, abilities and custom names,
 * with gaps filled from a template or from defaults, and is then validated. The list is next
 * sorted so that a model's index equals its UID, the rule on which Get depends. LoadCriticals and
 * SequenceFailed carry the outcome of that load to LoadFromFolder, which decides from them whether
 * a cache is written.
 */
#include "database/UModel.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UEcoModule.h"
#include "database/UModelCache.h"
#include "database/UModuleData.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

TModels* Models = nullptr;

// ---- TModel ---------------------------------------------------------------------------------

TModel::TModel() : Color(MakeRGBA(255, 255, 255, 255)) {
  // Keys read with UseCtor leave the constructed values in place when neither the file nor a
  // template gives one. The UID of -1 can't equal a list index, so a model whose own UID is
  // unreadable makes CheckDatas fail.
  UID = -1;
  Kind = 0;
  Name = "InvalidString";
  ImageID = "InvalidBitmap.bmp";
  TechUpgCost = "100";
}

int32_t TModel::GetLeaderRatingSum() const {
  return IsLeader() ? Strategic + Offensive + Defensive : 0;
}

bool TModel::HasAttribute(const std::string& Word) const {
  // Plain substring search, so a word also matches inside a longer one; the empty word, which find
  // would report at position 0, is refused.
  return !Word.empty() && Attributes.find(Word) != std::string::npos;
}

// Derives the three outputs from Family alone. Kind 0, land and SubType 5 hold for families
// outside the listed ranges, and the branches set just what differs: 33 changes only SubType, to
// 1; 95 gives Kind 2, domNaval and 6; 115 changes only Domain, to domAir.
void FamilyClassification(int32_t Family, int32_t& Kind, int32_t& Domain, int32_t& SubType) {
  Kind = 0;
  Domain = domLand;
  SubType = 5;
  if (Family == 22 || Family == 23) SubType = 0;
  else if (Family >= 32 && Family <= 34) SubType = 1;
  else if (Family == 42) SubType = 2;
  else if (Family >= 52 && Family <= 57) SubType = 3;
  else if (Family >= 62 && Family <= 66) SubType = 4;
  else if (Family >= 92 && Family <= 100) {
    Kind = 2;
    Domain = domNaval;
    SubType = 6;
  } else if (Family >= 112 && Family <= 121) {
    Domain = domAir;
  }
}

// Derives the fields that depend on others and brings values into range, once the file and
// template values are in. The classification comes first because the ship hits, the weight and the
// wind gauge below depend on Kind. Corrections made here do not count in LoadCriticals, so they
// don't keep a cache from being written.
void TModel::Validate() {
  static const char* const Loc = "TModel.Create";
  auto Report = [&](TLogValues Extra, int32_t Severity) {
    TLogValues V{Loc, "The model", UID, Name};
    V.insert(V.end(), Extra.begin(), Extra.end());
    Log(V, Severity);
  };
  FamilyClassification(Family, Kind, Domain, SubType);
  if (Kind == 2 && HitsPerShip == 0) HitsPerShip = Hits;
  AssetsToMerchList(Cost, CostList, true);
  if (LeaderRank == 0 && Seniority > 0) {
    Report({"has some values pertaining to a leader, but the leader rank is 0 (Value corrected)"},
           sevError);
    Seniority = 0;
  }
  if (MoveType < 0 || MoveType >= MoveTypeCount) {
    MoveType = MoveTypeWheeled;
    Report({"has an erroneous Move Type (Value corrected to Wheeled)"}, sevError);
  }
  // Model 0 is exempt from this lower bound and from the one on Hits, so code that divides by hits
  // must allow for 0.
  if (UID != 0 && Cohesion <= 0) {
    Cohesion = 1;
    Report({"has a Max Cohesion of 0 or less (Value corrected to 1)"}, sevError);
  }
  if (Hits > MaxHitsPerElement) {
    Report({"has a Max Hits of", Hits,
            "(Value corrected to " + std::to_string(MaxHitsPerElement) +
                ", if the value is correct, change modMaxHitsCheck_"},
           sevError);
    Hits = MaxHitsPerElement;
  }
  if (UID != 0 && Hits <= 0) {
    Report({"has to few Hits:", Hits, "(Value corrected to 1"}, sevError);
    Hits = 1;
  }
  if (TrainUpg < -1) {
    Report({"has a TrainUpg value of ", TrainUpg, "Check if the alias is correct, corrected to -1"},
           sevWarning);
    TrainUpg = -1;
  }
  // -1 ends an upgrade chain and is left alone; anything lower, such as the MinInt of an
  // unreadable value, becomes -1. The upper end is tested in GetLastTechUpgrade, as the list is
  // still growing during a load.
  if (TechUpg < -1) {
    Report({"has a TechUpg value of ", TechUpg, "Check if the alias is correct, corrected to -1"},
           sevWarning);
    TechUpg = -1;
  }
  if (Kind == 2) Weight = -999;
  if (Weight < -999) Weight = -999;
  if (Kind == 0) UsesWindGauge = false;
}

// Multiplies two weighted sums, adds 2 per ability of the chosen kinds, then scales by the hits.
// With OffFire, DefFire, TQ and Initiative 8, Assault and Hits 10, Range 4 and Protection 0, the
// sums are 4 and 3.5; their product 14 becomes 14.7, or 16.8 with one such ability.
double TModel::GetPower() const {
  if (Family == 72 || IsLeaderOnly()) return 0.0;
  // Only model 0 can keep no hits after validation; it has no power rather than a division
  // by zero.
  if (Hits <= 0) return 0.0;
  double A = OffFire / 8.0 + DefFire / 8.0 + Assault / 10.0 + Protection / 2.0 + Hits / 10.0;
  double B = TQ / 8.0 + Initiative / 8.0 + Range / 4.0 + Protection / 6.0 + Hits / 20.0;
  double P = A * B;
  for (const auto& Abi : Abilities) {
    if (!Abi->Definition) continue;
    int32_t K = Abi->Definition->Kind;
    if (K == 0 || K == 9 || K == 10 || K == 11) P += 2.0;
  }
  return P * (Hits + 0.5) / Hits;
}

// Scales the terrain's cost for this move type by MoveRatio, where a higher ratio is cheaper: a
// cost of 30 at ratio 150 gives 20. A missing terrain table or definition counts as impassable.
int32_t TModel::GetDayCost(int32_t TerrainUID, int32_t Weather) const {
  if (MoveRatio <= 0) return ImpassableCost;
  int32_t C = ImpassableCost;
  TTerrainDef* T = TerrainDefs ? TerrainDefs->Get(TerrainUID) : nullptr;
  if (T) C = T->GetDayCost(Weather, MoveType);
  // Tested before scaling, because dividing by the ratio would turn the marker into an ordinary
  // number.
  if (C == ImpassableCost) return ImpassableCost;
  // Under the default rounding mode a half goes to the even number, so 5 at ratio 200 is 2.5 and
  // gives 2. Results below 1 are then raised to 1.
  double D = std::nearbyint(static_cast<double>(C) * 100.0 / MoveRatio);
  int32_t R = static_cast<int32_t>(D);
  return R < 1 ? 1 : R;
}

// ---- Reading one model file -----------------------------------------------------------------

namespace {

// Critical reports of the running load from the model files.
int32_t LoadCriticals = 0;

}  // namespace

namespace {

constexpr char SectionSign = '\xA7';  // the row separator of CustomNames

// The key reader of one model file: a key present in the file is read, an absent one is
// copied from the template (pass 2) or takes its pass-1 value.
struct TModelKeyReader {
  const std::string& F;
  TModel& M;
  const TModel* T;  // template, nil in pass 1 or when none was found
  // Some two hundred keys are asked of each file: its lines are indexed once.
  const TFileParser::TKeyIndex Index{F};

  bool Present(const char* Key) const { return Index.KeyExists(Key); }
  std::string Read(const char* Key, const char* Def) const { return Index.GetValue(Key, Def); }
  int32_t ReadInt(const char* Key, const char* Def) const {
    // Text that is no integer yields MinInt rather than the default, which lets callers recognise
    // a bad value, as ReadAllKeys does for HomeArea.
    int32_t V = MinInt;
    TryStrToInt(Read(Key, Def), V, MinInt);
    return V;
  }
  // Absent in pass 1: AbsentValue, or the constructor's value when UseCtor.
  void Int(const char* Key, int32_t TModel::*Field, const char* Def, int32_t AbsentValue,
           bool UseCtor = false) {
    // The file wins over the template, and the template over AbsentValue. Def plays no part when
    // the key is absent.
    if (Present(Key)) M.*Field = ReadInt(Key, Def);
    else if (T) M.*Field = T->*Field;
    else if (!UseCtor) M.*Field = AbsentValue;
  }
  void IntCtor(const char* Key, int32_t TModel::*Field, const char* Def) {
    Int(Key, Field, Def, 0, true);
  }
  void Flag(const char* Key, bool TModel::*Field, bool AbsentValue, bool UseCtor) {
    if (Present(Key)) ReadBool(Read(Key, "0"), M.*Field);
    else if (T) M.*Field = T->*Field;
    else if (!UseCtor) M.*Field = AbsentValue;
  }
  void Text(const char* Key, std::string TModel::*Field, const char* Def, const char* AbsentValue,
            bool UseCtor) {
    if (Present(Key)) M.*Field = Read(Key, Def);
    else if (T) M.*Field = T->*Field;
    else if (!UseCtor) M.*Field = AbsentValue;
  }
  void CostSlot(const char* Key, int32_t Slot) {
    size_t S = static_cast<size_t>(Slot);
    if (Present(Key)) M.Cost[S] = ReadInt(Key, "0");
    else if (T) M.Cost[S] = T->Cost[S];
  }
};

void StripIfNeeded(std::string& S) {
  if (Language == 4 || Language == 6) S = StripAccents(S);
}

// Order matters in places: LeaderRank comes before the HQ flags that default from it, ImageID
// before Portrait, which falls back on it, and both AI roles before their count.
void ReadAllKeys(TModelKeyReader& R, int32_t& AIRoleCount) {
  TModel& M = R.M;
  R.Int("OffFire", &TModel::OffFire, "1", 1);
  R.Int("DefFire", &TModel::DefFire, "1", 1);
  R.Int("Initiative", &TModel::Initiative, "1", 1);
  R.Int("Range", &TModel::Range, "1", 1);
  R.Int("ROF", &TModel::ROF, "1", 1);
  R.IntCtor("Protection", &TModel::Protection, "0");
  R.Int("TQ", &TModel::TQ, "1", 1);
  R.Int("Assault", &TModel::Assault, "1", 1);
  R.Int("Police", &TModel::Police, "1", 1);
  R.Int("Patrol", &TModel::Patrol, "1", 1);
  R.Int("Evasion", &TModel::Evasion, "1", 1);
  R.Int("Hits", &TModel::Hits, "1", 1);
  R.Int("MenPerHit", &TModel::MenPerHit, "50", 50);
  R.IntCtor("GunsPerHit", &TModel::GunsPerHit, "0");
  R.IntCtor("HorsesPerHit", &TModel::HorsesPerHit, "0");
  R.IntCtor("ArmouredPerHit", &TModel::ArmouredPerHit, "0");
  R.IntCtor("PlanesPerHit", &TModel::PlanesPerHit, "0");
  R.IntCtor("VehiclesPerHit", &TModel::VehiclesPerHit, "0");
  R.IntCtor("HitsPerShip", &TModel::HitsPerShip, "0");
  R.Int("Cohesion", &TModel::Cohesion, "100", 100);
  R.Int("CohMove", &TModel::CohMove, "100", 100);
  R.Int("AtrMove", &TModel::AtrMove, "100", 100);
  R.Int("DmgDone", &TModel::DmgDone, "1", 1);
  R.Int("AsltDmgDone", &TModel::AsltDmgDone, "1", 1);
  R.Int("CohDone", &TModel::CohDone, "1", 1);
  R.Int("AsltCohDone", &TModel::AsltCohDone, "1", 1);
  R.Int("TargetType", &TModel::TargetType, "-1", -1);
  R.IntCtor("Blockade", &TModel::Blockade, "0");
  R.IntCtor("HomeArea", &TModel::HomeArea, "-1");
  if (M.HomeArea == MinInt) {
    Log({"Bad HomeArea alias for Model of UID", M.UID}, sevReport);
    M.HomeArea = -1;
  }
  R.Int("CbtSignature", &TModel::CbtSignature, "100", 100);
  R.Int("BaseCohLoss", &TModel::BaseCohLoss, "20", 100);
  R.Int("BaseAttrition", &TModel::BaseAttrition, "20", 20);
  // The key states the opposite of the field, so it is read into a local and inverted; Validate
  // later clears the field for Kind 0.
  if (R.Present("NoWindGauge")) {
    bool No = false;
    ReadBool(R.Read("NoWindGauge", "0"), No);
    M.UsesWindGauge = !No;
  } else if (R.T) {
    M.UsesWindGauge = R.T->UsesWindGauge;
  } else {
    M.UsesWindGauge = true;
  }
  R.Int("Move Type", &TModel::MoveType, "2", 2);
  R.Int("Move Ratio", &TModel::MoveRatio, "100", 100);
  R.Int("DetectLand", &TModel::DetectLand, "2", 2);
  R.Int("DetectSea", &TModel::DetectSea, "2", 2);
  R.Int("HideValue", &TModel::HideValue, "1", 1);
  R.Flag("IsSupport", &TModel::IsSupport, false, true);
  R.Int("Weight", &TModel::Weight, "1", 1);
  R.Int("ProgRate", &TModel::ProgRate, "-1", -1);
  R.Int("TechUpg", &TModel::TechUpg, "-1", -1);
  R.Int("TrainUpg", &TModel::TrainUpg, "-1", -1);
  R.IntCtor("VPValue", &TModel::VPValue, "0");
  R.IntCtor("POLValue", &TModel::POLValue, "0");
  R.IntCtor("CapturePerc", &TModel::CapturePerc, "0");
  R.Int("Family", &TModel::Family, "199", FamilyNone);
  R.IntCtor("LeaderRank", &TModel::LeaderRank, "0");
  R.IntCtor("Seniority", &TModel::Seniority, "0");
  R.Int("CombatDeathChance", &TModel::CombatDeathChance, "20", 20);
  R.IntCtor("DeathChance", &TModel::DeathChance, "0");
  R.Int("DeathChanceInc", &TModel::DeathChanceInc, "1", 1);
  R.Int("DeathBySicknessThresold", &TModel::DeathBySicknessThresold, "10000", 10000);
  R.Flag("LandLeader", &TModel::LandLeader, false, true);
  R.Flag("NavalLeader", &TModel::NavalLeader, false, true);
  R.IntCtor("Strategic", &TModel::Strategic, "0");
  R.IntCtor("Offensive", &TModel::Offensive, "0");
  R.IntCtor("Defensive", &TModel::Defensive, "0");
  R.Text("Title", &TModel::Title, "", "", true);
  R.Text("Generation", &TModel::Generation, "", "", true);
  R.Int("TechLevel", &TModel::TechLevel, "-1", -1);
  R.Text("TechUpgCost", &TModel::TechUpgCost, "", "100", false);
  R.Int("GenPromotable", &TModel::GenPromotable, "0", 0);
  R.Flag("CanBeHQStack", &TModel::CanBeHQStack, M.LeaderRank > 0, false);
  R.Flag("CanBeGHQStack", &TModel::CanBeGHQStack, M.LeaderRank > 0, false);
  R.IntCtor("SupplyUsage", &TModel::SupplyUsage, "0");
  R.IntCtor("AmmoUsage", &TModel::AmmoUsage, "0");
  R.IntCtor("PowerUsage", &TModel::PowerUsage, "0");
  R.IntCtor("SupplyStore", &TModel::SupplyStore, "0");
  R.IntCtor("AmmoStore", &TModel::AmmoStore, "0");
  R.IntCtor("PowerStore", &TModel::PowerStore, "0");
  R.Flag("ShareSupply", &TModel::ShareSupply, false, true);
  R.IntCtor("SupHitPen", &TModel::SupHitPen, "0");
  R.IntCtor("SupMovePen", &TModel::SupMovePen, "0");
  R.IntCtor("SupCbtPen", &TModel::SupCbtPen, "0");
  R.IntCtor("AIRole_Raider", &TModel::AIRole_Raider, "0");
  R.IntCtor("AIRole_Skirmisher", &TModel::AIRole_Skirmisher, "0");
  if (M.AIRole_Raider != 0 || M.AIRole_Skirmisher != 0) ++AIRoleCount;
  R.CostSlot("Money", astMoney);
  R.CostSlot("Capital", astCapital);
  R.CostSlot("Steel", astSteel);
  R.CostSlot("Coal", astCoal);
  R.CostSlot("Supply", astSupply);
  R.CostSlot("Ammo", astAmmo);
  R.CostSlot("Inflation", astInflation);
  R.CostSlot("VPTotal", astVP);
  R.CostSlot("Prestige", astVP);
  R.CostSlot("Morale", astMorale);
  R.CostSlot("Conscript", astConscript);
  R.CostSlot("WarSupply", astWSU);
  R.CostSlot("ForeignEntry", astForeignEntry);
  R.CostSlot("Rare", astRare);
  R.CostSlot("Diplomat", astDiplomat);
  R.CostSlot("Officer", astOfficer);
  R.CostSlot("Engagement", astEngagementPts);
  R.CostSlot("Mineral", astMineral);
  R.CostSlot("Goods", astGoods);
  R.CostSlot("Oil", astOil);
  R.CostSlot("Day", astDay);
  R.Text("ImageID", &TModel::ImageID, "InvalidBitmap.bmp", "InvalidBitmap.bmp", false);
  R.Text("Portrait", &TModel::Portrait, "", "", true);
  if (M.Portrait.empty()) M.Portrait = M.ImageID;
  R.Text("NationTag", &TModel::NationTag, "", "", true);
  R.Text("Sound_FactionTag", &TModel::Sound_FactionTag, "", "", true);
  R.Text("Attributes", &TModel::Attributes, "", "", true);
  R.Text("Name", &TModel::Name, "InvalidString", "InvalidString", false);
  StripIfNeeded(M.Name);
  R.Text("ShortName", &TModel::ShortName, "InvalidString", "InvalidString", false);
  StripIfNeeded(M.ShortName);
  R.Text("Text", &TModel::Text, "", "", true);
  StripIfNeeded(M.Text);
  if (R.Present("Color")) M.Color = TextToColor(R.Read("Color", "0|0|0|0"));
  else if (R.T) M.Color = R.T->Color;
}

// The abilities of the file ("Ability0", "Ability1" ... up to the first empty one), or the
// template's when the file gives none.
void ReadAbilities(const std::string& F, TModel& M, const TModel* T) {
  // An exception ends the reading for this model but not the load: abilities added before it stay,
  // the one in progress is freed, and LoadCriticals keeps the result out of the cache.
  try {
    for (int32_t N = 0;; ++N) {
      std::string V = ReadDefText(F, "Ability" + std::to_string(N), "");
      // Numbering must have no holes: with Ability0 and Ability2 but no Ability1, Ability2 is
      // never read. The template's abilities are taken only when Ability0 is empty, so a file that
      // lists one replaces the whole set.
      if (V.empty()) {
        if (N == 0 && T) {
          for (const auto& A : T->Abilities) {
            auto C = std::make_unique<TAbiModel>();
            C->Assign(*A);
            M.Abilities.Add(std::move(C));
          }
        }
        break;
      }
      // The UID ends at the first space, while the three numbers are the second to fourth fields
      // between bars: 12 Name|2|5|0 gives UID 12, Level 2, ProgRate 5 and MaxUse 0, and 12 Name|2
      // takes the last two from the definition.
      int32_t AbiUID = GetIntWord(V, 1, ' ', 0, true);
      if (sysErroneousZero && AbiUID == 0)
        Log({"TModels.Create", M.UID, M.Name, "is using the Erroneous Ability of UID 0"},
            FullDebug ? sevError : sevReport);
      auto A = std::make_unique<TAbiModel>();
      A->UID = AbiUID;
      A->Definition = AbiDefs ? AbiDefs->Get(AbiUID) : nullptr;
      int32_t Values[3];
      for (int32_t K = 0; K < 3; ++K) {
        Values[K] = GetIntWord(V, K + 2, '|', MinInt, true);
        if (Values[K] == MinInt) {
          // A value left out takes the definition's own; without a definition there is
          // nothing to take it from.
          if (!A->Definition) throw std::runtime_error("no ability definition");
          Values[K] = K == 0 ? A->Definition->Level
                             : (K == 1 ? A->Definition->ProgRate : A->Definition->MaxUse);
        }
      }
      A->Level = Values[0];
      A->ProgRate = Values[1];
      A->MaxUse = Values[2];
      M.Abilities.Add(std::move(A));
    }
  } catch (const std::exception&) {
    ++LoadCriticals;
    Log({"TListModels.Create ", "Wrong abilities definition for model", M.UID, M.Name},
        sevCritical);
  }
}

}  // namespace

// Custom names of models and unit definitions: a plain "|" list of names for any key, or
// "§"-separated rows of a key and its names.
void ReadCustomNames(const std::string& Value, TMixedDoubleList& Names,
                     const TLogValues& ShortRowReport) {
  // Without a row separator the whole value is one list under key -1, so 5|Ann gives two names, 5
  // and Ann, whereas within a row the first field is the key.
  if (CountFields(Value, SectionSign) <= 1) {
    int32_t N = CountFields(Value, '|');
    for (int32_t I = 1; I <= N; ++I) Names.Add(-1, Trim(GetWord(Value, I, '|', true)));
    return;
  }
  int32_t Rows = CountFields(Value, SectionSign);
  for (int32_t K = 1; K <= Rows; ++K) {
    std::string Row = GetWord(Value, K, SectionSign, true);
    int32_t N = CountFields(Row, '|');
    if (N < 2) {
      Log(ShortRowReport, sevError);
      continue;
    }
    int32_t Key = GetIntWord(Row, 1, '|', -1, true);
    for (int32_t I = 2; I <= N; ++I) {
      std::string S = Trim(GetWord(Row, I, '|', true));
      if (!S.empty()) Names.Add(Key, S);
    }
  }
}

// ---- TModels --------------------------------------------------------------------------------

TModels::TModels() { Description = "Models Definitions"; }

TModels::TModels(const std::string& Folder) {
  LoadFromFolder(Folder);
  Description = "Models Definitions";
}

// Searches by UID instead of using Get, since the list is unsorted during a load and a position
// says nothing about the UID. The first match wins.
TModel* TModels::FindTemplate(int32_t TemplUID) const {
  for (const auto& M : *this)
    if (M->UID == TemplUID) return M.get();
  return nullptr;
}

// Returns null after a report, so callers must test the result. Index and UID agree only once the
// list is sorted and complete, which CheckUIDs tests on each call.
TModel* TModels::Get(int32_t Index) const {
  if (Index > Count() - 1) {
    Log({"TListModels.Get", "Model UID", Index, "too high"}, sevCritical);
    return nullptr;
  }
  // A negative UID is refused with a report rather than the list's own index error, so that
  // no caller has to catch it.
  if (Index < 0) {
    Log({"TListModels.Get", "Model UID", Index, "too low"}, sevCritical);
    return nullptr;
  }
  TModel* M = TObjectList<TModel>::Get(Index);
  if (CheckUIDs && M->UID != Index) {
    Log({"TListModels.Get", "Data container for models definitions has some discrepancies, for UID",
         Index},
        sevCritical);
    return nullptr;
  }
  return M;
}

bool TModels::CheckDatas() const {
  bool Ok = true;
  for (int32_t I = 0; I < Count(); ++I) {
    // Uses the base list's Get, because the model list's own could return null for just the
    // entries to be reported. One duplicate shifts the rest: UIDs 0, 1, 1, 2 report the entries at
    // 2 and 3.
    const TModel* M = TObjectList<TModel>::Get(I);
    if (M->UID != I) {
      Log({"Models.CheckDatas", "The entry", M->UID, M->Name, "has an erroneous UID"}, sevCritical,
          true, false, 0);
      Ok = false;
    }
  }
  return Ok;
}

TModel* TModels::GetLastTechUpgrade(TModel* Model) const {
  if (!Model) return nullptr;
  // A chain that loops or leaves the list ends at the last model reached.
  TModel* Cur = Model;
  // The step limit ends a loop that doesn't pass through Model, such as 1 to 2 to 3 to 2, which
  // the test against Model can't see. With 4 to 6 to 9 and no upgrade on 9, the result is 9.
  for (int32_t Steps = 0; Cur->TechUpg != -1 && Steps <= Count(); ++Steps) {
    if (Cur->TechUpg < 0 || Cur->TechUpg >= Count()) break;
    TModel* Next = TObjectList<TModel>::Get(Cur->TechUpg);
    if (Next == Model) break;
    Cur = Next;
  }
  return Cur;
}

// Tries the cache, then the files, and writes a cache only after a load with neither counted
// criticals nor a sequence failure. With caching switched off, an existing cache file is neither
// read nor deleted.
void TModels::LoadFromFolder(const std::string& Folder) {
  Clear();
  CheckUIDs = false;
  LoadedFromCache = false;
  SequenceFailed = false;
  std::string CacheFile = ModelCacheFileName(Folder);
  bool CacheThere = sysCachedModels && Plat::FileExists(CacheFile);
  if (CacheThere) {
    StartTimer(450);
    if (LoadModelCache(*this, Folder)) {
      LoadedFromCache = true;
      Log({"TModels.Create ", Count(), " (Cached) Models loaded in",
           std::to_string(StopTimer(450, "", false) / 1000), "ms"},
          sevReport);
      return;
    }
  }
  LoadFromFiles(Folder);
  if (!sysCachedModels) return;
  if (LoadCriticals > 0 && !SequenceFailed) {
    // A load that made critical reports would come back silently from a cache: the files are
    // read, and reported, until they are mended.
    Log({"TModels.Create", "The model cache is not written: the model files have errors"},
        sevWarning, true, false, 0);
    if (CacheThere) Plat::DeleteFile(CacheFile);
    return;
  }
  if (SequenceFailed) {
    // A list that failed its check must not come back at the next start: drop any cache
    // (one found damaged or out of date above) so that the files are read again.
    if (CacheThere) Plat::DeleteFile(CacheFile);
    return;
  }
  // No cache, or one refused above as damaged or written from other files: a cache that
  // could never be used again is replaced.
  SaveModelCache(*this, Folder);
}

// Works in two passes so that models without a template exist before those that copy from one. A
// template that has a template itself is found only if its file comes earlier in the file list, as
// both are read in pass 2.
void TModels::LoadFromFiles(const std::string& Folder) {
  StartTimer(450);
  LoadCriticals = 0;
  int32_t Loaded = 0;
  int32_t AIRoleCount = 0;
  std::vector<std::string> Files = FindDefFiles(Folder, "mdl", true);
  CheckUIDs = false;
  for (int32_t Pass = 1; Pass <= 2; ++Pass) {
    for (const std::string& F : Files) {
      int32_t TemplUID = -1;
      TryStrToInt(ReadDefText(F, "TemplateUID", "-1"), TemplUID, -1);
      // Pass 1 takes files whose TemplateUID is -1, absent or unreadable, pass 2 the others, so
      // each file is handled once.
      if ((Pass == 1) != (TemplUID == -1)) continue;
      TModel* M = new TModel();
      // Added before its UID is known, so the list owns it from the start and a model that fails
      // below stays in the list. This is also why FindTemplate can return the model itself.
      Add(M);
      int32_t NewUID = MinInt;
      if (!TryStrToInt(ReadDefText(F, "UID", ""), NewUID, MinInt)) {
        ++LoadCriticals;
        Log({"TListModels.Create", "Model UID is not a numeric in file", F}, sevCritical, true,
            false, 0);
        continue;
      }
      M->UID = NewUID;
      const TModel* T = nullptr;
      if (Pass == 2) {
        T = FindTemplate(TemplUID);
        if (T == M) {
          // Copying from itself, the model keeps the constructor's values of its absent keys.
          Log({"TListModels.Create", "Model names itself as its template in file", F}, sevError,
              true, false, 0);
        } else if (!T) {
          ++LoadCriticals;
          Log({"TListModels.Create", "Template not found in the database, as indicated in file", F},
              sevCritical);
        }
      }
      TModelKeyReader R{F, *M, T};
      ReadAllKeys(R, AIRoleCount);
      if ((M->LandLeader || M->NavalLeader) && !M->IsSupport) {
        Log({"TModels.Create", M->UID, M->Name, "must be a support."}, sevReport);
        M->IsSupport = true;
      }
      ReadAbilities(F, *M, T == M ? nullptr : T);
      std::string CN = ReadDefText(F, "CustomNames", "");
      if (CN.empty()) {
        if (T && T != M) M->CustomNames.Assign(T->CustomNames, true);
      } else {
        ReadCustomNames(CN, M->CustomNames,
                        {"While loading model definition: ", M->UID,
                         "Error when reading CustomNames string, check format"});
      }
      // Runs last, when own and inherited values are in; a later model using this one as its
      // template therefore copies the corrected values.
      M->Validate();
      ++Loaded;
    }
  }
  Log({"TListModels.Create ", Loaded, " models loaded, out of ", static_cast<int32_t>(Files.size()),
       " models files in", std::to_string(StopTimer(450, "", false) / 1000), "ms"},
      sevReport);
  if (AIRoleCount == 0 && FullDebug)
    Log({"TListModels.Create",
         "No models have an AIRole Raider or Skirmisher, this sounds suspicious! (used to check if a "
         "leader allows structure burning & Help the AI for some missions)"},
        sevReport);
  // Get takes the UID as index, which can hold only after this sort; its UID test was off during
  // the load and goes on now.
  SortByUID();
  CheckUIDs = true;
  if (!CheckDatas()) {
    SequenceFailed = true;
    // The caller decides whether the run ends.
    Log({"Models.LoadFromFile", "Error(s) while checking datas, the application will now terminate."},
        sevCritical);
  }
}

void LoadModels() {
  // The old list goes before the new one is built, so the two aren't held at once. AbiDefs should
  // be loaded by then, since abilities get their definitions during the load from files.
  FreeModels();
  ModuleData().SetModels(std::make_unique<TModels>(ModelsFolder));
}

void FreeModels() { ModuleData().SetModels(nullptr); }
