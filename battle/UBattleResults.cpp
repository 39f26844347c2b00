// What a battle day does with its score: the opening reset of the factions' battle state,
// the outcome of every faction after the rounds, the winner's spoils and the losers'
// corrections, the stamped summaries and the won, lost and draw messages; control moving
// from loser to winner, the removal of emptied stacks and the narration of the round.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "core/UKeyedLists.h"
#include "core/ULocalize.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// The comparison in GiveBattleResults is strict: against 20 enemy hits, 30 taken is not yet
// decisive but 31 is. Against an enemy with no hits, a single hit is enough to lose.
constexpr double DecisiveLossRatio = 1.5;
// Applies both to the winner's captured supply and to the loser's own loss figure, so changing it
// moves both.
constexpr int32_t CapturedWarSupplyPercent = 20;
constexpr int32_t PrisonerPercent = 25;
constexpr int32_t PrisonersPerMessageUnit = 10;
constexpr int32_t ControlPerUnit = 1, ControlPerStructure = 2, ControlMax = 100;
constexpr int32_t OutcomeLost = -1, OutcomeDraw = 0, OutcomeWon = 1;

// The product is formed in double, so a large Value cannot overflow int32_t before the division.
int32_t Percent(int32_t Value, int32_t P) { return RoundHalfEven(static_cast<double>(Value) * P / 100.0); }

// Narration template and draw weight of each note key 1 .. 27.
struct TNoteKind {
  const char* Template;
  int32_t Weight;
};
// Rows are indexed directly by note key, so row 0 is a filler and the order must follow the bn
// constants. Too few rows would still compile, but leave a null Template from which
// BattleOutcomeText cannot build a string.
constexpr TNoteKind NoteKinds[bnLastKey + 1] = {
    {"", 0},
    {"strCbtEventCommitHelp", 50},          {"strCbtEventCommitEnemy", 50},
    {"strCbtEventCommitOpRsv", 50},         {"strCbtEventFactionRout", 50},
    {"strCbtEventFactionAutoRetreat", 50},  {"strCbtEventGroupRetreatOK", 50},
    {"strCbtEventGroupRetreatFail", 50},    {"strCbtEventLeaderWounded", 50},
    {"strCbtEventUnitDestroyed", 50},       {"strCbtEventUnitSunk", 50},
    {"strCbtEventGroupDestroyed", 50},      {"strCbtEventUnitCaptured", 50},
    {"strCbtEventWindGauge", 5},            {"strCbtEventEnterBreach", 5},
    {"strCbtEventMakeCrossing", 5},         {"strCbtEventMakeLanding", 5},
    {"strCbtEventUnsupplied", 5},           {"strCbtEventOutofAmmo", 5},
    {"strCbtEventDrawingAmmo", 5},          {"strCbtEventExhaustMarch", 5},
    {"strCbtEventPrePosArty", 5},           {"strCbtEventAmbushing", 10},
    {"strCbtEventMajorShipSunk", 10},       {"strCbtEventDumbHit", 2},
    {"strCbtEventCriticalHit", 20},         {"strCbtEventLightHit", 10},
    {"strCbtEventDevastatingHit", 5},
};

// The non-empty "|"-separated fields of Text, at most Max of them.
std::vector<std::string> NoteFields(const std::string& Text, size_t Max) {
  // "4|North|Guards" gives three fields, while "4||Guards" gives two, with "Guards" moving up to
  // second place. Text beyond the first Max fields is dropped.
  std::vector<std::string> Fields;
  size_t Start = 0;
  // Start may equal the size after a trailing bar; substr then yields an empty field, which is
  // skipped, and the loop ends.
  while (Start <= Text.size() && Fields.size() < Max) {
    const size_t Bar = Text.find('|', Start);
    const std::string Field = Text.substr(Start, Bar == std::string::npos ? std::string::npos : Bar - Start);
    if (!Field.empty()) Fields.push_back(Field);
    if (Bar == std::string::npos) break;
    Start = Bar + 1;
  }
  return Fields;
}

std::string FactionTagOf(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : std::string();
}

// The summary's text form for the battle messages (empty while the summary has none).
template <class TSummary>
std::string SerializeSummary(TSummary& S) {
  // The form is chosen at compile time: a Serialize that fills a string is preferred, then one
  // that returns text. The test depends on TSummary, so a summary with neither still compiles and
  // gives an empty string.
  if constexpr (requires(TSummary& X, std::string& T) { X.Serialize(T); }) {
    std::string Text;
    S.Serialize(Text);
    return Text;
  } else if constexpr (requires(TSummary& X) { { X.Serialize() } -> std::convertible_to<std::string>; }) {
    return S.Serialize();
  } else {
    return std::string();
  }
}

// The loaded text of a narration key; the key itself while no strings file has it.
std::string Template(const std::string& Key) {
  std::string T = LocalText(Key);
  return T.empty() ? GetLocalString(Key) : T;
}

// A null faction, or one without a definition, gives -1.
int32_t FactionDefUID(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->UID : -1;
}

}  // namespace

// ---- the opening of a battle day ----

void TBattleEngine::ResetBattleSummaries(int32_t RegionUID) {
  // Two lists are used for different ends: the factions with stacks in the region have their
  // battle state reset, while those in battle are only examined for the attack rules.
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  std::vector<TFaction*> InBattle;
  Cmns.GetFactionsInBattle(RegionUID, InBattle);
  LeaveOutRemoved(InBattle, "TBattleEngine.ResetBattleSummaries");
  TIntList WithGroups;
  Cmns.GetFactionWithUnitsList(-1, RegionUID, &WithGroups, true, false);
  TFactions* Factions = FWorld.LookupFactions();
  std::vector<TFaction*> Present;
  for (int32_t I = 0; I < WithGroups.Count(); ++I)
    if (TFaction* F = Factions ? Factions->GetFactionByUID(WithGroups.GetInt(I), false) : nullptr)
      Present.push_back(F);
    else
      BattleLog({"TBattleEngine.ResetBattleSummaries", "Stacks of faction", WithGroups.GetInt(I),
                 "are in the region but the faction is no longer in the game, left out"},
                sevError);
  // The commit value restarts at 100, unlike the other counters, which restart at zero.
  for (TFaction* F : Present) {
    F->BattleSummary.Reset();
    F->BattleOutcome = OutcomeDraw;
    F->OpponentTag.clear();
    F->CommitState = 0;
    F->CommitRounds = 0;
    F->CommitCohesionMod = 0;
    F->CommitValue = 100;
    F->MoraleTransfer = 0;
  }
  // A loop of its own, so the initial infos are stored only once every present faction has been
  // reset; stored earlier, they could be wiped by Reset or read another faction's old state.
  for (TFaction* F : Present) F->StoreInitialCombatInfos(RegionUID);
  // The day resets twice on its first round (before and after the first retreats); the
  // attacked factions' rules count one attack per battle day.
  if (FAttackRulesFired) return;
  FAttackRulesFired = true;
  for (TFaction* F : InBattle) {
    TRegion* R = F->Regions.Fetch(RegionUID, true);
    if (!R) continue;
    bool Attacking = false;
    // One stack with posture 0 makes the whole faction an attacker. A faction without stacks here
    // counts as attacked.
    for (TGroup* G : R->RegionGroups) Attacking = Attacking || G->Posture == 0;
    if (!Attacking) F->TriggerRulesOnAttack(RegionUID);
  }
}

// ---- the outcome after the rounds ----

void TBattleEngine::GiveBattleResults(int32_t RegionUID) {
  // The three passes depend on their order: spoils read the outcomes and opponent tags set first,
  // and the messages carry the summaries as the spoils pass has rescaled them.
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  const std::vector<TFaction*>& List = FFactions;
  const int32_t Kind = FNavigable ? 2 : 0;
  // List order decides which enemy is taken. With three or more factions the pairing need not be
  // mutual: A may be measured against B while C is measured against A.
  auto FirstEnemy = [&List](TFaction* F) -> TFaction* {
    for (TFaction* O : List)
      if (O != F && F->IsEnemyUID(O->UID)) return O;
    return nullptr;
  };
  auto InField = [&](TFaction* F) { return Cmns.GetGroupsNbWithFilters(Kind, F, RegionUID, 0, 0, true, false); };
  auto ReportNoEnemy = [] {
    Log({"TBattleEngine.CheckBattles", "Erroneous logic (2) while saving battle summary"}, sevError, true, false, 0);
  };

  // Outcome.
  for (TFaction* F : List) F->BattleOutcome = OutcomeDraw;
  // With fewer than two factions the outcome stays a draw, yet the later passes still run over the
  // list.
  if (List.size() < 2) {
    Log({"TBattleEngine.CheckBattles", "Erroneous logic while saving battle summary"}, sevError, true, false, 0);
  } else {
    const bool MoraleRules = rulNationalMorale >= 0;
    bool AnyWon = false;
    std::vector<TFaction*> Decided;  // a faction without an enemy here gets no outcome at all
    for (TFaction* F : List) {
      F->BattleOutcome = OutcomeDraw;
      TFaction* O = FirstEnemy(F);
      if (!O) {
        ReportNoEnemy();
        continue;
      }
      Decided.push_back(F);
      F->OpponentTag = FactionTagOf(O);
      const TBattleSummary& SF = F->BattleSummary;
      const TBattleSummary& SO = O->BattleSummary;
      const int32_t NF = InField(F), NO = InField(O);
      // Widened before adding, so the sum of both hit counts cannot overflow.
      const double HF = static_cast<double>(SF.FireHitsTaken) + SF.AssaultHitsTaken;
      const double HO = static_cast<double>(SO.FireHitsTaken) + SO.AssaultHitsTaken;
      // The first rule that matches decides: presence in the field, then rout, morale and routed
      // units under the morale rules, then hits. With 40 hits taken against 25, 40 exceeds 37.5
      // and the faction loses. If both sides have routed and both or neither still hold the field,
      // each one's own rout is tested first, so both lose.
      int32_t Out = OutcomeDraw;
      if (NF == 0 && NO > 0) Out = OutcomeLost;
      else if (NF > 0 && NO == 0) Out = OutcomeWon;
      else if (MoraleRules && F->SideRouted) Out = OutcomeLost;
      else if (MoraleRules && O->SideRouted) Out = OutcomeWon;
      else if (MoraleRules && SF.MoraleGained < SO.MoraleGained) Out = OutcomeLost;
      else if (MoraleRules && SF.MoraleGained > SO.MoraleGained) Out = OutcomeWon;
      else if (MoraleRules && SF.RoutedOwn > SO.RoutedOwn) Out = OutcomeLost;
      else if (MoraleRules && SF.RoutedOwn < SO.RoutedOwn) Out = OutcomeWon;
      else if (HF > DecisiveLossRatio * HO) Out = OutcomeLost;
      else if (HO > DecisiveLossRatio * HF) Out = OutcomeWon;
      F->BattleOutcome = Out;
      AnyWon = AnyWon || Out == OutcomeWon;
    }
    // Runs after every faction is judged, since a win found late in the list also turns earlier
    // draws into losses.
    if (AnyWon)
      for (TFaction* F : Decided)
        if (F->BattleOutcome == OutcomeDraw) F->BattleOutcome = OutcomeLost;
  }

  // Spoils and corrections.
  for (TFaction* F : List) {
    // A winner with FLand unset takes the else branch too, and so gets no spoils.
    TBattleSummary& S = F->BattleSummary;
    if (F->BattleOutcome == OutcomeWon && FLand) {
      // The summary's figure is overwritten with the captured share, 150 becoming 30, so running
      // this pass twice would scale it again.
      S.WarSupplyDestroyed = Percent(S.WarSupplyDestroyed, CapturedWarSupplyPercent);
      if (S.WarSupplyDestroyed > 0) {
        F->SetWSU(F->GetWSU() + S.WarSupplyDestroyed);
        F->Events.MakeCaptureEquipmentsEvent(S.WarSupplyDestroyed, RegionUID);
      }
      S.ConscriptsDestroyed = Percent(S.ConscriptsDestroyed, PrisonerPercent);
      if (S.ConscriptsDestroyed > 0) {
        // The prisoners are booked under the opponent's tag, which the outcome pass has set for
        // every winner.
        F->AddFacVar(F->OpponentTag, S.ConscriptsDestroyed);
        // Integer division: 25 prisoners are reported as 2, and 9 give no event although they were
        // booked above.
        if (S.ConscriptsDestroyed / PrisonersPerMessageUnit > 0)
          F->Events.MakeCapturePrisonersEvent(S.ConscriptsDestroyed / PrisonersPerMessageUnit, RegionUID, false);
      }
      S.ConscriptsLost = 0;
      S.WarSupplyLost = 0;
    } else {
      // Nothing was captured on this side, so the destroyed figures are cleared and only the
      // scaled own losses remain.
      S.ConscriptsDestroyed = 0;
      S.WarSupplyDestroyed = 0;
      S.WarSupplyLost = Percent(S.WarSupplyLost, CapturedWarSupplyPercent);
      S.ConscriptsLost = Percent(S.ConscriptsLost, PrisonerPercent);
      if (F->SideRouted)
        if (TRegion* R = F->Regions.Fetch(RegionUID, true)) {
          // The loop walks a copy, so it stays valid even if the region's own list changes
          // meanwhile.
          const std::vector<TGroup*> Groups = R->RegionGroups;
          for (TGroup* G : Groups) {
            G->ListAllSubUnits();
            for (TSubUnit* E : G->AllSubUnits)
              if (E && E->BattleMerit > 0) E->BattleMerit = 0;
          }
        }
      // Only a loser gives back the victory points gained in the battle; a draw keeps them.
      if (F->BattleOutcome == OutcomeLost && S.VPGained > 0) F->SetVP(F->GetVP() - S.VPGained);
    }
    // Added for every faction in the list whatever its outcome, even one without an enemy.
    F->BattleMoraleList.AddInt(S.MoraleGained);
  }

  // Stamps and messages.
  const int32_t Turn = FWorld.TurnNumber;
  for (TFaction* F : List) {
    TFaction* O = FirstEnemy(F);
    if (!O) {
      // A list of fewer than two was already reported in the outcome pass, so it is skipped
      // silently here.
      if (List.size() >= 2) ReportNoEnemy();
      continue;
    }
    F->OpponentTag = FactionTagOf(O);
    TBattleSummary& S = F->BattleSummary;
    S.Outcome = F->BattleOutcome;
    S.BattleRegion = RegionUID;
    S.BattleTurn = Turn;
    S.OwnFactionDef = FactionDefUID(F);
    S.OppFactionDef = FactionDefUID(O);
    // The host has no map view: the offsets stay those of a view at the origin.
    S.ViewX = 0;
    S.ViewY = 0;
    // The text is a snapshot, so the outcome, region, turn and factions must be stamped before
    // this call.
    const std::string Text = SerializeSummary(S);
    // The sign is dropped, and INT32_MIN stands for morale rules being off, a value no magnitude
    // can equal. The draw event takes no morale.
    const int32_t Morale = rulNationalMorale >= 0 ? std::abs(S.MoraleGained) : INT32_MIN;
    if (F->BattleOutcome == OutcomeLost) F->Events.MakeBattleLostEvent(RegionUID, O->UID, Turn, FDay, Text, Morale);
    else if (F->BattleOutcome == OutcomeWon) F->Events.MakeBattleWonEvent(RegionUID, O->UID, Turn, FDay, Text, Morale);
    else F->Events.MakeBattleDrawEvent(RegionUID, O->UID, Turn, FDay, Text);
  }
}

// ---- control and emptied stacks ----

bool TBattleEngine::ShiftControlAfterBattle(int32_t RegionUID, TFaction* Winner, TFaction* Loser, bool WithStructure) {
  // Every path returns true, so the result does not tell the caller whether control moved.
  if (!Winner || !Loser) return true;
  // The shift is 1, or 3 with a structure.
  const int32_t Delta = ControlPerUnit + (WithStructure ? ControlPerStructure : 0);
  TRegion* LR = Loser->Regions.Fetch(RegionUID, true);
  // If the loser has no control above contested to give up, the winner gains none either.
  if (!LR || LR->Control <= ctlContested) return true;
  LR->SetControl(LR->Control - Delta);
  TRegion* WR = Winner->Regions.Fetch(RegionUID, true);
  if (WR && WR->Control < ControlMax) WR->SetControl(WR->Control + Delta);
  BattleLog({"Control change in region", RegionUID, Loser->GetName(), "decrease to", LR->Control, Winner->GetName(),
             "increase to", WR ? WR->Control : 0});
  return true;
}

// Returns false on every path, including after a kill, so the result is no sign of success.
bool TBattleEngine::KillGroup(TGroup*& Group) {
  if (!Group) return false;
  TFaction* F = Group->GetFaction();
  if (!F) {
    BattleLog({"TBattleEngine.KillGroup, Faction not found for group (UID/Name):", Group->UID, Group->GetName()},
              sevError);
    return false;
  }
  // Logged before the removal, because the line reads the group's UID, name and faction, which may
  // be gone afterwards.
  BattleLog({"TBattleEngine.KillGroup, Group killed (UID/Name):", Group->UID, Group->GetName(), "(Faction",
             Group->FactionUID, ")"});
  F->KillGroup(Group, true);
  return false;
}

// ---- narration ----

void TBattleEngine::BattleOutcomeText(const std::string& RoundText, const std::string& FactionName, int32_t Kind,
                                      std::string& Text) {
  // At most one note is told per call. The empty-day line is put in Text first, so each early
  // return below leaves a complete sentence.
  Text.clear();
  // Rolled even when notes are waiting; moving it below the count test would change the sequence
  // of rolls.
  const int32_t K = Dice(6);
  const std::string Empty = std::string(Kind == 0 ? "strCbtEventLandNone" : "strCbtEventNavNone") + std::to_string(K);
  Text = FillPlaceholders(Template(Empty), {RoundText, FactionName});
  TMixedDoubleList& Notes = FWorld.BattleActions;
  if (Notes.Count() == 0) return;
  TRandomBag Bag;
  // The bag holds positions in the list, not keys, so the drawn number indexes Keys and Values
  // directly. The list must not change between filling and drawing.
  for (int32_t I = 0; I < Notes.Count(); ++I) {
    const int32_t Key = Notes.Keys.GetInt(I);
    // A key outside the table weighs like the common notes: it is drawn and dropped, and the
    // empty-day line stays.
    const int32_t W = Key >= 1 && Key <= bnLastKey ? NoteKinds[Key].Weight : 50;
    Bag.Add(I, W, false);
  }
  const int32_t Pos = Bag.Draw(true, true);
  if (Pos < 0 || Pos >= Notes.Count()) return;
  // Key and text are copied out before Delete removes the entry. The deletion keeps a note from
  // being told twice.
  const int32_t Key = Notes.Keys.GetInt(Pos);
  const std::string Note = Notes.Values[Pos];
  Notes.Delete(Pos);
  if (Key < 1 || Key > bnLastKey) return;
  // AddNote writes round, faction and name, so a fourth field exists only when the name itself
  // contains a bar, as in "4|North|A|B".
  const size_t Fields = Key == bnCommitHelp || Key == bnCommitEnemy ? 4 : 3;
  Text = FillPlaceholders(Template(NoteKinds[Key].Template), NoteFields(Note, Fields));
}
