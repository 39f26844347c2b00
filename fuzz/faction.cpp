// Fuzz target of the faction record: arbitrary bytes are read as one "{Faction}" record
// (with its nested stacks, units, elements, region views, structures and messages) into a
// small fixture world, what was read is written, and that is read and written again: the
// second write must equal the first. Each message read is also turned into its text (every
// template a row of placeholders) and its reinforcement entries, as the message list shows
// them. Reports go to a file of a private temporary folder, emptied now and then.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModuleData.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "fuzz/FuzzDefs.h"
#include "fuzz/FuzzLog.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// The definitions the records are read against, made once (three factions, ten regions in a
// ring, three structure kinds, five models and five unit definitions, as the orders target
// reads against); logs in a private folder, a cheap password hash and a reporter that never
// ends the run. Every localized text is a row of placeholders.
void Setup() {
  fuzzlog::ToPrivateFolder("faction");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  PasswordHashOpsLimit = 1;
  PasswordHashMemLimit = 8192;
  BuildFuzzDefinitions();
  for (const std::string& Key : LocalKeys()) SetLocalText(Key, "\xA4|\xA4|\xA4|\xA4|\xA4|\xA4");
  std::atexit([] { FreeModuleData(); });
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
  std::vector<std::string> Items;
  for (const auto& E : F->Events) {
    if (E->GetText(&World).empty()) std::abort();  // a template is known for every subtype
    if (E->SubType == 28) E->GetRenforcementList(Items);
  }
  TStringList Dest;
  F->Serialize(Dest);
  Out = Dest.Text();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzzlog::Trim();
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  ResetGameUIDs();

  std::string Out1, Out2;
  if (!ReadWrite(std::string(reinterpret_cast<const char*>(Data), Size), Out1)) return 0;
  if (!ReadWrite(Out1, Out2)) std::abort();  // what was written must read back
  if (Out1 != Out2) std::abort();
  return 0;
}
