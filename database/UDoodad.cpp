/*
 * Loads decoration definitions from the "dod" files of a folder and links placed doodads to them.
 * The constructor reads every field with a fallback, reports gaps and sorts the result by UID;
 * Fetch then searches by UID. A TDoodad looks up its definition once, at construction, through the
 * global DoodadDefs, so that list must be set beforehand.
 */
#include "database/UDoodad.h"

#include "core/UGlobProc.h"
#include "core/ZuProcUtils.h"

TDoodadDefs* DoodadDefs = nullptr;

namespace {
const char* const Loc = "TDoodadDefs.Create";
}

TDoodadDefs::TDoodadDefs(const std::string& Folder) {
  std::vector<std::string> Files = FindDefFiles(Folder, "dod", true);
  int32_t Loaded = 0;
  // Declared outside the try block so that the handler can name the file being read when an
  // exception struck.
  std::string Current;
  try {
    for (size_t I = 0; I < Files.size(); ++I) {
      const std::string& F = Files[I];
      Current = F;
      auto D = std::make_unique<TDoodadDef>();
      D->UID = ReadDefIntQuiet(F, "UID", "-1", -1);
      D->z = ReadDefIntQuiet(F, "z", "-1", -1);
      // The fallback name carries the zero-based file index: the third file found becomes
      // "Doodad2".
      D->Name = ReadDefText(F, "Name", "Doodad" + std::to_string(I));
      D->ImageID = ReadDefText(F, "ImageID", "InvalidBitmap.bmp");
      // ImageID must be read first, since it is the fallback here.
      D->AltImageID = ReadDefText(F, "AltImageID", D->ImageID);
      // These three checks only report; the definition is still added and counted.
      if (D->UID == -1)
        Log({Loc, "Invalid UID for DoodadDef ", D->Name}, sevError);
      if (D->z == -1)
        Log({Loc, "no layer specified for DoodadDef ", D->Name}, sevError);
      if (D->ImageID == "InvalidBitmap.bmp")
        Log({Loc, "Invalid image for DoodadDef ", D->Name}, sevError);
      Add(std::move(D));
      ++Loaded;
    }
    Sort([](const TDoodadDef* A, const TDoodadDef* B) {
      return CompareUID(A, B);
    });
  } catch (const std::exception& E) {
    ReportDefException(Loc, E.what(), Current, 0);
  }
  ReportDefSummary("TDoodadDefs.Create ", Loaded, " doodads definitions loaded, out of ",
                   static_cast<int32_t>(Files.size()), " files.");
}

TDoodadDef* TDoodadDefs::Fetch(int32_t UID) const {
  if (UID < 0) {
    Log({"TDoodadDefs.Fetch", "Undefined doodad"}, sevCritical);
    return nullptr;
  }
  int32_t I = FastFind(*this, UID);
  if (I < 0) {
    Log({"TDoodadDefs.Fetch", "DoodadDef UID", UID, "not found"}, sevCritical);
    return nullptr;
  }
  return Get(I);
}

TDoodad::TDoodad(int32_t ADefinitionUID, int32_t AX, int32_t AY)
    : DefinitionUID(ADefinitionUID), X(AX), Y(AY) {
  if (DoodadDefs)
    Definition = DoodadDefs->Fetch(DefinitionUID);
  else
    Log({"TDoodad.Create ", "DoodadDefs is not initialized"}, sevError);
}
