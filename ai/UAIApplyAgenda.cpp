// The last military step of a computer faction's turn: for every group, the candidate agendas
// trimmed by fixed rules, one drawn by weighted chance, its target resolved, the path planned
// under the AI's threat rules and the destination set, then the orders given; around that,
// the headquarter upkeep, the merge of stacks that travel together, and the agenda dumps.
#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;

namespace {

constexpr int32_t gkNone = 0, gkAttack = 1, gkNavalSuperiority = 5, gkIntercept = 6, gkMergeSlave = 8,
                  gkLanding = 11, gkGarrison = 16, gkNavalDocking = 21, gkNavalCalling = 22, gkSynchronize = 27,
                  gkAmphibOperation = 35;

// The CSV columns by goal kind (Landing twice).
constexpr int32_t CsvColumns[] = {1, 2, 6, 8, 11, 17, 18, 20, 23, 3, 9, 14, 16, 19, 5, 4, 21,
                                  22, 11, 25, 26, 28, 29, 34, 35, 30, 31, 32, 12, 13, 24, 27, 33};

// The path hooks the movement rules read while a group's path is planned; cleared whatever
// happens.
class TAgendaPathMark {
public:
  // PathIgnoresThreat must be set before this object is made, because SeaPlanning takes its value
  // here. The former AIMove is kept so the destructor can put it back.
  TAgendaPathMark(TAIEngine& E, int32_t Region) : FEngine(E), FWorld(GameWorld) {
    E.PathTargetRegion = Region;
    if (FWorld) {
      FSaved = FWorld->AIMove;
      FWorld->AIMove.Running = E.AIRunning;
      FWorld->AIMove.CostRegion = Region;
      FWorld->AIMove.SeaPlanning = E.PathIgnoresThreat;
    }
  }
  // Runs on early returns and exceptions as well. The two engine fields go to fixed resting
  // values, while AIMove gets back what it held before.
  ~TAgendaPathMark() {
    FEngine.PathIgnoresThreat = false;
    FEngine.PathTargetRegion = -1;
    if (FWorld) FWorld->AIMove = FSaved;
  }
  // A copy would run the destructor a second time and clear the hooks while the first object still
  // needs them.
  TAgendaPathMark(const TAgendaPathMark&) = delete;
  TAgendaPathMark& operator=(const TAgendaPathMark&) = delete;

private:
  TAIEngine& FEngine;
  TWorld* FWorld;
  // Filled only when there is a world, and read back under the same condition.
  TWorld::TAIMoveState FSaved;
};

std::string RegionNameOf(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count() ? Map->Get(RegionUID)->Name : std::string();
}

bool OnMap(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count();
}

}  // namespace

std::string TAIEngine::RecordSafeText(const std::string& S) {
  // The group record keeps the text on one line among fields split at "|" and "&".
  std::string R = S;
  // The cast matters where char is signed: bytes above 127 would be negative, fall below 32 and be
  // blanked, which would spoil accented letters. Characters are replaced one for one, so the
  // length stays the same.
  for (char& C : R)
    if (C == '|' || C == '&' || static_cast<unsigned char>(C) < 32 || C == 127) C = ' ';
  return R;
}

// Theaters are taken in TheaterOrder, and AIAgendaDone keeps a group that was settled in one from
// being handled again in the next. The headquarter steps and AutoMerge follow once all theaters
// are through. An exception ends the work with false and no dump is written.
bool TAIEngine::ApplyAgenda(TFaction& F) {
  std::string Label;
  // One list per goal kind, indexed by the kind's number; the lists are filled only under
  // FullDebug.
  std::vector<TStringList> PerKind(AIGoalKindCount);
  TStringList Csv;
  Csv.Add("UID;Name;Type;Power;Location;Stats;Selected Mission;AGENDAS; ");
  const auto Warn = [this]() { return FullDebugAI ? sevWarning : sevReport; };
  try {
    TWorld& W = World();
    AILog({" "});
    AILog({"############ Starting ApplyAgenda: ", F.GetName(), " ############"});
    AILog({" "});
    for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
      TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
      // Blockades are handled for all theaters that are not land in a loop of their own, before
      // any group draws its agenda.
      if (!T || T->IsLand()) continue;
      Label = "BlockadeHarbors";
      AILog({" "});
      AILog({"*** Theater: ", T->InternalName, "( NavRatio:" + Fixed2(T->NavRatio) + ") ***"});
      BlockadeHarbors(F, *T);
    }
    for (int32_t TI = 0; TI < TheaterOrder.Count(); ++TI) {
      TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(TI));
      if (!T) continue;
      AILog({" "});
      AILog({"*** Theater: ", T->InternalName,
             "(Ext:" + Fixed2(T->LandRatio) + " - Core:" + Fixed2(T->LandCoreRatio) + " - Nav:" + Fixed2(T->NavRatio) +
                 ") ***"});
      Label = "ReceiveArties";
      ReceiveSupports(F, *T, false);
      Label = "ReceiveSupplies";
      ReceiveSupports(F, *T, true);
      Label = "GatherUnits";
      GatherUnits(F, *T);
      Label = "GatherGarrisons";
      GatherGarrisons(F, *T);
      for (int32_t GI = F.Groups.Count() - 1; GI >= 0; --GI) {
        // Handling a group can merge it away and shorten the list. If 10 groups shrink to 8 while
        // index 9 is handled, index 8 no longer exists and is skipped.
        if (GI >= F.Groups.Count()) continue;
        TGroup* G = F.Groups.Get(GI);
        if (!G || G->AIAgendaDone) continue;
        const int32_t Kind = G->GetKind();
        // Land groups are matched to the theater by IsTheaterGroup, fleets by the area's regions.
        if (Kind == 0 && !landmis::IsTheaterGroup(F, *G, *T)) continue;
        if (Kind == 2 && !G->IsInAreaRegions(T)) continue;
        AILog({" "});
        ApplyGroupAgenda(F, *G, Label, PerKind, Csv, Warn());
      }
    }
    Label = "AutoMerge";
    SplitStaticUnits(F);
    for (int32_t I = 0; I < TheaterOrder.Count(); ++I) {
      TArea* T = GetTheater(F, TheaterOrder.Keys.GetInt(I));
      if (T) ManageHQStacks(F, *T);
      if (T) SynchHQStacks(F, *T);
      if (T) DeclareNewHQStacks(F, *T);
    }
    PromoteLeaders(F);
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I)
      if (TGroup* G = F.Groups.Get(I)) G->UpdateName();
    AutoMerge(F, Label);
    (void)W;
  } catch (const std::exception& E) {
    // Label holds the last step begun, so the message tells where the exception arose and mostly
    // for which group.
    Log({"TAIEngine.ApplyAgenda", "Exception caught:", E.what(), "LogStep:", Label}, sevError, true, false, 0);
    return false;
  }
  // The dumps come after the orders are complete, and a file that cannot be written does not
  // change the result.
  const TFactionDef* D = F.GetFactionDef();
  const std::string Tag = D ? D->FactionTag : std::string();
  for (int32_t K = 0; K < AIGoalKindCount; ++K)
    if (PerKind[K].Count() > 0) SaveAIFile(Tag + "_" + TAIAgenda::GoalName(K) + ".txt", PerKind[K]);
  SaveAIFile(Tag + "_Agendas.csv", Csv);
  return true;
}

// Trims the list, draws one agenda, resolves its unit and region, plans the path and hands over to
// FinalizeGroupAgenda. The group may be merged into another on the way, so the caller must not use
// G afterwards. Doing nothing or finding no path marks the group as done; an unresolved target
// does not, so a later theater may take it up again.
void TAIEngine::ApplyGroupAgenda(TFaction& F, TGroup& G, std::string& Label, std::vector<TStringList>& PerKind,
                                 TStringList& Csv, int32_t WarnLevel) {
  TWorld& W = World();
  const std::string Id = std::to_string(G.UID) + " " + G.GetName();
  Label = "Trimming agendas " + Id;
  TAIAgendas& L = G.Agendas;
  // The trimming rules run in sequence, each on what the former left: a group reduced to its
  // landing goal has no garrison or attack goal for the later rules to find.
  if (L.HasKindIn(AIKinds({gkLanding}))) {
    L.KeepOnlyKinds(AIKinds({gkLanding}), true);
    AILog({G.GetDebugInfo(), "Keeping only Disembark goal."});
  }
  // A group meant to join a stack of its own faction that may go intercepting keeps only the merge
  // goal, so the draw cannot send it elsewhere.
  if (const TAIAgenda* A = L.BestInKinds(AIKinds({gkMergeSlave})); A && A->TargetFactionUID == F.UID) {
    const TUnit* U = F.GetUnitByUID(A->TargetUnitUID, true);
    const TGroup* Master = U ? U->GetGroup() : nullptr;
    if (Master && Master->Agendas.HasKindIn(AIKinds({gkIntercept}))) {
      L.KeepOnlyKinds(AIKinds({gkMergeSlave}), true);
      AILog({G.GetDebugInfo(), "Keeping only Merge tw Master goal."});
    }
  }
  if (const TAIAgenda* A = L.BestInKinds(AIKinds({gkGarrison})); A && A->TargetRegion == G.StartSubSpace && W.RegionCmns &&
                                                                  OnMap(A->TargetRegion)) {
    const int32_t R = A->TargetRegion;
    // The group is held when its power alone equals the two sums for the region: 300 against 300 +
    // 0 keeps only the garrison goal, 300 against 300 + 100 leaves the others open. The cast makes
    // the addition 64-bit.
    if (W.RegionCmns->GetRegionValue(&F, R, true) > 0 &&
        G.GetPower() == static_cast<int64_t>(GetCommittedForce(F, R, gkGarrison, 0, 0, true, false)) +
                            GetCommittedForce(F, R, gkNone, 0, 0, true, false)) {
      L.KeepOnlyKinds(AIKinds({gkGarrison}), true);
      AILog({G.GetDebugInfo(), "Keeping only the Garrison goal for", R, G.GetStartRegionName()});
    }
  }
  if (TAIAgenda* A = L.BestInKinds(AIKinds({gkNavalCalling})); A && G.GetTransportCapacity() > 0) {
    TRegion* V = OnMap(A->TargetRegion) ? F.Regions.Fetch(A->TargetRegion, true) : nullptr;
    if (!V || !IsFleetAwaited(*V)) {
      // The agenda stays in the list at value 0; should it be drawn all the same, the test after
      // the draw makes the group do nothing.
      A->BaseValue = 0;
      AILog({G.GetDebugInfo(), "had a naval docking mission but no group is waiting anymore, setting to 0 the value",
             A->TargetRegion, RegionNameOf(A->TargetRegion)});
    }
  }
  // A fleet that may secure the water off a staging region's coast loses its docking and calling
  // goals, so they cannot win the draw against that task.
  if (const TAIAgenda* A = L.BestInKinds(AIKinds({gkNavalSuperiority}))) {
    for (TRegion* S : StagingRegions) {
      const TRegion* Sea = S ? GetLandingSeaRegion(F, S->UID) : nullptr;
      if (Sea && Sea->UID == A->TargetRegion) {
        L.DeleteKinds(AIKinds({gkNavalDocking, gkNavalCalling}));
        break;
      }
    }
  }
  // An attack on the region the group already stands in is an assault under way, and all other
  // kinds are dropped so the draw cannot break it off.
  if (const TAIAgenda* A = L.BestInKinds(AIKinds({gkAttack})); A && A->TargetRegion == G.StartSubSpace) {
    const int32_t R = A->TargetRegion;
    L.KeepOnlyKinds(AIKinds({gkAttack}), true);
    AILog({G.GetDebugInfo(), "Keeping only the Best Attack (is Assault) goal for", R, G.GetStartRegionName()});
  }

  Label = "Picking an agenda " + Id;
  TAIAgenda* A = L.PickWeighted();
  // A null draw must be caught first, as the later tests read the agenda.
  if (!A || A->Kind == gkNone || A->BaseValue == 0 || G.Count() == 0) {
    AILog({G.UID, G.GetName(), "is doing nothing in", G.GetStartRegionName(), " Power:", G.GetPower(),
           " HealthPerc:", G.GetAvgHealthPerc(false)});
    G.AIAgendaDone = 1;
    return;
  }
  // Agendas with priority 1000 skip this listing; it affects the log alone.
  if (A->Priority != 1000) {
    AILog({"List of Agendas for", G.GetDebugInfo()});
    for (int32_t I = 0; I < L.Count(); ++I) AILog({"Agenda ", I + 1, " :", L.Items(I)->Text()});
    AILog({"Choosen Agenda:", A->Text()});
  }

  // Unit targets.
  TUnit* TargetUnit = nullptr;
  if (A->Kind == gkIntercept || A->Kind == gkSynchronize) {
    Label = "Goal Merge/Intercept" + Id;
    const char* Tag = A->Kind == gkIntercept ? "(intercept)" : "(synchronize)";
    TFaction* TF = W.Factions ? W.Factions->GetFactionByUID(A->TargetFactionUID, false) : nullptr;
    if (!TF) {
      AILog({Tag, G.UID, G.GetName(), "is targeting an unknown Faction (UID)", A->TargetFactionUID}, WarnLevel);
      return;
    }
    TargetUnit = TF->GetUnitByUID(A->TargetUnitUID, true);
    if (!TargetUnit) {
      AILog({Tag, G.UID, G.GetName(), "is targeting an unknown Unit (UID)", A->TargetUnitUID, "Faction", TF->GetName()},
            WarnLevel);
      return;
    }
    // The target is stored by faction and unit UID, not by pointer.
    G.InterceptFactionUID = TF->UID;
    G.InterceptUnitUID = TargetUnit->UID;
    if (A->Kind == gkIntercept && G.IsGHQ() && G.HasSpecOrder(13)) G.ShareOrdersWithChildHQs();
  } else if (A->Kind == gkMergeSlave) {
    Label = "Goal Merge/Intercept" + Id;
    if (A->TargetFactionUID != F.UID) {
      AILog({"(agregate)", G.UID, G.GetName(), "is targeting another Faction (UID)", A->TargetFactionUID}, WarnLevel);
      return;
    }
    TargetUnit = F.GetUnitByUID(A->TargetUnitUID, true);
    TGroup* Master = TargetUnit ? TargetUnit->GetGroup() : nullptr;
    // A unit of the group itself is no master to join.
    if (!Master || Master == &G) {
      AILog({"(agregate)", G.UID, G.GetName(), "is targeting an unknown Unit (UID)", A->TargetUnitUID, "Faction",
             F.GetName()},
            WarnLevel);
      return;
    }
    // A master in another region is followed through the same fields an interception uses, with
    // the group's own faction as target. In the same region the merge happens at once, and the
    // return right after it matters because G and its agenda must not be read again.
    if (Master->StartSubSpace != G.StartSubSpace) {
      AILog({G.UID, G.GetName(), G.GetStartRegionName(), "Health:", G.GetAvgHealthPerc(false), "% will target ",
             Master->UID, Master->GetName()});
      G.InterceptFactionUID = F.UID;
      G.InterceptUnitUID = TargetUnit->UID;
    } else {
      AILog({G.UID, G.GetName(), G.GetStartRegionName(), "has been merged in ", Master->UID, Master->GetName()});
      TGroup* Merged = &G;
      Master->AddGroup(Merged, true, false);
      return;
    }
  }

  // Target region and path.
  if (A->TargetRegion == -1) return;
  TRegion* TV = OnMap(A->TargetRegion) ? F.Regions.Fetch(A->TargetRegion, true) : nullptr;
  if (!TV) {
    AILog({G.UID, G.GetName(), "is targeting an unknown region (UID)", A->TargetRegion}, WarnLevel);
    return;
  }
  const int32_t Target = TV->UID;
  if (A->Kind != gkSynchronize) {
    Label = "PF'ing " + Id;
    // Has to come before Mark, which copies the flag into the movement state and clears it again
    // at the end of this block.
    if (G.GetKind() == 2 && HasNavalControl(F, *TV, 120) && !L.HasKindIn(AIKinds({gkAmphibOperation})))
      PathIgnoresThreat = true;
    TAgendaPathMark Mark(*this, Target);
    // A linked group is not asked for a path; it gets a plain two-region path further down.
    if (G.LinkedGroupUID == -1 && !G.PathExists(Target, true, 1, false)) {
      AILog({"ApplyAgenda, Full Pathfinding:", G.UID, G.GetName(), "unable to reach", TV->GetName(),
             "(can be too much threat along the path)"});
      G.StopMove(false);
      G.AIAgendaDone = 1;
      return;
    }
  } else {
    PathTargetRegion = -1;
  }

  Label = "Summary" + Id;
  G.Editing = 1;
  G.SetEndSubSpace(Target);
  G.Editing = 0;
  const int32_t GroupKind = G.GetKind() == 2 ? 2 : 0;
  int32_t X = G.StartPosX, Y = G.StartPosY;
  W.GetCoo(F.UID, G.StartSubSpace, X, Y, GroupKind);
  G.SetStartPosX(X);
  G.SetStartPosY(Y);
  X = G.EndPosX;
  Y = G.EndPosY;
  W.GetCoo(F.UID, Target, X, Y, GroupKind);
  G.SetEndPosX(X);
  G.SetEndPosY(Y);
  // The path of a linked group is just its start and end region, so EndSubSpace must already be
  // set.
  if (G.LinkedGroupUID != -1) {
    G.Path.Clear();
    G.Path.AddInt(G.StartSubSpace);
    G.Path.AddInt(G.EndSubSpace);
  }
  std::string Summary = std::to_string(G.UID) + "-" + G.GetName() + " Power:" + std::to_string(G.GetPower()) +
                        " Health:" + std::to_string(G.GetAvgHealthPerc(false)) + "% " + G.GetStartRegionName() + ">" +
                        TV->GetName() + " Mission:" + TAIAgenda::GoalName(A->Kind);
  if (A->Kind == gkIntercept || A->Kind == gkMergeSlave || A->Kind == gkSynchronize) {
    if (G.InterceptFactionUID == -1) {
      G.AIAgendaDone = 1;
      return;
    }
    if (G.InterceptFactionUID != F.UID && TargetUnit) Summary += " " + TargetUnit->GetName();
  }
  Summary += " Fitness:" + std::to_string(A->Fitness) + "% " + "Need:" + std::to_string(TV->AINeed) +
             " Threat:" + std::to_string(TV->AIThreat) + " GoalValue: " + std::to_string(A->GetValue());
  // Done before the text is stored, since group, region and unit names may carry the characters
  // that split the record.
  Summary = RecordSafeText(Summary);
  if (!G.IsFixedOrStatic(true, 0)) AILog({Summary});
  G.AISummary = Summary;
  G.AINote = Summary;
  // The range test protects the index into PerKind, which has AIGoalKindCount lists.
  if (FullDebug && A->Kind >= 0 && A->Kind < AIGoalKindCount) {
    PerKind[A->Kind].Add(Summary);
    PerKind[A->Kind].Add(" ");
  }
  if (!G.IsFixedOrStatic(false, 0)) {
    std::string Row = std::to_string(G.UID) + ";" + G.GetName() + ";" + (G.GetKind() == 0 ? "LAND" : "NAV") + ";" +
                      std::to_string(G.GetPower()) + ";" + G.GetStartRegionName() + ";" + "Count: " +
                      std::to_string(G.Count()) + "(l " + std::to_string(G.CountLeaderUnits(-1, false)) + "/L " +
                      std::to_string(G.CountCombatUnits(false)) + "/S " + std::to_string(G.CountSupportUnits(false)) +
                      ");" + TAIAgenda::GoalName(A->Kind) + " > " + std::to_string(Target) + " " + TV->GetName() + ";";
    // Kinds without an agenda add no field, so a value's place in the row varies and its name in
    // front identifies it. Several agendas of one kind are joined, for example 120|80.
    for (const int32_t K : CsvColumns) {
      std::vector<TAIAgenda*> Of;
      L.FilterByKinds(AIKinds({K}), Of);
      if (Of.empty()) continue;
      std::string Field = TAIAgenda::GoalName(K) + ": ";
      for (size_t I = 0; I < Of.size(); ++I) Field += (I ? "|" : "") + std::to_string(Of[I]->GetValue());
      Row += Field + ";";
    }
    Csv.Add(Row);
  }
  Label = "FinalizeGroupAgenda " + Id;
  // Comes last because it deletes all agendas but the chosen one, and the row above still lists
  // them.
  FinalizeGroupAgenda(F, G, *A);
}

// Joins plain stacks with combat units that stand in one region, share kind and destination and
// move at similar speed. After each merge the region is searched again from the start, until a
// full pass brings no merge.
void TAIEngine::AutoMerge(TFaction& F, std::string& Label) {
  AILog({" "});
  AILog({"ApplyAgenda", "AutoMerge"});
  // Pairs whose merge was refused are not tried again.
  std::set<std::pair<int32_t, int32_t>> Refused;
  for (int32_t VI = 0; VI < F.Regions.Count(); ++VI) {
    TRegion* V = F.Regions.Get(VI);
    if (!V || V->RegionGroups.size() < 2) continue;
    const std::string RName = V->GetName();
    Label = "AutoMerge|" + RName;
    for (bool Merged = true; Merged;) {
      Merged = false;
      // The copy goes stale with the first merge, as a merged group may be gone; both inner loops
      // therefore stop once Merged is set.
      const std::vector<TGroup*> Groups = V->RegionGroups;
      for (int32_t AI = static_cast<int32_t>(Groups.size()) - 1; AI >= 0 && !Merged; --AI) {
        TGroup* A = Groups[AI];
        if (!A || !A->IsPlainStack() || A->CountCombatUnits(false) == 0) continue;
        for (int32_t BI = static_cast<int32_t>(Groups.size()) - 1; BI >= 0 && !Merged; --BI) {
          TGroup* B = Groups[BI];
          if (!B || B == A || !B->IsPlainStack() || B->CountCombatUnits(false) == 0) continue;
          if (B->EndSubSpace != A->EndSubSpace || A->LinkedGroupUID != -1 || B->LinkedGroupUID != -1) continue;
          if (A->GetKind() != B->GetKind() || A->IsFixedOrStatic(true, 0) || B->IsFixedOrStatic(true, 15)) continue;
          // The pair is stored in order, so a refusal of 3 with 7 leaves 7 with 3 still to be
          // tried once.
          if (Refused.count({A->UID, B->UID}) || CompareMoveTimes(*A, *B) > 25) continue;
          Label = "AutoMerge|" + RName + A->GetName() + B->GetName();
          // The stack with more units receives the other; on a tie it is A.
          TGroup* Receiver = B->Count() > A->Count() ? B : A;
          TGroup* Source = Receiver == A ? B : A;
          AILog({Source->UID, Source->GetName(), "will be merged into", Receiver->UID, Receiver->GetName(), "in region",
                 A->GetStartRegionName()});
          Label = "Merging-AutoMerge|" + RName;
          // The UIDs are read before the merge, because the source may not exist after it.
          const int32_t AU = A->UID, BU = B->UID;
          if (Receiver->AddGroup(Source, true, false)) Merged = true;
          else Refused.insert({AU, BU});
        }
      }
    }
  }
}

bool TAIEngine::SaveAIFile(const std::string& Name, const TStringList& Lines) {
  // Only the letters a plain name keeps: the file stays inside the AI folder.
  const std::string Plain = PlainFileName(Name);
  // A name made only of dots would mean a folder, such as the current or the parent one, so it is
  // refused along with an empty name.
  if (Plain.empty() || Plain.find_first_not_of('.') == std::string::npos) {
    AILog({"TAIEngine.ApplyAgenda", "No file name can be made of", Name, "- not written"}, sevWarning);
    return false;
  }
  // Trailing separators are cut only for the folder test. The path below uses AILogsFolder as it
  // stands, so that setting must end in a separator.
  std::string Dir = AILogsFolder;
  while (!Dir.empty() && (Dir.back() == '\\' || Dir.back() == '/')) Dir.pop_back();
  // Folders are created only if nothing bears that name yet; if this fails, the save below reports
  // it.
  if (!Dir.empty() && !Plat::FolderExists(Dir) && !Plat::PathExists(Dir)) Plat::ForceFolders(Dir);
  const std::string Path = AILogsFolder + Plain;
  if (!Lines.SaveToFile(Path)) {
    AILog({"TAIEngine.ApplyAgenda", "Unable to write", Path}, sevWarning);
    return false;
  }
  return true;
}
