/*
 * Owns the program's definition lists and runs their loading in order. A list is handed over
 * through a Set method, which stores it in a slot of TModuleData and points the matching global at
 * it: other code reads the global, while the slot decides the lifetime. LoadModule runs the first
 * loaders, and LoadGameWorldDefinitions then adds the models and unit definitions. The one owner
 * is made on first use and freed at program end.
 */
#include "database/UModuleData.h"

#include <exception>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UDoodad.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UMapLoad.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "platform/UFileSystem.h"

namespace {

std::unique_ptr<TModuleData> Owner;

// Replaces the owned list: the global name first leaves the old list, which is then freed.
template <class T>
T* Replace(std::unique_ptr<T>& Slot, T*& Global, std::unique_ptr<T> List) {
  // Cleared first, so that code run by the old list's destructor finds null and not a list being
  // destroyed. A null List leaves slot and global both null, which is how Free empties them.
  Global = nullptr;
  Slot = std::move(List);
  Global = Slot.get();
  return Global;
}

}  // namespace

TModuleData::TModuleData() = default;

TModuleData::~TModuleData() { Free(); }

TTerrainDefs* TModuleData::SetTerrainDefs(std::unique_ptr<TTerrainDefs> List) {
  return Replace(FTerrainDefs, TerrainDefs, std::move(List));
}
TAreas* TModuleData::SetAreas(std::unique_ptr<TAreas> List) { return Replace(FAreas, Areas, std::move(List)); }
TTheaters* TModuleData::SetTheaters(std::unique_ptr<TTheaters> List) {
  return Replace(FTheaters, Theaters, std::move(List));
}
TAbiDefs* TModuleData::SetAbiDefs(std::unique_ptr<TAbiDefs> List) {
  return Replace(FAbiDefs, AbiDefs, std::move(List));
}
TStrucDefs* TModuleData::SetStrucDefs(std::unique_ptr<TStrucDefs> List) {
  return Replace(FStrucDefs, StrucDefs, std::move(List));
}
TFactionDefs* TModuleData::SetFactionDefs(std::unique_ptr<TFactionDefs> List) {
  return Replace(FFactionDefs, FactionDefs, std::move(List));
}
TDoodadDefs* TModuleData::SetDoodadDefs(std::unique_ptr<TDoodadDefs> List) {
  return Replace(FDoodadDefs, DoodadDefs, std::move(List));
}
TMap* TModuleData::SetRegionDefs(std::unique_ptr<TMap> List) {
  return Replace(FRegionDefs, RegionDefs, std::move(List));
}
TModels* TModuleData::SetModels(std::unique_ptr<TModels> List) { return Replace(FModels, Models, std::move(List)); }
TListUnitDefs* TModuleData::SetUnitDefs(std::unique_ptr<TListUnitDefs> List) {
  return Replace(FUnitDefs, ListUnitDefs, std::move(List));
}

// Frees in the opposite order of loading: a model's abilities point to entries of AbiDefs, so the
// models go first. A second call finds empty slots and changes nothing.
void TModuleData::Free() {
  SetUnitDefs(nullptr);
  SetModels(nullptr);
  SetRegionDefs(nullptr);
  SetDoodadDefs(nullptr);
  SetFactionDefs(nullptr);
  SetStrucDefs(nullptr);
  SetAbiDefs(nullptr);
  SetTheaters(nullptr);
  SetAreas(nullptr);
  SetTerrainDefs(nullptr);
}

// The end step is registered once per owner; a call after FreeModuleData makes a new owner and
// registers again.
TModuleData& ModuleData() {
  if (!Owner) {
    Owner = std::make_unique<TModuleData>();
    Application.AddProgramEndStep(ModuleDataEndLevel, &FreeModuleData);
  }
  return *Owner;
}

void FreeModuleData() { Owner.reset(); }

// Folder is merely tested and reported here; the loaders take no path. A failure does not undo the
// loading steps before it.
bool LoadModule(const std::string& Folder, void (*Step)(const char* Text)) {
  auto Announce = [Step](const char* Text) {
    if (Step) Step(Text);
  };
  if (!Plat::FolderExists(Folder)) {
    Log({"LoadModule", "The module folder does not exist:", Folder}, sevCritical, true, true, 0);
    return false;
  }
  try {
    Announce("Creating TerrainDefs");
    LoadTerrainDefinitions();
    Announce("Creating Areas");
    Announce("Creating Theaters");
    LoadAreasAndTheaters();
    Announce("Creating AbiDefs");
    LoadAbiDefs();
    Announce("Creating StrucDefs");
    LoadStrucDefs();
    Announce("Creating FactionDefs");
    LoadFactionDefs();
    // Two factions writing the same turn file would hand one player another's view.
    if (FactionDefs && FactionDefs->FileIDClash) return false;
    Announce("Creating RegionDefs");
    LoadRegionDefs();
  } catch (const std::exception& E) {
    Log({"LoadModule", "Exception caught:", E.what()}, sevCritical, true, true, 0);
    return false;
  }
  return true;
}

// Must follow LoadModule: without ability definitions, models read from the cache would get
// abilities with a null Definition. A failed model sequence stops before the unit definitions are
// loaded.
bool LoadGameWorldDefinitions() {
  try {
    LoadModels();
    if (!Models || Models->SequenceFailed) return false;
    LoadUnitDefs();
    return ListUnitDefs && !ListUnitDefs->SequenceFailed;
  } catch (const std::exception& E) {
    Log({"LoadGameWorldDefinitions", "Exception caught:", E.what()}, sevCritical, true, true, 0);
    return false;
  }
}
