// The treaties in force between factions, saved as one line of the game file header: for
// every pair of factions (keyed by faction UID) the UIDs of the treaties both belong to, and
// the treaty items themselves. The diplomatic items grow with the factions' diplomacy; until
// they exist the items' part of the line is carried unchanged from file to file.
#pragma once

#include <cstdint>
#include <string>

#include "core/USymMatrix.h"

class TGameSim;

// Next UID of a diplomatic item; saved on line 26 of the game file header.
extern int32_t NextDiploItemUID;

class TTreatyMatrix {
public:
  explicit TTreatyMatrix(TGameSim* AGameSim) : GameSim(AGameSim) {}

  TIntListSymMatrix Matrix;
  // The text of the treaty items, as the file held it.
  std::string TreatiesText;
  TGameSim* GameSim;

  // A new key with empty cells.
  void AddFaction(int32_t FactionUID);
  // "[TMILM]" matrix "[TMILM]" "[TMTDB]" treaties "[TMTDB]".
  std::string Serialize() const;
  // Reads that text; false after an error report when the markers are missing.
  bool UnSerialize(const std::string& S);
};
