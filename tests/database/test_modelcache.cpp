// The model cache: written after a load from the files, read at the next start, equal to the
// file load field by field; damaged, truncated or out-of-date caches are reported and
// replaced; a list that failed its sequence check leaves no cache.
#include "test_models_fixture.h"

#include <chrono>
#include <functional>

#include "core/UGlobVar.h"
#include "database/UModelCache.h"
#include "database/UModuleData.h"
#include "platform/UFileSystem.h"

namespace {

using modeltest::ModelsFixture;
namespace fs = std::filesystem;

// The whole list becomes one string, so a single comparison covers count, order, keys and values,
// and a failure prints both lists. The brackets keep an empty name visible: a list of "a" and ""
// under key -1 gives "-1=[a]-1=[]".
std::string Pairs(const TMixedDoubleList& L) {
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I) S += L.Keys.Strings(I) + "=[" + L.Values.Strings(I) + "]";
  return S;
}
// Same idea for number lists, with the value taken from IntValues: merchandise 1 with 5 and 2 with
// 6 gives "1=5;2=6;".
std::string Pairs(const TDoubleList& L) {
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I)
    S += L.Keys.Strings(I) + "=" + L.IntValues.Strings(I) + ";";
  return S;
}
// The definition is compared by its UID and not by its address, and an ability without one is
// written as "nil". "Ability2 = 5 |1|1|1" with no definition 5 gives "5:1,1,1,nil;", so a cache
// that lost or invented a definition shows up here.
std::string Abis(const TModel& M) {
  std::string S;
  for (const auto& A : M.Abilities)
    S += std::to_string(A->UID) + ":" + std::to_string(A->Level) + "," +
         std::to_string(A->ProgRate) + "," + std::to_string(A->MaxUse) + "," +
         (A->Definition ? std::to_string(A->Definition->UID) : "nil") + ";";
  return S;
}

// Every field of the two models, compared one by one.
void ExpectSameModel(const TModel& A, const TModel& B) {
  SCOPED_TRACE("model " + std::to_string(A.UID));
// #F puts the field's name into the failure text, since the values alone would not tell which
// field differs. A field added to TModel needs a SAME entry here, otherwise a cache that drops it
// still passes these tests.
#define SAME(F) EXPECT_EQ(A.F, B.F) << #F
  SAME(UID); SAME(Kind); SAME(Name); SAME(Text); SAME(Value); SAME(Domain); SAME(ImageID);
  SAME(Portrait); SAME(ShortName); SAME(Color); SAME(NationTag); SAME(Sound_FactionTag);
  SAME(Attributes); SAME(OffFire); SAME(DefFire); SAME(Initiative); SAME(Range); SAME(ROF);
  SAME(Protection); SAME(TQ); SAME(Assault); SAME(Police); SAME(Patrol); SAME(Evasion);
  SAME(Hits); SAME(MenPerHit); SAME(GunsPerHit); SAME(HorsesPerHit); SAME(PlanesPerHit);
  SAME(ArmouredPerHit); SAME(VehiclesPerHit); SAME(HitsPerShip); SAME(Cohesion); SAME(CohMove);
  SAME(AtrMove); SAME(DmgDone); SAME(AsltDmgDone); SAME(CohDone); SAME(AsltCohDone);
  SAME(TargetType); SAME(Blockade); SAME(HomeArea); SAME(CbtSignature); SAME(BaseCohLoss);
  SAME(BaseAttrition); SAME(UsesWindGauge); SAME(Generation); SAME(MoveType); SAME(MoveRatio);
  SAME(DetectLand); SAME(DetectSea); SAME(HideValue); SAME(IsSupport); SAME(Weight);
  SAME(ProgRate); SAME(SpareFlag1); SAME(TechUpg); SAME(TrainUpg); SAME(TechLevel);
  SAME(TechUpgCost); SAME(SubType); SAME(Family); SAME(VPValue); SAME(POLValue);
  SAME(CapturePerc); SAME(LeaderRank); SAME(Seniority); SAME(CombatDeathChance);
  SAME(DeathChance); SAME(DeathChanceInc); SAME(DeathBySicknessThresold); SAME(LandLeader);
  SAME(NavalLeader); SAME(SpareFlag2); SAME(Strategic); SAME(Offensive); SAME(Defensive);
  SAME(Title); SAME(GenPromotable); SAME(CanBeGHQStack); SAME(CanBeHQStack); SAME(SupplyUsage);
  SAME(PowerUsage); SAME(AmmoUsage); SAME(SupplyStore); SAME(PowerStore); SAME(AmmoStore);
  SAME(ShareSupply); SAME(SupHitPen); SAME(SupMovePen); SAME(SupCbtPen); SAME(SpareValue);
  SAME(AIRole_Raider); SAME(AIRole_Skirmisher); SAME(Cost); SAME(RangeBandValues);
#undef SAME
  // The three lists hold objects or paired columns, so they are compared through their text forms
  // and not through SAME.
  EXPECT_EQ(Pairs(A.CostList), Pairs(B.CostList));
  EXPECT_EQ(Pairs(A.CustomNames), Pairs(B.CustomNames));
  EXPECT_EQ(Abis(A), Abis(B));
}

// Fixture for the cache tests: the cache option is on and the alias folder lies inside the test's
// own directory. A typical test calls LoadFresh twice, the first call reading the model files and
// writing the cache, the second reading that cache back.
class ModelCacheTest : public ModelsFixture {
protected:
  void SetUp() override {
    ModelsFixture::SetUp();
    sysCachedModels = true;
    // The alias folder is a global and the alias files count in the cache's fingerprint, so it is
    // pointed at the test directory. The old value is put back in TearDown, or later tests would
    // look for aliases in this one's folder.
    OldAliases = AliasesFolder;
    AliasesFolder = Folder("Aliases");
  }
  void TearDown() override {
    AliasesFolder = OldAliases;
    ModelsFixture::TearDown();
  }
  std::string CacheFile() const { return (Dir / "Mdl" / "Models.Cached").string(); }
  bool CacheExists() const { return fs::exists(Dir / "Mdl" / "Models.Cached"); }
  // Resets the parser and builds a new list over the same folder; the constructor does the whole
  // load, including the choice between cache and files. The caller owns the list and it is not
  // handed to ModuleData, so two loads can be held side by side and compared.
  std::unique_ptr<TModels> LoadFresh() {
    ResetParser();
    return std::make_unique<TModels>(Folder("Mdl"));
  }
  std::vector<std::string> CacheLines() {
    TStringList L;
    EXPECT_TRUE(L.LoadFromFile(CacheFile()));
    return L.Lines();
  }
  // Binary mode keeps the "\r\n" as written on every platform, and trunc drops the old content. An
  // empty vector therefore leaves a file of zero bytes, which the "empty file" case needs.
  void SetCacheLines(const std::vector<std::string>& Lines) {
    std::ofstream F(Dir / "Mdl" / "Models.Cached", std::ios::binary | std::ios::trunc);
    for (const std::string& L : Lines) F << L << "\r\n";
  }
  // The ASSERT ends only this helper, not the calling test, but it keeps the loop from reading
  // past the shorter list.
  void ExpectSameList(const TModels& A, const TModels& B) {
    ASSERT_EQ(A.Count(), B.Count());
    // The base list's Get is named because the one of TModels can refuse an item and return null,
    // which could not be dereferenced here.
    for (int32_t I = 0; I < A.Count(); ++I)
      ExpectSameModel(*A.TObjectList<TModel>::Get(I), *B.TObjectList<TModel>::Get(I));
  }
  std::string OldAliases;
};

TEST_F(ModelCacheTest, SampleModuleReadsBackFromTheCacheFieldByField) {
  LoadSampleAbilities();
  TMerchandises Merch(GameData("Merchandises"));  // binds the assets of the cost lists
  // The cache is written next to the model files, so the sample module is copied and its own
  // folder stays as it was.
  CopyFolder(GameData("Models"), "Mdl");
  auto Files = LoadFresh();
  EXPECT_FALSE(Files->LoadedFromCache);
  // Guards the comparison further down: with no merchandise bound, both cost lists would be empty
  // and would match without proving anything.
  EXPECT_GT(Files->Get(11)->CostList.Count(), 0);
  ASSERT_TRUE(CacheExists());
  std::vector<std::string> Lines = CacheLines();
  ASSERT_EQ(static_cast<int32_t>(Lines.size()), Files->Count() + 2);  // header, models, trailer
  EXPECT_EQ(Lines[1].substr(0, 2), "0&");
  // Nothing of the load from files was changed by writing the cache.
  EXPECT_EQ(Files->Get(12)->Text.find('+'), std::string::npos);
  // Without this the messages of the first load would still be in the log, and the check that the
  // file load's summary is absent would fail.
  ClearLog();
  auto Cached = LoadFresh();
  EXPECT_TRUE(Cached->LoadedFromCache);
  // A list from the cache comes back with the UID check of its lookups switched off, unlike one
  // read from the files.
  EXPECT_FALSE(Cached->CheckUIDs);
  EXPECT_TRUE(LogHas("(Cached) Models loaded in"));
  EXPECT_FALSE(LogHas("models loaded, out of"));
  ExpectSameList(*Files, *Cached);
  // No file under the temporary name may stay beside the finished cache.
  EXPECT_FALSE(fs::exists(Dir / "Mdl" / "Models.Cached.~tmp"));
}

TEST_F(ModelCacheTest, TextsWithSeparatorsEmptyTextsAndValuesOnlyFilesGive) {
  // The assets must be bound before the load, because the cost list is built while the models are
  // read: steel goes to merchandise 2, which gives the "2|6|" checked below.
  BindAssets({{atMoney, 1}, {atSteel, 2}});
  Write("Abi", "a0.abi", "UID = 0\nKind = 9\nLevel = 3\n");
  Write("Abi", "a1.abi", "UID = 1\nKind = 0\n");
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Folder("Abi")));
  // This model packs the hard cases into one record: the field separator "&", the list separator
  // "|", the escape sign "%", control characters, keys with an empty value, and the plain word
  // NULL. Ability0 gives all its values, Ability1 takes them from its definition, and Ability2
  // names a UID that has no definition.
  Write("Mdl", "m0.mdl",
        "UID = 0\nName = Guns & Horses | 100% NULL\nText = Guns & Horses | a&&b %41\n"
        "ShortName =\nPortrait = NULL\nTitle =\nAttributes = *A*&*B*|x\nNationTag = %\n"
        "Generation = \x01tab\x7f\nTechUpgCost =\nSupply = 2\nAmmo = 3\nMoney = -4\nSteel = 6\n"
        "Ability0 = 0 |7|8|9\nAbility1 = 1\nAbility2 = 5 |1|1|1\n"
        "CustomNames = Bold & Brave||50% off|NULL\n");
  // "c%7C" already looks like an escape. It has to come back as those four characters and not as
  // "c|", so the percent sign itself must be escaped on writing.
  Write("Mdl", "m1.mdl", "UID = 1\nName = NULL\nCustomNames = 2|a&b|c%7C\xA7-1|d\n");
  // Inherited values must be stored in the cache like a model's own, since a load from the cache
  // has to give the same text as the template did.
  Write("Mdl", "m2.mdl", "UID = 2\nTemplateUID = 0\nName = Copy\n");
  auto Files = LoadFresh();
  ASSERT_EQ(Files->Count(), 3);
  TModel* M = Files->Get(0);
  // The values read from the files are checked first; otherwise two loads that were wrong in the
  // same way would pass the comparison.
  EXPECT_EQ(M->Text, "Guns & Horses | a&&b %41");
  EXPECT_EQ(M->Title, "");
  EXPECT_EQ(M->Cost[astSupply], 2);
  EXPECT_EQ(M->Abilities.Get(0)->MaxUse, 9);
  EXPECT_EQ(M->CostList.Serialize(), "2|6|");  // the negative money adds nothing
  ASSERT_TRUE(CacheExists());
  auto Cached = LoadFresh();
  ASSERT_TRUE(Cached->LoadedFromCache);
  ExpectSameList(*Files, *Cached);
  // Literal values are checked as well as equality. ShortName and Portrait matter most: an empty
  // text and the text "NULL" are different values and must not turn into each other.
  TModel* C = Cached->Get(0);
  EXPECT_EQ(C->Name, "Guns & Horses | 100% NULL");
  EXPECT_EQ(C->ShortName, "");
  EXPECT_EQ(C->Portrait, "NULL");
  EXPECT_EQ(C->Cost[astSupply], 2);
  EXPECT_EQ(C->Cost[astAmmo], 3);
  EXPECT_EQ(C->Cost[astMoney], -4);
  EXPECT_EQ(C->Abilities.Count(), 3);
  EXPECT_EQ(C->Abilities.Get(2)->Definition, nullptr);  // UID past the list, reported again
  EXPECT_EQ(Cached->Get(1)->Name, "NULL");
  EXPECT_EQ(Cached->Get(2)->Text, M->Text);
}

TEST_F(ModelCacheTest, CodecRoundTrips) {
  // The list holds texts that a simple escape would confuse: the empty text, spellings of NULL,
  // the separators, "%25", which is itself a valid escape, and bytes above 127.
  const std::string Texts[] = {"", "NULL", "null", "a&b", "|", "%", "%25", "\r\n", "\xA7\xE9",
                               "NULLNULL", " ", "&&&", "D$+"};
  for (const std::string& T : Texts) {
    std::string E = EncodeCacheText(T);
    // The reader splits a record at "&" and its lists at "|", so an encoded text that held either
    // would shift the fields after it.
    EXPECT_EQ(E.find('&'), std::string::npos) << T;
    EXPECT_EQ(E.find('|'), std::string::npos) << T;
    std::string Back;
    ASSERT_TRUE(DecodeCacheText(E, Back)) << T;
    EXPECT_EQ(Back, T);
  }
  std::string Out;
  // An empty string is refused although the empty text can be stored, so that text has an encoded
  // form of its own. The others are escapes cut after no or one digit, a digit that is not
  // hexadecimal, and bare separators.
  for (const char* Bad : {"", "%", "%4", "%G1", "a&b", "a|b"})
    EXPECT_FALSE(DecodeCacheText(Bad, Out)) << Bad;
}

TEST_F(ModelCacheTest, DamagedOrForeignCacheIsReportedAndRebuilt) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\nHits = 5\n");
  Write("Mdl", "m1.mdl", "UID = 1\nName = One\nHits = 6\n");
  // Files older than the racy window: their fingerprint must not change while the cases run,
  // however slowly a loaded machine runs them.
  for (const char* F : {"m0.mdl", "m1.mdl"})
    fs::last_write_time(Dir / "Mdl" / F, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  auto First = LoadFresh();
  ASSERT_TRUE(CacheExists());
  // These lines serve twice: the cases below are made by damaging them, and after each case the
  // rebuilt cache must equal them again.
  const std::vector<std::string> Good = CacheLines();
  ASSERT_EQ(Good.size(), 4u);
  // Drop counts from 0: 0 is the header, 1 and 2 are the models, 3 is the trailer.
  auto Without = [&](size_t Drop) {
    std::vector<std::string> L = Good;
    L.erase(L.begin() + static_cast<long>(Drop));
    return L;
  };
  // The case using this also lacks the trailer, yet it is the damaged line that gets reported, so
  // a model line is judged before the missing end is noticed.
  std::string Cut = Good[2].substr(0, Good[2].size() / 2);
  // Good's second line with field N (from 1) of its "&" fields replaced.
  auto WithField = [&](int32_t N, const std::string& Field) {
    // Splits the line at each "&" and joins it again with a "&" after each field. With N = 96 the
    // element at index 95 is swapped and the other fields keep their places.
    std::vector<std::string> F;
    size_t Start = 0;
    for (size_t E; (E = Good[1].find('&', Start)) != std::string::npos; Start = E + 1)
      F.push_back(Good[1].substr(Start, E - Start));
    F[static_cast<size_t>(N - 1)] = Field;
    std::string L;
    for (const std::string& X : F) L += X + "&";
    return std::vector<std::string>{Good[0], L, Good[2], Good[3]};
  };
  // Thirty-one numbers, each closed by "|". The cases append the thirty-second, so a fault there
  // is the only difference from a complete field.
  const std::string Bands = "1|2|3|4|5|6|7|8|1|2|3|4|5|6|7|8|1|2|3|4|5|6|7|8|1|2|3|4|5|6|7|";
  // Report is a part of the log text, and cases with the same kind of damage share it. In the
  // garbled number case, the search from position 2 starts behind "0&", so just the second field
  // is replaced by "x".
  struct Case {
    const char* What;
    std::vector<std::string> Lines;
    const char* Report;
  } Cases[] = {
      {"trailer missing", Without(3), "The model cache is truncated"},
      {"model line missing", Without(2), "The model cache is truncated"},
      {"line cut in half", {Good[0], Good[1], Cut}, "The model cache is damaged at line"},
      {"header missing", Without(0), "The model cache has no valid header"},
      {"empty file", {}, "The model cache is empty or truncated"},
      {"garbage", {"hello", "world"}, "The model cache has no valid header"},
      {"number field garbled",
       {Good[0], "0&x" + Good[1].substr(Good[1].find('&', 2)), Good[2], Good[3]},
       "The model cache is damaged at line"},
      {"range band empty", WithField(96, Bands + "|"), "The model cache is damaged at line"},
      {"range band unclosed", WithField(96, Bands + "8"), "The model cache is damaged at line"},
      {"range band too large", WithField(96, Bands + "99999999999|"),
       "The model cache is damaged at line"},
      {"range band signed", WithField(96, Bands + "+8|"), "The model cache is damaged at line"},
      {"range band with a blank", WithField(96, Bands + " 8|"),
       "The model cache is damaged at line"},
      {"range band with a letter", WithField(96, Bands + "8a|"),
       "The model cache is damaged at line"},
      {"ability list odd", WithField(95, "1|2|3|"), "The model cache is damaged at line"},
      {"lines after the end", {Good[0], Good[1], Good[2], Good[3], Good[1]},
       "The model cache holds lines after its end"},
      {"older format", {Good[1], Good[2]}, "The model cache has no valid header"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // The load at the end of the previous round has rewritten the cache, so this overwrites a
    // whole file and the cases do not depend on their order.
    SetCacheLines(C.Lines);
    // Many cases expect the same report, so a message left from an earlier round would hide a
    // missing one.
    ClearLog();
    auto L = LoadFresh();
    EXPECT_FALSE(L->LoadedFromCache);
    EXPECT_TRUE(LogHas(C.Report)) << LogText();
    EXPECT_TRUE(LogHas("The model files are read instead of the cache"));
    ASSERT_EQ(L->Count(), 2);
    EXPECT_EQ(L->Get(1)->Hits, 6);
    // The cache was written anew from the files.
    EXPECT_EQ(CacheLines(), Good);
  }
  // The field the cases above garble is the range bands: written whole, it is read.
  SetCacheLines(WithField(96, Bands + "8|"));
  auto Banded = LoadFresh();
  ASSERT_TRUE(Banded->LoadedFromCache);
  // The numbers fill rows of eight: [3][7] is number 3 * 8 + 7 = 31 counted from 0, the appended
  // 8, and [1][2] is number 10, a 3. The model file gives no bands, so these values can only come
  // from the edited cache line.
  EXPECT_EQ(Banded->Get(0)->RangeBandValues[3][7], 8);
  EXPECT_EQ(Banded->Get(0)->RangeBandValues[1][2], 3);
  // An empty line is skipped.
  std::vector<std::string> WithBlank = Good;
  // Position 2 lies between the two model lines, so the blank must not be counted as a model
  // either.
  WithBlank.insert(WithBlank.begin() + 2, "");
  SetCacheLines(WithBlank);
  auto B = LoadFresh();
  EXPECT_TRUE(B->LoadedFromCache);
  EXPECT_EQ(B->Count(), 2);
}

TEST_F(ModelCacheTest, ChangedModelFilesAliasesOrAbilitiesMakeTheCacheStale) {
  Write("Abi", "a0.abi", "UID = 0\nKind = 9\nLevel = 3\n");
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Folder("Abi")));
  Write("Aliases", "Aliases.ini", "$HITS = 5\n");
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\nHits = 5\nAbility0 = 0\n");
  // The first load writes the cache and the next one proves it is accepted; without that, the
  // refusals below could have another cause. A refused cache is replaced by the load that refused
  // it, so each later step starts from a valid one.
  LoadFresh();
  ASSERT_TRUE(LoadFresh()->LoadedFromCache);
  // A changed model file.
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\nHits = 7\nAbility0 = 0\n");
  // The new model text is as long as the old one, Hits = 7 in place of 5, so its size does not
  // give the change away.
  ClearLog();
  auto A = LoadFresh();
  EXPECT_FALSE(A->LoadedFromCache);
  EXPECT_TRUE(LogHas("The model cache was written from other model files"));
  EXPECT_EQ(A->Get(0)->Hits, 7);
  EXPECT_TRUE(LoadFresh()->LoadedFromCache);
  // This load reads the rewritten cache, so the 7 must have been stored there and not just read
  // from the file.
  EXPECT_EQ(LoadFresh()->Get(0)->Hits, 7);
  // A new model file.
  Write("Mdl/Sub", "m1.mdl", "UID = 1\nName = One\n");
  EXPECT_FALSE(LoadFresh()->LoadedFromCache);
  EXPECT_EQ(LoadFresh()->Count(), 2);
  // Changed alias files.
  Write("Aliases", "Aliases.ini", "$HITS = 6\n");
  // No model uses $HITS; a change in the alias files is enough to refuse the cache, whether or not
  // it alters a model.
  EXPECT_FALSE(LoadFresh()->LoadedFromCache);
  // Changed ability levels, which abilities without values of their own take.
  FreeAbiDefs();
  Write("Abi", "a0.abi", "UID = 0\nKind = 9\nLevel = 4\n");
  ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(Folder("Abi")));
  auto C = LoadFresh();
  EXPECT_FALSE(C->LoadedFromCache);
  // The model file has not changed and gives no level for its ability. The 4 comes from the
  // reloaded definition, where the old cache would have given 3.
  EXPECT_EQ(C->Get(0)->Abilities.Get(0)->Level, 4);
  // Another language (names may lose their accents).
  Language = 4;
  EXPECT_FALSE(LoadFresh()->LoadedFromCache);
  EXPECT_TRUE(LoadFresh()->LoadedFromCache);
}

TEST_F(ModelCacheTest, FailedSequenceCheckLeavesNoCache) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\n");
  // UID 1 is left out, so the model at position 1 has UID 2 and the sequence check fails.
  Write("Mdl", "m2.mdl", "UID = 2\nName = Two\n");
  auto L = LoadFresh();
  EXPECT_TRUE(L->SequenceFailed);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_FALSE(CacheExists());
  // A stale cache found before such a load is removed too, so the files are read next time.
  Write("Mdl", "m2.mdl", "UID = 1\nName = One\n");
  // The failed load left a termination request behind; it is cleared before the good load that
  // follows.
  Application.Reset();
  LoadFresh();
  ASSERT_TRUE(CacheExists());
  // The gap returns while a valid cache lies in the folder. The changed file makes that cache
  // stale, the files are read, the check fails, and the old cache must go as well.
  Write("Mdl", "m2.mdl", "UID = 5\nName = Five\n");
  auto Bad = LoadFresh();
  EXPECT_TRUE(Bad->SequenceFailed);
  EXPECT_FALSE(CacheExists());
}

TEST_F(ModelCacheTest, OptionOffNeitherReadsNorWrites) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\n");
  sysCachedModels = false;
  LoadFresh();
  EXPECT_FALSE(CacheExists());
  sysCachedModels = true;
  LoadFresh();
  ASSERT_TRUE(CacheExists());
  sysCachedModels = false;
  // A valid cache is still in the folder at this point, so this shows that the option stops the
  // reading and not just the writing.
  EXPECT_FALSE(LoadFresh()->LoadedFromCache);
}

TEST_F(ModelCacheTest, UnwritableFolderIsReported) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\n");
  // The inner folder keeps the obstacle from being empty, so it cannot be replaced by a file or
  // removed like an empty folder.
  fs::create_directories(Dir / "Mdl" / "Models.Cached" / "inner");  // a folder in the way
  auto L = LoadFresh();
  EXPECT_EQ(L->Count(), 1);
  EXPECT_FALSE(L->LoadedFromCache);
  // The text is cut before the verb so that the check holds for whichever cache operation is
  // reported.
  EXPECT_TRUE(LogHas("The model cache cannot be"));
}

}  // namespace

namespace {

TEST_F(ModelCacheTest, CountsOfTheCacheAreBoundedByItsLines) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\n");
  LoadFresh();
  std::vector<std::string> Lines = CacheLines();
  ASSERT_EQ(Lines.size(), 3u);
  // The header claims the most models an integer holds; the file has room for one.
  const std::string Head = Lines[0].substr(0, Lines[0].rfind('|', Lines[0].size() - 2) + 1);
  Lines[0] = Head + "2147483647|";
  // The trailer repeats the same count, so header and trailer agree and just the number of lines
  // speaks against them.
  Lines[2] = "End|2147483647|";
  SetCacheLines(Lines);
  ClearLog();
  auto L = LoadFresh();
  EXPECT_FALSE(L->LoadedFromCache);
  EXPECT_TRUE(LogHas("The model cache is truncated")) << LogText();
  EXPECT_EQ(L->Count(), 1);
}

TEST_F(ModelCacheTest, ALoadWithCriticalReportsWritesNoCache) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\n");
  // The UIDs still run 0, 1, so the sequence check passes and it is the missing template that
  // keeps the cache from being written.
  Write("Mdl", "m1.mdl", "UID = 1\nName = One\nTemplateUID = 7\n");  // no such template
  auto L = LoadFresh();
  EXPECT_TRUE(LogHas("Template not found in the database"));
  EXPECT_FALSE(CacheExists());
  // A cache from before the fault is removed too: the next start reads and reports again.
  Write("Mdl", "m1.mdl", "UID = 1\nName = One\n");
  LoadFresh();
  ASSERT_TRUE(CacheExists());
  Write("Mdl", "m1.mdl", "UID = 1\nName = One\nTemplateUID = 9\n");
  ClearLog();
  LoadFresh();
  EXPECT_TRUE(LogHas("The model cache is not written"));
  EXPECT_FALSE(CacheExists());
}

TEST_F(ModelCacheTest, OldFilesCountByNameSizeAndTime) {
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\nHits = 5\n");
  const fs::path F = Dir / "Mdl" / "m0.mdl";
  // An hour back puts the file outside the window in which a fresh file is treated with more care,
  // so its name, size and time are what counts.
  const auto Old = fs::last_write_time(F) - std::chrono::hours(1);
  fs::last_write_time(F, Old);
  LoadFresh();
  ASSERT_TRUE(LoadFresh()->LoadedFromCache);
  // Same size, another time: caught.
  Write("Mdl", "m0.mdl", "UID = 0\nName = Zero\nHits = 7\n");
  // The text has the same length as before and the name is unchanged, which leaves the one second
  // as the difference to be noticed.
  fs::last_write_time(F, Old + std::chrono::seconds(1));
  auto A = LoadFresh();
  EXPECT_FALSE(A->LoadedFromCache);
  EXPECT_EQ(A->Get(0)->Hits, 7);
  EXPECT_TRUE(LoadFresh()->LoadedFromCache);
}


// The fingerprint takes each file's state from the folder listing: what the model search
// finds, and only that, counts; a file reached through a link counts by what it leads to.
TEST_F(ModelCacheTest, FingerprintFollowsTheModelSearch) {
  // One fixed time for all files lets an undone change restore exactly the state behind the first
  // fingerprint.
  const auto Old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto Dated = [&](const std::string& Sub, const std::string& Name, const std::string& Body) {
    if (Sub.empty())
      Write(Name, Body);
    else
      Write(Sub, Name, Body);
    // The date is set after the write, since writing sets the current time. With an empty Sub the
    // path is simply Dir / Name.
    fs::last_write_time(Dir / Sub / Name, Old);
  };
  Dated("Mdl", "m0.mdl", "UID = 0\n");
  Dated("Mdl/Sub", "m1.mdl", "UID = 1\n");
  Dated("Elsewhere", "target.mdl", "UID = 2\n");
  Dated("Elsewhere/Deep", "m3.mdl", "UID = 3\n");
  // Three kinds of link: one to a file, which counts as a model file; one to a folder, whose
  // content is not searched; and one that leads nowhere, which still counts by its name.
  fs::create_symlink(Dir / "Elsewhere" / "target.mdl", Dir / "Mdl" / "m2.mdl");
  fs::create_symlink(Dir / "Elsewhere" / "Deep", Dir / "Mdl" / "Linked");
  fs::create_symlink(Dir / "nowhere.mdl", Dir / "Mdl" / "m4.mdl");
  const std::string Base = ModelCacheFingerprint(Folder("Mdl"));
  EXPECT_EQ(Base.substr(0, 2), "4-");  // m0, m1, m2 and the link that leads nowhere
  // A second call over the same files must give the same text, or each start would find its cache
  // stale.
  EXPECT_EQ(ModelCacheFingerprint(Folder("Mdl")), Base);
  // Not searched: another extension, a linked folder.
  Dated("Mdl", "notes.txt", "anything");
  // The file grows by one character, but it is reached only through the linked folder, so the
  // fingerprint must not move.
  Dated("Elsewhere/Deep", "m3.mdl", "UID = 33\n");
  EXPECT_EQ(ModelCacheFingerprint(Folder("Mdl")), Base);
  // Searched: a subfolder's file, the file a link leads to, a renamed file.
  struct TChange {
    const char* What;
    // Do makes one change and Undo takes it back completely, so each entry is compared with the
    // same base.
    std::function<void()> Do, Undo;
  };
  const std::vector<TChange> Changes = {
      {"subfolder file dated anew",
       [&] { fs::last_write_time(Dir / "Mdl" / "Sub" / "m1.mdl", Old + std::chrono::seconds(1)); },
       [&] { fs::last_write_time(Dir / "Mdl" / "Sub" / "m1.mdl", Old); }},
      {"linked file grown", [&] { Dated("Elsewhere", "target.mdl", "UID = 22\n"); },
       [&] { Dated("Elsewhere", "target.mdl", "UID = 2\n"); }},
      {"link that now leads to a file", [&] { Dated("", "nowhere.mdl", "UID = 4\n"); },
       [&] { fs::remove(Dir / "nowhere.mdl"); }},
      {"renamed file",
       [&] { fs::rename(Dir / "Mdl" / "m0.mdl", Dir / "Mdl" / "n0.mdl"); },
       [&] { fs::rename(Dir / "Mdl" / "n0.mdl", Dir / "Mdl" / "m0.mdl"); }},
  };
  for (const TChange& C : Changes) {
    SCOPED_TRACE(C.What);
    C.Do();
    EXPECT_NE(ModelCacheFingerprint(Folder("Mdl")), Base);
    C.Undo();
    // If an Undo left something behind, the next change would seem to be noticed even when it was
    // not.
    EXPECT_EQ(ModelCacheFingerprint(Folder("Mdl")), Base);
  }
}

}  // namespace
