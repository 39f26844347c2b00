// Structures: the built installations of a region (cities, forts, depots, harbours,
// production sites and the other kinds the structure definitions describe). A faction's
// view of a region owns its structures there; the region common lists every faction's
// structures of the region without owning them. Saved as "{StrucList}" of "{Structure}"
// blocks inside the faction's "{Region}" block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobTypes.h"
#include "core/UKeyedLists.h"
#include "platform/UStringList.h"

class TLineSpan;
class TStrucDef;
class TFaction;
class TRegion;
class TStructures;
class TTextWriter;

// The record a structure is created from.
struct TStructureStruc {
  int32_t UID = -2;  // -2 asks for a new game UID
  int32_t StrucDefUID = 0;
  int32_t FactionUID = 0;
  int32_t Level = 1;
  std::string Name;  // "_genName" stands for the definition's name
  std::string Text;
};

namespace UStructures {
// UID -2, the definition and faction given, level 1, the definition's name.
void MakeStructureStruc(int32_t StrucDefUID, int32_t FactionUID, TStructureStruc& R);
}  // namespace UStructures

class TStructure : public TObject {
public:
  // A structure of the record, in List (which may be nil: it is set when the structure is
  // added to one). With SetDays its construction is still to be done, else it is complete.
  TStructure(TStructures* List, const TStructureStruc& R, bool SetDays);
  // A structure read from its "{Structure}" block; nil when the block could not be read.
  static std::unique_ptr<TStructure> CreateFromList(TStructures* List, const TStringList& Lines);
  static std::unique_ptr<TStructure> CreateFromList(TStructures* List, TLineSpan Lines);
  // A copy read from the source's own block, then given a new game UID; no list yet.
  static std::unique_ptr<TStructure> CreateCopy(const TStructure& Source);

  TStructures* StrucList = nullptr;
  // The twelve integers of the record, in record order.
  int32_t UID = 0;
  int32_t StrucDefUID = 0;
  int32_t Level = 0;
  int32_t DaysLeft = 0;      // construction days left; 0 completed
  int32_t FactionUID = 0;    // 0 stands for the local player's faction once linked
  int32_t SiegePts = 0;
  int32_t Active = 0;
  int32_t Producing = 1;     // the site works this turn
  int32_t Reserved1 = 0;     // kept as read
  int32_t FacDefUID = 0;     // the owner's faction definition, set when linked
  int32_t UpgradeOrder = 0;  // 0 none, 1 to "UpgradeTo1", 2 to "UpgradeTo2"
  int32_t Reserved2 = 0;     // kept as read
  std::string Name, Text;
  TDoubleList InputList, OutputList;  // merchandise UID -> quantity, rebuilt on request
  TFaction* StrucFaction = nullptr;

  // The definition of StrucDefUID; nil (after the definition list's report) when none.
  TStrucDef* GetStrucDef() const;
  TStructures* GetStrucList() const { return StrucList; }
  // StrucFaction := the faction of FactionUID (0: the local player's faction).
  void LinkFaction();
  void SetFactionUID(int32_t V);
  // The owner's view of the list's region (never created); nil, reported, when missing.
  TRegion* GetRegion() const;

  int32_t GetKind() const;
  bool IsHarbor() const;
  bool IsCity() const;
  bool IsFort() const;
  bool IsDepot() const;
  bool IsExclusive() const;
  bool CanDuplicate() const;
  bool IsInCityScape() const;
  bool IsSubKind1() const;
  bool IsSubKind2() const;
  bool IsSubKind3() const;
  bool IsCompleted() const { return DaysLeft == 0; }
  bool IsConstructionPending() const;  // construction not begun
  bool IsInConstruction() const { return !IsCompleted() && !IsConstructionPending(); }
  bool CanBeRazed() const;
  // A fort is breached when its siege points reach its level, any other structure as soon
  // as it has siege points.
  bool IsBreached() const;
  // A city, fort or harbour is always active: its flag is set first.
  bool IsActive();
  void UpdateActive(bool Wanted);
  void SetLevel(int32_t V);  // clamped to 1 .. the definition's "MaxLevel"
  bool IsProducing() const { return Producing == 1; }
  std::string GetAttributes() const;
  bool HasAttribute(const std::string& Name) const;
  // 1 for an entry of one word, else its second word as an integer; 0 when absent.
  int32_t GetAttributeParam(const std::string& Name) const;
  bool IsSupplyCenter() const;
  int32_t GetUpgradeTo1() const;
  int32_t GetUpgradeTo2() const;
  int32_t GetSupplyOut() const;
  int32_t GetAmmoOut() const;
  int32_t GetPowerOut() const;
  int32_t GetSupplyCapacity() const;
  // Kind 0 land, 1 air, anything else naval; the weight shrinks with the level.
  int32_t GetBuildWeight(int32_t Kind) const;
  // The definition's needs of serviles, peasants, workers, middle, upper class, aristocrats.
  std::array<int32_t, 6> GetClassNeeds() const;
  TAssetVector GetInputAssets() const;
  TAssetVector GetOutputAssets() const;
  // Clears List and, for a vector not all zero, fills it with the amounts by merchandise.
  void GetInputAssetMerchs(TDoubleList& List) const;
  void GetOutputAssetMerchs(TDoubleList& List) const;
  // The definition's merchandise lists; nil without a definition.
  const TDoubleList* GetInputMerchs() const;
  const TDoubleList* GetOutputMerchs() const;
  bool HasInputs() const;
  bool HasOutputs() const;
  // ---- production figures the faction production reads ----
  // The staff the region's classes give the structure, for its definition's needs against
  // those of every structure of the region: peasants taken from peasants (P1), from spare
  // workers (P2) and from serviles (P3); workers from workers (W1), spare peasants (W2) and
  // serviles (W3); middle class (M1).
  struct TWorkforce {
    int32_t P1 = 0, P2 = 0, P3 = 0, W1 = 0, W2 = 0, W3 = 0, M1 = 0;
  };
  TWorkforce GetWorkforce() const;
  // Percent of full output that the staff allows (replacements work at their definition's
  // rate).
  int32_t GetWorkforceEfficiency() const;
  // The transport value of the region, doubled at a supply source, else with the best
  // supply source's; 0 with none.
  int32_t GetTransportFactor() const;
  // The region owner's modifier and ruler on structure output, percent.
  int32_t GetRulerFactor() const;
  // The output percentage: workforce, morale, loyalty (or the population's behaviour),
  // transport and ruler together.
  int32_t GetProdPercent() const;
  // The population's behaviour percentage of production in a national region, else 100.
  int32_t GetProdCoeff() const;
  int32_t GetInputPercent() const;
  // The inputs (the site's upkeep) and outputs by merchandise, scaled by their percentages;
  // rebuilt into InputList and OutputList.
  const TDoubleList& GetInputList();
  const TDoubleList& GetOutputList();
  // A site with inputs produces when its owner can pay them and it is near a supply source.
  bool CanProduce();
  // Pays the inputs when the site can produce; false (nothing paid) otherwise.
  bool ConsumeInputs();
  // ---- end of production figures the faction production reads ----

  // Appends the "{Structure}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Reads one "{Structure}" block; false (reported) when it is not one.
  bool UnSerialize(const TStringList* Lines);
  bool UnSerialize(TLineSpan Lines);

private:
  TStructure() = default;
  // The twelve integer fields in record order.
  int32_t* IntSlot(int32_t I);
};

// A list of structures. A view's list owns its structures; the region common's list only
// refers to them (Owns false).
class TStructures {
public:
  explicit TStructures(int32_t RegionUID, bool Owns = true);
  ~TStructures();
  // One per view of a region, made and freed with a game: room from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  TStructures(const TStructures&) = delete;
  TStructures& operator=(const TStructures&) = delete;

  int32_t ListRegionUID = -1;
  // The map particles of the region's structures belong to the front end, which is not
  // built; the list carries none yet.

  bool OwnsObjects() const { return FOwns; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The structure at a position; nil outside the list.
  TStructure* Get(int32_t Index) const;
  // Empties the list, freeing the structures when it owns them.
  void Clear();
  // Appends without any test (the region common's collection of the views' structures).
  void AddRef(TStructure* S);
  // Takes a structure out of an owning list without freeing it.
  std::unique_ptr<TStructure> Extract(TStructure* S);

  TStructure* FindByDef(int32_t StrucDefUID) const;
  // Appends the structure unless a structure of the same definition is already here and
  // the definition accepts no duplicate; then the region common is rebuilt. False when
  // refused (reported only with Report): the structure then stays the caller's, who frees it.
  bool AddStruc(std::unique_ptr<TStructure>& S, bool Report);
  TStructure* GetHarbor() const;
  TStructure* GetFort() const;
  TStructure* GetCity() const;
  TStructure* GetDepot() const;
  TStructure* GetCityScapeStruc() const;
  // The fort, else the city, else the depot, else the first structure; nil when empty.
  TStructure* GetMainStruc() const;
  bool HasKind(int32_t Kind) const;
  bool HasSubKind(int32_t SubKind) const;
  bool HasAttribute(const std::string& Name) const;
  // The largest parameter of the attribute; MinInt for an empty list.
  int32_t GetMaxAttributeParam(const std::string& Name) const;
  // Clears List, adds every structure with the attribute from the last to the first, and
  // answers the first in list order (nil when none).
  TStructure* GetStrucsWithAttribute(const std::string& Name, std::vector<TStructure*>& List) const;
  // True when some structure has exactly that name.
  bool HasStrucNamed(const std::string& Name) const;

  // Appends the "{StrucList}" block; false for no list.
  bool Serialize(TStringList* Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Adds the structures of a "{StrucList}" block; false (reported) when it is not one.
  bool UnSerialize(const TStringList* Lines);
  bool UnSerialize(TLineSpan Lines);

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  // AddStruc without the rebuild of the region common.
  bool Append(std::unique_ptr<TStructure>& S, bool Report);
  void RebuildCommon() const;
  std::vector<TStructure*> FItems;
  bool FOwns = true;
};
