// Fuzz target of the faction record: arbitrary bytes are read as one "{Faction}" record
// (with its nested stacks, units, elements, region views, structures and messages) into a
// small fixture world, what was read is written, and that is read and written again: the
// second write must equal the first. Reports go to a private temporary folder.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

namespace fs = std::filesystem;

// The definitions the records are read against, made once: three factions, ten regions in a
// ring, three structure kinds, five models and five unit definitions; logs in a private
// folder, a cheap password hash and a reporter that never ends the run.
struct TFixture {
  fs::path Dir;
  TFixture() {
    std::string Tmpl = (fs::temp_directory_path() / "qor_fuzz_faction_XXXXXX").string();
    if (!::mkdtemp(Tmpl.data())) std::abort();
    Dir = Tmpl;
    for (int32_t C = 0; C < LogChannelCount; ++C) SetLogFileName(C, (Dir / "log.txt").string());
    TerminateOnCritical = false;
    DebugLevel = 3;
    Application.SetHaltHandler([](int32_t) {});
    PasswordHashOpsLimit = 1;
    PasswordHashMemLimit = 8192;
    auto Defs = std::make_unique<TFactionDefs>();
    const char* Tags[] = {"AAA", "BBB", "CCC"};
    for (int32_t I = 0; I < 3; ++I) {
      TFactionDefStruc R;
      R.UID = I;
      R.Kind = I == 2 ? 3 : 0;
      R.Name = Tags[I];
      R.FactionTag = Tags[I];
      R.FactionFileID = Tags[I];
      Defs->Add(std::make_unique<TFactionDef>(R));
    }
    ModuleData().SetFactionDefs(std::move(Defs));
    ModuleData().SetModels(std::make_unique<TModels>());
    const struct {
      const char* Name;
      int32_t Kind, Hits, Cohesion;
    } Ms[] = {{"Line Infantry", 0, 10, 60}, {"Field Guns", 0, 4, 40}, {"General", 0, 1, 10},
              {"Frigate", 2, 3, 50}, {"Hussars", 0, 6, 50}};
    for (const auto& D : Ms) {
      auto M = std::make_unique<TModel>();
      M->UID = Models->Count();
      M->Name = D.Name;
      M->Kind = M->Domain = D.Kind;
      M->Hits = D.Hits;
      M->Cohesion = D.Cohesion;
      if (M->UID == 2) {
        M->LeaderRank = 1;
        M->LandLeader = true;
      }
      Models->Add(std::move(M));
    }
    ModuleData().SetUnitDefs(std::make_unique<TListUnitDefs>());
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> Us = {
        {{0, 2}, {1, 1}}, {{0, 2}, {1, 2}, {4, 2}}, {{2, 1}, {0, 1}}, {{3, 2}}, {{2, 1}}};
    for (const auto& C : Us) {
      TUnitDefStruc S;
      S.UID = ListUnitDefs->Count();
      S.Name = "Unit " + std::to_string(S.UID);
      auto D = std::make_unique<TUnitDef>(S);
      D->Name = S.Name;
      for (const auto& [Model, N] : C) D->ModelTypes.Add(Model, N);
      ListUnitDefs->Add(std::move(D));
    }
    ModuleData().SetStrucDefs(std::make_unique<TStrucDefs>());
    const int32_t Kinds[] = {skCity, skFort, skDepot};
    for (int32_t I = 0; I < 3; ++I) {
      TStrucDefStruc R;
      R.UID = I;
      R.Kind = Kinds[I];
      R.Name = "Structure " + std::to_string(I);
      StrucDefs->Add(std::make_unique<TStrucDef>(R));
    }
    ModuleData().SetRegionDefs(std::make_unique<TMap>());
    for (int32_t I = 0; I < 10; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      R->Links.AddLink((I + 1) % 10);
      R->Links.AddLink((I + 9) % 10);
      RegionDefs->Add(std::move(R));
    }
  }
  ~TFixture() {
    FreeModuleData();
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
};

const TFixture& Fixture() {
  static TFixture F;
  return F;
}

// Reads Text as one faction of a world of its own and writes it into Out; false when the
// record was refused.
bool ReadWrite(const std::string& Text, std::string& Out) {
  ResetGameUIDs();
  TWorld World;
  World.Factions->World = &World;
  World.RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, &World);
  GameWorld = &World;
  struct TClear {
    ~TClear() { GameWorld = nullptr; }
  } Clear;
  TStringList Lines;
  Lines.SetText(Text);
  World.Factions->Add(TFaction::CreateByUID(World.Factions.get(), TFaction::PeekUID(Lines)));
  TFaction* F = World.Factions->Last();
  if (!F->UnSerialize(Lines)) return false;
  TStringList Dest;
  F->Serialize(Dest);
  Out = Dest.Text();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TFixture& Fix = Fixture();
  std::error_code Ec;
  fs::remove(Fix.Dir / "log.txt", Ec);
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  ResetGameUIDs();

  std::string Out1, Out2;
  if (!ReadWrite(std::string(reinterpret_cast<const char*>(Data), Size), Out1)) return 0;
  if (!ReadWrite(Out1, Out2)) std::abort();  // what was written must read back
  if (Out1 != Out2) std::abort();
  return 0;
}
