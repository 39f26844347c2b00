// A small world for the faction tests: three faction definitions (tags AAA, BBB, CCC; the
// third of kind 3), a bare world whose faction list knows it, fresh game UIDs, and a password
// hash cheap enough for tests.
#pragma once

#include <memory>
#include <string>

#include "tests/support/TestEnv.h"

#include "core/UGlobProc.h"
#include "database/UFactionDef.h"
#include "database/UModuleData.h"
#include "factions/UFaction.h"
#include "factions/UPlayerPassword.h"
#include "regions/UWorld.h"

namespace factiontest {

// Puts a global option back when the test ends.
template <class T>
struct TKeep {
  T& Ref;
  T Old;
  explicit TKeep(T& R) : Ref(R), Old(R) {}
  TKeep(T& R, T Value) : Ref(R), Old(R) { R = Value; }
  ~TKeep() { Ref = Old; }
  TKeep(const TKeep&) = delete;
  TKeep& operator=(const TKeep&) = delete;
};

class TFactionTest : public qortest::TQorTest {
protected:
  void SetUp() override {
    qortest::TQorTest::SetUp();
    auto NewDefs = std::make_unique<TFactionDefs>();
    const char* Tags[] = {"AAA", "BBB", "CCC"};
    for (int32_t I = 0; I < 3; ++I) {
      TFactionDefStruc R;
      R.UID = I;
      R.Kind = I == 2 ? 3 : 0;
      R.Name = std::string("Nation ") + Tags[I];
      R.Text = std::string("About ") + Tags[I];
      R.FactionTag = Tags[I];
      R.FactionFileID = Tags[I];
      NewDefs->Add(std::make_unique<TFactionDef>(R));
    }
    Defs = ModuleData().SetFactionDefs(std::move(NewDefs));
    ResetGameUIDs();
    World = std::make_unique<TWorld>();
    World->Factions->World = World.get();
    OldOps = PasswordHashOpsLimit;
    OldMem = PasswordHashMemLimit;
    PasswordHashOpsLimit = 1;
    PasswordHashMemLimit = 8192;
    OldPassword = Password;
    OldFoW = FoWActivated;
    OldSimple = rulSimpleLoyalty;
    OldEntrench = cbtMaxEntrenchLevel;
    OldEditor = EditorMode;
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetFactionDefs(nullptr);
    PasswordHashOpsLimit = OldOps;
    PasswordHashMemLimit = OldMem;
    Password = OldPassword;
    FoWActivated = OldFoW;
    rulSimpleLoyalty = OldSimple;
    cbtMaxEntrenchLevel = OldEntrench;
    EditorMode = OldEditor;
    qortest::TQorTest::TearDown();
  }

  // A new faction of definition DefIndex in the world's list.
  TFaction* AddFaction(int32_t DefIndex) {
    TFactions* L = World->Factions.get();
    L->Add(std::make_unique<TFaction>(L, DefIndex));
    return L->Last();
  }
  // The record of F, as lines.
  static std::string Write(TFaction& F) {
    TStringList L;
    EXPECT_TRUE(F.Serialize(L));
    return L.Text();
  }
  // A faction read from the text into List (nil when the reading failed).
  std::unique_ptr<TFaction> Read(const std::string& Text, TFactions* List = nullptr, bool Request = false) {
    TStringList L;
    L.SetText(Text);
    auto F = TFaction::CreateByUID(List ? List : World->Factions.get(), TFaction::PeekUID(L));
    F->IsRequest = Request;
    if (!F->UnSerialize(L)) return nullptr;
    return F;
  }

  TFactionDefs* Defs = nullptr;
  std::unique_ptr<TWorld> World;
  uint64_t OldOps = 0;
  size_t OldMem = 0;
  std::string OldPassword;
  bool OldFoW = false, OldSimple = false, OldEditor = false;
  int32_t OldEntrench = 0;
};

}  // namespace factiontest
