// What the economy module and the resource entries ask of a running game (its factions, the
// merchandises, the commerce ships), reached through an interface owned here so that the
// database depends on nothing above it. The game simulation implements it.
#pragma once

#include <cstdint>
#include <vector>

class TFaction;  // a faction of the game (factions subsystem); opaque here
class TArea;
class TMerchandises;
class TEcoResourceInfos;

using TFactionRefs = std::vector<TFaction*>;
using TEcoResourceRefs = std::vector<TEcoResourceInfos*>;  // entries referred to, not owned

class TEcoWorld {
public:
  virtual ~TEcoWorld() = default;
  virtual TMerchandises* GetMerchandises() const = 0;
  // The faction list: count, access by position (a bad position raises the list's error),
  // lookup by UID (nil when none; with Report a miss is a critical report).
  virtual int32_t FactionCount() const = 0;
  virtual TFaction* GetFaction(int32_t Index) const = 0;
  virtual TFaction* GetFactionByUID(int32_t UID, bool Report) const = 0;
  virtual int32_t GetFactionUID(const TFaction* Faction) const = 0;
  virtual int32_t GetFactionKind(const TFaction* Faction) const = 0;
  // The merchandises of the faction's own game.
  virtual TMerchandises* GetFactionMerchandises(const TFaction* Faction) const = 0;
  // Appends the faction's sold entries of the area (they stay the faction's).
  virtual void GetSoldResList(TFaction* Faction, TEcoResourceRefs& List, int32_t AreaUID,
                              bool Trim, bool Clear, bool Extra) = 0;
  // True when either of the faction's trade-area lists holds Area.
  virtual bool HoldsTradeArea(const TFaction* Faction, const TArea* Area) const = 0;
  // Appends, once each, the factions with commerce ships in the region.
  virtual void GetCommerceShipFactions(int32_t RegionUID, TFactionRefs& List, bool Clear) = 0;
  // Commerce ships in the naval stacks of the faction's view of the region; 0 without a view.
  virtual int32_t GetCommerceShipsNb(TFaction* Faction, int32_t RegionUID) = 0;
};

// The running game; nil while no game exists.
extern TEcoWorld* EcoWorld;
