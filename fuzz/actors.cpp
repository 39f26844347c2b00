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
#include <iterator>
#include <string>

#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "fuzz/ActorFuzz.h"
#include "fuzz/FuzzDefs.h"
#include "fuzz/FuzzLog.h"
#include "fuzz/HostFuzz.h"
#include "host/UHost.h"
#include "regions/UWorld.h"

namespace {

void Setup() {
  fuzzlog::ToPrivateFolder("actors_log");
  TerminateOnCritical = false;
  DebugLevel = 3;
  Application.SetHaltHandler([](int32_t) {});
  BuildFuzzDefinitions();
  actorfuzz::Setup();
}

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
  TFaction* A = W.Factions->Get(0);
  TFaction* B = W.Factions->Get(1);
  TFaction* C = W.Factions->Get(2);
  using hostfuzz::AddStack;
  AddStack(A, 0, {0, 1, 2});
  AddStack(B, 3, {0, 0, 2});
  AddStack(B, 4, {1, 3});
  AddStack(C, 6, {0, 1});
  // The input's second byte varies the options' amounts and B's kind of foreign entry.
  actorfuzz::Prepare(W, Size > 1 ? Data[1] : 0, Size > 1 ? Data[1] % 4 : 0);

  // B's requests, one a line.
  size_t I = std::min<size_t>(Size, 2);
  int32_t Lines = 0;
  while (I < Size && Lines < 2000) {
    size_t End = I;
    while (End < Size && Data[End] != '\n') ++End;
    if (End > I) {
      const int32_t UID = actorfuzz::Picks[Data[I] % std::size(actorfuzz::Picks)];
      B->ActorRequests.Add(UID, std::string(reinterpret_cast<const char*>(Data) + I + 1, End - I - 1));
      ++Lines;
    }
    I = End + 1;
  }

  const std::string BeforeA = actorfuzz::Fingerprint(*A, true), BeforeC = actorfuzz::Fingerprint(*C, false);
  const auto PrisonersA = actorfuzz::Prisoners(*A);
  {
    THost Host(Game);
    if (!Host.CheckGameActorsTransaction()) std::abort();
    if (!Host.ResetGenericOptionsTransaction()) std::abort();
  }
  // C asked for nothing and bought no exchange: nothing of it changes but its messages and its
  // foreign entry. A bought the exchange at no cost: beyond that it may only have released
  // prisoners, gained conscripts and marked its request used.
  if (actorfuzz::Fingerprint(*C, false) != BeforeC) std::abort();
  if (actorfuzz::Fingerprint(*A, true) != BeforeA) std::abort();
  if (!actorfuzz::OnlyReleased(PrisonersA, actorfuzz::Prisoners(*A))) std::abort();
  // The generic options live for one turn.
  for (int32_t K = 0; K < B->ActorRequests.Count(); ++K) {
    const int32_t UID = B->ActorRequests.Keys.GetInt(K);
    if (UID >= 5025 && UID <= 5050) std::abort();  // the end-of-turn reset removes them all
  }
  return 0;
}
