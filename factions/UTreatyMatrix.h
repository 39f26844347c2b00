// The treaties in force between factions, saved as one line of the game file header: for
// every pair of factions (keyed by faction UID) the UIDs of the treaties both belong to, and
// the treaty items themselves, which the matrix owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/USymMatrix.h"
#include "factions/UDiplomacy.h"

class TWorld;

class TTreatyMatrix {
public:
  // An empty matrix and treaty list of the game.
  explicit TTreatyMatrix(TWorld* AGameSim) : Treaties(AGameSim), GameSim(AGameSim) {}

  // Every pair of keys (a key with itself included) has a cell: the UIDs of the treaties in
  // force between them, a treaty's UID standing once in the cell of every pair of its
  // participants.
  TIntListSymMatrix Matrix;
  TDiploItemList Treaties;
  TWorld* GameSim;

  // A new key with empty cells.
  void AddFaction(int32_t FactionUID);
  // Enters the treaty into the cell of every pair of its participants and takes it. A treaty
  // of fewer than two participants, or naming a faction without key, is refused (reported):
  // the caller keeps it.
  void AddTreaty(std::unique_ptr<TDiploItem>& Treaty);
  // Removes the treaty's UID from its cells and frees it; false (reported) when no treaty has
  // that UID.
  bool DeleteTreaty(int32_t UID);
  TDiploItem* GetTreaty(int32_t UID) const { return Treaties.FindByUID(UID); }
  // The cell of the two factions (either order); nil when either is no key.
  TIntegerList* GetTreatyUIDs(int32_t FacA, int32_t FacB) const;
  // The treaties of the cell, in its order; a UID without treaty item is left out (reported).
  void GetTreatyList(int32_t FacA, int32_t FacB, TDiploItemRefs& List) const;
  TWorld* GetGameSim(bool Silent) const;

  // "[TMILM]" matrix "[TMILM]" "[TMTDB]" treaties "[TMTDB]".
  std::string Serialize();
  // Reads that text; false after an error report when the markers are missing or the matrix
  // is malformed.
  bool UnSerialize(const std::string& S);
};
