// The end-of-turn phase that decides how the game ends: each turn every faction gains its
// victory points and its national morale is raised to its floor; each faction's own victory
// or defeat condition is tested under the victory rule of "rulNationalMorale"; once somebody
// has won or lost, or the last turn has come, every other faction is settled by its alliances;
// then each faction gets its ending message. A game that is over only gets reminders.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "core/ULocalize.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "regions/UWorld.h"

namespace {

// Factions of this kind take no part in the accrual, the own-condition test or the reminders.
constexpr int32_t OutsideKind = 3;
// The national morale a turn ends with at least.
constexpr int32_t MoraleFloor = 100;

bool IsWon(int32_t State) { return State == 1 || State == 5; }
bool IsLost(int32_t State) { return State == 2 || State == 3; }

int32_t& StateOf(TFaction& F) { return F.IntLine[ilVictoryState]; }

// The reminder a faction gets each turn once the game is over.
void PostReminder(TFaction& F) {
  const int32_t S = StateOf(F);
  const char* Key = IsWon(S) ? "strVictoryReminder" : IsLost(S) ? "strDefeatReminder" : "strDrawReminder";
  const std::string Title = LocalText(Key);
  F.Events.MakeMessageEvent(Title.empty() ? Key : Title, "", "", 1, -1, -1, true, "", "", "", "");
}

// A winner's or a defeated faction's line on the main log.
void ReportDecided(TFaction& F, bool Won) {
  const char* What = Won ? "qualify has being victorious" : "qualify has being defeated";
  if (rulNationalMorale <= 1)
    Log({"THost.CheckVictory", "Faction", F.GetName(), What, "Strat Cities Held / Required:", F.GetRegionVPHeld(), "/",
         F.IntLine[10], "Obj Cities / Total:", F.GetObjectivesHeld(), "/", F.GetObjectiveCount()},
        0);
  else
    Log({"THost.CheckVictory", "Faction", F.GetName(), What, "VP or Prestige / Coeff Required:", F.GetVP(), "/",
         F.IntLine[10]},
        0);
}

// The ending message of the faction's state; a text of any other shape than five fields posts
// none.
void PostEnding(TFaction& F) {
  switch (StateOf(F)) {
    case 1: F.Events.MakeVictoryEvent(F.TextLine[tlWinParams]); break;
    case 5: F.Events.MakeVictoryEvent(F.TextLine[tlWinParamsVP]); break;
    case 2: F.Events.MakeDefeatEvent(F.TextLine[tlLoseParams]); break;
    case 3: F.Events.MakeDefeatEvent(F.TextLine[tlLoseParamsVP]); break;
    default: break;
  }
}

}  // namespace

bool THost::CheckVictory() {
  std::string StepLabel = "Starting CheckVictory";
  try {
    HostLog({StepLabel});
    TWorld& W = Game.World();
    if (!W.Factions) {
      HostLog({"Ending CheckVictory"});
      return true;
    }
    TFactions& Factions = *W.Factions;
    if (W.IsGameOver() != 0) {
      for (const auto& F : Factions)
        if (F->GetFactionKind() != OutsideKind) PostReminder(*F);
      return true;
    }

    StepLabel = "Starting DoVPMonthlyAccrual";
    for (const auto& F : Factions) {
      if (F->GetFactionKind() == OutsideKind) continue;
      const int64_t VP = static_cast<int64_t>(F->GetVP()) + F->CalcVPGain();
      F->SetVP(static_cast<int32_t>(std::clamp<int64_t>(VP, INT32_MIN, INT32_MAX)));
      if (F->GetMorale() < MoraleFloor) F->SetMorale(MoraleFloor);
    }

    StepLabel = "Starting Winner determination";
    TFaction* Winner = nullptr;
    TFaction* Defeated = nullptr;
    for (const auto& F : Factions) {
      if (F->GetFactionKind() == OutsideKind) continue;
      F->CalcVPHeld();
      StateOf(*F) = F->GetVictoryState();
      if (IsWon(StateOf(*F))) {
        if (!Winner || F->GetVP() > Winner->GetVP()) Winner = F.get();
        ReportDecided(*F, true);
      } else if (IsLost(StateOf(*F))) {
        if (!Defeated || F->GetVP() < Defeated->GetVP()) Defeated = F.get();
        ReportDecided(*F, false);
      }
    }

    // The settlement of everybody still undecided, of any kind.
    if (Winner) {
      for (const auto& F : Factions)
        if (StateOf(*F) == 0) StateOf(*F) = F->IsAlly(Winner) ? 5 : 2;
    } else if (Defeated) {
      for (const auto& F : Factions)
        if (StateOf(*F) == 0) StateOf(*F) = F->IsEnemy(Defeated) ? 1 : F->IsAlly(Defeated) ? 3 : 5;
    } else if (W.TurnNumber >= W.GetLastTurn()) {
      for (const auto& F : Factions) StateOf(*F) = 3;
    }

    StepLabel = "Starting endgame message";
    for (const auto& F : Factions) PostEnding(*F);
    HostLog({"Ending CheckVictory"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckVictory", "Exception caught:", E.what(), StepLabel}, sevError);
    return false;
  }
}
