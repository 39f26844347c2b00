// AltercuSubUnit: the selected sub-units drawn one at a time at random, each draw happening
// with a probability and within a number of attempts, and a fixed sequence of optional
// alterations applied to every sub-unit drawn. The bag holds references, looked up again at
// each draw: a sub-unit that a Kill freed (with its unit or stack) reads as none.
#include <algorithm>
#include <string_view>
#include <utility>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "scripting/UScriptAlterSubUnit.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptReportText.h"

namespace {

// Values far beyond any element's range are held here before a percent or a sum is taken,
// so that nothing computed from them wraps.
int32_t Bounded(int32_t V) { return std::clamp(V, -1000000, 1000000); }

// Adds in 64 bits and then holds the sum within the 32-bit range, so MaxInt plus 1 gives MaxInt
// instead of wrapping to a negative number.
int32_t Add32(int32_t A, int32_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{A} + B, MinInt, MaxInt));
}

// What one sub-unit's alterations tell the draw loop. Next and Skip both let the draws go on, Skip
// having left the remaining options undone; Stop ends the whole command.
enum class TStep { Next, Skip, Stop };

// Some element of some unit of the stack has a model whose attributes contain the text.
bool StackHasModelAttribute(const TGroup& G, const std::string& Text) {
  // The first match ends the search. An element without a model is passed over.
  for (const auto& U : G)
    for (const auto& E : *U)
      if (const TModel* M = E->GetModel(); M && M->HasAttribute(Text)) return true;
  return false;
}

// The options in the order the command reads them.
enum TOpt : size_t {
  // These numbers index OptNames and the reader's entries, and those of the value options also
  // serve as bit positions in a 32-bit mask. An option added here needs its name at the same place
  // in the table.
  oApplyToList,
  oProbability,
  oAttempts,
  oSkipAttribs,
  oKill,
  oConvert,
  oModelUID,
  oModel,
  oChgSeniority,
  oRerollActivation,
  oLeaderActive,
  oLeaderUnactive,
  oChgHealth,
  oChgHealthPerc,
  oSetHealthPerc,
  oChgCohesion,
  oChgCohesionPerc,
  oSetCohesionPerc,
  oChgXPLevel,
  oSetFixing,
  oSetParentGroupFixing,
  oMove,
  // Not an option: it stays last, so that it equals the number of options and sizes the name
  // table.
  oCount
};

// Must follow the order of TOpt exactly. A name put in at another place would shift the ones after
// it, and a name left out would leave a null pointer at the end.
constexpr const char* OptNames[oCount] = {
    "ApplyToList",     "Probability",     "Attempts",         "SkipAttribs",    "Kill",
    "Convert",         "ModelUID",        "Model",            "ChgSeniority",   "RerollActivation",
    "LeaderActive",    "LeaderUnactive",  "ChgHealth",        "ChgHealthPerc",  "SetHealthPerc",
    "ChgCohesion",     "ChgCohesionPerc", "SetCohesionPerc",  "ChgXPLevel",     "SetFixing",
    "SetParentGroupFixing", "Move"};

}  // namespace

namespace altersub {

// One entry is made for each name, so the same index serves FNames and FEntries.
TOptionReader::TOptionReader(TScriptEngine& Engine, const TStringList& Params, const char* const* Names, size_t Count)
    : FEngine(Engine), FParams(Params), FNames(Names), FEntries(Count) {}

// FInEngine tells whose words the engine holds now. When these are already the words of FLast
// there is nothing to hand over; otherwise the engine receives them, as if that option had been
// the last one split.
TOptionReader::~TOptionReader() {
  // The kept words go with the reader: handed over, not copied (nothing here may throw).
  if (FLast != None && FLast != FInEngine) FEngine.Words.swap(FEntries[FLast].Words);
}

// Looked is set even when nothing was found, so the entry also remembers that an option is absent.
void TOptionReader::Look(TEntry& E, size_t I) {
  E.Text = TScriptEngine::FindParam(FNames[I], FParams);
  E.Looked = true;
}

// The engine splits into its own Words, and the entry keeps a copy because the next split
// overwrites them. The value is word 1: for "Attempts 5" Int becomes 5. FInEngine then records
// that the engine holds this option's words.
void TOptionReader::Split(TEntry& E, size_t I) {
  FEngine.SplitParamWords(E.Text);
  E.Words = FEngine.Words;
  E.Int = StrToIntSafe(E.Words[1], true, 0);
  E.Split = true;
  FInEngine = I;
}

// Fills the bag with the positions 0 to Count - 1; a draw yields a position in the caller's list,
// not a sub-unit.
TDrawOrder::TDrawOrder(size_t Count) : FLeft(Count) {
  for (size_t I = 0; I < Count; ++I) FLeft[I] = static_cast<int32_t>(I);
}

// Draws without putting back: from 0, 1, 2 an offset of 1 returns 1 and leaves 0, 2. The bag must
// not be empty, as there would be nothing to read or erase; the draw loop tests Count first.
int32_t TDrawOrder::Draw() {
  const auto At = FLeft.begin() + Random(Count());
  const int32_t Drawn = *At;
  FLeft.erase(At);
  return Drawn;
}

// Called before another command runs in the middle of the alterations, so that it finds in the
// engine the words of the last option read. They are copied, unlike in the destructor, because the
// reader still needs them for the next sub-unit. Both marks are then dropped, so the reader no
// longer counts on what the engine holds.
void TOptionReader::Settle() {
  if (FLast != None && FLast != FInEngine) FEngine.Words = FEntries[FLast].Words;
  FLast = FInEngine = None;
}

}  // namespace altersub

int32_t TScriptEngine::AltercuSubUnit(TStringList& Params) {
  if (Params.Empty()) {
    AddReportLine({"=> AlterCuSubUnit: Syntax is AlterCuSubUnit = [ApplyToList] [;Probability Value] [;Attempts "
                   "Value] [;Convert NewUID/PrimUpg/SecUpg [ NewName] ] [;ChgSeniority Value] [;ChgHealth "
                   "ValueInHits] [;ChgCohesion ValueInPts] [;ChgXPLevelValue]"});
    AddReportLine({"(following on Syntax, AlterCuSubUnit = [;Kill] [;RerollActivation] [;SetFixing "
                   "Value][;SetParentGroupFixing Value] [;SetHealthPerc Value] [;SetCohesionPerc] [;ChgHealthPerc "
                   "Value] [;ChgCohesionPerc] [;Move Out/In/RgnUID]"});
    AddReportLine({"(following on Syntax, AlterCuSubUnit = [;LeaderActive] [;LeaderUnactive] [;SkipAttribs "
                   "SkipProba Attrib1 Attrib2 ..."});
    return 1;
  }
  // The parameters stay as they are while the sub-units are altered: each option is looked
  // for once, not once a sub-unit.
  altersub::TOptionReader Opts(*this, Params, OptNames, oCount);
  auto Has = [&](TOpt O) { return Opts.Has(O); };
  // Without ApplyToList the selected sub-unit replaces the whole selection list, and the list
  // stays that way after the command. Having none selected is a warning and not an error.
  if (!Has(oApplyToList)) {
    TSubUnit* S = SubUnitSel();
    if (!S) {
      AddReportLine({"[WARNING] AlterCuSubUnit: No Sub Unit selected"});
      return 0;
    }
    SubUnitSelList.clear();
    SubUnitSelList.push_back(RefOf(S));
  }
  if (SubUnitSelList.empty()) {
    AddReportLine({"[WARNING] AlterCuSubUnit: Selection is empty (Apply To List)"});
    return 0;
  }
  int32_t Probability = 100;
  // By default there are as many attempts as selected sub-units. The size is capped before the
  // cast so that it fits a signed 32-bit number.
  int32_t Attempts = static_cast<int32_t>(std::min<size_t>(SubUnitSelList.size(), MaxInt));
  if (const auto* W = Opts.Words(oProbability)) {
    // A null W means the option is absent and the default stands; an empty word 1 means it was
    // given without a value, which ends the command before anything is altered.
    if ((*W)[1].empty()) {
      AddReportLine({"=> AlterCuSubUnit, Probability specified but missing argument"});
      return 1;
    }
    Probability = Opts.Int(oProbability);
    AddReportLine({"AlterCuSubUnit", "Probability set to:", Probability});
  }
  if (const auto* W = Opts.Words(oAttempts)) {
    if ((*W)[1].empty()) {
      AddReportLine({"=> AlterCuSubUnit, Attempts specified but missing argument"});
      return 1;
    }
    // A negative number becomes 0, and the draw loop then ends at its first test.
    Attempts = std::max(0, Opts.Int(oAttempts));
    AddReportLine({"AlterCuSubUnit", "Attempts set to:", Attempts});
  }
  // A copy, so that the positions in the bag keep naming the same entries whatever happens to
  // SubUnitSelList during the draws.
  const std::vector<TForceRef> Refs = SubUnitSelList;
  // Options that change values alone free, move or convert no force while the command runs:
  // each sub-unit is then found before the draws where its draw would have found it.
  const bool ValuesOnly = !Has(oKill) && !Has(oConvert) && !Has(oModelUID) && !Has(oModel) &&
                          !Has(oRerollActivation) && !Has(oLeaderActive) && !Has(oLeaderUnactive) && !Has(oMove);
  const std::vector<TSubUnit*> Found = ValuesOnly ? ResolveSubUnits(Refs) : std::vector<TSubUnit*>();
  altersub::TDrawOrder Bag(Refs.size());
  // The four selections are cleared here and set again for each sub-unit drawn, so they stay empty
  // when no draw succeeds. FactionSel is not cleared.
  SetSubUnitSel(nullptr);
  SetUnitSel(nullptr);
  SetGroupSel(nullptr);
  SetRegionSel(nullptr);

  // The options of a value that the parameters hold: the others are passed by at every
  // sub-unit without a read.
  uint32_t Valued = 0;
  // Each option present sets the bit of its own number: oChgHealth is 12, so it sets 4096. The
  // highest used here is 20, well within the 32 bits.
  for (const TOpt O : {oChgHealth, oChgHealthPerc, oSetHealthPerc, oChgCohesion, oChgCohesionPerc, oSetCohesionPerc,
                       oChgXPLevel, oSetFixing, oSetParentGroupFixing})
    if (Has(O)) Valued |= 1u << O;
  // Only the leaders' options ask whether the sub-unit is a leader.
  const bool LeaderOptions = Has(oChgSeniority) || Has(oRerollActivation) || Has(oLeaderActive) || Has(oLeaderUnactive);
  int32_t Errors = 0;
  // The parameter list handed to the other commands run from here. It is emptied after each use,
  // so that a Kill always passes no parameters.
  TStringList Scratch;
  scriptreport::TLine Lines(*this);
  // One sub-unit's options, in their fixed order.
  auto Alter = [&](TSubUnit* S) -> TStep {
    const bool Leader = LeaderOptions && S->IsLeader();
    // The unit and the stack may each be null, so the steps that use them test them first.
    TUnit* U = S->GetUnit();
    TGroup* G = S->GetGroup();
    // Every line of a sub-unit names it and then one change.
    auto Line = [&](std::string_view Text, int32_t Value) {
      (Lines << "AlterCuSubUnit" << S->UID << S->GetName() << Text << Value).Add();
    };
    // The value steps change nothing a line names before its change: their lines write the
    // sub-unit once, at the first of them.
    bool Named = false;
    auto ValueLine = [&](std::string_view Text, int32_t Value) {
      if (!Named) {
        Lines << "AlterCuSubUnit" << S->UID << S->GetName();
        Lines.Hold();
        Named = true;
      }
      (Lines << Text << Value).Add();
    };
    // A value left out ends the whole command, not just this sub-unit; what was already altered
    // stays altered.
    auto Missing = [&](const std::string& Text) {
      AddReportLine({Text});
      ++Errors;
      return TStep::Stop;
    };
    if (const auto* W = Opts.Words(oSkipAttribs)) {
      const auto& Attribs = *W;
      if (Attribs[1].empty()) return Missing("=> AlterCuSubUnit, SkipAttribs specified but missing argument for Probability");
      if (Attribs[2].empty()) return Missing("=> AlterCuSubUnit, SkipAttribs specified but missing first attribute");
      const int32_t SkipProba = std::max(0, Opts.Int(oSkipAttribs));
      // Word 1 is the probability and the attributes follow from word 2 up to the first empty
      // word. The die is rolled only for an attribute the stack has, and afresh for each: at 50,
      // two attributes present give a 75 percent chance of skipping.
      for (size_t A = 2; A < Attribs.size() && !Attribs[A].empty(); ++A)
        if (G && StackHasModelAttribute(*G, Attribs[A]) && Dice(100) <= SkipProba) {
          AddReportLine({"SkipAttribs in effect for", S->UID, S->GetName(), "in group", G->UID, G->GetName(),
                         "SkipProba:", SkipProba, "Triggering attribute:", Attribs[A]});
          return TStep::Skip;
        }
    }
    if (Has(oKill)) {
      // RemoveCuSubUnit works on the current selection, which the draw loop has set to this
      // sub-unit. Afterwards S, U and G may point at freed forces, so the selection is cleared and
      // the remaining options are left at once.
      Opts.Settle();
      RemoveCuSubUnit(Scratch);
      SetSubUnitSel(nullptr);
      return TStep::Skip;
    }
    // Three names ask for the same conversion and the first one present wins: Convert, then
    // ModelUID, then Model. Conversion remembers which, so that the number is later read from that
    // same option.
    size_t Conversion = oConvert;
    const auto* Convert = Opts.Words(oConvert);
    if (!Convert) Convert = Opts.Words(Conversion = oModelUID);
    if (!Convert) Convert = Opts.Words(Conversion = oModel);
    if (Convert) {
      const auto& W = *Convert;
      if (W[1].empty()) return Missing("=> AlterCuSubUnit, ModelUID specified but erroneous arguments");
      const std::string Arg = UpperCase(W[1]);
      const TModel* Own = S->GetModel();
      // The argument is either a word naming one of the own model's upgrade paths or a model
      // number. A sub-unit without a model gets -1, the same value that stands for no path.
      int32_t M;
      if (Arg == "PRIMUPG" || Arg == "TECHUPG") M = Own ? Own->TechUpg : -1;
      else if (Arg == "SECUPG" || Arg == "TRAINUPG") M = Own ? Own->TrainUpg : -1;
      else M = Opts.Int(Conversion);
      const std::string& NewName = W[2];
      if (M == -1) {
        Line("Upgrade could not be done, no upgrade path, found:", -1);
      } else {
        S->ChangeModelType(M, false);
        Line("changed to model", M);
      }
      // The new name is given even when the conversion found no upgrade path.
      if (!NewName.empty()) S->Name = NewName;
    }
    // For a sub-unit that is not a leader the option is not read at all, so its missing value goes
    // unreported until a leader is drawn.
    if (const auto* W = Leader ? Opts.Words(oChgSeniority) : nullptr) {
      if ((*W)[1].empty()) return Missing("AlterCuSubUnit, ChgSeniority specified but missing argument");
      S->SeniorityOffset = Add32(S->SeniorityOffset, Bounded(Opts.Int(oChgSeniority)));
      Line("seniority changed to ", S->GetSeniority());
    }
    // Only a unit whose Active is 0 is rerolled; a leader already active keeps its state.
    if (Leader && Has(oRerollActivation) && U && U->Active == 0) {
      Opts.Settle();
      Scratch.Clear();
      Scratch.Add("REROLL");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      Line("has its activation rerolled, now:", U->Active);
    }
    // SetLeaderActivity works on the selection the draw loop made. When LeaderActive and
    // LeaderUnactive are both given, the second runs later and has the last word.
    if (Leader && Has(oLeaderActive)) {
      Opts.Settle();
      Scratch.Clear();
      Scratch.Add("1");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      if (U) Line("is now activated:", U->Active);
    }
    if (Leader && Has(oLeaderUnactive)) {
      Opts.Settle();
      Scratch.Clear();
      Scratch.Add("0");
      SetLeaderActivity(Scratch);
      Scratch.Clear();
      if (U) Line("is now unactive:", U->Active);
    }
    // Returns 0 when the option is absent, 1 when V was read and -1 when the value is missing, the
    // error being already reported. V is written only with 1, which is why the steps below use it
    // only when R is above 0.
    auto Read = [&](TOpt O, const char* Error, int32_t& V) -> int32_t {
      const auto* W = Opts.Words(O);
      if (!W) return 0;
      if ((*W)[1].empty()) {
        Missing(Error);
        return -1;
      }
      V = Bounded(Opts.Int(O));
      return 1;
    };
    // Tests the option's bit first, so the reader is not asked about options the parameters lack.
    auto Value = [&](TOpt O, const char* Error, int32_t& V) { return (Valued >> O & 1) != 0 ? Read(O, Error, V) : 0; };
    int32_t V = 0, R = 0;
    if ((R = Value(oChgHealth, "=> AlterCuSubUnit, ChgHealth specified but missing argument", V)) < 0) return TStep::Stop;
    if (R > 0) {
      S->SetHits(Add32(S->Hits, V));
      // A change of health that ends at 0 is raised to 1: 5 hits with a change of -5 become 1.
      // This step does not kill; that is left to the Kill option.
      if (S->Hits == 0) S->SetHits(1);
      ValueLine("health changed to ", S->Hits);
    }
    if ((R = Value(oChgHealthPerc, "=> AlterCuSubUnit, ChgHealthPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->AddHitsPerc(V);
      ValueLine("health changed to ", S->Hits);
    }
    if ((R = Value(oSetHealthPerc, "=> AlterCuSubUnit, SetHealthPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->SetHitsPerc(V);
      ValueLine("health changed to ", S->Hits);
    }
    if ((R = Value(oChgCohesion, "=> AlterCuSubUnit, ChgCohesion specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      // No floor is applied here, unlike the health step above; the line reports what GetCohesion
      // returns after the change.
      S->SetCohesion(Add32(S->GetCohesion(), V));
      ValueLine("cohesion changed to ", S->GetCohesion());
    }
    if ((R = Value(oChgCohesionPerc, "=> AlterCuSubUnit, ChgCohesionPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->AddCohesionPerc(V);
      ValueLine("cohesion changed to ", S->GetCohesion());
    }
    if ((R = Value(oSetCohesionPerc, "=> AlterCuSubUnit, SetCohesionPerc specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      S->SetCohesionPerc(V);
      ValueLine("cohesion changed to ", S->GetCohesion());
    }
    if ((R = Value(oChgXPLevel, "=> AlterCuSubUnit, ChgXPLevel specified but missing argument", V)) < 0)
      return TStep::Stop;
    if (R > 0) {
      // Each pass raises the experience to the amount the next level needs, so V counts levels: 2
      // takes two passes. A zero or negative V runs no pass, and the line then reports the level
      // unchanged.
      for (int32_t N = 0; N < V; ++N) {
        const int32_t Need = S->GetExpToNextLevel();
        if (Need == 10000) break;  // the top level: further passes change nothing
        S->SetExperience(Need);
      }
      ValueLine("level changed to ", S->GetExpLevel());
    }
    if ((R = Value(oSetFixing, "=> AlterCuSubUnit, SetFixing specified but missing argument", V)) < 0)
      return TStep::Stop;
    // This step sets the fixing of the sub-unit's own unit; the next one sets it through the
    // stack.
    if (R > 0 && U) {
      U->FixType = V;
      AddReportLine({"AlterCuSubUnit", "Unit", U->GetName(), "parent of:", S->UID, S->GetName(),
                     "fixation type changed to ", V});
    }
    if ((R = Value(oSetParentGroupFixing, "=> AlterCuSubUnit, SetParentGroupFixing specified but missing argument",
                   V)) < 0)
      return TStep::Stop;
    if (R > 0 && G) {
      G->SetUnitsFixType(V);
      AddReportLine({"AlterCuSubUnit", "Unit", G->GetName(), "parent of:", S->UID, S->GetName(),
                     "fixation type changed to ", V});
    }
    if (const auto* Move = Opts.Words(oMove)) {
      const std::string& Target = (*Move)[1];
      if (Target.empty()) return Missing("=> AlterCuSubUnit, Move specified but missing argument");
      if (!G) return TStep::Next;
      const std::string Arg = UpperCase(Target);
      const int32_t Kind = G->GetKind();
      TRegion* Here = RegionSel();
      // Going inside needs a land stack in a region with a city structure. When one of these is
      // lacking, IN falls through to the number test below, which it does not pass, and nothing
      // moves.
      if (Arg == "IN" && Kind == 0 && Here && Here->GetCityScapeStruc()) {
        G->SetInCS(1);
        AddReportLine({"AlterCuSubUnit", "Stack", G->GetName(), "parent of:", S->UID, S->GetName(), "moved inside"});
        return TStep::Next;
      }
      if (Arg == "OUT" && Kind == 0) {
        G->SetInCS(0);
        AddReportLine({"AlterCuSubUnit", "Stack", G->GetName(), "parent of:", S->UID, S->GetName(), "moved outside"});
        return TStep::Next;
      }
      // MinInt marks a text that is not a number. It and the region the stack already stands in
      // end the step without an error.
      const int32_t Dest = StrToIntSafe(Target, true, MinInt);
      if (Dest == MinInt || Dest == G->StartSubSpace) return TStep::Next;
      // A destination no map holds is the script's fault, told here; the weather list and the
      // region views are never asked about it.
      if (!IsMapRegion(Dest)) {
        AddReportLine({"=> AlterCuSubUnit, Move to a region UID that no region has:", Dest});
        ++Errors;
        return TStep::Next;
      }
      const TRegionDefs* Defs = GetRegionDefs();
      const int32_t W = Owner ? Owner->GetWeather(Dest) : 0;
      TFaction* F = G->GetFaction();
      // A land stack goes only where the region is not navigable in its present weather. A fleet
      // needs navigable water there, or a harbor where the selected faction can dock; the draw
      // loop has set that to the sub-unit's faction when it has one. Other kinds do not move.
      bool Moves = false;
      if (Kind == 0) Moves = Defs && Defs->IsNotNavigable(Dest, W);
      else if (Kind == 2)
        Moves = (Defs && Defs->IsNavigable(Dest, W)) ||
                (FactionSel && Owner && Owner->RegionCmns && Owner->RegionCmns->GetDockableHarbor(FactionSel->UID, Dest));
      if (!Moves || !F) return TStep::Next;
      // Kept from before PlaceGroup, so that the region left behind can still be updated
      // afterwards.
      const int32_t From = G->StartSubSpace;
      TRegion* To = F->Regions.Fetch(Dest, true);
      if (!To) return TStep::Next;
      To->PlaceGroup(G);
      if (Owner && Owner->RegionCmns) {
        // Both ends of the move are updated. The start is tested first, since the stack may have
        // stood outside the map's regions; the destination has already been tested.
        if (IsMapRegion(From)) Owner->RegionCmns->Update(From, 16);
        Owner->RegionCmns->Update(Dest, 16);
      }
      AddReportLine({"AlterCuSubUnit", Kind == 0 ? "Land Stack" : "Fleet", G->GetName(), "parent of:", S->UID,
                     S->GetName(), "moved to ", Dest, To->GetName()});
    }
    return TStep::Next;
  };

  while (Bag.Count() > 0) {
    // Running out of attempts is a normal end: it is reported, but no error is counted.
    if (Attempts < 1) {
      AddReportLine({"AlterCuSubUnit", "All Attempts done, breaking loop"});
      break;
    }
    if (!Spend(1)) break;
    --Attempts;
    // A failed roll uses up the attempt but leaves the bag as it was, so the sub-unit can still
    // come up later. With 3 selected, 3 attempts and a probability of 50, about half are altered
    // on average; more attempts let more be reached.
    if (Dice(100) > Probability) continue;
    const int32_t Drawn = Bag.Draw();
    // Found was filled only for options that change values alone. Otherwise the reference is
    // looked up now, because an earlier draw may have freed the sub-unit.
    TSubUnit* S = ValuesOnly ? Found[static_cast<size_t>(Drawn)] : ResolveSubUnit(Refs[static_cast<size_t>(Drawn)]);
    if (!S) continue;  // freed since it was selected
    // The selection must be in place before Alter runs: the removal and leader commands work on
    // it, and the Move step reads the region and faction set just below.
    SetElementSel(S);
    TGroup* G = S->GetGroup();
    TFaction* F = S->GetFaction();
    if (F) FactionSel = F;
    // The region comes from the sub-unit's own faction. Without a faction, a stack or a place on
    // the map the selection becomes null, so no region is left over from the sub-unit before.
    SetRegionSel(F && G && IsMapRegion(G->StartSubSpace) ? F->Regions.Fetch(G->StartSubSpace, true) : nullptr);
    const TStep Step = Alter(S);
    // Drops the held start of the line, which names this sub-unit and must not open the lines of
    // the next.
    Lines.Drop();
    if (Step == TStep::Stop) break;
  }
  return Errors;
}
