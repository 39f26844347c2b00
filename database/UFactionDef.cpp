/*
 * Builds the list of faction definitions from their files and answers searches in it by UID, tag
 * or file identifier. For each file, LoadFromFile reads the UID, ReadRecord fills a flat record of
 * raw values and defaults, and the TFactionDef constructor copies that record and splits its
 * packed texts. The finished list is sorted by UID, then checked for shared file identifiers and
 * gaps in numbering. The functions at the end hand the list to the module data, which receives
 * ownership.
 */
#include "database/UFactionDef.h"

#include <exception>
#include <map>
#include <vector>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModuleData.h"
#include "database/UStrucDef.h"

TFactionDefs* FactionDefs = nullptr;

namespace {

const char* const LocLoad = "TFactionDefs.LoadFromFile";

std::string ReadText(const std::string& F, const std::string& Key,
                     const std::string& Default = "") {
  return TFileParser::GetValue(F, Key, Default, false);
}

// A key that must hold an integer: reported with Message and 0 otherwise.
int32_t ReadRequiredInt(const std::string& F, const std::string& Key, const std::string& Message) {
  int32_t V = 0;
  // On failure V is set to 0 again, whatever TryStrToInt left in it, so the caller gets a number
  // in every case.
  if (!TryStrToInt(ReadText(F, Key), V, MinInt)) {
    Log({LocLoad, Message, F}, sevError);
    V = 0;
  }
  return V;
}

// An integer key that takes Default when absent or when it holds no integer.
int32_t ReadIntOr(const std::string& F, const std::string& Key, int32_t Default) {
  int32_t V = Default;
  if (!TryStrToInt(ReadText(F, Key), V, MinInt)) V = Default;
  return V;
}

// A text key that takes Default when absent or empty.
std::string ReadTextOr(const std::string& F, const std::string& Key, const std::string& Default) {
  // The default is applied to the result rather than passed to ReadText, so a key that is present
  // but empty takes it too.
  std::string S = ReadText(F, Key);
  return S.empty() ? Default : S;
}

// R.UID must be set before the call, since the replacement file identifier at the end may be made
// from it. Key order matters as well: ForceName, FactionPickFlag and FactionTag are read before
// the fields that use them as defaults, which would otherwise pick up empty texts.
void ReadRecord(const std::string& F, TFactionDefStruc& R) {
  R.Kind = ReadRequiredInt(F, "Kind", "FactionDef kind is not a numeric in file");
  R.GroupNumbering =
      ReadRequiredInt(F, "GroupNumbering", "Group numbering is not a numeric in file");
  R.UnitNumbering = ReadRequiredInt(F, "UnitNumbering", "Unit numbering is not a numeric in file");
  R.Name = ReadText(F, "Name");
  R.ShortName = ReadText(F, "ShortName");
  R.AdjectiveF = ReadText(F, "AdjectiveF");
  R.AdjectiveM = ReadText(F, "AdjectiveM");
  R.Text = ReadText(F, "Text");
  R.PopName = ReadText(F, "PopName");
  R.BackgroundBmp = ReadText(F, "BackgroundBmp", "InvalidBitmap.bmp");
  R.MiniFlagImg = ReadText(F, "MiniFlagImg", "InvalidBitmap.bmp");
  R.CSFlagImg = ReadText(F, "CSFlagImg", "NothingBitmap.bmp");
  // An absent key is parsed as "0". The result of the parse is not tested, so the field is given a
  // known value beforehand.
  R.CSFlagNb = MinInt;
  TryStrToInt(ReadText(F, "CSFlagNb", "0"), R.CSFlagNb, MinInt);
  R.FactionPickFlag = ReadText(F, "FactionPickFlag");
  R.FactionPickFlagHL = ReadText(F, "FactionPickFlagHL", R.FactionPickFlag);
  R.RightFlagImg = ReadText(F, "RightFlagImg", "InvalidBitmap.bmp");
  R.LeftFlagImg = ReadText(F, "LeftFlagImg", "InvalidBitmap.bmp");
  R.ForceName = ReadText(F, "ForceName");
  R.HQStackName = ReadText(F, "HQStackName", R.ForceName);
  R.DetachName = ReadText(F, "DetachName", R.ForceName);
  R.LeaderForce = ReadText(F, "LeaderForce", R.ForceName);
  R.FleetName = ReadText(F, "FleetName");
  R.InspectorBmp = ReadText(F, "InspectorBmp", "NothingBitmap.bmp");
  R.ArmyBullet = ReadText(F, "ArmyBullet", "NothingBitmap.bmp");
  R.FleetBullet = ReadText(F, "FleetBullet", "NothingBitmap.bmp");
  R.LedgerImage = ReadText(F, "LedgerImage", "NothingBitmap.bmp");
  R.LedgerSigImg = ReadText(F, "LedgerSigImg", "NothingBitmap.bmp");
  R.LedgerSigImgSmall = ReadText(F, "LedgerSigImgSmall", "NothingBitmap.bmp");
  R.LedgerFinancialsImg = ReadText(F, "LedgerFinancialsImg", "NothingBitmap.bmp");
  R.LedgerDraftsImg = ReadText(F, "LedgerDraftsImg", "NothingBitmap.bmp");
  R.LedgerPoliticsImg = ReadText(F, "LedgerPoliticsImg", "NothingBitmap.bmp");
  R.EventBackImg = ReadText(F, "EventBackImg", "NothingBitmap.bmp");
  R.LargeCombiName = ReadText(F, "LargeCombiName");
  R.MedCombiName = ReadText(F, "MedCombiName");
  R.SmallCombiName = ReadText(F, "SmallCombiName");
  R.LeaderRank1 = ReadText(F, "LeaderRank1");
  R.LeaderRank2 = ReadText(F, "LeaderRank2");
  R.LeaderRank3 = ReadText(F, "LeaderRank3");
  R.FactionTag = ReadText(F, "FactionTag");
  // This identifier and the two tags below fall back on FactionTag, so a file that gives only
  // FactionTag still gets all of them.
  R.FactionFileID = ReadTextOr(F, "FactionFileID", R.FactionTag);
  R.NativeTag = ReadText(F, "NativeTag");
  R.CoopTag = ReadTextOr(F, "CoopTag", R.FactionTag);
  R.DisplayTag = ReadTextOr(F, "DisplayTag", R.FactionTag);
  R.Color = TextToColor(ReadText(F, "Color", "0"));
  R.SecondaryColor = TextToColor(ReadText(F, "Secondary Color", "0"));
  R.MinimapColor = TextToColor(ReadText(F, "MinimapColor", "0"));
  R.Cursor = ReadText(F, "Cursor", "cursor_32.png");
  R.GHQInfos = ReadText(F, "GHQInfos");
  // GHQInfos is the one text of the record that is stripped of accents, and only under these two
  // language settings.
  if (Language == 4 || Language == 6) R.GHQInfos = StripAccents(R.GHQInfos);
  R.HQStackBadge = ReadText(F, "HQStackBadge");
  R.HQStackBadNb = StrToIntSafe(ReadText(F, "HQStackBadNb", "0"), true, 0);
  R.LdrNameInHQ = ReadText(F, "LdrNameInHQ") == "1";
  R.BlockadeCoo = ReadText(F, "BlockadeCoo");
  R.RecoverRate = ReadIntOr(F, "RecoverRate", 100);
  R.MaxCapitalNb = ReadIntOr(F, "MaxCapitalNb", 1);
  R.ForeignEntryKind = ReadIntOr(F, "ForeignEntryKind", 0);
  R.NationResilience = ReadIntOr(F, "NationResilience", 1);
  // Two spellings of the key are accepted. The second is tried only when the first holds no
  // integer: "WarWeariness" 0 with "WarWearyness" 5 gives 0, while the second key alone gives 5.
  // With neither, the result is 0.
  int32_t Weary = 0;
  if (!TryStrToInt(ReadText(F, "WarWeariness"), Weary, MinInt) &&
      !TryStrToInt(ReadText(F, "WarWearyness"), Weary, MinInt))
    Weary = 0;
  R.WarWeariness = Weary;
  R.CapitalSymbol = ReadTextOr(F, "CapitalSymbol", "Star1.png");
  // Only the text "1" means true. An absent key counts as "1", so a faction is major unless its
  // file says otherwise; LdrNameInHQ above has no such default and is false when absent.
  R.IsMajor = ReadText(F, "IsMajor", "1") == "1";
  R.InterfElt1 = ReadText(F, "InterfElt1");
  R.InterfElt2 = ReadText(F, "InterfElt2");
  R.InterfElt3 = ReadText(F, "InterfElt3");

  // The file identifier names the faction's game files: refuse anything that could leave the
  // games folder or make an invalid name, and fall back on the tag (or the UID).
  if (!IsSafeFileID(R.FactionFileID)) {
    // The tag must pass the same test before it is used. When both the identifier and the tag are
    // empty, a faction of UID 12 gets "F12". Only FactionFileID changes; the tags keep their
    // values.
    std::string Fallback = IsSafeFileID(R.FactionTag) ? R.FactionTag : "F" + IntToText(R.UID);
    Log({LocLoad, "FactionDef file identifier is not a safe file name, replaced by", Fallback,
         "Identifier:", R.FactionFileID, "File:", F},
        sevError);
    R.FactionFileID = Fallback;
  }
}

}  // namespace

// Accepts a text as part of a file name. An empty text, a single dot and any text containing two
// dots in a row are refused, so "a..b" fails although "a.b" passes. Control characters, path
// separators and the other characters listed in the switch are refused as well.
bool IsSafeFileID(const std::string& S) {
  if (S.empty() || S == "." || S.find("..") != std::string::npos) return false;
  // Taking the bytes as unsigned matters: where char is signed, bytes from 0x80 up would be
  // negative, fall below 0x20 and cause accented names to be refused.
  for (unsigned char C : S) {
    if (C < 0x20 || C == 0x7F) return false;
    switch (C) {
      case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
      case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// ---- TFactionDef -----------------------------------------------------------------------------

TFactionDef::TFactionDef(const TFactionDefStruc& R) {
  UID = R.UID;
  Kind = R.Kind;
  Name = R.Name;
  Text = R.Text;
  SetArmyBullet(R.ArmyBullet);
  SetFleetBullet(R.FleetBullet);
  GroupNumbering = R.GroupNumbering;
  UnitNumbering = R.UnitNumbering;
  ShortName = R.ShortName;
  AdjectiveF = R.AdjectiveF;
  AdjectiveM = R.AdjectiveM;
  PopName = R.PopName;
  BackgroundBmp = R.BackgroundBmp;
  MiniFlagImg = R.MiniFlagImg;
  CSFlagImg = R.CSFlagImg;
  CSFlagNb = R.CSFlagNb;
  FactionPickFlag = R.FactionPickFlag;
  FactionPickFlagHL = R.FactionPickFlagHL;
  LeftFlagImg = R.LeftFlagImg;
  RightFlagImg = R.RightFlagImg;
  LedgerImage = R.LedgerImage;
  LedgerSigImg = R.LedgerSigImg;
  LedgerSigImgSmall = R.LedgerSigImgSmall;
  LedgerFinancialsImg = R.LedgerFinancialsImg;
  LedgerDraftsImg = R.LedgerDraftsImg;
  EventBackImg = R.EventBackImg;
  LedgerPoliticsImg = R.LedgerPoliticsImg;
  InspectorBmp = R.InspectorBmp;
  HQStackName = R.HQStackName;
  ForceName = R.ForceName;
  DetachName = R.DetachName;
  LeaderForce = R.LeaderForce;
  SmallCombiName = R.SmallCombiName;
  MedCombiName = R.MedCombiName;
  LargeCombiName = R.LargeCombiName;
  FleetName = R.FleetName;
  LeaderRank1 = R.LeaderRank1;
  LeaderRank2 = R.LeaderRank2;
  LeaderRank3 = R.LeaderRank3;
  Color = R.Color;
  SecondaryColor = R.SecondaryColor;
  MinimapColor = R.MinimapColor;
  FactionTag = R.FactionTag;
  FactionFileID = R.FactionFileID;
  NativeTag = R.NativeTag;
  DisplayTag = R.DisplayTag;
  CoopTag = R.CoopTag;
  Cursor = R.Cursor;
  HQStackBadge = R.HQStackBadge;
  HQStackBadNb = R.HQStackBadNb;
  LdrNameInHQ = R.LdrNameInHQ;
  MaxCapitalNb = R.MaxCapitalNb;
  ForeignEntryKind = R.ForeignEntryKind;
  NationResilience = R.NationResilience;
  WarWeariness = R.WarWeariness;
  CapitalSymbol = R.CapitalSymbol;
  IsMajor = R.IsMajor;
  InterfElt1 = R.InterfElt1;
  InterfElt2 = R.InterfElt2;
  InterfElt3 = R.InterfElt3;
  RecoverRate = R.RecoverRate;

  // GHQInfos is a flat run of fields, four to a headquarters: tag, name, an extra text and a
  // region UID. "A|North|x|7|B|South|y|9" has N = 8 and gives two entries, starting at K = 1 and K
  // = 5. A count that is no multiple of 4 is reported, but the loop still runs over what is there.
  int32_t N = CountFields(R.GHQInfos, '|');
  if (N % 4 != 0)
    Log({"TFactionDef.Create", "Erroneous FactionDef GHQ definitions :", UID, Name, R.GHQInfos},
        sevError);
  for (int32_t K = 1; K <= N; K += 4) {
    // The sizes given to AddNew match the slots filled below, three strings and one integer. A
    // fourth text or a second number would need them raised.
    TClassGen* G = GHQInfos.Get(GHQInfos.AddNew(3, 1, 0, 0));
    G->Strings[0] = GetWord(R.GHQInfos, K, '|', true);
    G->Strings[1] = GetWord(R.GHQInfos, K + 1, '|', true);
    G->Strings[2] = GetWord(R.GHQInfos, K + 2, '|', true);
    G->Integers[0] = GetIntWord(R.GHQInfos, K + 3, '|', 0, true);
  }

  BlockadeCoo.ReadTriples(R.BlockadeCoo, 100);
}

// An empty tag counts every headquarters. Otherwise the tag must match exactly, including case.
int32_t TFactionDef::GetGHQCount(const std::string& GHQTag) const {
  if (GHQTag.empty()) return GHQInfos.Count();
  int32_t N = 0;
  for (const auto& G : GHQInfos)
    if (G->Strings[0] == GHQTag) ++N;
  return N;
}

// Index runs over all the headquarters of the faction, so a count obtained for one tag is not its
// upper bound. The texts are cleared before the range test and come back empty for a bad index.
// RegionUID is written only on success, so the caller should give it a value beforehand.
void TFactionDef::GetGHQ(int32_t Index, std::string& Tag, std::string& GHQName,
                         std::string& Extra, int32_t& RegionUID) const {
  Tag.clear();
  GHQName.clear();
  Extra.clear();
  if (Index < 0 || Index >= GHQInfos.Count()) {
    Log({"TFactionDef.GetGHQ", "Too Low/ Too high GHQ index for Faction (UID/Name)", UID, Name,
         "Index:", Index},
        sevError);
    return;
  }
  const TClassGen* G = GHQInfos.Get(Index);
  Tag = G->Strings[0];
  GHQName = G->Strings[1];
  Extra = G->Strings[2];
  RegionUID = G->Integers[0];
}

// Returns a position that GetGHQ accepts, the first one when names repeat. Test for -1 before
// passing it on, since GetGHQ reports it as an error.
int32_t TFactionDef::FindGHQIndex(const std::string& GHQName) const {
  for (int32_t I = 0; I < GHQInfos.Count(); ++I)
    if (SameText(GHQInfos.Get(I)->Strings[1], GHQName)) return I;
  return -1;
}

void TFactionDef::SetArmyBullet(const std::string& S) {
  if (ArmyBullet != S) ArmyBullet = S;
}

void TFactionDef::SetFleetBullet(const std::string& S) {
  if (FleetBullet != S) FleetBullet = S;
}

// ---- TFactionDefs ----------------------------------------------------------------------------

TFactionDefs::TFactionDefs() { Description = "Factions Definitions"; }

TFactionDefs::TFactionDefs(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = "Factions Definitions";
}

void TFactionDefs::LoadFromFile(const std::string& Folder) {
  std::vector<std::string> Files = FindDefFiles(Folder, "fac");
  int32_t Loaded = 0;
  // Declared outside the try block so that the handler can still name the file being read when the
  // exception came.
  std::string Current;
  try {
    for (const std::string& F : Files) {
      Current = F;
      // A new record for each file keeps values of the previous faction from leaking into the
      // next.
      TFactionDefStruc R;
      // The UID comes first because ReadRecord may need it. A file without a usable one is
      // reported and passed over, so Loaded can be lower than the number of files.
      if (!TryStrToInt(ReadText(F, "UID"), R.UID, MinInt)) {
        Log({LocLoad, "FactionDef UID is not a numeric in file", F}, sevCritical);
        continue;
      }
      ReadRecord(F, R);
      Add(new TFactionDef(R));
      ++Loaded;
    }
  } catch (const std::exception& E) {
    // Definitions added before the exception stay in the list in the order read, and FileIDClash
    // keeps the value it had before the load.
    ReportDefSummary("TFactionDefs.LoadFromFile ", Loaded, " FactionDef loaded, out of ",
                     static_cast<int32_t>(Files.size()), " FactionDef files.");
    // The loader stops here: nothing is sorted or checked.
    ReportDefException(LocLoad, E.what(), Current, 0);
    return;
  }
  ReportDefSummary("TFactionDefs.LoadFromFile ", Loaded, " FactionDef loaded, out of ",
                   static_cast<int32_t>(Files.size()), " FactionDef files.");
  // Sorting comes before the identifier check so that, in a clash, the definition named first is
  // the one with the lower UID.
  SortByUID();
  CheckFileIDs();
  if (FirstSequenceGap() >= 0)
    Log({LocLoad,
         "FactionDef definitions have some discrepancies, make sure that 1 - the factions UID are "
         "numbered in sequence, 2 - Start from zero"},
        sevCritical);
}

// Returns true when no two definitions share an identifier, and leaves the same answer, inverted,
// in FileIDClash. It only reports: the identifiers are not changed.
bool TFactionDefs::CheckFileIDs() {
  FileIDClash = false;
  // The first definition of each identifier, by its upper-cased form.
  std::map<std::string, const TFactionDef*> First;
  for (const auto& D : *this) {
    // Letters a to z are raised so that "Fra" and "FRA" count as one identifier, as their files
    // would on a file system that ignores case. Other bytes, accented letters included, are
    // compared as they are.
    std::string Key = D->FactionFileID;
    for (char& C : Key)
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    // emplace leaves an existing entry in place, so three definitions with one identifier give two
    // reports, both naming the first. The map only borrows its pointers from the list.
    const auto [It, New] = First.emplace(Key, D.get());
    if (New) continue;
    FileIDClash = true;
    Log({LocLoad, "Two factions share the file identifier", D->FactionFileID, "- their game files would overwrite "
         "each other's. Faction (UID/Name):", It->second->UID, It->second->Name, "and", D->UID, D->Name},
        sevError);
  }
  return !FileIDClash;
}

TFactionDef* TFactionDefs::Get(int32_t Index) const {
  return GetChecked(Index, "TFactionDefs.Get", "FactionDefs Index out of range (Index/MaxIndex):",
                    true);
}

// Compares UIDs instead of using the UID as a position, so it also works when the numbering has
// gaps. Report affects only the logging; a miss returns null either way.
TFactionDef* TFactionDefs::GetFactionByUID(int32_t UID, bool Report) const {
  for (const auto& D : *this)
    if (D->UID == UID) return D.get();
  if (Report)
    Log({"TFactionDefs.GetFactionByUID", "The faction of UID", UID, "was not found"}, sevCritical,
        true, false, 0);
  return nullptr;
}

// The match is exact and the first one wins. An empty Tag finds a definition that has no tag, if
// there is one.
TFactionDef* TFactionDefs::GetByTag(const std::string& Tag) const {
  for (const auto& D : *this)
    if (D->FactionTag == Tag) return D.get();
  return nullptr;
}

// Searches from the end, so the last match wins, unlike GetByTag. Suppose UID 3 has tag X and
// identifier X, and UID 8 has tag Y and identifier X: in a sorted list, a search for X returns UID
// 8, or UID 3 with OnlyOwnTag, which skips definitions whose identifier differs from their tag.
// Case counts here, although CheckFileIDs ignores it for a to z.
TFactionDef* TFactionDefs::GetByFileID(const std::string& FileID, bool OnlyOwnTag) const {
  for (int32_t I = Count() - 1; I >= 0; --I) {
    TFactionDef* D = TObjectList<TFactionDef>::Get(I);
    if (D->FactionFileID != FileID) continue;
    if (OnlyOwnTag && D->FactionFileID != D->FactionTag) continue;
    return D;
  }
  return nullptr;
}

// ---- The global list -------------------------------------------------------------------------

namespace {
}

// The list is built and loaded in full before SetFactionDefs is called, so the module data never
// receives a half-read one. Ownership passes with the unique_ptr.
void LoadFactionDefs() { ModuleData().SetFactionDefs(std::make_unique<TFactionDefs>(FactionsFolder)); }

void FreeFactionDefs() { ModuleData().SetFactionDefs(nullptr); }

// The structures go first. Neither load's outcome is tested here, so errors that are only logged
// do not keep the factions from being loaded.
void LoadStructuresAndFactions() {
  LoadStrucDefs();
  LoadFactionDefs();
}
