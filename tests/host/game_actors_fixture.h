// Fixture of the host's game-actor phase: the pre-turn world with one area of regions 0 to 5,
// the placement answered from a script of regions (each call recorded), both factions funded
// and the line and leader definitions raised in that area.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UModuleData.h"
#include "factions/UScriptLink.h"
#include "forces/USubUnit.h"
#include "tests/host/preturn_fixture.h"
#include "tests/support/PickRunner.h"

namespace hosttest {

// The placement as the host asks for it: each call is recorded and answered from Answers in
// turn (the last answer stays; -1 is none).
struct TPickLog {
  std::vector<int32_t> Answers;
  std::vector<std::string> Words;
  std::vector<int32_t> AreasAsked;
};
inline TPickLog* Picks = nullptr;

class TScriptedPick : public qortest::TPickOnlyRunner {
public:
  TRegion* SelectRegionInArea(TFaction& F, int32_t AreaUID, const std::string& Words,
                              const TRegionPickRule& Rule) override {
    EXPECT_FALSE(Rule.ReportBadArea);
    Picks->Words.push_back(Words);
    Picks->AreasAsked.push_back(AreaUID);
    if (Picks->Answers.empty()) return nullptr;
    const int32_t R = Picks->Answers.front();
    if (Picks->Answers.size() > 1) Picks->Answers.erase(Picks->Answers.begin());
    return R < 0 ? nullptr : F.Regions.Fetch(R, true);
  }
};

inline std::unique_ptr<TScriptRunner> MakePick(TWorld&) { return std::make_unique<TScriptedPick>(); }

class GameActors : public TPreTurnTest {
protected:
  void SetUp() override {
    TPreTurnTest::SetUp();
    auto List = std::make_unique<TAreas>();
    auto A = std::make_unique<TArea>();
    for (int32_t R = 0; R < 6; ++R) A->AddInt(R);
    List->Add(std::move(A));
    ModuleData().SetAreas(std::move(List));
    OldMaker = MakeScriptEngine;
    MakeScriptEngine = &MakePick;
    Picks = &PickLog;
    North->StrongestEnemy = South;
    South->StrongestEnemy = North;
    for (TFaction* F : {static_cast<TFaction*>(North), static_cast<TFaction*>(South)}) {
      F->SetMoney(100000);
      F->SetMorale(50);
      F->SetVP(100);
      F->SetWSU(1000);
    }
    ListUnitDefs->Get(Line)->Area = 0;
    ListUnitDefs->Get(Leader)->Area = 0;
  }
  void TearDown() override {
    MakeScriptEngine = OldMaker;
    Picks = nullptr;
    FullDebug = false;
    TPreTurnTest::TearDown();
  }
  static void Offer(TFaction* F, int32_t UID, TActorPoolRec P) {
    if (P.MaxUse == 0) P.MaxUse = 1;
    if (P.MsgString.empty()) P.MsgString = "msg" + std::to_string(UID);
    F->SetActorPool(UID, P);
  }
  static void Ask(TFaction* F, int32_t UID, int32_t Requested, int32_t Built = 0, const std::string& Key = "",
                  const std::string& SubKey = "") {
    TComplexActor A;
    A.S1 = Key;
    A.S2 = SubKey;
    A.Count = Requested;
    A.I2 = Built;
    F->ActorRequests.Add(UID, TFaction::ComplexActorToStr(A));
  }
  static TComplexActor Request(TFaction* F, int32_t UID, const std::string& Key = "") {
    TComplexActor A;
    F->GetComplexActor(UID, Key, "", A);
    return A;
  }
  static int32_t Messages(const TFaction* F, const std::string& Text) {
    int32_t N = 0;
    for (const auto& E : F->Events)
      if (E->SubType == 27 && E->Attachment() == Text) ++N;
    return N;
  }
  bool Run() { return Host->CheckGameActorsTransaction(); }
  // North's definition (the fixture's only one), bound to North.
  TFactionDef* NorthDef() {
    North->IntLine[ilDefIndex] = 7;
    return const_cast<TFactionDef*>(North->GetFactionDef());
  }

  TPickLog PickLog;
  TScriptEngineMaker OldMaker = nullptr;
};

}  // namespace hosttest
