// The replays of a hosted turn: started once the pre-turn phases ran, one shot after each
// day, saved into the game folder beside the new files.
//
// The creation time in a replay's header is written as 0: hosting the same files must give
// the same files, and the time of hosting would make every replay differ.
#include <string>

#include "control/UReplay.h"
#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "platform/UFileSystem.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

void THost::StartReplays() {
  HostReplays.clear();
  TWorld& W = Game.World();
  if (!W.Factions || !W.RegionCmns) return;
  TShotDay Shared(*W.RegionCmns);  // the first shots, one after the other
  for (int32_t I = 0; I < W.Factions->Count(); ++I) {
    TFaction* F = W.Factions->Get(I);
    if (F->GetAILevel() != 0 || Game.IsInactive(*F)) continue;
    if (!AIActivated && F != W.CurrentFaction && !Plat::FileExists(OrdersFileOf(*F))) continue;
    auto R = std::make_unique<TReplay>();
    R->Infos.Turn = W.TurnNumber;
    R->Infos.FactionDefUID = F->GetDefIndex();
    R->Infos.ViewX = F->IntLine[ilViewX];
    R->Infos.ViewY = F->IntLine[ilViewY];
    R->Initial.TakeShot(0, *F, *W.RegionCmns, &Shared);
    HostReplays.push_back({F, Game.FileIDOf(*F), std::move(R)});
  }
}

void THost::TakeReplayShots() {
  TWorld& W = Game.World();
  if (!W.RegionCmns) return;
  TShotDay Shared(*W.RegionCmns);  // the day's shots, one after the other
  for (THostReplay& R : HostReplays) {
    auto Item = std::make_unique<TReplayItem>(R.Replay.get());
    Item->TakeShot(Day, *R.Faction, *W.RegionCmns, &Shared);
    R.Replay->Items.push_back(std::move(Item));
  }
  // Every replay of the day has the day's battles: only now are the lists emptied.
  ClearBattleItems(*W.RegionCmns);
}

void THost::SaveReplays(const std::string& Folder) {
  for (THostReplay& R : HostReplays) {
    const std::string Name = Folder + "\\Replay_" + R.FileID + ".rpl";
    if (R.Replay->Save(Name)) HostLog({"Replay saved:", Name});
  }
  HostReplays.clear();
}
