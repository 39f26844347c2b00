/*
 * Loads the ethnic groups and the religions from their definition files and gives range-tested
 * access to them by position. Both lists take the same path: LoadFromFile calls LoadPopGroups,
 * which fills a load specification and passes it, with ReadPopGroupKeys as the reader of one file,
 * to LoadDefinitions. The two lists differ only in item type, file extension and message texts.
 */
#include "database/UEthnics.h"

#include "core/UGlobProcColors.h"

namespace {

const char* const EthnicsDescription = "Ethnics Definitions";
const char* const ReligionsDescription = "Religions Definitions";

// Works for both item types because every field it sets comes from their common base. It leaves
// the UID alone; the error text for a bad one travels to LoadDefinitions in the specification.
template <class T>
void ReadPopGroupKeys(T& Item, const std::string& F) {
  Item.Name = ReadDefText(F, "Name");
  Item.Text = ReadDefText(F, "Text");
  Item.ImageSmall = ReadDefText(F, "ImageSmall");
  Item.ImageMedium = ReadDefText(F, "ImageMedium");
  Item.Attributes = ReadDefText(F, "Attributes");
  Item.Color = TextToColor(ReadDefText(F, "Color", "0|0|0|0"));
}

// The one loader of both families: only the extension and the names in the texts differ
// ("TEthnics" / "Ethnics", "TReligions" / "Religions").
template <class T>
void LoadPopGroups(TDefList<T>& List, const std::string& Folder, const char* Ext, const std::string& ClassName,
                   const std::string& Plural) {
  TDefLoadSpec S;
  S.Folder = Folder;
  S.Ext = Ext;
  S.Location = ClassName + ".LoadFromFile";
  S.UIDMessage = "Incorrect Value for database object in file";
  // The spaces at the ends of these pieces belong to the text: without them the words would run
  // into whatever is put between the pieces.
  S.SummaryPrefix = ClassName + ".LoadFromFile ";
  S.SummaryMiddle = " " + Plural + " loaded, from ";
  S.SummaryClosing = " " + Plural + " files.";
  S.SequenceMessage = Plural +
                      " definitions structure has some discrepancies, make sure that 1 - the UID are "
                      "numbered in sequence, 2 - Start from zero";
  LoadDefinitions<T>(List, S, ReadPopGroupKeys<T>);
}

}  // namespace

// ---- TEthnics --------------------------------------------------------------------------------

TEthnics::TEthnics() { Description = EthnicsDescription; }

TEthnics::TEthnics(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = EthnicsDescription;
}

void TEthnics::LoadFromFile(const std::string& Folder) {
  LoadPopGroups<TEthnic>(*this, Folder, "eth", "TEthnics", "Ethnics");
}

TEthnic* TEthnics::Get(int32_t Index) const {
  return GetChecked(Index, "TEthnics.Get", "Ethnics Index out of range (Index/MaxIndex):", true);
}

// ---- TReligions ------------------------------------------------------------------------------

TReligions::TReligions() { Description = ReligionsDescription; }

TReligions::TReligions(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = ReligionsDescription;
}

void TReligions::LoadFromFile(const std::string& Folder) {
  LoadPopGroups<TReligion>(*this, Folder, "rel", "TReligions", "Religions");
}

TReligion* TReligions::Get(int32_t Index) const {
  return GetChecked(Index, "TReligions.Get", "Religion Index out of range (Index/MaxIndex):",
                    true);
}
