#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "database/UEcoModule.h"
#include "core/UFieldSplit.h"
#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMerchandise.h"
#include "factions/UPlayerPassword.h"
#include "database/UModel.h"
#include "database/UPathFinder.h"
#include "database/UUnitDef.h"
#include "forces/URecordBlocks.h"
#include "platform/ULineSpan.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "platform/UTextWriter.h"

namespace {

// The integer below Count of which Key is the plain decimal text (digits only, no leading 0),
// as a search of a key list by that integer matches it; -1 for any other text.
int32_t PlainKeyBelow(const std::string& Key, int32_t Count) {
  if (Key.empty() || Key.size() > 10 || (Key[0] == '0' && Key.size() > 1)) return -1;
  int64_t V = 0;
  for (const char C : Key) {
    if (C < '0' || C > '9') return -1;
    V = V * 10 + (C - '0');
  }
  return V < Count ? static_cast<int32_t>(V) : -1;
}

}  // namespace

void TFaction::GetSoldResList(TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear,
                              bool Extra) {
  if (Clear) List.clear();
  // Outside hosting the production list may not have been made yet: the trade areas are
  // worked out and the list filled for the area with every active site.
  const TWorld* W = GetWorld();
  if (Trim && W && !W->Host.Resolving && Production.Count() == 0) {
    CalcTradeAreas();
    GetProductionList(Production, AreaUID, false, true);
  }
  const TTradeAreaInfo* Capital = GetCapitalTradeArea();
  const bool CapitalArea = Capital && Capital->AreaUID == AreaUID;
  // Each merchandise's production in the area and stock read once (neither changes here), by
  // UID within the merchandise list: the entries repeat merchandises, and each reading searches
  // a list. The production of them all is summed in one pass over the production list, as
  // GetProducedQty sums each.
  struct THeld {
    int32_t Produced = 0, Stock = 0;
    bool Known = false;
    int32_t StockAt = -1;  // the merchandise's first stock entry, found with the others at once
  };
  // Whether the stocks are read through the entries found at once: the list's first entry of a
  // merchandise is the first whose key is the merchandise's plain decimal text, which a search
  // by key would find (a sorted list is searched its own way).
  const bool StocksAtOnce = CapitalArea && !Resources.Keys.Sorted();
  std::vector<THeld> Held;
  const TMerchandises* Merchs = W ? W->GetMerchandises() : nullptr;
  for (int32_t I = SoldResources.Count() - 1; I >= 0; --I) {
    TEcoResourceInfos* E = SoldResources.Get(I);
    if (E->AreaUID != AreaUID) continue;
    if (Trim) {
      const int32_t M = E->MerchUID;
      THeld Read;
      THeld* H = &Read;
      if (Merchs && M >= 0 && M < Merchs->Count()) {
        if (Held.empty()) {
          Held.resize(static_cast<size_t>(Merchs->Count()));
          for (const auto& P : Production)
            if (P->MerchUID >= 0 && P->MerchUID < Merchs->Count() && (AreaUID == -1 || P->AreaUID == AreaUID))
              Held[static_cast<size_t>(P->MerchUID)].Produced += P->Amount;
          if (StocksAtOnce)
            for (int32_t K = Resources.Count() - 1; K >= 0; --K) {
              const int32_t Key = PlainKeyBelow(Resources.Keys[K], Merchs->Count());
              if (Key >= 0) Held[static_cast<size_t>(Key)].StockAt = K;
            }
        }
        H = &Held[static_cast<size_t>(M)];
        if (StocksAtOnce && !H->Known)
          *H = {H->Produced, H->StockAt < 0 ? 0 : Resources.IntValues.GetInt(H->StockAt), true, H->StockAt};
      } else {
        Read.Produced = GetProducedQty(M, AreaUID);
      }
      if (!H->Known) *H = {H->Produced, CapitalArea ? Resources.GetValue(M) : 0, true};
      int32_t Cap = H->Produced;
      if (CapitalArea) Cap += H->Stock + (Extra ? GetIntrinsicProduction(M) : 0);
      E->Amount = std::min(E->Amount, Cap);
      if (E->Amount <= 0) {
        SoldResources.Delete(I);
        continue;
      }
    }
    List.push_back(E);
  }
}

bool TFaction::HoldsTradeArea(const TArea* Area) const {
  return std::find(NationalTradeAreas.begin(), NationalTradeAreas.end(), Area) !=
             NationalTradeAreas.end() ||
         std::find(AdjacentTradeAreas.begin(), AdjacentTradeAreas.end(), Area) !=
             AdjacentTradeAreas.end();
}


// ---- Faction list ----------------------------------------------------------------------------

void TFactions::Put(int32_t Index, std::unique_ptr<TFaction> Faction) {
  if (Index < 0 || Index >= Count()) Error(Index);
  if (Faction) Faction->Owner = this;
  FItems[static_cast<size_t>(Index)] = std::move(Faction);
}

TFaction* TFactions::GetFactionByUID(int32_t UID, bool Report) const {
  for (const auto& F : *this)
    if (F && F->UID == UID) return F.get();
  if (Report)
    Log({"TFactions.GetFactionByUID", "The faction of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

TFaction* TFactions::GetFactionByFactionTag(const std::string& Tag, bool Report) const {
  for (const auto& F : *this) {
    const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
    if (D && D->FactionTag == Tag) return F.get();
  }
  if (Report)
    Log({"TFactions.GetFactionByFactionTag", "The faction withthe Tag ", Tag, "was not found"},
        sevCritical, true, false, 0);
  return nullptr;
}

TFaction* TFactions::GetFactionByDef(const TFactionDef* Def) const {
  if (!Def) return nullptr;
  for (const auto& F : *this)
    if (F && F->GetDefIndex() == Def->UID) return F.get();
  return nullptr;
}

TGroup* TFactions::GetGroupByUID(int32_t UID) const {
  for (const auto& F : *this)
    if (TGroup* G = F->GetGroupByUID(UID, true)) return G;
  return nullptr;
}

std::vector<TFaction*> FactionsOf(TWorld& W) {
  std::vector<TFaction*> L;
  if (W.Factions)
    for (int32_t I = 0; I < W.Factions->Count(); ++I) L.push_back(W.Factions->Get(I));
  return L;
}

// ---- Faction: life cycle and identity ---------------------------------------------------------

TFaction::TFaction() {
  IntLine[ilDefIndex] = -1;
  Events.FactionUID = UID;
  // A faction without definition or record is of kind 0.
  Attributes.Organization = 0;
  BuildDefaultTransactions();
}

TFaction::TFaction(TFactions* AOwner, int32_t ADefIndex) : TFaction() {
  Owner = AOwner;
  const char* const Loc = "TFaction.Create";
  IntLine[ilDefIndex] = ADefIndex;
  if (const TFactionDef* D = GetFactionDef()) {
    SetFactionKind(D->Kind);
    TextLine[0] = D->Text;
    Name = D->Name;
  }
  UID = MakeGameUID(uidNew);
  Events.FactionUID = UID;
  // The entrenchment base that reading the record gives a faction without one: set at once,
  // so that the first write already reads back to itself.
  if (GetMaxEntrenchLevel() == 0) IntLine[ilEntrenchBase] = cbtMaxEntrenchLevel;
  if (GetName() == "InvalidString")
    Log({Loc, "Incomplete initialization on faction creation, no name"}, sevWarning, true, false, 0);
  else if (UID < 0)
    Log({Loc, "Initialization failure on faction creation, UID data"}, sevCritical, true, false, 0);
  else if (GetDefIndex() < 0)
    Log({Loc, "Initialization failure on faction creation, DefType data"}, sevCritical, true, false,
        0);
}

std::unique_ptr<TFaction> TFaction::CreateByUID(TFactions* AOwner, int32_t AUID) {
  auto F = std::make_unique<TFaction>();
  F->Owner = AOwner;
  F->UID = MakeGameUID(AUID);
  F->Events.FactionUID = F->UID;
  return F;
}

TFaction::~TFaction() = default;

TWorld* TFaction::GetWorld() const { return Owner && Owner->World ? Owner->World : GameWorld; }

const TFactionDef* TFaction::GetFactionDef() const {
  if (!FactionDefs) return nullptr;
  return FactionDefs->GetFactionByUID(GetDefIndex() >= 0 ? GetDefIndex() : UID, false);
}

std::string TFaction::GetName() const {
  if (const TFactionDef* D = GetFactionDef()) return D->Name;
  return Name.empty() ? std::string("InvalidString") : Name;
}

std::string TFaction::GetFileID() const {
  const TFactionDef* D = GetFactionDef();
  return D ? D->FactionFileID : std::string();
}

void TFaction::SetFactionKind(int32_t Kind) {
  if (Attributes.Organization != Kind) Attributes.SetOrganization(Kind);
}

int32_t TFaction::GetMaxEntrenchLevel() const { return FM_GetFacModValue(14, -1) + GetEntrenchBase(); }

// ---- Stacks ------------------------------------------------------------------------------------

TGroup* TFaction::GetGroup(int32_t Index) const {
  return GetRangeTested(Groups, Index, "TFaction.Get", "Index out of range (Index/MaxIndex):", false);
}

bool TFaction::AddGroup(std::unique_ptr<TGroup> Group) {
  if (Group) Groups.Add(std::move(Group));
  return true;
}

TSubUnit* TFaction::GetSubUnitByName(const std::string& AName, bool Silent) const {
  const std::string Wanted = Trim(AName);
  for (const auto& G : Groups) {
    G->ListAllSubUnits();
    for (TSubUnit* E : G->AllSubUnits)
      if (Trim(E->Name) == Wanted) return E;
  }
  if (!Silent)
    Log({"TFaction.GetSubUnitByName", "The subunit of Name", AName, "was not found"}, sevCritical,
        true, false, 0);
  return nullptr;
}

TGroup* TFaction::CreateGroup(TRegion* Region, int32_t AUID, const std::string& AName, int32_t Kind,
                              int32_t Entrenchment, bool InStructure, int32_t Spare, int32_t Posture) {
  if (!Region) return nullptr;
  const TWorld* W = GetWorld();
  const int32_t Space = W ? W->MainMapUID : 0;
  TGroupStruc S;
  InitGroupStruc(S);
  S.UID = AUID;
  S.StartPosX = S.StartPosY = S.EndPosX = S.EndPosY = -1;
  S.FactionUID = UID;
  S.StartGameSpace = S.EndGameSpace = Space;
  S.StartSubSpace = S.EndSubSpace = Region->UID;
  S.Name = AName;
  auto G = std::make_unique<TGroup>(this, S, Kind);
  G->Entrenchment = Entrenchment;
  if (InStructure && Region->RegionStructures && Region->RegionStructures->Count() > 0) G->InCS = 1;
  G->Posture = Posture;
  TGroup* P = G.get();
  Region->AttachGroup(P, true);
  AddGroup(std::move(G));
  return P;
}

TGroup* TFaction::CreateSplitGroup(int32_t RegionUID, int32_t EndRegionUID, int32_t StartX,
                                   int32_t StartY, int32_t EndX, int32_t EndY, TGroup* Model) {
  const TWorld* W = GetWorld();
  const int32_t Space = W ? W->MainMapUID : 0;
  TGroupStruc S;
  InitGroupStruc(S);
  S.UID = -2;
  S.StartPosX = StartX;
  S.StartPosY = StartY;
  S.EndPosX = EndX;
  S.EndPosY = EndY;
  S.FactionUID = UID;
  S.StartGameSpace = S.EndGameSpace = Space;
  S.StartSubSpace = RegionUID;
  S.EndSubSpace = EndRegionUID;
  auto G = std::make_unique<TGroup>(this, S, -1);
  if (Model) G->CopyFrom(*Model);
  try {
    G->Editing = 1;
    G->SetStartGameSpace(Space);
    G->SetStartSubSpace(RegionUID);
    G->SetStartGameSpace(Space);
    G->SetEndSubSpace(EndRegionUID);
    G->Editing = 0;
  } catch (const std::exception& E) {
    G->Editing = 0;
    Log({"TFaction.CreateSplitGroup", "Exception caught:", E.what()}, sevError, true, false, 0);
    return nullptr;
  }
  std::string NewName = G->Name;
  MakeGroupName(Model ? Model : G.get(), false, NewName);
  G->SetName(NewName);
  G->AuxText.clear();
  G->SpecOrders.Clear();
  TRegion* Here = Regions.Fetch(G->StartSubSpace, false);
  if (G->InCS == 1 && (!Here || Here->RegionStructures->Count() == 0)) G->InCS = 0;
  TGroup* P = G.get();
  if (TRegion* View = Regions.Fetch(RegionUID, true)) View->AttachGroup(P, true);
  AddGroup(std::move(G));
  return P;
}

TGroup* TFaction::CreateUnitGroup(int32_t RegionUID, int32_t UnitDefUID, bool UnderConstruction,
                                  bool MarkNew) {
  const TUnitDef* Def =
      ListUnitDefs && UnitDefUID >= 0 && UnitDefUID < ListUnitDefs->Count() ? ListUnitDefs->Get(UnitDefUID) : nullptr;
  const int32_t Kind = Def ? Def->GetModelKind() : -1;
  TGroup* G = CreateGroup(Regions.Fetch(RegionUID, true), -2, "_genName", Kind, 0, false, 0, 1);
  if (!G) return nullptr;
  if (TUnit* U = G->CreateUnit(UnitDefUID, -2, "_genName", updMove)) {
    U->FillFromUnitDef(-1, -1, 0, -1);
    if (UnderConstruction && !U->IsLeaderOnly()) {
      for (const auto& E : *U) {
        E->SetCohesion(std::min(1, E->MaxCohesion()));
        E->SetHits(std::min(1, E->MaxHits()));
      }
      U->SetUnderConstruction(true);
      // A new unit waits for its payment (integer line 18 of its record).
      if (MarkNew) U->PaymentPending = 1;
    }
  }
  G->Update(updMove);
  return G;
}

bool TFaction::DamageGroup(TGroup* Group, TDamageParams& DamageParams) {
  if (!Group) return false;
  const int32_t RegionUID = Group->StartSubSpace;
  const bool Destroyed = Group->MakeDamage(DamageParams);
  if (Destroyed) {
    KillGroup(Group, true);
    TWorld* W = GetWorld();
    if (W && W->RegionCmns && RegionUID >= 0 && RegionUID < W->RegionCmns->Count())
      W->RegionCmns->Update(RegionUID, 16);
  }
  return Destroyed;
}

bool TFaction::KillGroup(TGroup*& Group, bool RefuseIfNotEmpty) {
  // Only a stack of this faction's own is its to free.
  if (!Group || Groups.IndexOf(Group) < 0) return false;
  if (Group->Count() > 0 && RefuseIfNotEmpty) {
    Log({"TFaction.KillGroup", "Group is not empty (UID/Name/Count)", Group->UID, Group->GetName(),
         Group->Count()},
        sevError, true, false, 0);
    return false;
  }
  const int32_t RegionUID = Group->StartSubSpace;
  TRegion* View = Regions.Fetch(RegionUID, false);
  if (!View) {
    Log({"TFaction.KillGroup, Region not found for group (UID/Name):", Group->UID, Group->GetName(),
         "group not killed"},
        sevError, false, false, 0);
    return false;
  }
  View->DetachGroup(Group, false);
  // The unit and stack lists refer to what is freed here.
  UnitList.clear();
  GroupList.clear();
  // No other view may go on listing the freed stack (one it was attached to by mistake).
  // Only a view that lists it is asked to let it go: a detach that finds nothing does
  // nothing, and the faction holds a view of most regions while a stack stands in one.
  for (const auto& Other : Regions) {
    if (Other.get() == View) continue;
    const std::vector<TGroup*>& Listed = Other->RegionGroups;
    if (!Listed.empty() && std::find(Listed.begin(), Listed.end(), Group) != Listed.end())
      Other->DetachGroup(Group, false);
  }
  Groups.Remove(Group);
  Group = nullptr;
  TWorld* W = GetWorld();
  if (W && W->RegionCmns && RegionUID >= 0 && RegionUID < W->RegionCmns->Count())
    W->RegionCmns->Update(RegionUID, 16);
  return true;
}

// ---- Record ------------------------------------------------------------------------------------

namespace {

const char* const FactionStart = "{Faction}";
const char* const FactionEnd = "{/Faction}";

// An integer line of the record: an optional sign and decimal digits that fit 32 bits.
bool IsRecordInt(const std::string& S) {
  size_t I = (!S.empty() && (S[0] == '-' || S[0] == '+')) ? 1 : 0;
  if (I == S.size() || S.size() - I > 10) return false;
  for (size_t J = I; J < S.size(); ++J)
    if (S[J] < '0' || S[J] > '9') return false;
  const int64_t V = std::stoll(S.substr(I));
  return S[0] == '-' ? -V >= INT32_MIN : V <= INT32_MAX;
}

// Its value: a leading "+" (any character other than digits and "-") stores 0.
int32_t RecordIntValue(const std::string& S) {
  if (!S.empty() && S[0] == '+') return 0;
  return static_cast<int32_t>(std::stoll(S));
}

// The fields of S at "|" that are not empty.
std::vector<std::string> NonEmptyFields(const std::string& S) {
  TMergedFields F(S, '|');
  std::vector<std::string> R;
  for (int32_t I = 1; I <= F.Count(); ++I) R.push_back(F.Field(I));
  return R;
}

std::string IntsToText(const TIntList& L) { return L.Serialize(); }

}  // namespace

int32_t TFaction::PeekUID(const TStringList& Lines) {
  if (Lines.Count() < 2) return MinInt;
  std::string S = Trim(Lines[1]);
  return IsRecordInt(S) ? RecordIntValue(S) : MinInt;
}

int32_t TFaction::PeekUID(TLineSpan Lines) {
  if (Lines.Count() < 2) return MinInt;
  const std::string S(TrimView(Lines[1]));
  return IsRecordInt(S) ? RecordIntValue(S) : MinInt;
}

int32_t TFaction::PeekAILevel(const TStringList& Lines) {
  if (Lines.Count() < 7) return MinInt;
  std::string S = Trim(Lines[6]);
  return IsRecordInt(S) ? RecordIntValue(S) : MinInt;
}

bool TFaction::IsUnfiltered() const {
  const TWorld* W = GetWorld();
  // Outside the writing of one faction's files every stack the world holds is written.
  if (!W || W->Host.FullWrite || W->Host.WritingFactionUID < 0) return true;
  return W->Host.WritingFactionUID == UID || !FoWActivated || IsRequest || W->AllAIWatch ||
         EditorMode;
}

void TFaction::WriteMemberLines() {
  std::string Keys, Values;
  for (int32_t I = 0; I < DismissKeys.Count(); ++I) {
    Keys += DismissKeys.Keys[I] + "|";
    Values += DismissKeys.IntValues[I] + "|";
  }
  TextLine[3] = Keys;
  TextLine[4] = Values;
  TextLine[5] = IntsToText(DismissList);
  TextLine[6] = Objectives.Serialize();
  TextLine[11] = RegionLooks.Serialize();
  TextLine[12] = LoyaltyPercents.Serialize();
  std::string Rules;
  for (int32_t I = 0; I < AttackRules.Count(); ++I) Rules += "|" + AttackRules[I];
  TextLine[tlAttackRules] = Rules;
  TextLine[14] = NavalPlanList.Serialize();
  TextLine[15] = WatchedSeaRegions.Serialize();
  TextLine[16] = BlockadeList1.Serialize();
  TextLine[17] = BlockadeList2.Serialize();
  TextLine[18] = UnitPools.Serialize();
  TextLine[19] = ActorRequests.Serialize();
  TextLine[20] = ActorPools.Serialize();
  TextLine[21] = FacVars.Serialize();
  TextLine[24] = Capitals.Serialize();
  TextLine[25] = AIBuildList.Serialize();
  TextLine[31] = TaxRates.Serialize();
  TextLine[33] = Production.ToText();
  TextLine[34] = SoldResources.ToText();
  TextLine[35] = BoughtResources.ToText();
  TextLine[36] = Resources.Serialize();
  TextLine[38] = StructurePool.Serialize();
  TextLine[40] = AIGuide.Serialize();
  TextLine[41] = Attributes.Serialize();
  TextLine[43] = IntsToText(NationalRegions);
  TextLine[44] = IntrinsicProdCoeffs.Serialize();
  TextLine[45] = Rulers.Serialize();
  TextLine[48] = IntsToText(ModifierList);
  TextLine[50] = IntsToText(ClaimedRegions);
  TextLine[52] = AllAreasProduction.ToText();
  TextLine[53] = NationalMarketOffer.Serialize();
  TextLine[54] = ColonialMarketOffer.Serialize();
  TextLine[55] = ThirdMarketList.Serialize();
  TextLine[56] = MortalityList.Serialize();
  TextLine[57] = IntsToText(MiscIntList);
  TextLine[58] = ModelLosses.Serialize();
  TextLine[39] = Research.Serialize();
  TextLine[42] = History.Serialize();
  TextLine[59] = PendingItems.Serialize();
  // A faction that never had a crisis keeps its line empty, as it was read.
  TextLine[46] = Crises.Count() > 0 || Crises.fCI_UIDCount != 0 ? Crises.Serialize() : std::string();
}

void TFaction::ReadMemberLines() {
  // A member is read back from a line that is not empty; FacVars always.
  auto Pairs = [this](int32_t Line, TMixedDoubleList& L) {
    if (TextLine[static_cast<size_t>(Line)].empty()) L.Clear();
    else L.UnSerialize(TextLine[static_cast<size_t>(Line)], false);
  };
  auto Ints = [this](int32_t Line, TIntList& L) {
    L.Clear();
    if (!TextLine[static_cast<size_t>(Line)].empty()) L.ReadFrmStr(TextLine[static_cast<size_t>(Line)], true);
  };
  auto Eco = [this](int32_t Line, TEcoResources& L) {
    L.Clear();
    if (!TextLine[static_cast<size_t>(Line)].empty()) L.FromText(TextLine[static_cast<size_t>(Line)]);
  };
  DismissKeys.Clear();
  {
    const std::vector<std::string> K = NonEmptyFields(TextLine[3]), V = NonEmptyFields(TextLine[4]);
    for (size_t I = 0; I < K.size() && I < V.size(); ++I)
      DismissKeys.Add(StrToIntSafe(K[I], true, 0), StrToIntSafe(V[I], true, 0));
  }
  Ints(5, DismissList);
  Pairs(6, Objectives);
  Pairs(11, RegionLooks);
  Pairs(12, LoyaltyPercents);
  AttackRules.Clear();
  // No entry is blank: one would be lost from the end of the written line when it is trimmed.
  for (const std::string& R : NonEmptyFields(TextLine[tlAttackRules]))
    if (!Trim(R).empty()) AttackRules.Add(R);
  FacVars.Unserialize(TextLine[21]);
  // A blank entry names no variable; kept, it would move on every reading.
  for (int32_t I = FacVars.Count() - 1; I >= 0; --I)
    if (Trim(FacVars[I]).empty()) FacVars.Delete(I);
  Pairs(14, NavalPlanList);
  Pairs(15, WatchedSeaRegions);
  Pairs(16, BlockadeList1);
  Pairs(17, BlockadeList2);
  Pairs(18, UnitPools);
  // A pair with a blank text could not be read back in its place (its empty field would pair
  // the fields after it wrongly): such pairs are left out.
  for (TMixedDoubleList* M : {&ActorRequests, &ActorPools}) {
    Pairs(M == &ActorRequests ? 19 : 20, *M);
    for (int32_t I = M->Count() - 1; I >= 0; --I)
      if (Trim(M->Values[I]).empty()) M->Delete(I);
  }
  Pairs(24, Capitals);
  Pairs(25, AIBuildList);
  Eco(33, Production);
  Eco(52, AllAreasProduction);
  Eco(34, SoldResources);
  Eco(35, BoughtResources);
  Pairs(36, Resources);
  Pairs(38, StructurePool);
  Pairs(44, IntrinsicProdCoeffs);
  // A ruler list that cannot be read is reported and left empty.
  Rulers.UnSerialize(TextLine[45]);
  Ints(48, ModifierList);
  Ints(43, NationalRegions);
  Ints(50, ClaimedRegions);
  Pairs(53, NationalMarketOffer);
  Pairs(54, ColonialMarketOffer);
  Pairs(55, ThirdMarketList);
  Pairs(56, MortalityList);
  Ints(57, MiscIntList);
  Pairs(58, ModelLosses);
  Pairs(31, TaxRates);
  // A guide text with parts missing leaves them empty (the build weights kept).
  AIGuide.UnSerialize(TextLine[40]);
  History.UnSerialize(TextLine[42]);
}

void TFaction::ReadReplacementPools() {
  ReplacementPools.clear();
  std::string& S = TextLine[tlReplacements];
  if (S.empty()) return;
  const int32_t N = CountFields(S, '|');
  if (N % 201 != 0) {
    Log({"TFaction.UnSerialize: Unexpected number of records in the replacement field:", S,
         "Remplacements ignored for faction", GetName()},
        sevWarning, false, false, 0);
    S.clear();
    return;
  }
  // Strict fields: an empty field counts.
  std::vector<std::string> Fields;
  Fields.reserve(static_cast<size_t>(N));
  size_t Start = 0;
  for (size_t I = 0; I <= S.size() && static_cast<int32_t>(Fields.size()) < N; ++I)
    if (I == S.size() || S[I] == '|') {
      Fields.push_back(S.substr(Start, I - Start));
      Start = I + 1;
    }
  for (int32_t K = 0; K + 201 <= N; K += 201) {
    TReplacementPool P;
    P.Name = Fields[static_cast<size_t>(K)];
    for (int32_t V = 0; V < 200; ++V) {
      const std::string F = Trim(Fields[static_cast<size_t>(K + 1 + V)]);
      P.Values[static_cast<size_t>(V)] = IsRecordInt(F) ? RecordIntValue(F) : 0;
    }
    ReplacementPools.push_back(std::move(P));
  }
}

bool TFaction::Serialize(TStringList& Dest) {
  TTextWriter W(Dest);
  return Serialize(W);
}

bool TFaction::Serialize(TTextWriter& Out) {
  const char* const Loc = "TFaction.Serialize";
  TWorld* W = GetWorld();
  if (W && W->Host.Resolving && IsRequest && GetAILevel() == -1)
    Log({Loc, "Faction (UID, Name):", UID, GetName(), "Saving a request file while hosting."},
        sevWarning, true, false, 0);
  if (W) {
    // Each faction keeps its own stored view; the player's comes from the map.
    if (!W->BackgroundHosting && W->CurrentFaction && W->CurrentFaction->UID == UID) {
      IntLine[ilViewX] = W->ViewCenterX;
      IntLine[ilViewY] = W->ViewCenterY;
    }
    IntLine[ilTurn] = W->TurnNumber;
  }
  std::string Pools;
  for (const TReplacementPool& P : ReplacementPools) {
    if (std::all_of(P.Values.begin(), P.Values.end(), [](int32_t V) { return V == 0; })) continue;
    Pools += P.Name + "|";
    for (int32_t V : P.Values) Pools += std::to_string(V) + "|";
  }
  TextLine[tlReplacements] = Pools;
  WriteMemberLines();
  if (W && W->CurrentFaction && W->CurrentFaction->UID == UID) TextLine[tlPassword] = PlayerPasswordLine(TextLine[tlPassword]);
  IntLine[ilUID] = UID;
  IntLine[ilAILevel] = AILevel;

  // The host writing another faction's turn file copies none of this faction's credentials.
  const bool ForeignTurnFile = W && !W->Host.FullWrite && W->Host.WritingFactionUID >= 0 &&
                               W->Host.WritingFactionUID != UID;
  Out.Line(FactionStart);
  for (int32_t V : IntLine) Out.Int(V);
  // A text is written as it reads back: trimmed. One that could not be read back in its
  // place (a "{" ends the texts, a line break splits the line) is written empty, so that it
  // does not shift or cut the texts after it.
  for (int32_t I = 0; I < TextLineCount; ++I) {
    const std::string T = Trim(TextLine[static_cast<size_t>(I)]);
    const bool Hidden = ForeignTurnFile && (I == tlPassword || I == tlGameKey);
    const bool Unreadable = T.find_first_of("{\r\n") != std::string::npos;
    Out.Line(T.empty() || Hidden || Unreadable ? std::string_view("NULL") : std::string_view(T));
  }
  Out.Nest();
  // Another faction's stacks go into a turn file only when the faction it is for sees them.
  const bool Unfiltered = IsUnfiltered();
  for (const auto& G : Groups) {
    if (!Unfiltered && !(W->GroupSeenBy && W->GroupSeenBy(*G, W->Host.WritingFactionUID))) continue;
    G->Serialize(Out);
  }
  for (const auto& V : Regions) {
    if (V->IsEmpty()) continue;
    // A view held only by stacks the reader of a turn file does not see would tell where
    // they stand: it is left out with them.
    if (!Unfiltered && V->RegionStructures->Count() == 0 && V->Control <= 0 &&
        V->GetLoyalty() <= 0 && V->ColonialPen <= 0) {
      bool Seen = false;
      for (const TGroup* G : V->RegionGroups)
        Seen = Seen || (G && W->GroupSeenBy && W->GroupSeenBy(*G, W->Host.WritingFactionUID));
      if (!Seen) continue;
    }
    V->Serialize(Out);
  }
  // The messages of a faction's turn file are only those addressed to that faction.
  const bool FilterEvents = W && !IsRequest && !W->Host.FullWrite && W->Host.WritingFactionUID >= 0;
  for (const auto& E : Events) {
    if (FilterEvents && E->FactionUID != W->Host.WritingFactionUID) continue;
    E->Serialize(Out);
  }
  Out.Unnest();
  Out.Line(FactionEnd);
  return true;
}

bool TFaction::UnSerialize(TStringList& L) {
  // The list is left as the reader always left it: without blank lines at its end, and its
  // integer lines (up to the first that is none) trimmed.
  while (L.Count() > 0 && Trim(L[L.Count() - 1]).empty()) L.Delete(L.Count() - 1);
  const int32_t N = L.Count();
  if (N > 1 && Trim(L[0]) == FactionStart && Trim(L[N - 1]) == FactionEnd) {
    try {
      int32_t Line = 1;
      for (int32_t I = 0; I < IntLineCount && Line < N; ++I, ++Line) {
        const std::string S = Trim(L[Line]);
        L.SetStrings(Line, S);  // a sorted list refuses, as it always did
        if (!IsRecordInt(S)) break;
      }
    } catch (const std::exception& Ex) {
      Log({"TFaction.UnSerialize", "Exception caught:", Ex.what()}, sevCritical, true, false, 0);
      return false;
    }
  }
  const TLineViews Views(L);
  return UnSerialize(Views.Span());
}

bool TFaction::UnSerialize(TLineSpan L, const TTagLines* Tags) {
  const char* const Loc = "TFaction.UnSerialize";
  struct TLoadingFlag {
    bool& Flag;
    explicit TLoadingFlag(bool& F) : Flag(F) { Flag = true; }
    ~TLoadingFlag() { Flag = false; }
  } LoadingFlag(Loading);
  try {
    while (L.Count() > 0 && TrimView(L[L.Count() - 1]).empty()) L = L.First(L.Count() - 1);
    IntLine[ilUID] = UID;
    IntLine[ilAILevel] = AILevel;
    if (IsRequest) {
      UID = 0;
      SetFactionKind(0);
      IntLine[ilDefIndex] = 0;
    }
    const int32_t N = L.Count();
    if (N <= 1) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Too few entries", N}, sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(L[0]) != FactionStart) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Wrong start tag, found:", std::string(L[0]), "expected:",
           FactionStart},
          sevWarning, true, false, 0);
      return false;
    }
    if (TrimView(L[N - 1]) != FactionEnd) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Wrong end tag, found:", std::string(L[N - 1]), "expected:",
           FactionEnd},
          sevWarning, true, false, 0);
      return false;
    }
    // Integer lines while they are numeric: older saves hold fewer.
    int32_t Line = 1;
    for (int32_t I = 0; I < IntLineCount && Line < N; ++I, ++Line) {
      const std::string S(TrimView(L[Line]));
      if (!IsRecordInt(S)) break;
      IntLine[static_cast<size_t>(I)] = RecordIntValue(S);
      if (I == ilUID) {
        UID = IntLine[ilUID];
        if (IsRequest) FileFactionUID = UID;
      }
    }
    // Text lines: a text holding "{" is not kept and ends them.
    for (int32_t I = 0; I < TextLineCount && Line < N; ++I, ++Line) {
      // Control characters have no place in a text; as blanks they are trimmed like blanks,
      // so that the members parsed from a text write it back the same.
      std::string S(L[Line]);
      for (char& C : S)
        if (static_cast<unsigned char>(C) < ' ') C = ' ';
      S = Trim(S);
      std::string& T = TextLine[static_cast<size_t>(I)];
      if (S.find('{') != std::string::npos) {
        T.clear();
        break;
      }
      T = S == "NULL" ? std::string() : S;
    }
    // A password kept in clear by an older file is replaced by its hash at once.
    if (!TextLine[tlPassword].empty() && !IsPasswordHash(TextLine[tlPassword]))
      TextLine[tlPassword] = HashPassword(TextLine[tlPassword]);

    MakeGameUID(UID);
    Events.FactionUID = UID;
    SetFactionKind(IntLine[ilKind]);
    AILevel = IntLine[ilAILevel];
    TWorld* W = GetWorld();
    if (W && !W->Host.Resolving && W->CurrentFaction && W->CurrentFaction->UID == UID && !W->BackgroundHosting) {
      W->ViewCenterX = IntLine[ilViewX];
      W->ViewCenterY = IntLine[ilViewY];
    }
    if (GetMaxEntrenchLevel() == 0) IntLine[ilEntrenchBase] = cbtMaxEntrenchLevel;
    ReadReplacementPools();
    ReadMemberLines();
    if (!Attributes.UnSerialize(TextLine[41])) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "National attributes unreadable, faction refused"}, sevError);
      return false;
    }
    // A research or diplomatic item line that cannot be read refuses the record: kept empty,
    // the next save would lose it.
    Research.Clear();
    if (!TextLine[39].empty() && !Research.UnSerialize(TextLine[39])) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Research unreadable, faction refused"}, sevError);
      return false;
    }
    PendingItems.Clear();
    if (!TextLine[59].empty() && !PendingItems.UnSerialize(TextLine[59])) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Diplomatic items unreadable, faction refused"}, sevError);
      return false;
    }
    Crises.Clear();
    Crises.fCI_UIDCount = 0;
    if (!TextLine[46].empty() && !Crises.UnSerialize(TextLine[46])) {
      Log({Loc, "Faction (UID, Name):", UID, GetName(), "Crises unreadable, faction refused"}, sevError);
      return false;
    }

    // The region views, stacks and messages, found in one walk over the record.
    // The lines that may begin with a tag are noted on the way (unless the file's reader
    // found them already): the stacks' readers visit only those for their units' and
    // elements' tags.
    TBlockKind Kinds[3] = {{"{Region}", "{/Region}", {}}, {"{Group}", "{/Group}", {}}, {"{Event}", "{/Event}", {}}};
    int32_t NoCut = -1;
    std::vector<TTagLine> TagLineList;
    CollectBlocks(L, Kinds, 3, std::string_view(), NoCut, Tags, Tags ? nullptr : &TagLineList);
    const TTagLines TagLines =
        Tags ? *Tags : TTagLines(TagLineList.data(), static_cast<int32_t>(TagLineList.size()), 0);

    // A faction of the world that reads its record again frees its views and stacks: the
    // region commons must not keep them.
    if (!IsRequest && (Regions.Count() > 0 || Groups.Count() > 0))
      if (TWorld* W = GetWorld(); W && W->RegionCmns) W->RegionCmns->ForgetFaction(*this);
    // Region views, sorted by region, one per region.
    Regions.Clear();
    for (const TLineSpan& Block : Kinds[0].Blocks) {
      std::unique_ptr<TRegion> V = TRegion::CreateFromList(Block, &Regions);
      if (!V) continue;
      if (TRegion* Old = Regions.Fetch(V->UID, false)) Regions.Remove(Old);
      Regions.Add(std::move(V));
    }
    // Stacks, each in the view of its region. Adding a unit binds it to the stack that holds
    // it, which is the stack its parent UID names.
    Groups.Clear();
    for (const TLineSpan& Block : Kinds[1].Blocks) {
      const TTagLines GroupTags = BlockTagLines(L, TagLines, Block);
      std::unique_ptr<TGroup> G = TGroup::CreateFromRecord(this, Block, &GroupTags);
      if (!G) continue;
      TGroup* P = G.get();
      AddGroup(std::move(G));
      if (TRegion* V = Regions.Fetch(P->StartSubSpace, true)) V->RegionGroups.push_back(P);
    }
    Regions.AddAdjacentRegions();
    for (int32_t I = Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = Groups.Get(I);
      if (G->Count() == 0) KillGroup(G, false);
    }
    for (const auto& G : Groups) {
      {
        struct TGroupLoading {
          uint8_t& Flag;
          explicit TGroupLoading(uint8_t& F) : Flag(F) { Flag = 1; }
          ~TGroupLoading() { Flag = 0; }
        } Guard(G->Loading);
        G->Update(updMove);
        for (int32_t U = G->Count() - 1; U >= 0; --U)
          if (G->Get(U)->Count() == 0) G->RemoveUnit(G->Get(U));
      }
    }
    // Once every stack is in place the chain of command is whole: the command points (with
    // the headquarters' share, which the loading refresh leaves out) and the penalty they
    // give are recomputed.
    for (const auto& G : Groups) {
      G->CalcCommandPoints();
      G->CommandPenaltyCache = G->GetCommandPenalty();
      G->ResetCachedValues();
    }

    // Messages.
    Events.Clear();
    TStringList EventLines;
    for (const TLineSpan& Block : Kinds[2].Blocks) {
      CopyLines(Block, EventLines);
      Events.Add(TGameEvent::CreateFromList(EventLines));
    }

    // The derived data, in this order. Before the faction modifiers come the attribute values
    // (TFaction.CalcAttributeValues); after the religions the further population lists and the
    // power by domain (TFaction.CalcNationalPopLists, TFaction.CalcPowerValues); last the asset
    // refresh (TFaction.RefreshAssets). Each waits for its rule.
    ExploredCache.clear();  // it follows text line 37, just read
    UpdateSpecOrderTotals();
    UpdateAvailableGHQs();
    CountUnitsPerDef();
    CountStructures();
    BattleStartCohesionAll();
    CalcFactionModifiers();
    UpdateCapital();
    CalcNationalEthnics();
    CalcNationalReligions();
    CalcPowerValues();
    BuildCICAbiMods();
    return true;
  } catch (const std::exception& Ex) {
    Log({Loc, "Exception caught:", Ex.what()}, sevCritical, true, false, 0);
    return false;
  }
}

// ---- Relations ---------------------------------------------------------------------------------

TFactions* TFaction::RelationFactions() const { return Owner; }

bool TFaction::SimpleLoyalty() const { return rulSimpleLoyalty; }

int32_t TFaction::GetRelationship(int32_t OtherUID, bool Check) const {
  if (SimpleLoyalty()) {
    if (OtherUID == UID) return MaxRelationship;
    if (IsEnemyUID(OtherUID)) return MinRelationship;
    if (IsAllyUID(OtherUID)) return MaxRelationship;
    return RelationUnset;
  }
  const TWorld* W = GetWorld();
  int32_t R = W ? W->Relations.GetValueByKeys(UID, OtherUID, RelationUnset) : RelationUnset;
  if (R == RelationUnset) return 0;
  if (Check && (R < MinRelationship || R > MaxRelationship))
    Log({"TFaction.GetRelationship", "Wrong relationship value:", R}, sevCritical, true, false, 0);
  return R;
}

int32_t TFaction::GetRelationshipWith(const TFaction* Other, bool Check) const {
  return Other ? GetRelationship(Other->UID, Check) : 0;
}

int32_t TFaction::GetRelationshipByTag(const std::string& Tag, bool Check) const {
  const TFactions* L = RelationFactions();
  const TFaction* F = L ? L->GetFactionByFactionTag(Tag, true) : nullptr;
  return F ? GetRelationship(F->UID, Check) : RelationUnset;
}

void TFaction::AlterRelationship(const std::string& Tag, int32_t Value, bool Relative) {
  try {
    const int32_t Current = GetRelationshipByTag(Tag, true);
    int64_t New = Value;
    if (Relative && Current != RelationUnset && Value != RelationUnset)
      New = static_cast<int64_t>(Current) + Value;
    if (New != RelationUnset) New = std::clamp<int64_t>(New, MinRelationship, MaxRelationship);
    const TFactions* L = RelationFactions();
    const TFaction* F = L ? L->GetFactionByFactionTag(Tag, false) : nullptr;
    TWorld* W = GetWorld();
    if (!F || !W) return;
    for (int32_t K : {UID, F->UID})
      if (W->Relations.Keys.IndexOf(K) < 0) W->Relations.AddColumn(K, RelationUnset);
    W->Relations.SetValueByKeys(static_cast<int32_t>(New), UID, F->UID);
  } catch (const std::exception& Ex) {
    Log({"TFaction.AlterRelationship (1)", "Exception caught:", Ex.what()}, sevCritical, true, false, 0);
  }
}

bool TFaction::IsEnemy(const TFaction* Other) const {
  if (!Other || Other == this) return false;
  if (SimpleLoyalty()) return GetSide() != Other->GetSide();
  return GetRelationshipWith(Other, false) < 0;
}

bool TFaction::IsAlly(const TFaction* Other) const {
  if (!Other) return false;
  if (Other == this) return true;
  if (SimpleLoyalty()) return GetSide() == Other->GetSide();
  return GetRelationshipWith(Other, false) > 0;
}

bool TFaction::IsNeutral(const TFaction* Other) const {
  if (!Other || Other == this) return false;
  // Under the side rule every other faction is an enemy or an ally: none is neutral.
  if (SimpleLoyalty()) return false;
  return GetRelationshipWith(Other, false) == 0;
}

bool TFaction::IsEnemyUID(int32_t OtherUID) const {
  if (OtherUID == UID) return false;
  const TFactions* L = RelationFactions();
  return IsEnemy(L ? L->GetFactionByUID(OtherUID, true) : nullptr);
}

TFaction* TFaction::RelationFactionOfUID(int32_t OtherUID) const {
  const TFactions* L = RelationFactions();
  return L ? L->GetFactionByUID(OtherUID, false) : nullptr;
}

bool TFaction::IsAllyUID(int32_t OtherUID) const {
  if (OtherUID == UID) return true;
  const TFactions* L = RelationFactions();
  return IsAlly(L ? L->GetFactionByUID(OtherUID, true) : nullptr);
}

bool TFaction::IsNeutralUID(int32_t OtherUID) const {
  if (OtherUID == UID) return false;
  const TFactions* L = RelationFactions();
  return IsNeutral(L ? L->GetFactionByUID(OtherUID, true) : nullptr);
}

bool TFaction::IsNotEnemy(const TFaction* Other) const { return GetRelationshipWith(Other, false) >= 0; }

bool TFaction::IsRelationEnemy(const TFaction* Other) const {
  return GetRelationshipWith(Other, false) < 0;
}

bool TFaction::IsAtPeace() const {
  const TFactions* L = RelationFactions();
  const TWorld* W = GetWorld();
  if (SimpleLoyalty() || !W) {
    if (L)
      for (const auto& F : *L)
        if (F.get() != this && GetRelationshipWith(F.get(), false) < 0) return false;
    return true;
  }
  // Each pair's value as GetRelationship reads it (unset counting as 0), this faction's place
  // among the relations' keys found once rather than for every other faction: the tax phase
  // asks it of every faction.
  const TIntSymMatrix& M = W->Relations;
  const int32_t Own = M.Keys.IndexOf(UID);
  if (!L || Own < 0) return true;  // every relation unset
  for (const auto& F : *L) {
    if (!F || F.get() == this) continue;
    const int32_t Other = M.Keys.IndexOf(F->UID);
    if (Other < 0) continue;
    const int32_t R = M.GetValue(Own, Other);
    if (R != RelationUnset && R < 0) return false;
  }
  return true;
}

bool TFaction::IsAtWar() const { return !IsAtPeace(); }

bool TFaction::IsHostileWithoutWar() const {
  if (IsAtWar()) return false;
  const TFactions* L = RelationFactions();
  if (L)
    for (const auto& F : *L)
      if (F.get() != this && F->GetFactionKind() == 0 && GetRelationshipWith(F.get(), false) < -49)
        return true;
  return false;
}

bool TFaction::IsAllyOrKind23(const TFaction* Other) const {
  if (Other == this) return true;
  if (Other && (Other->GetFactionKind() == 2 || Other->GetFactionKind() == 3)) return true;
  return IsAlly(Other);
}

bool TFaction::IsFriendly(const TFaction* Other) const {
  return Other == this || (Other && GetRelationshipWith(Other, false) > 24);
}

bool TFaction::IsSelfOrAllyUID(int32_t OtherUID) const { return OtherUID == UID || IsAllyUID(OtherUID); }

namespace {
bool InList(const std::vector<TFaction*>& L, const TFaction* F) {
  return std::find(L.begin(), L.end(), F) != L.end();
}
}  // namespace

bool TFaction::InFriendlyTowardsMe(const TFaction* Other) const {
  return Other == this || InList(FriendlyTowardsMe, Other);
}
bool TFaction::InAlliedWithMe(const TFaction* Other) const {
  return Other == this || InList(AlliedWithMe, Other);
}
bool TFaction::InAlliedWithMe2(const TFaction* Other) const {
  return Other == this || InList(AlliedWithMe2, Other);
}

void TFaction::UpdateRelationLists() {
  const TFactionDef* D = GetFactionDef();
  if (D && D->Kind == 3) return;
  if (IsAtPeace() && !(D ? D->IsMajor : true)) return;
  FriendlyTowardsMe.clear();
  MyFriends.clear();
  AlliedWithMe.clear();
  AlliedWithMe2.clear();
  const TFactions* L = RelationFactions();
  if (!L) return;
  for (const auto& P : *L) {
    TFaction* F = P.get();
    if (F == this) continue;
    if (F->IsFriendly(this)) FriendlyTowardsMe.push_back(F);
    if (IsFriendly(F)) MyFriends.push_back(F);
    if (F->IsAllyUID(UID)) {
      AlliedWithMe.push_back(F);
      AlliedWithMe2.push_back(F);
    }
  }
}

TFaction* TFaction::FindStrongestEnemy(int32_t Domain) const {
  const TFactions* L = RelationFactions();
  if (!L) return nullptr;
  TFaction* Best = nullptr;
  int64_t BestPower = -1;
  for (const auto& P : *L) {
    TFaction* F = P.get();
    if (F == this || !F->IsEnemyUID(UID)) continue;
    int64_t Power = 0;
    if (Domain == -1)
      Power = static_cast<int64_t>(F->DomainPower[0]) + F->DomainPower[1] + F->DomainPower[2];
    else if (Domain >= 0 && Domain <= 2)
      Power = F->DomainPower[static_cast<size_t>(Domain)];
    else
      Log({"TFaction.FindStrongestEnemy", "Erroneous entry parameter.", Domain}, sevError, true, false, 0);
    if (Power > BestPower) {
      Best = F;
      BestPower = Power;
    }
  }
  return Best;
}

int32_t TFaction::GetLoyaltyPercentOfGroup(int32_t GroupCode) const {
  int32_t V = 100;
  if (GroupCode != -1 && LoyaltyPercents.TryGetValue(GroupCode, V)) return V;
  return 100;
}
// ---- stacks (forces) ----

TGroup* TFaction::GetGroupByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (G->UID == UID) return G.get();
  if (!Silent)
    Log({"TFaction.GetGroupByUID", "The group of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

TUnit* TFaction::GetUnitByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (TUnit* U = G->GetUnitByUID(UID, true)) return U;
  if (!Silent)
    Log({"TFaction.GetUnitByUID", "The unit of UID", UID, "was not found"}, sevCritical, true,
        false, 0);
  return nullptr;
}

TSubUnit* TFaction::GetSubUnitByUID(int32_t UID, bool Silent) const {
  for (const auto& G : Groups)
    if (TSubUnit* E = G->GetSubUnitByUID(UID, true)) return E;
  if (!Silent)
    Log({"TFaction.GetSubUnitByUID", "The subunit of UID", UID, "was not found"}, sevCritical,
        true, false, 0);
  return nullptr;
}


// ---- end of stacks (forces) ----

