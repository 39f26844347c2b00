// Fuzz target of the game-actor phase: arbitrary request lists of one faction of a small world
// (three factions at war, stacks, cities, actor pools for every historical option and
// purchase), run through the host's pre-turn game-actor phase and its end-of-turn reset of
// the generic options. Each input line is one request: its first byte picks the actor UID
// (unit definitions, historical, generic and complex options, or a raw number), the rest is
// the request's text. After each run the two other factions must be as they were, except for
// what the prisoner exchange, foreign entry and messages may change.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobTypes.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "fuzz/FuzzDefs.h"
#include "fuzz/FuzzLog.h"
#include "fuzz/HostFuzz.h"
#include "host/UHost.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "tests/support/PickRunner.h"

namespace {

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

std::unique_ptr<TScriptRunner> MakePick(TWorld&) { return std::make_unique<TFirstCityPick>(); }

TAreas FuzzAreas;

void AddCity(TWorld& W, TFaction* F, int32_t Region, int32_t Level) {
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

std::string Stacks(const TFaction& F) {
  std::string S;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U)
        S += std::to_string(G->UID) + ":" + std::to_string(E->UID) + ":" + std::to_string(E->Hits) + ":" +
             std::to_string(E->Cohesion) + ";";
  return S;
}

// What the phase may not change of a faction that asked for nothing.
std::string Fingerprint(TFaction& F) {
  std::string S = Stacks(F);
  TAssetVector A{};
  F.GetAssets(A);
  A[astForeignEntry] = 0;
  A[astConscript] = 0;  // the exchange of prisoners pays conscripts
  for (int32_t V : A.Items) S += std::to_string(V) + ",";
  for (int32_t I = 0; I < F.ActorRequests.Count(); ++I)
    S += std::to_string(F.ActorRequests.Keys.GetInt(I)) + "=" + F.ActorRequests.Values[I] + ";";
  S += F.Capitals.Serialize() + F.ActorPools.Values.Text();
  return S;
}

void Setup() {
  fuzzlog::ToPrivateFolder("actors_log");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  BuildFuzzDefinitions();
  auto A = std::make_unique<TArea>();
  for (int32_t R = 0; R < 8; ++R) A->AddInt(R);
  FuzzAreas.Add(std::move(A));
  Areas = &FuzzAreas;
  for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) ListUnitDefs->Get(D)->Area = D == 3 ? -1 : 0;
  ListUnitDefs->Get(1)->RaiseRule = 7;
  MakeScriptEngine = &MakePick;
}

const int32_t Picks[] = {0, 1, 2, 3, 4, 5000, 5003, 5005, 5006, 5007, 5008, 5012, 5015, 5016, 5017,
                         5018, 5019, 5020, 5022, 5023, 5024, 5025, 5050, 5100, 5101, 5102, 9999, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (Setup(), true);
  (void)Ready;
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  ResetReporterState();
  TerminateOnCritical = false;
  DebugLevel = 3;
  FullDebug = Size > 0 && (Data[0] & 1);
  fuzzlog::Trim();
  ResetGameUIDs();
  RandSeed = 1861;

  hostfuzz::TFuzzGame Game;
  TWorld& W = Game.W;
  W.Relations.AddColumn(0, -999);
  W.Relations.AddColumn(1, -999);
  W.Relations.AddColumn(2, -999);
  W.Relations.SetValueByKeys(-60, 0, 1);
  W.Relations.SetValueByKeys(-60, 1, 2);
  TFaction* A = W.Factions->Get(0);
  TFaction* B = W.Factions->Get(1);
  TFaction* C = W.Factions->Get(2);
  using hostfuzz::AddStack;
  AddStack(A, 0, {0, 1, 2});
  AddStack(B, 3, {0, 0, 2});
  AddStack(B, 4, {1, 3});
  AddStack(C, 6, {0, 1});
  AddCity(W, A, 0, 2);
  AddCity(W, B, 3, 3);
  AddCity(W, B, 5, 1);
  AddCity(W, C, 6, 2);
  B->SetCapital(3, 1);
  FactionDefs->Get(1)->ForeignEntryKind = Size > 1 ? Data[1] % 4 : 0;
  B->StrongestEnemy = A;
  A->StrongestEnemy = B;
  for (TFaction* F : {A, B, C}) {
    F->SetMoney(5000);
    F->SetMorale(60);
    F->SetVP(100);
    F->SetWSU(300);
    F->AddFacVar("AAA", 40);
    F->AddFacVar("CCC", 40);
  }
  for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) B->AddUnitPool(D, 4);
  B->ChangeRemplNumber("AAA", 5, false, 8);
  // Pools of every option: the input's second byte varies their amounts.
  const int32_t Vary = Size > 1 ? Data[1] : 0;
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
    A->SetActorPool(5023, P);
  }
  // A bought the exchange too, so that the payout runs both ways.
  TComplexActor Exchange;
  Exchange.Count = 1;
  A->ChangeComplexActorBuilt(5023, Exchange);

  // B's requests, one a line.
  size_t I = std::min<size_t>(Size, 2);
  int32_t Lines = 0;
  while (I < Size && Lines < 2000) {
    size_t End = I;
    while (End < Size && Data[End] != '\n') ++End;
    if (End > I) {
      const int32_t UID = Picks[Data[I] % (sizeof(Picks) / sizeof(Picks[0]))];
      B->ActorRequests.Add(UID, std::string(reinterpret_cast<const char*>(Data) + I + 1, End - I - 1));
      ++Lines;
    }
    I = End + 1;
  }

  const std::string BeforeC = Fingerprint(*C);
  const std::string StacksA = Stacks(*A);
  {
    THost Host(Game);
    if (!Host.CheckGameActorsTransaction()) std::abort();
    if (!Host.ResetGenericOptionsTransaction()) std::abort();
  }
  // C asked for nothing and bought no exchange: nothing of it changes but its messages and its
  // foreign entry. A's exchange request is marked used; the rest of it stays.
  if (Fingerprint(*C) != BeforeC) std::abort();
  // A paid for its own exchange: its stocks may differ by that; its stacks may not.
  if (Stacks(*A) != StacksA) std::abort();
  // The generic options live for one turn.
  for (int32_t K = 0; K < B->ActorRequests.Count(); ++K) {
    const int32_t UID = B->ActorRequests.Keys.GetInt(K);
    if (UID >= 5025 && UID <= 5050) std::abort();  // the end-of-turn reset removes them all
  }
  return 0;
}
