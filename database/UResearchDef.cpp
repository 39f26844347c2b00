/*
 * Fills the research catalogue from the "res" files of a folder. The constructor that takes a
 * folder calls LoadFromFile while rulResearches is on; LoadFromFile hands the shared loader its
 * report texts and a callback that fills one TResearchDef from one file. That callback reads the
 * plain keys with the helpers below and leaves the common header to ReadDefHeader and the
 * "ModBy..." keys to ReadResearchModifiers. Afterwards the items are looked up by position or by
 * UID.
 */
#include "database/UResearchDef.h"

#include <exception>
#include <vector>

#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDefHeader.h"
#include "database/UDefList.h"

namespace {

const char* const LocLoad = "TResearchDefs.LoadFromFile";

// An integer key: the value (or DefaultText when absent) by the tolerant conversion, MinInt
// when it is no integer.
int32_t ReadInt(const std::string& F, const std::string& Key, const std::string& DefaultText) {
  // MinInt keeps a text that is no integer apart from a real 0; the callers store it as it comes,
  // so a field read this way can hold MinInt.
  return ReadDefIntQuiet(F, Key, DefaultText, MinInt);
}

// A date: absent or empty gives Default; 10 characters are kept as written; any other length
// is reported and leaves the field empty.
std::string ReadDate(const std::string& F, const std::string& Key, const std::string& Default) {
  // Only the length is tested, not the digits or the slashes: "1850/1/1" has 8 characters, is
  // reported and gives "", not Default.
  std::string V = ReadDefText(F, Key);
  if (V.empty()) return Default;
  if (V.size() == 10) return V;
  Log({LocLoad, Key + ": Wrong date length (expected 10)", V, F}, DefValueSeverity(), true, false,
      0);
  return "";
}

// An integer list at "|" whose -1 entries are dropped.
void ReadIntList(const std::string& F, const std::string& Key, TIntList& List) {
  // Cleared first, so a second reading replaces the list; ReadTagList below only adds and counts
  // on the empty list of a new definition.
  List.Clear();
  for (int32_t X : ReadDefUIDList(F, Key, LocLoad)) List.AddInt(X);
}

// Splits the value at "|" and adds the parts in file order; GetWord counts its words from 1, hence
// the loop from 1 to N.
void ReadTagList(const std::string& F, const std::string& Key, TStringList& List) {
  std::string V = ReadDefText(F, Key);
  int32_t N = CountFields(V, '|');
  for (int32_t K = 1; K <= N; ++K) List.Add(GetWord(V, K, '|', true));
}

// The asset names of a boost cost and their slots.
struct TAssetName {
  const char* Name;
  int32_t Slot;
};
// The slot is written out because it is not the place in this table: no name leads to slot 20, so
// EngagementPts, the 21st entry, has slot 21. A slot added here must lie within TAssetVector, as
// ReadBoostCost indexes with it untested.
constexpr TAssetName BoostNames[] = {
    {"Money", 0},       {"Capital", 1},    {"Steel", 2},        {"Coal", 3},
    {"Goods", 4},       {"Mineral", 5},    {"Rare", 6},         {"Oil", 7},
    {"Inflation", 8},   {"Diplomat", 9},   {"Morale", 10},      {"VP", 11},
    {"Conscript", 12},  {"Officer", 13},   {"WSU", 14},         {"Supply", 15},
    {"Ammo", 16},       {"Power", 17},     {"RailPool", 18},    {"RiverPool", 19},
    {"EngagementPts", 21}, {"ForeignEntry", 22}, {"PHAsset1", 23}, {"PHAsset2", 24},
    {"PHAsset3", 25},   {"PHAsset4", 26},
};

// "Money 50|Steel 10" gives Cost[0] = 50 and Cost[2] = 10. An asset named twice keeps its last
// amount, and a name not in BoostNames is passed over without a report.
void ReadBoostCost(const std::string& F, TAssetVector& Cost) {
  Cost = TAssetVector{};
  std::string V = ReadDefText(F, "BoostCost");
  int32_t N = CountFields(V, '|');
  for (int32_t K = 1; K <= N; ++K) {
    std::string Item = GetWord(V, K, '|', true);
    // A bad pair costs only itself: "Money" alone or "Money 5 0" is reported, and the pairs after
    // it are still read.
    if (CountFields(Item, ' ') != 2) {
      Log({LocLoad, "BoostCost: Incorrect number of parameters, must be paired: Asset Value ", Item,
           F},
          DefValueSeverity());
      continue;
    }
    std::string Name = GetWord(Item, 1, ' ', true);
    for (const TAssetName& A : BoostNames)
      if (SameText(Name, A.Name)) {
        Cost[static_cast<size_t>(A.Slot)] = GetIntWord(Item, 2, ' ', 0, true);
        break;
      }
  }
}

}  // namespace

// ---- TResearchDef ----------------------------------------------------------------------------

TResearchDef::TResearchDef() {
  // Set before any tag is loaded, so the two tag lists ignore case from their first entry on.
  FactionTagMustBe.SetCaseSensitive(false);
  FactionTagMustNotBe.SetCaseSensitive(false);
}

// ---- TResearchDefs ---------------------------------------------------------------------------

TResearchDefs::TResearchDefs(TGameSim* AOwner, const std::string& Folder) {
  // With the rule off, Owner stays null as well as the list empty, so a user of Owner has to allow
  // for null.
  if (!rulResearches) return;
  Owner = AOwner;
  LoadFromFile(Folder);
  Description = "Research Definitions";
}

TResearchDefs::TResearchDefs(TGameSim* AOwner) : TResearchDefs(AOwner, ResearchFolder) {}

void TResearchDefs::LoadFromFile(const std::string& Folder) {
  TSteppedLoadTexts T;
  T.Location = LocLoad;
  T.SummaryPrefix = "TResearchDefs.LoadFromFile ";
  T.SummaryMiddle = " Research loaded from ";
  T.SummaryClosing = " Research files.";
  T.SequenceMessage =
      "Research definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  LoadSteppedDefinitions<TResearchDef>(
      *this, Folder, "res", T, [](TResearchDef& D, const std::string& F, int32_t& Step) {
        // Step is the loader's own variable, set before each group of reads so that its exception
        // report can tell how far this file had got. A new key needs its Step set ahead of the
        // read, not after it.
        Step = 20;
        D.Kind = ReadDefRequiredInt(F, "Kind", LocLoad, "Kind");
        ReadDefHeader(D, F, LocLoad, Step);
        Step = 65;
        D.Category = ReadInt(F, "Category", "0");
        Step = 70;
        D.MinDate = ReadDate(F, "MinDate", "0000/00/00");
        Step = 80;
        D.MaxDate = ReadDate(F, "MaxDate", "9999/00/00");
        Step = 90;
        ReadIntList(F, "FactionKindMustBe", D.FactionKindMustBe);
        Step = 100;
        ReadIntList(F, "FactionKindMustNotBe", D.FactionKindMustNotBe);
        Step = 110;
        ReadTagList(F, "FactionTagMustBe", D.FactionTagMustBe);
        Step = 120;
        ReadTagList(F, "FactionTagMustNotBe", D.FactionTagMustNotBe);
        Step = 130;
        ReadIntList(F, "RIMustMaster", D.RIMustMaster);
        Step = 140;
        ReadIntList(F, "RIMustNotKnow", D.RIMustNotKnow);
        Step = 150;
        D.BasePerc = ReadInt(F, "BasePerc", "0");
        Step = 160;
        // "1" gives true; "0", a negative number and a text that is no integer (MinInt) all give
        // false.
        D.Progressive = ReadInt(F, "Progressive", "0") > 0;
        Step = 170;
        D.MinPerc = ReadInt(F, "MinPerc", "0");
        Step = 180;
        D.MaxPerc = ReadInt(F, "MaxPerc", "100");
        Step = 190;
        D.BaseProg = ReadInt(F, "BaseProg", "0");
        Step = 200;
        D.MinProg = ReadInt(F, "MinProg", "0");
        // Moves Step itself from 210 up to 360, which is why the next one set here is 365.
        ReadResearchModifiers(F, D, Step);
        Step = 365;
        D.AutoGiveDate = ReadDate(F, "AutoGiveDate", "0000/00/00");
        Step = 370;
        D.BoostBonus = ReadInt(F, "BoostBonus", "0");
        Step = 380;
        ReadBoostCost(F, D.BoostCost);
        Step = 390;
        D.Triggers = ReadDefText(F, "Triggers");
        Step = 400;
        D.TemplateFile = ReadDefText(F, "TemplateFile");
        Step = 410;
        ReadIntList(F, "FacModAdd", D.FacModAdd);
        Step = 420;
        ReadIntList(F, "FacModRem", D.FacModRem);
      });
}

TResearchDef* TResearchDefs::Get(int32_t Index) const {
  return GetChecked(Index, "TResearchDefs.Get", "Research Index out of range (Index/MaxIndex):",
                    true);
}

TResearchDef* TResearchDefs::GetByUID(int32_t UID) const { return FindByUID(UID); }

TResearchDef* TResearchDefs::Last() const {
  // Takes the last position, so its being the highest UID rests on the list standing in UID order.
  // The count is tested first because position -1 would be asked for on an empty list.
  return Count() > 0 ? TObjectList<TResearchDef>::Get(Count() - 1) : nullptr;
}
