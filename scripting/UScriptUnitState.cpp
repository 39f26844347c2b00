// Unit state commands: experience (AddXpToGroup, AddXpToUnit), health (ChgGroupHealth,
// ChgUnitHealth), cohesion (ChgGroupCoh, ChgUnitCoh), the under-construction mark
// (SetBuildFlag), a leader's promotion flag (SetPromFlag) and the activation of a leader's
// unit (SetLeaderActivity).
#include <algorithm>

#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "scripting/UScriptEngine.h"

namespace {

// Picks the TUnit service ApplyStateOp calls and the range the number is held to. Xp also differs
// in RunStateMember: it is charged by its number and writes no closing report line.
enum class TStateOp { Xp, Health, Cohesion };

// The fixed data of one command. RunStateMember holds the flow the six commands share, so they
// differ only in their row of this type.
struct TStateMember {
  // True reads the selected group and changes its units in turn; false reads the selected unit
  // alone.
  bool OnGroup;
  TStateOp Op;
  const char* Warning;
  const char* Syntax;
  // Label and ChangedBy are empty in the two Xp rows, because RunStateMember returns before it
  // would use them.
  const char* Label;
  const char* ChangedBy;
};

const TStateMember XpToGroup{true, TStateOp::Xp, "[WARNING] AddXPToGroup: No group selected",
                             "=> AddXPToGroup: Syntax is AddXPToGroup = NbOfLevels [;EvenToLeaders] [;OnlyToLeaders]",
                             "", ""};
const TStateMember XpToUnit{false, TStateOp::Xp, "[WARNING] AddXPToUnit: No unit selected",
                            "=> AddXPToUnit: Syntax is AddXPToUnit = NbOfLevels [;EvenToLeaders] [;OnlyToLeaders]",
                            "", ""};
const TStateMember GroupHealth{
    true, TStateOp::Health, "[WARNING] ChgGroupHealth: No group selected",
    "=> ChgGroupHealth: Syntax is ChgGroupHealth = HealthVariationPerc [;EvenToLeaders] [;OnlyToLeaders]",
    "ChgGroupHealth:", "health changed by"};
const TStateMember UnitHealth{
    false, TStateOp::Health, "[WARNING] ChgUnitHealth: No unit selected",
    "=> Change Unit Health: Syntax is ChgUnitHealth = HealthVariationPerc [;EvenToLeaders] [;OnlyToLeaders]",
    "ChgUnitHealth:", "health changed by"};
const TStateMember GroupCoh{
    true, TStateOp::Cohesion, "[WARNING] ChgGroupCohesion: No group selected",
    "=> ChgGroupCohesion: Syntax is ChgGroupCohesion = CohVariationPerc [;EvenToLeaders] [;OnlyToLeaders]",
    "ChgGroupCohesion:", "cohesion changed by"};
const TStateMember UnitCoh{
    false, TStateOp::Cohesion, "[WARNING] ChgUnitCohesion: No unit selected",
    "=> ChgUnitCohesion: Syntax is ChgUnitCohesion = CohVariationPerc [;EvenToLeaders] [;OnlyToLeaders]",
    "ChgUnitCohesion:", "cohesion changed by"};

// One unit's qualifying elements, through the unit's own services. The value is held first
// to what can change anything: no element passes its top level (1000) and no percent beyond
// a thousandfold changes more than the range of the element, so nothing computed wraps and a
// huge number of passes costs no more than the levels there are.
void ApplyStateOp(TUnit& U, TStateOp Op, int32_t N, bool Even, bool Only) {
  // The lower bound for experience is 0, so it cannot be taken away here, while health and
  // cohesion keep their sign. For example, 5000 levels go on as 1000 and -3 as 0, but -30 percent
  // stays -30.
  switch (Op) {
    case TStateOp::Xp:
      U.RaiseExpLevels(std::clamp(N, 0, 1000), Even, Only);
      break;
    case TStateOp::Health:
      U.AddHitsPercent(std::clamp(N, -100000, 100000), Even, Only);
      break;
    case TStateOp::Cohesion:
      U.AddCohesionPercent(std::clamp(N, -100000, 100000), Even, Only);
      break;
  }
  // Comes after the change in all three cases, so that values the unit cached beforehand are not
  // used for its altered elements.
  U.ResetCachedValues();
}

// Checks run from selection to parameter count to budget, and nothing is changed until they have
// passed. A missing selection is only a warning and returns 0; a wrong parameter count returns 1.
int32_t RunStateMember(TScriptEngine& Eng, const TStringList& Params, const TStateMember& M) {
  // Only the pointer the command works on is looked up and the other stays null, so the code below
  // must branch on OnGroup before using either.
  TGroup* G = M.OnGroup ? Eng.GroupSel() : nullptr;
  TUnit* U = M.OnGroup ? nullptr : Eng.UnitSel();
  if (M.OnGroup ? !G : !U) {
    Eng.AddReportLine({M.Warning});
    return 0;
  }
  // Also guarantees that Params[0] exists when it is read below.
  if (Params.Count() != 1 && Params.Count() != 2) {
    Eng.AddReportLine({M.Syntax});
    return 1;
  }
  const bool Even = !TScriptEngine::FindParam("EvenToLeaders", Params).empty();
  const bool Only = !TScriptEngine::FindParam("OnlyToLeaders", Params).empty();
  const int32_t N = StrToIntSafe(Params[0], true, 0);
  // Experience passes beyond the highest level change nothing; they are bounded by the budget.
  if (M.Op == TStateOp::Xp && N > 0 && !Eng.Spend(std::min<int64_t>(N, 100))) return 0;
  // The budget is charged one per unit, on top of the charge for experience. With 250 levels on a
  // group of 3 units that is 100 + 3 = 103. If it runs out midway, the units already done keep
  // their change and the rest are left alone.
  if (M.OnGroup) {
    for (const auto& Unit : *G) {
      if (!Eng.Spend(1)) break;
      ApplyStateOp(*Unit, M.Op, N, Even, Only);
    }
  } else {
    ApplyStateOp(*U, M.Op, N, Even, Only);
  }
  if (M.Op == TStateOp::Xp) return 0;
  if (M.OnGroup) {
    // N is the percentage as read from the script; ApplyStateOp clamps its own copy.
    Eng.AddReportLine({M.Label, G->UID, G->GetName(), G->GetStartRegionName(), M.ChangedBy, N, "%"});
  } else {
    // A unit may have no group, in which case the region name is reported as empty text.
    TGroup* UG = U->GetGroup();
    Eng.AddReportLine({M.Label, U->UID, U->GetName(), UG ? UG->GetStartRegionName() : std::string(), M.ChangedBy, N, "%"});
  }
  return 0;
}

}  // namespace

int32_t TScriptEngine::AddXpToGroup(TStringList& Params) { return RunStateMember(*this, Params, XpToGroup); }
int32_t TScriptEngine::AddXpToUnit(TStringList& Params) { return RunStateMember(*this, Params, XpToUnit); }
int32_t TScriptEngine::ChgGroupHealth(TStringList& Params) { return RunStateMember(*this, Params, GroupHealth); }
int32_t TScriptEngine::ChgUnitHealth(TStringList& Params) { return RunStateMember(*this, Params, UnitHealth); }
int32_t TScriptEngine::ChgGroupCoh(TStringList& Params) { return RunStateMember(*this, Params, GroupCoh); }
int32_t TScriptEngine::ChgUnitCoh(TStringList& Params) { return RunStateMember(*this, Params, UnitCoh); }

int32_t TScriptEngine::SetBuildFlag(TStringList& Params) {
  TUnit* U = UnitSel();
  if (!U) {
    AddReportLine({"[WARNING] SetBuildFlag: No unit selected"});
    return 0;
  }
  if (Params.Count() != 1) {
    AddReportLine({"=> SetBuildFlag: Syntax is SetBuildFlag = 1 or 0"});
    return 1;
  }
  // Only the exact text 1 switches the mark on; any other text switches it off.
  const bool On = Params[0] == "1";
  // Only the two plain marks flip; any other value an element carries stays.
  for (const auto& E : *U) {
    // With On, elements at 0, 1 and 2 end at 1, 1 and 2; without it they end at 0, 0 and 2.
    if (On && E->UnderConstruction == 0) E->UnderConstruction = 1;
    else if (!On && E->UnderConstruction == 1) E->UnderConstruction = 0;
  }
  TGroup* G = U->GetGroup();
  AddReportLine({"SetBuildFlag:", U->UID, U->GetName(), G ? G->GetStartRegionName() : std::string(),
                 "Build flag is now", On ? "True" : "False"});
  return 0;
}

int32_t TScriptEngine::SetPromFlag(TStringList& Params) {
  TUnit* U = UnitSel();
  if (!U) {
    AddReportLine({"[Warning] SetPromoteFlag: No unit selected"});
    return 0;
  }
  if (Params.Count() != 1) {
    AddReportLine({"=> SetPromoteFlag: Need 1 or 0 as value."});
    return 1;
  }
  // A unit without a leader gives a warning and returns 0, like a missing selection, not the 1 of
  // a wrong parameter count.
  TSubUnit* L = U->GetLeader();
  if (!L) {
    AddReportLine({"[Warning] SetPromoteFlag: No leader in selected unit."});
    return 0;
  }
  // The converted number is stored as it is, and the report says True for 1 alone.
  L->PromoteFlag = StrToIntSafe(Params[0], true, 0);
  AddReportLine({"SetPromoteFlag:", L->GetName(), "in unit", U->GetName(), "has the promote flag set to",
                 L->PromoteFlag == 1 ? "True" : "False"});
  return 0;
}

// Starts from the selected element, not the selected unit, and moves the unit, group and faction
// selections to those the element belongs to. Commands that follow in the script therefore act on
// them.
int32_t TScriptEngine::SetLeaderActivity(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> SetLeaderActivity: Syntax is SetLeaderActivity = [1 or 0 or REROLL]"});
    return 1;
  }
  // Only warns and goes on, since the selected element decides below whether there is anything to
  // do.
  if (!UnitSel()) AddReportLine({"[Warning] SetLeaderActivity: No Selected unit"});
  TSubUnit* E = SubUnitSel();
  if (!E) {
    AddReportLine({"[Warning] SetLeaderActivity: No Selected unit"});
    return 0;
  }
  TUnit* U = E->GetUnit();
  if (!U) return 0;
  SetUnitSel(U);
  TGroup* G = E->GetGroup();
  SetGroupSel(G);
  // Without a group the faction selection stays as it was, although the group selection has been
  // set to null.
  if (G) FactionSel = G->GetFaction();
  // The word must match in capitals; any other text goes through the number conversion into
  // Active.
  if (Params[0] == "REROLL") U->RollActivation(true);
  else U->Active = StrToIntSafe(Params[0], true, 0);
  return 0;
}
