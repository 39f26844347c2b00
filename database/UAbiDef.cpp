/*
 * Reads ability files into definitions and answers whether an ability applies to a given terrain,
 * sub-type or region. Loading reads every file, sorts the list by UID and only then passes on an
 * exception that stopped it. Lookups use the UID as the list position, so the UIDs have to run
 * from zero without gaps or duplicates. Area tests go through the global Areas list, and
 * LoadAbiDefs hands the finished list to the module data.
 */
#include "database/UAbiDef.h"

#include <exception>
#include <memory>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/UObjectPool.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UModuleData.h"

TAbiDefs* AbiDefs = nullptr;

QOR_POOLED_CLASS(TAbiSubU)

// ---- TAbiDef --------------------------------------------------------------------------------

TAbiDef::TAbiDef() : Color(MakeRGBA(255, 255, 255, 255)) {
  UID = -1;
  Kind = -1;
  Name = "InvalidString";
}

// Text that matches none of the three words, an empty one included, becomes abaSelf without a
// report.
int32_t TAbiDef::ApplianceFromText(const std::string& S) {
  std::string U = UpperCase(S);
  if (U == "UNIT") return abaUnit;
  if (U == "GROUP") return abaGroup;
  if (U == "LEADER") return abaLeader;
  return abaSelf;
}

int32_t TAbiDef::GetParam(int32_t Index) const {
  // The index is limited rather than refused: 40 reads slot 31, the area, and -3 reads slot 0.
  return Params[static_cast<size_t>(Clamp(Index, 0, AbiParamCount - 1))];
}

bool TAbiDef::MatchesTerrain(int32_t TerrainUID) const {
  const TIntList& L = ListParams[0];
  // An empty list means no restriction. A list holding 3 and -999 also accepts terrain 7, because
  // -999 at any position matches every terrain.
  if (L.Empty()) return true;
  for (int32_t I = 0; I < L.Count(); ++I) {
    int32_t V = StrToIntSafe(L.Strings(I), true, 0);
    if (V == -999 || V == TerrainUID) return true;
  }
  return false;
}

// The same rule as for terrains but without the -999 wildcard: a non-empty list accepts only the
// values it names.
static bool ListHoldsOrEmpty(const TIntList& L, int32_t Value) {
  if (L.Empty()) return true;
  for (int32_t I = 0; I < L.Count(); ++I)
    if (StrToIntSafe(L.Strings(I), true, 0) == Value) return true;
  return false;
}

bool TAbiDef::MatchesOwnSubType(int32_t SubType) const {
  return ListHoldsOrEmpty(ListParams[1], SubType);
}

bool TAbiDef::MatchesTargetSubType(int32_t SubType) const {
  return ListHoldsOrEmpty(ListParams[2], SubType);
}

bool TAbiDef::MatchesArea(int32_t RegionUID) const {
  int32_t A = Area();
  // The loader stores -999 when the file has no Area key. An area UID outside the list is reported
  // by RegionInList and matches no region, so such an ability applies nowhere.
  if (A == -1 || A == -999) return true;
  // Without an area list no region lies in any area.
  return Areas && Areas->RegionInList(A, RegionUID);
}

// ---- TAbiModel ------------------------------------------------------------------------------

void TAbiModel::Assign(const TAbiModel& Source) {
  UID = Source.UID;
  // Only the pointer is copied, so both records share one definition. Used on a TAbiSubU, this
  // leaves its name, model ability and effective values as they were.
  Definition = Source.Definition;
  Level = Source.Level;
  MaxUse = Source.MaxUse;
  ProgRate = Source.ProgRate;
}

// ---- TAbiDefs -------------------------------------------------------------------------------

TAbiDefs::TAbiDefs() { Description = "Abilities Definitions"; }

TAbiDefs::TAbiDefs(const std::string& Folder) {
  // An exception passed on by the loader leaves this constructor too, so the partly filled list is
  // destroyed with it and LoadAbiDefs falls back to an empty one.
  LoadFromFolder(Folder);
  Description = "Abilities Definitions";
}

void TAbiDefs::LoadFromFolder(const std::string& Folder) {
  static const char* const Loc = "TAbiDefs.Create";
  std::vector<std::string> Files = FindDefFiles(Folder, "abi", true);
  int32_t Loaded = 0;
  // Holds an exception raised while reading until the summary is written and the list sorted.
  std::exception_ptr Pending;
  try {
    for (const std::string& F : Files) {
      // Made anew for each file, so no value of the previous ability can carry over. UID and Kind
      // are required and a file without them is skipped; the other keys have defaults.
      TAbiDefStruc R;
      if (!TryReadDefInt(F, "UID", R.UID)) {
        Log({Loc, "Ability UID is not a numeric in file", F}, sevCritical);
        continue;
      }
      if (!TryReadDefInt(F, "Kind", R.Kind)) {
        Log({Loc, "Ability type is not a numeric in file", F}, sevCritical);
        continue;
      }
      R.Level = ReadDefIntQuiet(F, "Level", "", 1);
      R.ProgRate = ReadDefIntQuiet(F, "ProgRate", "", 0);
      R.MaxUse = ReadDefIntQuiet(F, "MaxUse", "", 0);
      R.Appliance = TAbiDef::ApplianceFromText(ReadDefText(F, "Appliance", "SELF"));
      R.Family = ReadDefIntQuiet(F, "Family", "", 0);
      R.Name = ReadDefText(F, "Name", "");
      if (R.Family > AbiFamilyCount - 1) {
        Log({Loc, "Family number to high, set to the maximum: Ability UID/Name, Maximun:", R.UID,
             R.Name, AbiFamilyCount - 1},
            sevError);
        // A family of 120 becomes 99, the highest index that GetFamily and SetFamily accept.
        R.Family = AbiFamilyCount - 1;
      }
      R.Text = ReadDefText(F, "Text", "");
      R.ImageID = ReadDefText(F, "ImageID", "NothingBitmap.bmp");
      R.Color = TextToColor(ReadDefText(F, "Color", "255|255|255|255"));

      auto D = std::make_unique<TAbiDef>();
      D->UID = R.UID;
      D->Kind = R.Kind;
      D->Appliance = R.Appliance;
      D->Level = R.Level;
      D->ProgRate = R.ProgRate;
      D->MaxUse = R.MaxUse;
      D->Family = R.Family;
      D->Name = R.Name;
      D->Text = R.Text;
      D->ImageID = R.ImageID;
      D->Color = R.Color;
      // Abilities of type 2 always act on the whole stack.
      if (D->Kind == 2) D->Appliance = abaGroup;
      // Set before the parameters are read: a file of kind 0 without Param7 or Param8 keeps -1
      // there instead of the usual 0, and a value in the file still replaces it.
      if (D->Kind == 0) {
        D->Params[7] = -1;
        D->Params[8] = -1;
      }
      // The loop includes slot 30, but the Effectivity value stored further down always replaces
      // what Param30 gave.
      for (int32_t I = 0; I <= AbiParamEffectivity; ++I) {
        std::string V = ReadDefText(F, "Param" + std::to_string(I), "");
        if (!V.empty()) {
          // A missing key keeps the slot's preset value, while text that is present but not a
          // number is converted with MinInt as its fallback.
          int32_t P = MinInt;
          TryStrToInt(V, P, MinInt);
          D->Params[static_cast<size_t>(I)] = P;
        }
      }
      for (int32_t I = 0; I <= 6; ++I) {
        std::string V = Trim(ReadDefText(F, "StrParam" + std::to_string(I), ""));
        if (!V.empty()) D->StrParams[static_cast<size_t>(I)] = V;
      }
      for (int32_t I = 0; I <= 6; ++I) {
        std::string V = ReadDefText(F, "ListParams" + std::to_string(I), "");
        if (!V.empty()) D->ListParams[static_cast<size_t>(I)].ReadFrmStr(V, true);
      }
      int32_t Eff = 0;
      if (TFileParser::KeyExists(F, "Effectivity"))
        Eff = ReadDefIntQuiet(F, "Effectivity", "", 0);
      D->Params[AbiParamEffectivity] = Eff;
      // No Area key gives -999, and a key that is present is read with -1 as its fallback;
      // MatchesArea takes both as everywhere.
      int32_t A = -999;
      if (TFileParser::KeyExists(F, "Area")) A = ReadDefIntQuiet(F, "Area", "", -1);
      D->Params[AbiParamArea] = A;
      Add(std::move(D));
      ++Loaded;
    }
  } catch (...) {
    Pending = std::current_exception();
  }
  ReportDefSummary("TAbiDefs.Create ", Loaded, " Abilities loaded, out of ",
                   static_cast<int32_t>(Files.size()), " abilities files.");
  // The files come in folder order, while Get needs each definition at the position equal to its
  // UID.
  SortByUID();
  if (Pending) std::rethrow_exception(Pending);
}

TAbiDef* TAbiDefs::Get(int32_t Index) const {
  if (Index > Count() - 1) {
    Log({"TAbiDefs.Get", "Ability UID", Index, "too high"}, sevCritical);
    return nullptr;
  }
  // A negative UID (a model naming no ability) is refused with a report rather than the list's
  // own index error, so that no caller has to catch it.
  if (Index < 0) {
    Log({"TAbiDefs.Get", "Ability UID", Index, "too low"}, sevCritical);
    return nullptr;
  }
  TAbiDef* D = TObjectList<TAbiDef>::Get(Index);
  // With UIDs 0, 1 and 3 loaded, position 2 holds UID 3: asking for 2 fails here, and asking for 3
  // already fails the upper bound.
  if (D->UID != Index) {
    Log({"TAbiDefs.Get", "Data container for abilities definitions has some discrepancies, for UID",
         Index},
        sevCritical);
    return nullptr;
  }
  return D;
}

// The slots hold plain pointers that the list does not own, so clearing them frees nothing.
void TAbiDefs::ClearFamilies() { FFamilies.fill(nullptr); }

TObject* TAbiDefs::GetFamily(int32_t Index) const {
  if (Index < 0 || Index >= AbiFamilyCount) {
    Log({"TAbiDefs.GetFamily", "Family Index", Index, "too high"}, sevCritical);
    return nullptr;
  }
  // Null also comes back for a valid slot that was never set; only an index out of range is
  // reported.
  return FFamilies[static_cast<size_t>(Index)];
}

void TAbiDefs::SetFamily(int32_t Index, TObject* Value) {
  if (Index < 0 || Index >= AbiFamilyCount) {
    Log({"TAbiDefs.SetFamily", "Family Index", Index, "too high"}, sevCritical);
    return;
  }
  FFamilies[static_cast<size_t>(Index)] = Value;
}

void LoadAbiDefs() {
  // The old list goes first, so two full lists never exist side by side.
  FreeAbiDefs();
  try {
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>(AbilitiesFolder));
  } catch (const std::exception& E) {
    // The loader has no handler of its own; the start-up goes on with an empty list.
    Log({"TAbiDefs.Create", "Exception caught:", E.what()}, sevCritical);
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>());
  }
}

void FreeAbiDefs() { ModuleData().SetAbiDefs(nullptr); }
