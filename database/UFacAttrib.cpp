/*
 * Reads faction attribute levels and faction modifiers from definition files into two lists. Each
 * LoadFromFile supplies the message texts and a lambda that fills one item from one file, while
 * the shared loaders of the definition lists run that lambda. An attribute level holds only the
 * UIDs of modifiers; the modifiers themselves hold the scopes and the (kind, value) pairs. Those
 * pairs are turned into plain integer vectors the first time they are asked for, so a definition
 * must be complete by then.
 */
#include "database/UFacAttrib.h"

#include <exception>
#include <vector>

#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"

namespace {

const char* const AttribsDescription = "Faction Attributes Definitions";
const char* const FacModsDescription = "Faction modifiers Definitions";
const char* const LocAttribs = "TFacAttribDefs.LoadFromFile";
const char* const LocFacMods = "TFactionMods.LoadFromFile";

}  // namespace

// ---- TFacAttribDefs --------------------------------------------------------------------------

TFacAttribDefs::TFacAttribDefs() { Description = AttribsDescription; }

TFacAttribDefs::TFacAttribDefs(TGameSim* AOwner, const std::string& Folder) : Owner(AOwner) {
  LoadFromFile(Folder);
  Description = AttribsDescription;
}

TFacAttribDefs::TFacAttribDefs(TGameSim* AOwner) : TFacAttribDefs(AOwner, FacAttribsFolder) {}

void TFacAttribDefs::LoadFromFile(const std::string& Folder) {
  TSteppedLoadTexts T;
  T.Location = LocAttribs;
  T.SummaryPrefix = "TFacAttribDefs.LoadFromFile ";
  T.SummaryMiddle = " Faction Atttributes loaded from ";
  T.SummaryClosing = " Attributes Definition files.";
  T.SequenceMessage =
      "Faction Attributes definitions structure has some discrepancies, make sure that 1 - the "
      "UID are numbered in sequence, 2 - Start from zero";
  // Step is a reference owned by the loader. The lambda raises it before each group of keys, so
  // its value tells how far the reading of the current file had got; the report on a bad modifier
  // below includes it.
  LoadSteppedDefinitions<TFacAttribDef>(
      *this, Folder, "att", T, [](TFacAttribDef& D, const std::string& F, int32_t& Step) {
        Step = 11;
        D.Kind = ReadDefRequiredInt(F, "Kind", LocAttribs, "Kind");
        Step = 12;
        D.SubType = ReadDefRequiredInt(F, "SubType", LocAttribs, "SubType");
        Step = 20;
        D.Name = ReadDefText(F, "Name");
        CheckDefNameLength(D.Name, LocAttribs, F);
        Step = 40;
        D.Text = ReadDefText(F, "Text");
        Step = 50;
        D.ImageSmall = ReadDefText(F, "ImageSmall");
        D.ImageMedium = ReadDefText(F, "ImageMedium");
        D.ImageLarge = ReadDefText(F, "ImageLarge");
        Step = 60;
        // The keys are numbered from 0 without a gap, and the first absent or empty one ends the
        // list. With Modifier0, Modifier1 and Modifier3 in the file, Modifier3 is not read.
        for (int32_t I = 0;; ++I) {
          std::string V = ReadDefText(F, "Modifier" + IntToText(I));
          if (V.empty()) break;
          // MinInt serves as the mark of a text that is no integer, so it cannot be used as a real
          // UID here. Such an entry is logged and left out, and the loop goes on with the next
          // number.
          int32_t M = StrToIntSafe(V, true, MinInt);
          if (M == MinInt)
            Log({LocAttribs, "Alias not parsed correctly", V, F, Step}, sevError);
          else
            D.Modifiers.AddInt(M);
        }
      });
}

TFacAttribDef* TFacAttribDefs::Get(int32_t Index) const {
  return GetChecked(Index, "TFacAttribDefs.Get", "Index out of range (Index/MaxIndex):", true);
}

// A linear search in list order: when two definitions share the pair, the one nearer the start is
// returned.
TFacAttribDef* TFacAttribDefs::GetByKindAndSubType(int32_t AKind, int32_t ASubType) const {
  for (const auto& D : *this)
    if (D->Kind == AKind && D->SubType == ASubType) return D.get();
  return nullptr;
}

// ---- TFactionMods ----------------------------------------------------------------------------

TFactionMods::TFactionMods() { Description = FacModsDescription; }

TFactionMods::TFactionMods(TGameSim* AOwner, const std::string& Folder) {
  if (!AOwner) Log({"TFactionMods.Create", "Owner is not a Gamesim"}, sevCritical);
  LoadFromFile(Folder);
  Description = FacModsDescription;
}

TFactionMods::TFactionMods(TGameSim* AOwner) : TFactionMods(AOwner, FacModsFolder) {}

void TFactionMods::LoadFromFile(const std::string& Folder) {
  TDefLoadSpec S;
  S.Folder = Folder;
  S.Ext = "fmd";
  S.Location = LocFacMods;
  S.UIDMessage = "Incorrect Value for database object in file";
  S.SummaryPrefix = "TFactionMods.LoadFromFile ";
  S.SummaryMiddle = " Faction Modifiers loaded, from ";
  S.SummaryClosing = " files.";
  S.SequenceMessage =
      "Faction Modifiers definitions structure has some discrepancies, make sure that 1 - the UID "
      "are numbered in sequence, 2 - Start from zero";
  LoadDefinitions<TFactionMod>(*this, S, [](TFactionMod& D, const std::string& F) {
    D.Name = ReadDefText(F, "Name");
    D.Text = ReadDefText(F, "Text");
    D.ImageSmall = ReadDefText(F, "ImageSmall");
    D.ImageMedium = ReadDefText(F, "ImageMedium");
    D.Attributes = ReadDefText(F, "Attributes");
    std::string Scope = ReadDefText(F, "Scope");
    if (!Scope.empty()) {
      // Fields are counted from 1. For a Scope of "3|7", N is 2 and the list receives 3, then 7.
      // An empty Scope adds nothing, which leaves the modifier unrestricted.
      int32_t N = CountFields(Scope, '|');
      for (int32_t K = 1; K <= N; ++K) {
        int32_t V = GetIntWord(Scope, K, '|', 0, true);
        if (V > FacModScopeMax)
          Log({LocFacMods, "Incorrect Value for Scope in file", F}, DefValueSeverity(), true,
              false, 0);
        D.Scope.AddInt(V);
      }
    }
    for (int32_t I = 0;; ++I) {
      std::string V = ReadDefText(F, "Modifier" + IntToText(I));
      if (V.empty()) break;
      // The default of -1 lies below the valid range, so one test catches an unreadable kind as
      // well as one outside 0 to FacModKindMax. An entry "12|-5" gives kind 12 and value -5.
      int32_t ModKind = GetIntWord(V, 1, '|', -1, true);
      if (ModKind < 0 || ModKind > FacModKindMax)
        Log({LocFacMods, "Incorrect Value for database object in file", F}, DefValueSeverity(),
            true, false, 0);
      int32_t Value = GetIntWord(V, 2, '|', MinInt, true);
      if (Value == MinInt)
        Log({LocFacMods, "Incorrect Value for database object in file", F}, DefValueSeverity(),
            true, false, 0);
      D.Modifiers.Add(ModKind, Value);
    }
  });
}

// Const because the getters are, yet it fills the mutable caches. Clearing both vectors first
// avoids doubled entries, and the flag is set last, once both are filled. Nothing here lowers the
// flag again, so a change to Scope or Modifiers after the first read does not reach the vectors.
void TFactionMod::MakeIntegers() const {
  FScopes.clear();
  FPairs.clear();
  for (int32_t I = 0; I < Scope.Count(); ++I) FScopes.push_back(Scope.GetInt(I));
  for (int32_t I = 0; I < Modifiers.Count(); ++I)
    FPairs.push_back({Modifiers.Keys.GetInt(I), Modifiers.IntValues.GetInt(I)});
  FIntegers = true;
}

// The reference points into the definition itself, so it must not outlive it. Either getter fills
// both caches, whichever is called first.
const std::vector<int32_t>& TFactionMod::GetScopes() const {
  if (!FIntegers) MakeIntegers();
  return FScopes;
}

const std::vector<TFactionMod::TPair>& TFactionMod::GetPairs() const {
  if (!FIntegers) MakeIntegers();
  return FPairs;
}

TFactionMod* TFactionMods::Get(int32_t Index) const {
  return GetChecked(Index, "TFactionMods.Get", "TFactionMods Index out of range (Index/MaxIndex):",
                    true);
}
