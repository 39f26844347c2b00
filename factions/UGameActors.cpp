// Game actors: the faction's requests (what it asked to raise or to do this turn, and what is
// already in force) and its actor pool (what the scenario offers), their text forms, the
// request test, the draft and financial yields and the cost of everything requested.
#include <algorithm>
#include <cmath>

#include "core/UGlobProcColors.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/URequestUnitsHold.h"
#include "forces/USubUnitRules.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// The exclusive sets of the complex actors; empty for an actor outside every set.
std::vector<int32_t> ExclusiveSet(int32_t UID) {
  // Both ends of each range belong to the set, so 5001 yields 5000 to 5003. The numbers 5015 and
  // 5016 lie in no set; GetRequestedActorsCosts prices them on their own.
  static const int32_t Sets[][2] = {{5000, 5003}, {5004, 5005}, {5006, 5007}, {5008, 5010}, {5011, 5011},
                                    {5012, 5014}, {5017, 5019}, {5020, 5022}, {5023, 5023}, {5024, 5024}};
  for (const auto& S : Sets)
    if (UID >= S[0] && UID <= S[1]) {
      std::vector<int32_t> R;
      for (int32_t U = S[0]; U <= S[1]; ++U) R.push_back(U);
      return R;
    }
  return {};
}

// Writes an empty text as a visible word, so that each field keeps its place between the
// separators.
std::string TextField(const std::string& S) { return S.empty() ? std::string("NULL") : S; }

// Simple actors are numbered by their unit definitions, so the size of that list decides whether a
// request holds a plain count or a complex actor's text.
bool IsSimpleActor(int32_t UID) { return ListUnitDefs && UID >= 0 && UID < ListUnitDefs->Count(); }

// The cost slots of the pool-entry text after its 36 first fields, written only when one of
// them holds an amount: older texts (36 fields) read them as 0, and reading gives back every
// slot that was written.
const int32_t ExtraPoolSlots[] = {astRare,     astOfficer,       astSupply,       astAmmo,
                                  astPower,    astRailPool,      astRiverPool,    astDay,
                                  astForeignEntry, astPHAsset1, astPHAsset2,     astPHAsset3,
                                  astPHAsset4};

}  // namespace

// ---- requests ----------------------------------------------------------------------------------

void TFaction::ChangeSimpleActorRequest(int32_t ActorUID, int32_t Delta) {
  // The stored count changes by Delta and the entry goes once it is no longer positive: 3 with a
  // Delta of -5 ends at -2 and is deleted. A Delta of 0 or less for an actor not requested does
  // nothing.
  const int32_t I = ActorRequests.IndexOfKey(ActorUID);
  if (I >= 0) {
    ActorRequests.IncValueAt(I, Delta);
    if (ActorRequests.GetIntValueAt(I) <= 0) ActorRequests.Delete(I);
  } else if (Delta > 0) {
    ActorRequests.Add(ActorUID, std::to_string(Delta));
  }
}

int32_t TFaction::GetSimpleActorRequest(int32_t ActorUID) const {
  const int32_t I = ActorRequests.IndexOfKey(ActorUID);
  return I >= 0 ? ActorRequests.GetIntValueAt(I) : 0;
}

// Thirteen fields joined by "&", in an order StrToComplexActor reads by position. A new field
// belongs at the end of both methods, or texts already written would be read shifted.
std::string TFaction::ComplexActorToStr(const TComplexActor& A) {
  return TextField(A.S1) + "&" + TextField(A.S2) + "&" + std::to_string(A.Count) + "&" + std::to_string(A.I2) +
         "&" + TextField(A.S3) + "&" + TextField(A.S4) + "&" + TextField(A.S5) + "&" + std::to_string(A.I3) +
         "&" + std::to_string(A.I4) + "&" + std::to_string(A.I5) + "&" + std::to_string(A.I6) + "&" +
         std::to_string(A.I7) + "&" + std::to_string(A.I8);
}

void TFaction::StrToComplexActor(const std::string& Text, TComplexActor& A) {
  A = TComplexActor();
  const auto Str = [&Text](int32_t N) {
    const std::string S = GetWord(Text, N, '&', true);
    // Undoes TextField, so a text that was empty when written is empty again and compares equal in
    // GetComplexActor.
    return S == "NULL" ? std::string() : S;
  };
  const auto Int = [&Text](int32_t N) { return GetIntWord(Text, N, '&', 0, true); };
  A.S1 = Str(1);
  A.S2 = Str(2);
  A.Count = Int(3);
  A.I2 = Int(4);
  A.S3 = Str(5);
  A.S4 = Str(6);
  A.S5 = Str(7);
  A.I3 = Int(8);
  A.I4 = Int(9);
  A.I5 = Int(10);
  A.I6 = Int(11);
  A.I7 = Int(12);
  A.I8 = Int(13);
}

// A request is identified by its number together with S1 and S2. Count and I2 are added to the
// stored ones, while the remaining fields are taken from Actor and replace the old ones.
void TFaction::ChangeComplexActorBuilt(int32_t ActorUID, const TComplexActor& Actor) {
  if (ActorUID == -1) {
    Log({"TFaction.ChangeComplexActorBuilt", "ActorUID is not initialized."}, sevError, true, false, 0);
    return;
  }
  for (int32_t I = 0; I < ActorRequests.Count(); ++I) {
    if (ActorRequests.Keys.GetInt(I) != ActorUID) continue;
    TComplexActor Old;
    StrToComplexActor(ActorRequests.Values[I], Old);
    // Several entries may share ActorUID and differ in their names, so the search goes on past one
    // that does not match.
    if (Old.S1 != Actor.S1 || Old.S2 != Actor.S2) continue;
    // Added in 64 bits, so the sign test is made on the true sum. A Count of -1000 is used by
    // GetRequestedActorsCosts to remove an entry: 0 - 1000 is not positive, and the entry is
    // deleted.
    const int64_t Sum = static_cast<int64_t>(Old.Count) + Actor.Count;
    if (Sum > 0) {
      TComplexActor New = Actor;
      New.Count = static_cast<int32_t>(Sum);
      New.I2 = Actor.I2 + Old.I2;
      ActorRequests.Values.SetStrings(I, ComplexActorToStr(New));
    } else {
      ActorRequests.Delete(I);
    }
    return;
  }
  // Nothing matched: a reduction has nothing to reduce, so only a positive count creates an entry.
  if (Actor.Count > 0) ActorRequests.Add(ActorUID, ComplexActorToStr(Actor));
}

void TFaction::GetComplexActor(int32_t ActorUID, const std::string& Name1, const std::string& Name2,
                               TComplexActor& Actor) const {
  // When no request matches, the caller gets this reset actor carrying just the two names, not an
  // error.
  Actor = TComplexActor();
  // Callers may pass "NULL" for no name; stored texts have it turned into an empty string on
  // reading, so it is turned here too before the comparison.
  Actor.S1 = Name1 == "NULL" ? std::string() : Name1;
  Actor.S2 = Name2 == "NULL" ? std::string() : Name2;
  for (int32_t I = 0; I < ActorRequests.Count(); ++I) {
    if (ActorRequests.Keys.GetInt(I) != ActorUID) continue;
    TComplexActor A;
    StrToComplexActor(ActorRequests.Values[I], A);
    if (A.S1 == Actor.S1 && A.S2 == Actor.S2) {
      Actor = A;
      return;
    }
  }
}

// ActiveUID is the first actor of UIDs whose I2 is positive, and the search stops there with
// LastUID equal to it. Otherwise ActiveUID stays -1 and LastUID is the last one with a positive
// Count: with only 5001 and 5002 requested, the answers are -1 and 5002.
void TFaction::GetActiveActorOfSet(const std::vector<int32_t>& UIDs, const std::string& Name1,
                                   const std::string& Name2, int32_t& ActiveUID, int32_t& LastUID) const {
  ActiveUID = LastUID = -1;
  for (int32_t U : UIDs) {
    TComplexActor A;
    GetComplexActor(U, Name1, Name2, A);
    if (A.I2 > 0) {
      ActiveUID = LastUID = U;
      return;
    }
    if (A.Count > 0) LastUID = U;
  }
}

bool TFaction::CanRequestActor(int32_t ActorUID, const std::string& Name1, const std::string& Name2) const {
  TActorPoolRec Pool;
  // Name1 doubles as the pool's subtype here, so a named request is tested against the pool entry
  // of that name.
  GetActorPool(ActorUID, Name1, Pool);
  if (Pool.MaxUse == 0) return false;
  const std::vector<int32_t> Set = ExclusiveSet(ActorUID);
  if (!Set.empty()) {
    // One request anywhere in the set blocks all its members, the requested one included: with
    // 5001 requested, 5000 to 5003 are all refused.
    for (int32_t U : Set) {
      TComplexActor A;
      GetComplexActor(U, "NULL", "NULL", A);
      if (A.Count > 0) return false;
    }
    return true;
  }
  // These actors can be requested repeatedly for the same names, up to the pool's number of
  // choices and at least once.
  if (ActorUID >= 5025 && ActorUID <= 5050) {
    TComplexActor A;
    GetComplexActor(ActorUID, Name1, Name2, A);
    return A.Count < std::max(1, Pool.MaxChoices);
  }
  return true;
}

// ---- pools -------------------------------------------------------------------------------------

std::string TFaction::ActorPoolRecToStr(const TActorPoolRec& R) {
  // The order is the text format: the element at place N is field N + 1 in StrToActorPoolRec.
  // Changing a place here needs the same change there.
  const std::string Fields[36] = {
      std::to_string(R.MaxUse), std::to_string(R.ResetFreq), TextField(R.ImageID), TextField(R.Title),
      TextField(R.MsgString), TextField(R.ToolString), std::to_string(R.Param1), std::to_string(R.Param2),
      std::to_string(R.Param3), std::to_string(R.Cost[astMoney]), std::to_string(R.Cost[astInflation]),
      std::to_string(R.Cost[astMorale]), std::to_string(R.Cost[astVP]), std::to_string(R.Cost[astConscript]),
      std::to_string(R.Cost[astWSU]), TextField(R.TextChoice1), TextField(R.ToolChoice1),
      TextField(R.SParam1), TextField(R.SParam2), TextField(R.SParam3), TextField(R.SubType),
      std::to_string(R.Cost[astCapital]), std::to_string(R.Cost[astSteel]), std::to_string(R.Cost[astCoal]),
      std::to_string(R.Cost[astGoods]), std::to_string(R.Cost[astMineral]),
      std::to_string(std::max(1, R.MaxChoices)), std::to_string(R.Cost[astOil]),
      std::to_string(R.Cost[astDiplomat]), TextField(R.TextChoice2), std::to_string(R.Cost[astEngagementPts]),
      TextField(R.ToolChoice2), TextField(R.TextChoice3), TextField(R.ToolChoice3), TextField(R.TextChoice4),
      TextField(R.ToolChoice4)};
  std::string S;
  // Each field ends with a separator, the last one too, so the extra slots can follow directly as
  // field 37 and onward.
  for (const std::string& F : Fields) S += F + "&";
  bool Extra = false;
  for (int32_t Slot : ExtraPoolSlots) Extra = Extra || R.Cost[static_cast<size_t>(Slot)] != 0;
  if (Extra)
    for (int32_t Slot : ExtraPoolSlots) S += std::to_string(R.Cost[static_cast<size_t>(Slot)]) + "&";
  return S;
}

// Unlike StrToComplexActor, this keeps the word "NULL" in the text fields. Code that compares or
// shows them has to expect it; writing the record again gives the same word.
void TFaction::StrToActorPoolRec(const std::string& Text, TActorPoolRec& R) {
  R = TActorPoolRec();
  const auto Str = [&Text](int32_t N) { return GetWord(Text, N, '&', true); };
  const auto Int = [&Text](int32_t N) { return GetIntWord(Text, N, '&', 0, true); };
  R.MaxUse = Int(1);
  R.ResetFreq = Int(2);
  R.ImageID = Str(3);
  R.Title = Str(4);
  R.MsgString = Str(5);
  R.ToolString = Str(6);
  R.Param1 = Int(7);
  R.Param2 = Int(8);
  R.Param3 = Int(9);
  R.Cost[astMoney] = Int(10);
  R.Cost[astInflation] = Int(11);
  R.Cost[astMorale] = Int(12);
  R.Cost[astVP] = Int(13);
  R.Cost[astConscript] = Int(14);
  R.Cost[astWSU] = Int(15);
  R.TextChoice1 = Str(16);
  R.ToolChoice1 = Str(17);
  R.SParam1 = Str(18);
  R.SParam2 = Str(19);
  R.SParam3 = Str(20);
  R.SubType = Str(21);
  R.Cost[astCapital] = Int(22);
  R.Cost[astSteel] = Int(23);
  R.Cost[astCoal] = Int(24);
  R.Cost[astGoods] = Int(25);
  R.Cost[astMineral] = Int(26);
  // Brings a missing or zero number up to one choice, the same floor ActorPoolRecToStr applies
  // when writing.
  R.MaxChoices = std::max(1, Int(27));
  R.Cost[astOil] = Int(28);
  R.Cost[astDiplomat] = Int(29);
  R.TextChoice2 = Str(30);
  R.Cost[astEngagementPts] = Int(31);
  R.ToolChoice2 = Str(32);
  R.TextChoice3 = Str(33);
  R.ToolChoice3 = Str(34);
  R.TextChoice4 = Str(35);
  R.ToolChoice4 = Str(36);
  // The thirteen extra slots are fields 37 to 49, in the order of ExtraPoolSlots, which therefore
  // must not be rearranged.
  int32_t N = 37;
  for (int32_t Slot : ExtraPoolSlots) R.Cost[static_cast<size_t>(Slot)] = Int(N++);
}

// Replaces, removes or adds one pool entry. A MaxUse of 0 or less removes the entry found and adds
// nothing when there is none.
void TFaction::SetActorPool(int32_t ActorUID, const TActorPoolRec& Rec) {
  // Without a subtype the first entry of ActorUID is the one changed, whatever its own subtype;
  // with one, only an entry of the same subtype will do.
  const bool AnySubType = Rec.SubType == "NULL" || Rec.SubType.empty();
  for (int32_t I = 0; I < ActorPools.Count(); ++I) {
    if (ActorPools.Keys.GetInt(I) != ActorUID) continue;
    if (!AnySubType) {
      TActorPoolRec Old;
      StrToActorPoolRec(ActorPools.Values[I], Old);
      if (Old.SubType != Rec.SubType) continue;
    }
    if (Rec.MaxUse > 0) ActorPools.Values.SetStrings(I, ActorPoolRecToStr(Rec));
    else ActorPools.Delete(I);
    return;
  }
  if (Rec.MaxUse > 0) ActorPools.Add(ActorUID, ActorPoolRecToStr(Rec));
}

void TFaction::GetActorPool(int32_t ActorUID, const std::string& SubType, TActorPoolRec& Rec) const {
  // Stays as the answer when no entry fits, so callers test MaxUse instead of a result.
  InitActorPoolRec(Rec);
  for (int32_t I = 0; I < ActorPools.Count(); ++I) {
    if (ActorPools.Keys.GetInt(I) != ActorUID) continue;
    TActorPoolRec R;
    StrToActorPoolRec(ActorPools.Values[I], R);
    // The word "NULL" accepts the first entry of the actor; any other text has to equal the
    // entry's subtype exactly.
    if (SubType == "NULL" || R.SubType == SubType) {
      Rec = R;
      return;
    }
  }
}

// The places found refer to ActorPools as it stands; adding or deleting entries can make them
// point elsewhere.
void TFaction::GetActorPoolIndexes(int32_t ActorUID, TIntList& List) const {
  List.Clear();
  for (int32_t I = 0; I < ActorPools.Count(); ++I)
    if (ActorPools.Keys.GetInt(I) == ActorUID) List.AddInt(I);
}

// Looks only at the first pool entry of each actor, since "NULL" ends the search there.
bool TFaction::AnyActorPoolUsable(const std::vector<int32_t>& UIDs) const {
  for (int32_t U : UIDs) {
    TActorPoolRec R;
    GetActorPool(U, "NULL", R);
    if (R.MaxUse > 0) return true;
  }
  return false;
}

// ---- yields ------------------------------------------------------------------------------------

int32_t TFaction::CalcDraftYield(int32_t Param) {
  TWorld* W = GetWorld();
  const int32_t Levels = W && W->RegionCmns ? W->RegionCmns->GetCityLevelsSum(UID, true) : 0;
  if (Levels == 0) return 0;
  // City levels times a percentage made of Param and morale, which is held at 0 or above: 200
  // levels with Param 20 and morale 80 give 200.
  const int32_t Base = RoundHalfEven(static_cast<double>(Levels) * std::max(Param + GetAssetStock(astMorale), 0) / 100.0);
  // A request for 5007 is looked for before one for 5006, and the first found raises the yield by
  // its pool's Param1 percent: a base of 200 with Param1 at 50 gives 300. The two never add up.
  for (int32_t U : {5007, 5006}) {
    TComplexActor A;
    GetComplexActor(U, "", "", A);
    if (A.Count > 0) {
      TActorPoolRec P;
      GetActorPool(U, "NULL", P);
      return RoundHalfEven(static_cast<double>(Base) * (P.Param1 + 100) / 100.0);
    }
  }
  return Base;
}

int32_t TFaction::CalcFinancialYield(int32_t Param1, int32_t Param2) {
  TWorld* W = GetWorld();
  const int32_t Base = (W && W->RegionCmns ? W->RegionCmns->GetCityLevelsSum(UID, true) : 0) + CalcVPGain();
  if (Base == 0) return 0;
  // Held at 0 or above because a negative number raised to 0.8 is not a real number.
  const int32_t VP = std::max(0, GetAssetStock(astVP));
  // With 32 victory points the power is 16; morale 84 makes 100, and Param1 at 200 gives a rate of
  // 0.5. The floor of 1 under Param1 prevents a division by zero.
  const double Rate = (RoundHalfEven(std::pow(static_cast<double>(VP), 0.8)) + GetAssetStock(astMorale)) /
                      static_cast<double>(std::max(Param1, 1));
  // Param2 caps the rate in percent: at 40, a rate of 0.5 is cut to 0.4, and a base of 150 yields
  // 60.
  return RoundHalfEven(Base * std::min(Param2 / 100.0, Rate));
}

// ---- the cost of the requests ------------------------------------------------------------------

namespace {

// The holds kept, the innermost first (one thread runs the faction steps).
thread_local TRequestUnitsHold* Holds = nullptr;

}  // namespace

// Puts the new hold at the head of the thread's chain and remembers the one before it. The chain
// stores bare pointers, so a hold must stay at its address while it lives.
TRequestUnitsHold::TRequestUnitsHold(const TFaction& F) : Faction(&F), Outer(Holds) { Holds = this; }

// Restores the previous head, which is right only when holds end in the reverse order of their
// creation, as scoped objects do.
TRequestUnitsHold::~TRequestUnitsHold() { Holds = Outer; }

// Searches from the innermost hold outwards, so with nested holds for one faction the newest
// answers.
TRequestUnitsHold* TRequestUnitsHold::Of(const TFaction& F) {
  for (TRequestUnitsHold* H = Holds; H; H = H->Outer)
    if (H->Faction == &F) return H;
  return nullptr;
}

// Rebuilds the unit list unless a hold for this faction says it has been read. While such a hold
// lives, changes to the units are not picked up here.
void BuildHeldUnitList(TFaction& F) {
  const TRequestUnitsHold* Hold = TRequestUnitsHold::Of(F);
  if (!Hold || !Hold->Read) F.BuildUnitList(0, -1);
}

// Adds up the price of combining units and of every request into Cost, where negative amounts are
// gains. Cost starts from zero, but Counts is added to, so the caller clears it. A faulty request
// can end the walk early, leaving the sums of the entries before it.
void TFaction::GetRequestedActorsCosts(std::vector<int32_t>& Counts, TAssetVector& Cost) {
  Cost = TAssetVector();
  TRequestUnitsHold* Hold = TRequestUnitsHold::Of(*this);
  BuildHeldUnitList(*this);
  // One place for each actor class from 0 to 7, the range checked before Counts is indexed.
  if (Counts.size() < 8) Counts.resize(8, 0);
  // The first call under a hold stores the combined count and marks it read; later calls reuse the
  // number and skip the rebuild.
  if (Hold && !Hold->Read) {
    Hold->Combined = CountCombinedUnits();
    Hold->Read = true;
  }
  const int32_t Combined = Hold ? Hold->Combined : CountCombinedUnits();
  Cost[astMoney] = combCostMoney * Combined;
  Cost[astWSU] = combCostWSU * Combined;
  Cost[astConscript] = combCostConsc * Combined;
  const auto Add = [&Cost](const TAssetVector& V, int32_t Times) {
    for (size_t S = 0; S < Cost.Items.size(); ++S) Cost[S] += V[S] * Times;
  };
  for (int32_t I = 0; I < ActorRequests.Count(); ++I) {
    const int32_t UID = ActorRequests.Keys.GetInt(I);
    const std::string Text = ActorRequests.Values[I];
    if (IsSimpleActor(UID)) {
      const int32_t Count = ActorRequests.GetIntValueAt(I);
      const TUnitDef* D = ListUnitDefs->Get(UID);
      if (Count < 1) {
        Log({"TFaction.GetRequestedActorsCosts", "This Simple Game Actor", UID,
             "is referenced but requested number is", Count},
            sevError, true, false, 0);
        // Subtracting 1000 from a count below 1 makes ChangeSimpleActorRequest delete the entry.
        // The walk ends with it, because the places of the list it is stepping through have
        // changed.
        ChangeSimpleActorRequest(UID, -1000);
        return;
      }
      if (!D->GetFirstModel()) {
        Log({"TFaction.GetRequestedActorsCosts", "This Simple Game Actor", UID, "has no model"}, sevError, true,
            false, 0);
        continue;
      }
      const int32_t Category = D->GetActorClass();
      if (Category < 0 || Category > 7) {
        Log({"TFaction.GetRequestedActorsInfos", "This Simple Game Actor", UID,
             "has a model with an unknown subtype"},
            sevError, true, false, 0);
        return;
      }
      Counts[static_cast<size_t>(Category)] += Count;
      TAssetVector One;
      GetUnitDefCost(UID, One);
      Add(One, Count);
      continue;
    }
    // These two keep a plain number as their text, not "&"-separated fields, so they must be
    // handled before StrToComplexActor reads it. With a price of 30 money, a request for 2 costs
    // 60.
    if (UID == 5015 || UID == 5016) {
      int32_t Money = 0, WSU = 0;
      if (UID == 5015) GetRailAssetCost(Money, WSU);
      else GetRiverAssetCost(Money, WSU);
      const int32_t N = StrToIntSafe(Text, true, 0);
      Cost[astMoney] += Money * N;
      Cost[astWSU] += WSU * N;
      continue;
    }
    TComplexActor Actor;
    StrToComplexActor(Text, Actor);
    if (Actor.Count < 1) {
      Log({"TFaction.GetRequestedActorsInfos", "This Complex Game Actor", UID,
           "is referenced but requested number is", Actor.Count},
          sevError, true, false, 0);
      // With a count below 1 the sum stays negative, so ChangeComplexActorBuilt removes the entry
      // instead of updating it.
      Actor.Count = -1000;
      ChangeComplexActorBuilt(UID, Actor);
      return;
    }
    const std::vector<int32_t> Set = ExclusiveSet(UID);
    if (!Set.empty() && (UID <= 5014 || UID >= 5017)) {
      int32_t Active = -1, Last = -1;
      GetActiveActorOfSet(Set, "NULL", "NULL", Active, Last);
      // A member of the set already in force leaves nothing more to charge for any of its
      // requests.
      if (Active != -1) continue;
      // Only the last requested member of a set may be charged. With 5000 and 5002 both requested,
      // 5002 is the last, so reaching 5000 logs an error and removes it.
      if (UID != Last) {
        Log({"TFaction.GetRequestedActorsInfos", "Erroneous logic while checking cost of Actor", UID}, sevError,
            true, false, 0);
        Actor.Count = -1000;
        ChangeComplexActorBuilt(UID, Actor);
        return;
      }
      TActorPoolRec Pool;
      GetActorPool(UID, "NULL", Pool);
      TAssetVector Tmp;
      // These amounts are taken from the pool unchanged for every actor of a set; money, war
      // supplies and conscripts depend on the group below.
      for (int32_t Slot : {astMorale, astVP, astInflation, astRailPool, astRiverPool})
        Tmp[static_cast<size_t>(Slot)] = Pool.Cost[static_cast<size_t>(Slot)];
      if (UID <= 5005) {
        // The pool's money and astWSU prices apply per conscript drafted, and the draft itself is
        // a negative cost: a yield of 200 at a price of 3 costs 600 money and brings 200
        // conscripts.
        const int32_t M = CalcDraftYield(Pool.Param1);
        Tmp[astMoney] = Pool.Cost[astMoney] * M;
        Tmp[astWSU] = Pool.Cost[astWSU] * M;
        Tmp[astConscript] = -M;
      } else if (UID <= 5007) {
        // Only the flat price is charged here; the gain of 5006 and 5007 shows in the yield that
        // CalcDraftYield gives for 5000 to 5005.
        Tmp[astMoney] = Pool.Cost[astMoney];
        Tmp[astWSU] = Pool.Cost[astWSU];
      } else if (UID <= 5014) {
        // A yield entered as a negative cost, so it lowers the total money needed; the pool's own
        // money price is not used for 5008 to 5014.
        Tmp[astMoney] = -CalcFinancialYield(Pool.Param1, Pool.Param2);
      } else {
        Tmp[astMoney] = Pool.Cost[astMoney];
      }
      Add(Tmp, 1);
    } else if (UID == 5100) {
      TAssetVector Tmp;
      // The cost comes for one replacement, with S2 holding a number as text, and is multiplied by
      // the count afterwards.
      GetRemplCost(Actor.S1, StrToIntSafe(Actor.S2, true, 0), false, Tmp);
      Add(Tmp, Actor.Count);
    } else if (UID == 5102) {
      TAssetVector Tmp;
      // Here the count goes into the cost query itself, so the result is added once; multiplying
      // again would charge it twice. Complex actors outside the sets other than 5100 and 5102 add
      // nothing to Cost.
      GetAreaActorCost(StrToIntSafe(Actor.S1, true, 0), Actor.Count, Tmp);
      Add(Tmp, 1);
    }
  }
}
