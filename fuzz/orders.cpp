// Fuzz target of the orders merge: arbitrary bytes as the orders file of one faction of a small
// world (three factions, six stacks, fifteen units), read and merged by the turn host's five
// merge phases. The first byte chooses the form: bit 0 zipped, bit 1 the bytes spliced into
// the faction's own valid record in place of one of its lines (the second byte picks it), else
// the bytes are the whole file. After each run no faction may hold more elements than before,
// nor any element it did not have, and the two other factions must be as they were.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/UQorZip.h"
#include "forces/USubUnit.h"
#include "fuzz/HostFuzz.h"
#include "platform/UZipArchive.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"

namespace {

void AddCity(TFaction* F, int32_t Region) {
  TRegion* V = F->Regions.Fetch(Region, true);
  TStructureStruc R;
  UStructures::MakeStructureStruc(0, F->UID, R);
  auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, false);
  V->RegionStructures->AddStruc(S, false);
}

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
  static const bool Ready = (hostfuzz::Setup("orders"), ZipExtractLimit = 1u << 20, true);
  (void)Ready;
  hostfuzz::StartRun();
  fuzzlog::Trim();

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
  AddCity(B, 3);
  AddCity(A, 0);

  // The orders file of B.
  const uint8_t Mode = Size > 0 ? Data[0] : 0;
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
  {
    THost Host(Game);
    Host.ReadOrdersFiles();
    if (Host.CheckStructures() && Host.CheckRegions() && Host.CheckGroups() && Host.CheckUnits())
      Host.UpdatesBeforeGameLogic();
  }
  // No element of B that it did not have, none more; the others as they were.
  for (int32_t UID : ElementUIDs(*B))
    if (!BeforeB.count(UID)) std::abort();
  if (Holdings(*A) != BeforeA || Holdings(*C) != BeforeC) std::abort();
  return 0;
}
