// The whole-map rebuild of the region commons as the game's refresh runs it.
#pragma once

class TRegionCmns;

// TRegionCmns::BaseUpdates, then with Harbors TRegionCmns::BlockadeUpdates, the harbour pass
// walking only the views the rebuild found not empty. What BaseUpdates answers.
bool RebuildCommons(TRegionCmns& Cmns, bool Harbors);
