#include "database/UEthnics.h"

#include "core/UGlobProcColors.h"

namespace {

const char* const EthnicsDescription = "Ethnics Definitions";
const char* const ReligionsDescription = "Religions Definitions";

template <class T>
void ReadPopGroupKeys(T& Item, const std::string& F) {
  Item.Name = ReadDefText(F, "Name");
  Item.Text = ReadDefText(F, "Text");
  Item.ImageSmall = ReadDefText(F, "ImageSmall");
  Item.ImageMedium = ReadDefText(F, "ImageMedium");
  Item.Attributes = ReadDefText(F, "Attributes");
  Item.Color = TextToColor(ReadDefText(F, "Color", "0|0|0|0"));
}

}  // namespace

// ---- TEthnics --------------------------------------------------------------------------------

TEthnics::TEthnics() { Description = EthnicsDescription; }

TEthnics::TEthnics(const std::string& Folder) {
  LoadFromFile(Folder);
  Description = EthnicsDescription;
}

void TEthnics::LoadFromFile(const std::string& Folder) {
  TDefLoadSpec S;
  S.Folder = Folder;
  S.Ext = "eth";
  S.Location = "TEthnics.LoadFromFile";
  S.UIDMessage = "Incorrect Value for database object in file";
  S.SummaryPrefix = "TEthnics.LoadFromFile ";
  S.SummaryMiddle = " Ethnics loaded, from ";
  S.SummaryClosing = " Ethnics files.";
  S.SequenceMessage =
      "Ethnics definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  LoadDefinitions<TEthnic>(*this, S, ReadPopGroupKeys<TEthnic>);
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
  TDefLoadSpec S;
  S.Folder = Folder;
  S.Ext = "rel";
  S.Location = "TReligions.LoadFromFile";
  S.UIDMessage = "Incorrect Value for database object in file";
  S.SummaryPrefix = "TReligions.LoadFromFile ";
  S.SummaryMiddle = " Religions loaded, from ";
  S.SummaryClosing = " Religions files.";
  S.SequenceMessage =
      "Religions definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  LoadDefinitions<TReligion>(*this, S, ReadPopGroupKeys<TReligion>);
}

TReligion* TReligions::Get(int32_t Index) const {
  return GetChecked(Index, "TReligions.Get", "Religion Index out of range (Index/MaxIndex):",
                    true);
}
