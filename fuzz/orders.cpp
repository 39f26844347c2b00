// Fuzz target of the orders merge and the game-actor phase after it: arbitrary bytes as the
// orders file of one faction of a small world (three factions, six stacks, fifteen units,
// cities, actor pools of every option), read and merged by the turn host's five merge phases,
// then the faction's requests (those of its file) run through the pre-turn game-actor phase
// and the end-of-turn removal of the generic options. The first byte chooses the form: bit 0
// zipped, bit 1 the bytes spliced into the faction's own valid record in place of one of its
// lines (the second byte picks it; its requests are line 80), else the bytes are the whole
// file; its upper six bits vary the options' amounts and the faction's kind of foreign entry.
// After the merge no faction may hold more elements than before, nor any element it did not
// have, and the two other factions must be as they were; after the game actors the other
// factions may have changed only by the exchange of prisoners, foreign entry and messages,
// the faction's own elements are all still there, and no generic option is left.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UQorZip.h"
#include "forces/USubUnit.h"
#include "fuzz/ActorFuzz.h"
#include "fuzz/HostFuzz.h"
#include "platform/UZipArchive.h"

namespace {

// Every element of the faction with its state, sorted.
std::vector<std::string> Holdings(const TFaction& F) {
  std::vector<std::string> R;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U)
        R.push_back(std::to_string(G->UID) + ":" + std::to_string(U->UID) + ":" + std::to_string(E->UID) + ":" +
                    std::to_string(E->Hits) + ":" + std::to_string(E->Experience) + ":" + std::to_string(E->Cohesion));
  std::sort(R.begin(), R.end());
  return R;
}

std::set<int32_t> ElementUIDs(const TFaction& F) {
  std::set<int32_t> S;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U) S.insert(E->UID);
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (hostfuzz::Setup("orders"), actorfuzz::Setup(), ZipExtractLimit = 1u << 20, true);
  (void)Ready;
  hostfuzz::StartRun();
  fuzzlog::Trim();
  RandSeed = 1861;

  hostfuzz::TFuzzGame Game;
  TFaction* A = Game.A();
  TFaction* B = Game.B();
  TFaction* C = Game.C();
  using hostfuzz::AddStack;
  AddStack(A, 0, {0, 1, 2});
  AddStack(B, 3, {0, 0, 2});
  AddStack(B, 3, {4, 1});
  AddStack(B, 4, {1, 3});
  AddStack(C, 6, {0, 1});
  AddStack(C, 7, {4, 0, 1});
  // The orders file of B.
  const uint8_t Mode = Size > 0 ? Data[0] : 0;
  actorfuzz::Prepare(Game.W, Mode >> 2, (Mode >> 2) % 4);
  std::string Text;
  if (Mode & 2) {
    TStringList Own;
    B->Serialize(Own);
    const std::string Bytes(reinterpret_cast<const char*>(Data) + std::min<size_t>(Size, 2), Size - std::min<size_t>(Size, 2));
    const int32_t At = Size > 1 ? Data[1] % Own.Count() : 0;
    Own.SetStrings(At, Bytes);
    Text = Own.Text();
  } else {
    Text.assign(reinterpret_cast<const char*>(Data) + std::min<size_t>(Size, 1), Size - std::min<size_t>(Size, 1));
  }
  if (Mode & 1) {
    const hostfuzz::fs::path Member = hostfuzz::Work() / "member.tmp";
    if (std::FILE* F = std::fopen(Member.c_str(), "wb")) {
      std::fwrite(Text.data(), 1, Text.size(), F);
      std::fclose(F);
    }
    const hostfuzz::fs::path Orders = hostfuzz::OrdersPath();
    hostfuzz::fs::remove(Orders);
    std::string Why;
    Plat::ZipAddFiles(Orders.string(), {{Member.string(), "Game~BBB.tmp"}}, ZipPassword, nullptr, Why);
    hostfuzz::fs::remove(Member);
  } else {
    hostfuzz::WriteOrders(Text);
  }

  const std::vector<std::string> BeforeA = Holdings(*A), BeforeC = Holdings(*C);
  const std::set<int32_t> BeforeB = ElementUIDs(*B);
  THost Host(Game);
  Host.ReadOrdersFiles();
  const bool Merged = Host.CheckStructures() && Host.CheckRegions() && Host.CheckGroups() && Host.CheckUnits() &&
                      Host.UpdatesBeforeGameLogic();
  // No element of B that it did not have, none more; the others as they were.
  for (int32_t UID : ElementUIDs(*B))
    if (!BeforeB.count(UID)) std::abort();
  if (Holdings(*A) != BeforeA || Holdings(*C) != BeforeC) std::abort();
  if (!Merged) return 0;

  // The requests of B's file, executed; a phase that fails would abort the turn.
  const std::vector<std::string> MergedB = Holdings(*B);
  const std::string OthersA = actorfuzz::Fingerprint(*A, true), OthersC = actorfuzz::Fingerprint(*C, false);
  const auto PrisonersA = actorfuzz::Prisoners(*A);
  if (!Host.CheckGameActorsTransaction() || !Host.ResetGenericOptionsTransaction()) std::abort();
  if (actorfuzz::Fingerprint(*A, true) != OthersA || actorfuzz::Fingerprint(*C, false) != OthersC) std::abort();
  if (!actorfuzz::OnlyReleased(PrisonersA, actorfuzz::Prisoners(*A))) std::abort();
  // B only gains: raised units come in new stacks, every element it had is there as it was.
  const std::vector<std::string> AfterB = Holdings(*B);
  if (!std::includes(AfterB.begin(), AfterB.end(), MergedB.begin(), MergedB.end())) std::abort();
  for (TFaction* F : {A, B, C})
    for (int32_t K = 0; K < F->ActorRequests.Count(); ++K) {
      const int32_t UID = F->ActorRequests.Keys.GetInt(K);
      if (UID >= 5025 && UID <= 5050) std::abort();
    }
  return 0;
}
