// The orders files of a hosted turn: every faction's orders file read into a request faction
// (its own record standing in when it sent none of this turn), and the first five pre-turn
// phases, which merge the request factions into the world.
//
// An orders file comes from outside: a player's program, or anyone who can drop a file into
// the game folder. Only what a player decides is taken from it (orders, paths along the map's
// links, usable special orders, rules of engagement, cleaned names, structure requests under
// the building rules, tax rates, actor requests, sales and purchases, the faction's own AI
// level). Everything else (hits, experience, cohesion, stocks, elements) stays the world's: a
// unit takes back only elements its faction had this turn, by UID, each once, as the world
// holds them. A file that cannot be trusted is refused with the reason on the host log and
// counts as no orders; nothing read from it can end the host.
#include "host/UHost.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <string>

#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/UMerchandise.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UMovementRules.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHostFiles.h"
#include "host/UHostOrders.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// The writing turn of a record: line 16 of an orders file, counting its "{Faction}" line as 0.
constexpr int32_t OrdersTurnLine = 16;
// The highest AI level a faction may be handed to.
constexpr int32_t MaxAILevel = 4;
// The highest wait delay an order may set, in days.
constexpr int32_t MaxWaitDelay = 360;
// Special orders are numbered below this.
constexpr int32_t SpecOrderLimit = 256;

std::string FolderOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? std::string() : FileName.substr(0, At);
}

std::string RegionName(int32_t RegionUID) {
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return "InvalidString";
  return RegionDefs->Get(RegionUID)->Name;
}

// A message's localized text; its key where the texts give none.
std::string LocalOrKey(const std::string& Key) {
  const std::string T = LocalText(Key);
  return T.empty() ? Key : T;
}

bool IsRegion(int32_t RegionUID) { return RegionDefs && RegionUID >= 0 && RegionUID < RegionDefs->Count(); }

const TStrucDef* StrucDefOf(int32_t Def) {
  return StrucDefs && Def >= 0 && Def < StrucDefs->Count() ? StrucDefs->Get(Def) : nullptr;
}

// While an orders file is read: faction look-ups go to the request factions, no game UID is
// drawn (the file's UIDs keep their values) and no report of the reader ends the host.
class TOrdersReading {
public:
  TOrdersReading(TWorld& W, TFactions* Requests)
      : FW(W), FOldList(W.RequestFactions), FOldFreeze(FreezeGameUIDs) {
    W.RequestFactions = Requests;
    W.ReadingRequests = true;
    FreezeGameUIDs = true;
  }
  ~TOrdersReading() {
    FW.ReadingRequests = false;
    FW.RequestFactions = FOldList;
    FreezeGameUIDs = FOldFreeze;
  }
  TOrdersReading(const TOrdersReading&) = delete;
  TOrdersReading& operator=(const TOrdersReading&) = delete;

private:
  TWorld& FW;
  TFactions* FOldList;
  bool FOldFreeze;
  // Nothing an orders file makes the readers report can end the host.
  TReportSeverityCap FCap{sevWarning};
};

// ---- taking the orders of a stack ----

// The path when it is one a stack may follow from where it stands: it starts at Start and each
// step goes along a link of the map; else empty.
bool IsFollowablePath(const TIntList& Path, int32_t Start) {
  if (Path.Count() == 0) return true;
  if (Path.GetInt(0) != Start) return false;
  for (int32_t I = 1; I < Path.Count(); ++I) {
    const int32_t From = Path.GetInt(I - 1), To = Path.GetInt(I);
    if (!IsRegion(From) || !IsRegion(To) || !RegionDefs->Get(From)->Links.FindByUID(To)) return false;
  }
  return true;
}

// The world stack Dest takes the orders of its request Src, and nothing else; a fixed stack
// (Fixed: one of its units was fixed when the merge began) only its names.
void TakeGroupOrders(TGroup& Dest, const TGroup& Src, TFactions& World, bool Fixed) {
  Dest.Name = CleanOrdersName(Src.Name);
  Dest.PlayerName = CleanOrdersName(Src.PlayerName);
  Dest.AuxText = CleanOrdersName(Src.AuxText);
  if (Fixed) return;
  // The move: a path from the stack's own region along the map's links, else none.
  Dest.Path.Clear();
  Dest.EndGameSpace = Dest.StartGameSpace;
  Dest.EndSubSpace = Dest.StartSubSpace;
  if (Src.Path.Count() > 1 && IsFollowablePath(Src.Path, Dest.StartSubSpace)) {
    for (int32_t I = 0; I < Src.Path.Count(); ++I) Dest.Path.AddInt(Src.Path.GetInt(I));
    Dest.EndSubSpace = Src.Path.GetInt(Src.Path.Count() - 1);
    Dest.EndPosX = Src.EndPosX;
    Dest.EndPosY = Src.EndPosY;
  } else {
    Dest.EndPosX = Dest.StartPosX;
    Dest.EndPosY = Dest.StartPosY;
  }
  // Special orders by number, once each; whether the stack may use them is asked once its
  // units are back (CheckUnits).
  Dest.SpecOrders.Clear();
  for (int32_t I = 0; I < Src.SpecOrders.Count(); ++I) {
    const int32_t Code = Src.SpecOrders.GetInt(I);
    if (Code >= 0 && Code < SpecOrderLimit && !Dest.SpecOrders.Contains(Code, false)) Dest.SpecOrders.AddInt(Code);
  }
  Dest.InvalidateSpecOrderCache();
  if (Src.Posture >= 0 && Src.Posture <= 2) Dest.Posture = Src.Posture;
  if (Src.ROE >= 0 && Src.ROE <= 3) Dest.SetROE(Src.ROE);
  Dest.InCS = Src.InCS == 1 ? 1 : 0;
  if (Src.WaitDelay >= 0 && Src.WaitDelay <= MaxWaitDelay) Dest.WaitDelay = Src.WaitDelay;
  if (Src.InterceptFactionUID == -1 || World.GetFactionByUID(Src.InterceptFactionUID, false)) {
    Dest.InterceptFactionUID = Src.InterceptFactionUID;
    Dest.InterceptUnitUID = Src.InterceptFactionUID == -1 ? -1 : Src.InterceptUnitUID;
  }
  Dest.DistantUnload = Src.DistantUnload == 1 ? 1 : 0;
  if (Src.SkipMark == 0 || Src.SkipMark == 1 || Src.SkipMark == 999) Dest.SkipMark = Src.SkipMark;
  Dest.Heading = Src.Heading;
  // The computer's plans for the stack travel in its orders file.
  Dest.AINote = Src.AINote;
  Dest.AgendasText = Src.Agendas.Empty() ? Src.AgendasText : Src.Agendas.Serialize();
  Dest.Agendas.UnSerialize(Dest.UID, Dest.AgendasText);
}

// A stack of F made for the request stack the world does not have: in its region, of its kind
// and name, with its orders; nil when the region is none.
TGroup* NewStackFor(TFaction& F, TGroup& Request, TFactions& World) {
  const int32_t Region = Request.StartSubSpace;
  TRegion* View = IsRegion(Region) ? F.Regions.Fetch(Region, true) : nullptr;
  const int32_t Kind = Request.GetKind() == 2 ? 2 : 0;
  TGroup* G = View ? F.CreateGroup(View, uidNew, CleanOrdersName(Request.Name), Kind, 0, false, 0, 1) : nullptr;
  if (G) TakeGroupOrders(*G, Request, World, false);
  return G;
}

// The world faction of a request faction; nil, on the host log, when there is none.
TFaction* WorldFactionOf(TWorld& W, const TFaction& R, bool VerboseLog) {
  TFaction* F = W.Factions->GetFactionByUID(R.UID, false);
  if (!F) HostLog({"Faction", R.GetName(), "Unable to find faction in GameSim"}, VerboseLog ? sevWarning : 0);
  return F;
}

// A merge phase: "Starting" and "Ending" with its name on the host log around its work; an
// exception is reported with the phase's label and fails the phase.
bool RunMergePhase(const char* Name, const std::function<void()>& Work) {
  HostLog({std::string("Starting ") + Name});
  try {
    Work();
  } catch (const std::exception& E) {
    Log({std::string("THost.") + Name, "Exception caught:", E.what()}, sevError);
    return false;
  }
  HostLog({std::string("Ending ") + Name});
  return true;
}

// ---- the elements a faction had this turn ----

// Every element of a faction's units, taken out of them while the merge puts the units
// together again: by UID, with the region its unit stood in.
struct TPoolElement {
  std::unique_ptr<TSubUnit> Element;
  int32_t Region = -1;
};
using TElementPool = std::map<int32_t, TPoolElement>;

void PoolElementsOf(TUnit& U, TElementPool& Pool) {
  for (int32_t I = U.Count() - 1; I >= 0; --I) {
    std::unique_ptr<TSubUnit> E = U.Extract(I);
    E->UnitUID = -1;
    E->ClearUnitRef();
    const int32_t UID = E->UID;
    Pool[UID] = TPoolElement{std::move(E), U.StartSubSpace};
  }
}

// U takes the elements the request unit lists, from the last, as the world holds them: only
// elements of its faction from its own region, each once. An element the world does not know
// is dropped; one the unit cannot take stays for another unit.
void TakeElements(TUnit& U, const TUnit& Request, TElementPool& Pool, int32_t Region, const TFaction& F) {
  for (int32_t I = Request.Count() - 1; I >= 0; --I) {
    const int32_t UID = Request.Get(I)->UID;
    auto It = Pool.find(UID);
    if (It == Pool.end()) {
      HostLog({"Faction", F.GetName(), "Unit (UID/Name)", U.UID, U.GetBaseName(), "Element", UID,
               "is not an element of the faction this turn, dropped"});
      continue;
    }
    if (It->second.Region != Region) {
      HostLog({"Faction", F.GetName(), "Unit (UID/Name)", U.UID, U.GetBaseName(), "Element", UID,
               "stands in another region, not taken"});
      continue;
    }
    TSubUnit* E = It->second.Element.release();
    Pool.erase(It);
    if (!U.AddSubUnit(E)) {
      HostLog({"Faction", F.GetName(), "Unit (UID/Name)", U.UID, U.GetBaseName(), "Element", UID,
               "can't be taken, the unit is full"});
      Pool[UID] = TPoolElement{std::unique_ptr<TSubUnit>(E), Region};
    }
  }
  U.SortSubUnits();
}

// The unit's record values a player decides: its name, its combined name and its combination
// size.
void TakeUnitOrders(TUnit& U, const TUnit& Request) {
  U.SetName(CleanOrdersName(Request.GetBaseName()));
  U.CombinedName = CleanOrdersName(Request.CombinedName);
  if (Request.FormationLevel >= 0 && Request.FormationLevel <= 3) U.FormationLevel = Request.FormationLevel;
}

void LogUnitLeft(int32_t Severity, const TFaction& F, const TUnit& U, const char* Why, const TGroup* RG, int32_t GroupUID) {
  HostLog({F.GetName(), "Unit (UID/Name)", U.UID, U.GetBaseName(), Why, RG ? RG->GetName() : std::string(), GroupUID},
          Severity);
}

// A faction's stacks and units by UID (the first of a UID), for the merge's many look-ups.
class TFactionIndex {
public:
  explicit TFactionIndex(const TFaction& F) {
    for (const auto& G : F.Groups) {
      FGroups.emplace(G->UID, G.get());
      for (const auto& U : *G) FUnits.emplace(U->UID, U.get());
    }
  }
  TGroup* Group(int32_t UID) const {
    const auto It = FGroups.find(UID);
    return It == FGroups.end() ? nullptr : It->second;
  }
  TUnit* Unit(int32_t UID) const {
    const auto It = FUnits.find(UID);
    return It == FUnits.end() ? nullptr : It->second;
  }

private:
  std::unordered_map<int32_t, TGroup*> FGroups;
  std::unordered_map<int32_t, TUnit*> FUnits;
};

// A stack at the start of the turn, its units back: the marks and values that hold for a
// turn, what it may not use where it stands, and its in-city state and link.
void StartOfTurnState(TWorld& W, TFaction& F, TGroup& G) {
  for (const auto& U : G) {
    U->HideOverride = 0;
    U->StoreBattleStartCohesion();
    U->CheckLeaderConsistency();
    if (U->FormationLevel > 3 || (U->FormationLevel != 0 && U->Count() == 1)) U->FormationLevel = 0;
    if (U->StratMoveTarget != -1) U->Active = 0;
  }
  for (int32_t I = G.SpecOrders.Count() - 1; I >= 0; --I) {
    const int32_t Code = G.SpecOrders.GetInt(I);
    if (!G.CanUseSpecOrder(Code)) G.SpecOrders.RemoveInt(Code);
  }
  G.InvalidateSpecOrderCache();
  if (!G.IsROEAllowed(G.ROE)) G.ValidateROE();
  G.ValidatePosture();
  G.InitialPosture = G.Posture;
  if (G.SkipMark == 1 || (G.SkipMark == 999 && G.GetAvgCohesionPerc() > 90 && G.GetAvgHealthPerc(false) > 90))
    G.SkipMark = 0;
  G.WantsRetreat = false;
  if (G.InCS == 1 && (G.IsMoving() || G.Posture == 0)) {
    G.InCS = 0;
    const TRegion* V = G.pStartRegion();
    if (V && V->IsBesieged(false) && !(G.IsEmbarkedAtSea() && !moverules::IsLand(G.StartSubSpace))) G.Posture = 0;
  }
  if (G.InCS == 1 && W.RegionCmns && !W.RegionCmns->HasCityScapeStruc(G.StartSubSpace)) G.InCS = 0;
  if (G.LinkedGroupUID != -1) {
    TGroup* L = F.GetGroupByUID(G.LinkedGroupUID, true);
    if (!L || L == &G || (L->GetKind() == 2) == (G.GetKind() == 2)) G.LinkedGroupUID = -1;
    G.LinkedGroup = nullptr;
  }
}

}  // namespace

// ---- reading ----------------------------------------------------------------------------------

TOrdersFileState ReadOrdersText(const std::string& FileName, int32_t Turn, TStringList& Lines, std::string& Why) {
  Lines.Clear();
  if (!Plat::PathExists(FileName)) return TOrdersFileState::Missing;
  // Only a regular file within the readers' size cap is read (archives unpack within it too).
  if (!ReadGameText(FileName, Lines)) {
    Why = "not a readable game file within " + std::to_string(Plat::ReadSizeLimit()) + " bytes";
    Lines.Clear();
    return TOrdersFileState::Refused;
  }
  if (Lines.Count() <= OrdersTurnLine) {
    Lines.Clear();
    return TOrdersFileState::TooShort;
  }
  if (StrToIntSafe(Trim(Lines[OrdersTurnLine]), true, 0) != Turn) {
    Lines.Clear();
    return TOrdersFileState::Outdated;
  }
  return TOrdersFileState::Orders;
}

std::string THost::OrdersFileOf(const TFaction& F) const {
  const std::string Folder = FolderOf(Game.GetGameFileName());
  return (Folder.empty() ? std::string() : Folder + "\\") +
         GetOrdersFileName(GetGameBaseName(Game.GetGameFileName()), Game.FileIDOf(F));
}

TOrdersFileState THost::ReadOrdersFile(const TFaction& F, TFactions& Requests, std::unique_ptr<TFaction>& R,
                                       std::string& Why) {
  TWorld& W = Game.World();
  TStringList Text;
  TOrdersFileState State;
  {
    TReportSeverityCap Cap(sevWarning);
    State = ReadOrdersText(OrdersFileOf(F), W.TurnNumber, Text, Why);
  }
  R = TFaction::CreateByUID(&Requests, -1);
  R->IsRequest = true;
  R->GameSim = F.GameSim;
  if (State == TOrdersFileState::Orders) {
    bool Read = false;
    {
      TOrdersReading Guard(W, &Requests);
      Read = R->UnSerialize(Text);
    }
    if (!Read) Why = "the record cannot be read";
    else Why = CheckOrdersRecord(F, *R);
    if (!Why.empty()) State = TOrdersFileState::Refused;
  }
  return State;
}

bool THost::AcceptsOrdersFile(const TFaction& F, std::string& Why) {
  Why.clear();
  TFactions Requests(&Game.World());
  std::unique_ptr<TFaction> R;
  return ReadOrdersFile(F, Requests, R, Why) == TOrdersFileState::Orders;
}

void THost::ReadOrdersFiles() {
  TWorld& W = Game.World();
  RequestFactions = std::make_unique<TFactions>(&W);
  for (int32_t I = 0; I < W.Factions->Count(); ++I) {
    TFaction* F = W.Factions->Get(I);
    const std::string FileName = OrdersFileOf(*F);
    std::string Why;
    std::unique_ptr<TFaction> R;
    TOrdersFileState State = ReadOrdersFile(*F, *RequestFactions, R, Why);
    auto NewRequest = [this, F]() {
      std::unique_ptr<TFaction> R = TFaction::CreateByUID(RequestFactions.get(), -1);
      R->IsRequest = true;
      R->GameSim = F->GameSim;
      return R;
    };
    switch (State) {
      case TOrdersFileState::Orders:
        break;
      case TOrdersFileState::Missing:
        HostLog({"Faction", F->GetName(), "No orders file, its own record stands in:", FileName});
        break;
      case TOrdersFileState::Outdated:
        HostLog({"Faction", F->GetName(), "Orders file of another turn, its own record stands in:", FileName});
        break;
      case TOrdersFileState::TooShort:
        HostLog({"Faction", F->GetName(), "Orders file without orders (too few lines), its own record stands in:", FileName});
        break;
      case TOrdersFileState::Refused:
        HostLog({"Faction", F->GetName(), "Orders file refused:", Why, "- its own record stands in:", FileName}, sevWarning);
        break;
    }
    if (State != TOrdersFileState::Orders) {
      // The faction's record from the host file stands in for the orders it did not send.
      TStringList Text;
      const int32_t OldUID = WriteFactionUID;
      WriteFactionUID = F->UID;
      Publish();
      F->Serialize(Text);
      WriteFactionUID = OldUID;
      Publish();
      R = NewRequest();
      TOrdersReading Guard(W, RequestFactions.get());
      if (!R->UnSerialize(Text))
        Log({"THost.ReadOrdersFiles", "Faction", F->GetName(), "its own record could not be read back"}, sevError);
    }
    // The player decides whether the computer plays his faction, within the levels there are.
    if (R->AILevel >= 0 && R->AILevel <= MaxAILevel) F->AILevel = R->AILevel;
    // The new turn file reopens the map where the player left it.
    if (!W.BackgroundHosting) {
      F->IntLine[ilViewX] = R->IntLine[ilViewX];
      F->IntLine[ilViewY] = R->IntLine[ilViewY];
    }
    RequestFactions->Add(std::move(R));
  }
}

std::string CheckOrdersRecord(const TFaction& F, const TFaction& R) {
  if (R.FileFactionUID != F.UID) return "the record is of another faction (UID " + std::to_string(R.FileFactionUID) + ")";
  // A faction with a password takes orders only under the same password.
  const std::string& Stored = F.TextLine[tlPassword];
  if (!Stored.empty() && R.TextLine[tlPassword] != Stored) return "the player password does not match";
  return std::string();
}

std::string CleanOrdersName(const std::string& Name) {
  std::string S;
  S.reserve(std::min(Name.size(), MaxOrdersNameLength));
  for (size_t I = 0; I < Name.size(); ++I) {
    const unsigned char C = static_cast<unsigned char>(Name[I]);
    // "|", "&" and "¤" separate the records' fields; control characters break their lines.
    if (C == '|' || C == '&' || C == 0xA4 || C < 0x20 || C == 0x7F) continue;
    if (C == 0xC2 && I + 1 < Name.size() && static_cast<unsigned char>(Name[I + 1]) == 0xA4) {
      ++I;
      continue;
    }
    S += static_cast<char>(C);
  }
  if (S.size() > MaxOrdersNameLength) {
    // Cut at a character's start, never inside one.
    size_t Cut = MaxOrdersNameLength;
    while (Cut > 0 && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80) --Cut;
    S.resize(Cut);
  }
  return Trim(S);
}

void TakeFactionOrders(TFaction& F, const TFaction& R) {
  // Simple game-actor requests: of actors the faction's pools offer, counts not below 0.
  TMixedDoubleList Actors;
  TIntList Pools;
  for (int32_t I = 0; I < R.ActorRequests.Count(); ++I) {
    const int32_t Actor = R.ActorRequests.Keys.GetInt(I);
    F.GetActorPoolIndexes(Actor, Pools);
    if (Pools.Count() == 0 || R.ActorRequests.GetIntValueAt(I) < 0) continue;
    Actors.Add(Actor, R.ActorRequests.Values[I]);
  }
  F.ActorRequests.Assign(Actors, true);
  // Sales and purchases of known merchandises, not negative; all sales of a merchandise
  // together within the stock.
  const TMerchandises* Merchs = F.GetWorld() ? F.GetWorld()->GetMerchandises() : nullptr;
  auto Known = [Merchs](int32_t UID) { return Merchs && UID >= 0 && UID < Merchs->Count(); };
  TEcoResources Sold, Bought, Kept;
  Sold.FromText(R.SoldResources.ToText());
  Bought.FromText(R.BoughtResources.ToText());
  std::map<int32_t, int64_t> SoldOf;
  for (int32_t I = 0; I < Sold.Count(); ++I) {
    const TEcoResourceInfos* E = Sold.Get(I);
    if (!Known(E->MerchUID) || E->Amount < 0 || E->Price < 0) continue;
    int64_t& Total = SoldOf[E->MerchUID];
    if (Total + E->Amount > F.GetResource(E->MerchUID)) continue;
    Total += E->Amount;
    Kept.Add(TEcoResourceInfos::CreateCopy(*E));
  }
  F.SoldResources.FromText(Kept.ToText());
  Kept.Clear();
  for (int32_t I = 0; I < Bought.Count(); ++I) {
    const TEcoResourceInfos* E = Bought.Get(I);
    if (Known(E->MerchUID) && E->Amount >= 0 && E->Price >= 0) Kept.Add(TEcoResourceInfos::CreateCopy(*E));
  }
  F.BoughtResources.FromText(Kept.ToText());
  // The six tax rates, each within 0 and the faction's highest rate of that tax; other keys
  // are not the player's.
  const int32_t Max[6] = {F.GetMaxPopTax(),    F.GetMaxCorpTax(),   F.GetMaxExciseTax(),
                          F.GetMaxTariffTax(), F.GetMaxIncomeTax(), F.GetMaxTransportTax()};
  for (int32_t Tax = 0; Tax < 6; ++Tax) {
    int32_t V = 0;
    if (R.TaxRates.TryGetValue(Tax, V) && V >= 0 && V <= Max[Tax]) F.TaxRates.SetValue(Tax, V, false, false);
  }
}

// ---- the merge phases ---------------------------------------------------------------------------

namespace {

// A structure the player asked for: built when the four building rules hold.
void BuildRequestedStructure(TWorld& W, bool VerboseLog, TFaction& F, TRegion& View, const TStructure& Request) {
  const int32_t Region = View.UID;
  const TStrucDef* Def = StrucDefOf(Request.StrucDefUID);
  auto Refuse = [&](const std::string& Text, int32_t Severity) {
    HostLog({F.GetName(), "Region", RegionName(Region), Text}, Severity);
  };
  if (!Def) {
    Refuse("Unknown structure definition " + std::to_string(Request.StrucDefUID), 0);
    return;
  }
  // Every rule is tested, each failure with its own line; only a request that passes them all
  // is built and paid.
  bool Ok = true;
  if (!moverules::IsLand(Region)) {
    Refuse(LocalOrKey("strPhysicalNoStrucAtSea"), VerboseLog ? sevWarning : 0);
    Ok = false;
  }
  const int32_t MinControl = F.GetStrucMinControl(Def->UID);
  if (View.GetAlliedControl() < MinControl) {
    Refuse(FillPlaceholders(LocalOrKey("strNotEnoughControl"), {std::to_string(MinControl)}), 0);
    Ok = false;
  }
  if (View.GetStrucOfKind(Def->Kind) && !Def->CanDuplicate) {
    Refuse(LocalOrKey("strStrucAlreadyHere"), 0);
    Ok = false;
  }
  TAssetVector Cost;
  F.GetStrucBuildCost(Def->UID, Cost);
  if (!F.CanPayAssets(Cost, 0)) {
    Refuse(LocalOrKey("strNotEnoughAssetStruc"), 0);
    Ok = false;
  }
  if (!Ok) return;
  // The new structure is made from its definition, under construction: nothing of it but its
  // name comes from the request.
  TStructureStruc Rec;
  UStructures::MakeStructureStruc(Def->UID, F.UID, Rec);
  const std::string Name = CleanOrdersName(Request.Name);
  if (!Name.empty()) Rec.Name = Name;
  auto S = std::make_unique<TStructure>(nullptr, Rec, true);
  if (!View.AddStruc(S)) {
    Refuse("The structure could not be added", sevWarning);
    return;
  }
  if (W.RegionCmns) W.RegionCmns->Update(Region, 16);
  F.PayAssets(Cost, 0);
  HostLog({F.GetName(), ", in region", RegionName(Region), "Building new structure:", Def->Name});
  F.Events.MakeStrucStartedEvent(Region, Def->Name);
}

}  // namespace

bool THost::CheckStructures() {
  return RunMergePhase("CheckStructures", [this] {
    TWorld& W = Game.World();
    for (int32_t RI = 0; RI < RequestFactions->Count(); ++RI) {
      TFaction* R = RequestFactions->Get(RI);
      TFaction* F = WorldFactionOf(W, *R, VerboseLog);
      if (!F) continue;
      for (int32_t VI = 0; VI < R->Regions.Count(); ++VI) {
        TRegion* RV = R->Regions.Get(VI);
        TRegion* FV = IsRegion(RV->UID) ? F->Regions.Fetch(RV->UID, true) : nullptr;
        if (!FV) {
          HostLog({"Faction", R->GetName(), "Unable to create region", RV->UID});
          continue;
        }
        // Requests of structures the faction does not have get UIDs that no world object holds.
        for (int32_t SI = 0; SI < RV->RegionStructures->Count(); ++SI) {
          TStructure* S = RV->RegionStructures->Get(SI);
          if (!F->FindStructure(S->UID)) S->UID = MakeSystemUID(uidNew);
        }
        while (RV->RegionStructures->Count() > 0) {
          std::unique_ptr<TStructure> S = RV->RegionStructures->Extract(RV->RegionStructures->Get(0));
          if (TStructure* S2 = F->FindStructure(S->UID)) {
            const std::string Name = CleanOrdersName(S->Name);
            if (!Name.empty()) S2->Name = Name;
            S2->UpdateActive(S->IsActive());
            if (S->UpgradeOrder >= 0 && S->UpgradeOrder <= 2) S2->UpgradeOrder = S->UpgradeOrder;
            continue;
          }
          BuildRequestedStructure(W, VerboseLog, *F, *FV, *S);
        }
      }
    }
  });
}

bool THost::CheckRegions() {
  return RunMergePhase("CheckRegions", [this] {
    TWorld& W = Game.World();
    for (int32_t I = 0; I < W.Factions->Count(); ++I)
      for (const auto& V : W.Factions->Get(I)->Regions) V->PrevControl = -1;
  });
}

bool THost::CheckGroups() {
  return RunMergePhase("CheckGroups", [this] {
    TWorld& W = Game.World();
    LimboUnits.clear();
    // Whether a stack is fixed is told by its units, before they leave it.
    std::set<const TGroup*> Fixed;
    for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
      TFaction* F = W.Factions->Get(FI);
      for (int32_t GI = 0; GI < F->Groups.Count(); ++GI) {
        TGroup* G = F->Groups.Get(GI);
        if (G->IsFixedOrStatic(false, 0)) Fixed.insert(G);
        for (int32_t UI = G->Count() - 1; UI >= 0; --UI) {
          TUnit* U = G->Get(UI);
          U->SetTargetUID(-1);
          LimboUnits.push_back(G->DetachUnit(U));
        }
      }
    }
    HostLog({"Finished limbo'ing units."});
    for (int32_t RI = 0; RI < RequestFactions->Count(); ++RI) {
      TFaction* R = RequestFactions->Get(RI);
      TFaction* F = WorldFactionOf(W, *R, VerboseLog);
      if (!F) continue;
      // 1. The links between the request's stacks.
      std::map<const TGroup*, TGroup*> LinkOf;
      for (const auto& G : R->Groups) {
        TGroup* L = G->LinkedGroupUID == -1 ? nullptr : R->GetGroupByUID(G->LinkedGroupUID, true);
        if (L == G.get()) L = nullptr;
        if (L) L->LinkedGroupUID = G->UID;
        else G->LinkedGroupUID = -1;
        LinkOf[G.get()] = L;
      }
      // 2. Stacks the faction does not have get UIDs that no world stack holds.
      for (const auto& G : R->Groups)
        if (!F->GetGroupByUID(G->UID, true)) G->SetUID(MakeSystemUID(uidNew));
      // 3. The orders; a stack the faction does not have is a stack the player split off.
      for (const auto& G : R->Groups) {
        if (TGroup* G2 = F->GetGroupByUID(G->UID, true)) {
          TakeGroupOrders(*G2, *G, *W.Factions, Fixed.count(G2) > 0);
          continue;
        }
        const int32_t Region = G->StartSubSpace;
        TGroup* NG = NewStackFor(*F, *G, *W.Factions);
        if (!NG) {
          HostLog({"Faction", R->GetName(), "Group not created in region:", Region, RegionName(Region), "GroupName:",
                   G->UID, CleanOrdersName(G->GetName())});
          continue;
        }
        G->SetUID(NG->UID);
        NG->LinkedGroupUID = -1;
        if (W.RegionCmns) W.RegionCmns->Update(Region, 16);
        HostLog({"Faction", R->GetName(), "Group created in region:", Region, RegionName(Region), "GroupName:", NG->UID,
                 NG->GetName()});
      }
      // 4. The links again, by the UIDs the stacks hold now.
      for (const auto& G : R->Groups) {
        TGroup* G2 = F->GetGroupByUID(G->UID, true);
        if (!G2) {
          HostLog({"Faction", R->GetName(), "Group not found in GameSim", G->UID, CleanOrdersName(G->GetName())});
          continue;
        }
        const TGroup* L = LinkOf[G.get()];
        G->LinkedGroupUID = L ? L->UID : -1;
        G2->LinkedGroupUID = G->LinkedGroupUID;
        G2->LinkedGroup = nullptr;
      }
      // 5. A stack the player merged away is gone; its units wait in limbo.
      for (int32_t GI = F->Groups.Count() - 1; GI >= 0; --GI) {
        TGroup* G = F->Groups.Get(GI);
        if (R->GetGroupByUID(G->UID, true)) continue;
        HostLog({"Faction", R->GetName(), "GameSim Group removed in region:", RegionName(G->StartSubSpace), "GroupName:",
                 G->GetName()});
        F->KillGroup(G, false);
      }
    }
  });
}

bool THost::CheckUnits() {
  return RunMergePhase("CheckUnits", [this] {
    TWorld& W = Game.World();
    {
      // No region common is updated while the units come back; all are recomputed after.
      struct TBusy {
        TRegionCmns* Cmns;
        explicit TBusy(TRegionCmns* C) : Cmns(C) {
          if (Cmns) Cmns->Busy = true;
        }
        ~TBusy() {
          if (Cmns) Cmns->Busy = false;
        }
      } Busy(W.RegionCmns.get());
      MergeUnits(W);
    }
    Game.CalcRegionCommons(16);
  });
}

void THost::MergeUnits(TWorld& W) {
  // Every element of every faction, by UID: the units take theirs back from here.
  std::map<int32_t, TElementPool> Pools;
  for (const auto& U : LimboUnits) PoolElementsOf(*U, Pools[U->FactionUID]);
  // The request factions' stacks and units by UID, and the world's stacks.
  std::unordered_map<int32_t, TFactionIndex> Requests, Worlds;
  for (int32_t I = 0; I < RequestFactions->Count(); ++I)
    Requests.emplace(RequestFactions->Get(I)->UID, TFactionIndex(*RequestFactions->Get(I)));
  for (int32_t I = 0; I < W.Factions->Count(); ++I) Worlds.emplace(W.Factions->Get(I)->UID, TFactionIndex(*W.Factions->Get(I)));
  const int32_t Sev = VerboseLog ? sevWarning : 0;

  // 1. The units of the world back into the stacks their requests name; a unit stays in the
  // region where the world has it.
  for (auto& Slot : LimboUnits) {
    TUnit* U = Slot.get();
    TFaction* F = W.Factions->GetFactionByUID(U->FactionUID, false);
    const auto RI = F ? Requests.find(F->UID) : Requests.end();
    if (RI == Requests.end()) {
      HostLog({"Faction", F ? F->GetName() : std::to_string(U->FactionUID), "not found, check if created by host"});
      continue;
    }
    const TUnit* RU = RI->second.Unit(U->UID);
    if (!RU) {
      HostLog({"Faction", F->GetName(), "Unit (UID/Name)", U->UID, U->GetBaseName(),
               "not found in request file, check if created by host"});
      continue;
    }
    const int32_t Parent = RU->ParentGroupUID;
    TGroup* K = Worlds.at(F->UID).Group(Parent);
    const TGroup* RG = RI->second.Group(Parent);
    if (!K) {
      LogUnitLeft(Sev, *F, *U, "can't find his putative parent group ", RG, Parent);
      continue;
    }
    if (K->StartSubSpace != U->StartSubSpace) {
      LogUnitLeft(Sev, *F, *U, "can't be attached to group, not the same SubSpace", RG, Parent);
      continue;
    }
    if (K->IsFull()) {
      LogUnitLeft(Sev, *F, *U, "can't be attached to group, source group is full", RG, Parent);
      continue;
    }
    TakeUnitOrders(*U, *RU);
    TakeElements(*U, *RU, Pools[F->UID], U->StartSubSpace, *F);
    if (K->AddUnit(U, updRead)) Slot.release();
    else PoolElementsOf(*U, Pools[F->UID]);
  }
  LimboUnits.erase(std::remove(LimboUnits.begin(), LimboUnits.end(), nullptr), LimboUnits.end());
  // 2. The others drop out of the world.
  HostLog({"Cleaning units"});

  // 3. The units the players made, in the world stack of their request stack, with elements
  // the faction had in that region.
  for (int32_t RI = 0; RI < RequestFactions->Count(); ++RI) {
    TFaction* R = RequestFactions->Get(RI);
    TFaction* F = W.Factions->GetFactionByUID(R->UID, false);
    if (!F) continue;
    std::unordered_map<int32_t, TUnit*> Existing;
    for (const auto& G : F->Groups)
      for (const auto& U : *G) Existing.emplace(U->UID, U.get());
    for (int32_t GI = R->Groups.Count() - 1; GI >= 0; --GI) {
      TGroup* RG = R->Groups.Get(GI);
      TGroup* K = F->GetGroupByUID(RG->UID, true);
      for (int32_t UI = RG->Count() - 1; UI >= 0; --UI) {
        TUnit* RU = RG->Get(UI);
        if (RU->Count() == 0 || Existing.count(RU->UID)) continue;
        if (!K) K = NewStackFor(*F, *RG, *W.Factions);
        if (!K) break;
        const bool KnownDef = ListUnitDefs && RU->UnitType >= 0 && RU->UnitType < ListUnitDefs->Count();
        TUnit* NU = KnownDef && !K->IsFull()
                        ? K->CreateUnit(RU->UnitType, uidNew, CleanOrdersName(RU->GetBaseName()), updMove)
                        : nullptr;
        if (!NU) {
          HostLog({"Faction", F->GetName(), "Unit (UID/Name)", RU->UID, CleanOrdersName(RU->GetBaseName()),
                   "could not be created"});
          continue;
        }
        TakeUnitOrders(*NU, *RU);
        TakeElements(*NU, *RU, Pools[F->UID], K->StartSubSpace, *F);
        // Handled once: the request unit gives nothing more.
        RU->Clear();
      }
    }
  }

  // 4. Units without elements and empty stacks go; the rest is brought up to date.
  HostLog({"Updating & cleaning groups"});
  for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
    TFaction* F = W.Factions->Get(FI);
    for (int32_t GI = F->Groups.Count() - 1; GI >= 0; --GI) {
      TGroup* G = F->Groups.Get(GI);
      for (int32_t UI = G->Count() - 1; UI >= 0; --UI) {
        TUnit* U = G->Get(UI);
        if (U->Count() > 0) continue;
        HostLog({"Faction", F->UID, "Unit (UID/Name)", U->UID, U->GetBaseName(), "has no element, dropped"});
        G->RemoveAndFreeUnit(U);
      }
      if (G->Count() == 0) {
        HostLog({"Faction", F->UID, "Group", G->GetName(), "is empty, destroyed"});
        F->KillGroup(G, false);
      }
    }
    for (int32_t GI = F->Groups.Count() - 1; GI >= 0; --GI) F->Groups.Get(GI)->Update(updMove);
  }
  // Elements no unit took back drop out with the units left in limbo.
  Pools.clear();

  // 5. The faction's own decisions.
  HostLog({"Updating Factions & units flags"});
  for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
    TFaction* F = W.Factions->Get(FI);
    if (const TFaction* R = RequestFactions->GetFactionByUID(F->UID, false)) TakeFactionOrders(*F, *R);
    F->UpdateRelationLists();
  }

  // 6. The start-of-turn state of every stack and unit.
  for (int32_t FI = 0; FI < W.Factions->Count(); ++FI) {
    TFaction* F = W.Factions->Get(FI);
    for (int32_t GI = F->Groups.Count() - 1; GI >= 0; --GI) StartOfTurnState(W, *F, *F->Groups.Get(GI));
  }
}

bool THost::UpdatesBeforeGameLogic() {
  return RunMergePhase("UpdatesBeforeGameLogic", [this] {
    // The theater ability modifiers of the leaders that command in each theater.
    TWorld& W = Game.World();
    for (int32_t I = 0; I < W.Factions->Count(); ++I) W.Factions->Get(I)->BuildCICAbiMods();
  });
}
