// The whole-map rebuild of the region commons as the game's refresh runs it.
#pragma once

class TListRegions;
class TRegionCmns;

// TRegionCmns::BaseUpdates, then with Harbors TRegionCmns::BlockadeUpdates, the harbour pass
// walking only the views the rebuild found not empty. What BaseUpdates answers.
bool RebuildCommons(TRegionCmns& Cmns, bool Harbors);

// The last whole-map rebuild found every common's lists and records and every view's siege
// flag as its collection would make them, and left them as they stood.
bool LastRebuildStood();

// Every link of every region of the map leads to a region of the map (false without a map).
bool MapLinksStayOnMap();
// The list holds one view of every region of the map and no other, each where its index
// answers for its region. With the map's links staying on it, the views of every view's
// neighbours are then all made: TListRegions::AddAdjacentRegions has nothing to make.
bool ViewsEveryRegion(const TListRegions& Views);
