// What the fuzz targets that run the host's game-actor phase share: the placement (the first
// city of the area that the faction owns), one area of the fuzz regions where the unit
// definitions are raised, cities that count for their owner, the actor pools of every option
// with amounts varied by the input, the enmities and stocks the options need, and what the
// phase may not change of a faction that did not send the requests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/UGlobTypes.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "tests/support/PickRunner.h"

namespace actorfuzz {

// The placement: the first region of the area whose city the faction owns (the weighted pick
// itself is the script engine's, fuzzed with the scripts).
class TFirstCityPick : public qortest::TPickOnlyRunner {
public:
  TRegion* SelectRegionInArea(TFaction& F, int32_t AreaUID, const std::string&, const TRegionPickRule&) override {
    if (!Areas || AreaUID < 0 || AreaUID >= Areas->Count()) return nullptr;
    const TArea* A = Areas->Get(AreaUID);
    for (int32_t I = 0; I < A->GetRegionCount(); ++I) {
      TRegion* V = F.Regions.Fetch(A->GetRegion(I), false);
      if (V && V->GetCity() && V->GetCity()->StrucFaction == &F) return V;
    }
    return nullptr;
  }
};

inline std::unique_ptr<TScriptRunner> MakePick(TWorld&) { return std::make_unique<TFirstCityPick>(); }

// Once a process, after the fuzz definitions: area 0 holds regions 0 to 7; every unit
// definition but 3 (none) is raised there, definition 1 at the capital.
inline void Setup() {
  static TAreas FuzzAreas;
  auto A = std::make_unique<TArea>();
  for (int32_t R = 0; R < 8; ++R) A->AddInt(R);
  FuzzAreas.Add(std::move(A));
  Areas = &FuzzAreas;
  for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) ListUnitDefs->Get(D)->Area = D == 3 ? -1 : 0;
  ListUnitDefs->Get(1)->RaiseRule = 7;
  // The stocks are merchandises: each asset is given one, as a module's list does (without
  // them every stock reads 0 and no option with a cost is ever paid).
  for (int32_t T = 0; T < AssetTagCount; ++T) AssetMerchandiseUID[T] = T;
  // Each faction's nationals are counted in the faction variable of its tag.
  for (int32_t I = 0; I < FactionDefs->Count(); ++I) FactionDefs->Get(I)->NativeTag = FactionDefs->Get(I)->FactionTag;
  MakeScriptEngine = &MakePick;
}

inline void AddCity(TWorld& W, TFaction* F, int32_t Region, int32_t Level) {
  TRegion* V = F->Regions.Fetch(Region, true);
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, F->UID, R);
  auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
  S->Level = Level;
  TStructure* Raw = S.get();
  V->RegionStructures->AddStruc(S, false);
  Raw->LinkFaction();
  W.RegionCmns->Update(Region, 16);
}

// The UIDs the options' pools and the requests are drawn from: unit definitions, every
// historical option, the generic range's ends, the complex purchases, and UIDs of nothing.
inline constexpr int32_t Picks[] = {0,    1,    2,    3,    4,    5000, 5003, 5005, 5006, 5007,
                                    5008, 5012, 5015, 5016, 5017, 5018, 5019, 5020, 5022, 5023,
                                    5024, 5025, 5050, 5100, 5101, 5102, 9999, -1};

// A and B, B and C at war; cities of all three (two of B, one its capital); stocks to pay
// with; B's force pools and a replacement need; pools of every option for B whose amounts
// Vary sets; and A's exchange of prisoners bought at no cost, so that the payout runs both ways
// without A paying for anything.
inline void Prepare(TWorld& W, int32_t Vary, int32_t ForeignEntryKind) {
  TFaction* A = W.Factions->Get(0);
  TFaction* B = W.Factions->Get(1);
  TFaction* C = W.Factions->Get(2);
  // Relations are kept by faction UID.
  for (TFaction* F : {A, B, C}) W.Relations.AddColumn(F->UID, RelationUnset);
  W.Relations.SetValueByKeys(-60, A->UID, B->UID);
  W.Relations.SetValueByKeys(-60, B->UID, C->UID);
  AddCity(W, A, 0, 2);
  AddCity(W, B, 3, 3);
  AddCity(W, B, 5, 1);
  AddCity(W, C, 6, 2);
  B->SetCapital(3, 1);
  FactionDefs->Get(1)->ForeignEntryKind = ForeignEntryKind;
  B->StrongestEnemy = A;
  A->StrongestEnemy = B;
  for (TFaction* F : {A, B, C}) {
    F->SetMoney(5000);
    F->SetMorale(60);
    F->SetVP(100);
    F->SetWSU(300);
    for (const char* Tag : {"AAA", "BBB", "CCC"}) F->AddFacVar(Tag, 40);
  }
  for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) B->AddUnitPool(D, 4);
  B->ChangeRemplNumber("AAA", 5, false, 8);
  for (int32_t U : Picks) {
    TActorPoolRec P;
    P.MaxUse = 1 + Vary % 3;
    P.ResetFreq = Vary % 4;
    P.Title = "$Option";
    P.MsgString = "Used";
    P.Param1 = (Vary * 7) % 120 - 10;
    P.Param2 = Vary % 9;
    P.Param3 = Vary % 5;
    P.Cost[astMoney] = (Vary % 5) * 10 - (Vary % 11 == 0 ? 999 : 0);
    P.Cost[astMorale] = Vary % 6;
    P.Cost[astVP] = Vary % 7 - 1;
    P.Cost[astWSU] = Vary % 3;
    P.Cost[astInflation] = Vary % 4;
    B->SetActorPool(U, P);
  }
  TActorPoolRec Free;
  Free.MaxUse = 1;
  Free.Param1 = 25 + Vary % 100;
  Free.MsgString = "Released";
  A->SetActorPool(5023, Free);
  TComplexActor Exchange;
  Exchange.Count = 1;
  A->ChangeComplexActorBuilt(5023, Exchange);
}

inline std::string Stacks(const TFaction& F) {
  std::string S;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U)
        S += std::to_string(G->UID) + ":" + std::to_string(E->UID) + ":" + std::to_string(E->Hits) + ":" +
             std::to_string(E->Cohesion) + ";";
  return S;
}

// What the phase may not change of a faction that did not send the requests: its stacks,
// stocks, requests, capitals and pools. Its messages and its foreign entry are left out (the
// options of others move them), and so are its conscripts (the prisoners others release).
// With Exchange (the faction bought the exchange of prisoners at no cost) the prisoners it
// holds, its faction variables, are left out too, and its exchange request's use.
inline std::string Fingerprint(TFaction& F, bool Exchange) {
  std::string S = Stacks(F);
  TAssetVector A{};
  F.GetAssets(A);
  A[astForeignEntry] = 0;
  A[astConscript] = 0;
  for (int32_t V : A.Items) S += std::to_string(V) + ",";
  for (int32_t I = 0; I < F.ActorRequests.Count(); ++I) {
    const int32_t UID = F.ActorRequests.Keys.GetInt(I);
    std::string Text = F.ActorRequests.Values[I];
    if (Exchange && UID == 5023) {
      TComplexActor R;
      TFaction::StrToComplexActor(Text, R);
      R.I2 = 0;
      Text = TFaction::ComplexActorToStr(R);
    }
    S += std::to_string(UID) + "=" + Text + ";";
  }
  S += F.Capitals.Serialize() + F.ActorPools.Values.Text();
  if (!Exchange) S += F.FacVars.Serialize();
  return S;
}

// The faction variables by name: the prisoners a faction holds, by the nation they belong to.
inline std::map<std::string, int32_t> Prisoners(const TFaction& F) {
  std::map<std::string, int32_t> M;
  for (int32_t I = 0; I < F.FacVars.Count(); ++I) {
    const std::string Key = F.FacVars.GetKeyFromIndex(I);
    M[Key] = F.FacVars.GetIntValue(Key, 0, 0);
  }
  return M;
}

// Whether no prisoner count grew or appeared: a release only lowers them (a count released
// to nothing goes).
inline bool OnlyReleased(const std::map<std::string, int32_t>& Before, const std::map<std::string, int32_t>& After) {
  for (const auto& [Tag, N] : After) {
    const auto It = Before.find(Tag);
    if (It == Before.end() || N > It->second || N < 0) return false;
  }
  return true;
}

}  // namespace actorfuzz
