/*
 * Keeps a faction's research items, turns them into text and back, and runs the script triggers of
 * an item's definition. An item finds its world through its list and the list's faction, and its
 * definition in that world by UID, so an unattached item has neither. In the text "|" parts the
 * fields and "&" ends an item.
 */
#include "factions/UResearch.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UResearchDef.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "regions/UWorld.h"

namespace {

// Seven values and the four fixed texts PH1 to PH4. UnSerialize refuses any other count, so this
// number and Serialize must change together.
constexpr int32_t ItemFields = 11;

// A name stored inside the item: a "|" would add a field and a "&" end the item, so that the
// list could not be read back; both become "/".
std::string FieldText(std::string S) {
  for (char& C : S)
    if (C == '|' || C == '&') C = '/';
  return S;
}

// Takes 64 bits so that AddProgress can pass a sum beyond the 32-bit range: 100 plus 2147483647
// becomes 100 instead of overflowing.
int32_t Clamp100(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, 0, 100)); }

}  // namespace

// ---- TResearchItem -----------------------------------------------------------------------------

TResearchItem::TResearchItem(TResearchList* AList) : List(AList) {
  UID = -1;
  Kind = -1;
  Name = "RI";
}

void TResearchItem::SetProgress(int32_t Value) { Progress = Clamp100(Value); }

void TResearchItem::AddProgress(int32_t Delta) { Progress = Clamp100(static_cast<int64_t>(Progress) + Delta); }

// Moves the progress within the definition's bounds, or 0 to 100 without one. With bounds 20 and
// 80, a progress of 50 given 90 becomes 80, and given 10 becomes 20. A progress already at or
// above the upper bound ignores the value, so 85 stays 85.
void TResearchItem::SetProgressInBounds(int32_t Value) {
  const TResearchDef* D = GetResearchDef();
  const int32_t Min = D ? D->MinPerc : 0;
  const int32_t Max = D ? D->MaxPerc : 100;
  if (Progress < Max) Progress = std::min(Value, Max);
  Progress = std::max(Progress, Min);
  Progress = std::min(Progress, 100);
}

TWorld* TResearchItem::GetGameSim(bool Silent) const {
  TWorld* W = List ? List->GetGameSim(false) : nullptr;
  if (!W && !Silent) Log({"TResearchItem.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

const TResearchDef* TResearchItem::GetResearchDef() const {
  // A missing world only means that there is no definition, so it is asked for without a report.
  const TWorld* W = List ? List->GetGameSim(true) : nullptr;
  const TResearchDefs* Defs = W ? W->GetResearchDefs() : nullptr;
  return Defs ? Defs->GetByUID(UID) : nullptr;
}

void TResearchItem::ApplyEffects(bool Run) {
  // Step goes into the error report and tells how far the run came: 50 means that the event itself
  // or the making of its arguments threw.
  int32_t Step = 10;
  try {
    TWorld* W = GetGameSim(false);
    Step = 20;
    const TResearchDef* D = GetResearchDef();
    if (!Run || !D || D->Triggers.empty()) return;
    Step = 30;
    const TFaction* F = List ? List->Faction : nullptr;
    const TFactionDef* FD = F ? F->GetFactionDef() : nullptr;
    // Without a faction definition the tag is empty and the triggers still run.
    const std::string Tag = FD ? FD->FactionTag : std::string();
    // Without a world or an installed engine nothing can run: the item has no effect then.
    if (!W || !MakeScriptEngine) return;
    Step = 40;
    std::unique_ptr<TScriptRunner> Engine = MakeScriptEngine(*W);
    if (!Engine) return;
    Step = 50;
    Engine->TriggerEvent(D->TemplateFile, D->Triggers, {"*FacTag*", "XXX"}, {Tag, Tag},
                         ResReportPrefix + "_" + ReportNamePart(Tag) + "_" + ReportNamePart(Name));
  } catch (const std::exception& E) {
    Log({"TResearchItem.ApplyEffects", "Exception caught:", E.what(), "DebugStep:", Step}, sevError);
  }
}

std::string TResearchItem::Serialize() {
  // An empty name is replaced in the item itself, while FieldText changes only the written copy:
  // "A|B" stays in memory but is read back as "A/B".
  if (Name.empty()) Name = "RI";
  return IntToText(UID) + "|" + IntToText(Kind) + "|" + FieldText(Name) + "|" + IntToText(Progress) + "|" +
         IntToText(TurnKnown) + "|" + IntToText(TurnMastered) + "|" + (BoostActive ? "1" : "0") +
         "|PH1|PH2|PH3|PH4";
}

bool TResearchItem::UnSerialize(const std::string& S) {
  const TMergedFields F(S, '|');
  // The count is tested before anything is assigned, so a refused text leaves the item as it was.
  if (F.Count() != ItemFields) {
    Log({"TResearchItem.UnSerialize", "Unable to unserialize the Research item, string: ", S}, sevError);
    return false;
  }
  // Fields are numbered from 1; fields 8 to 11 are the fixed texts and are not read.
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  UID = Int(1);
  Kind = Int(2);
  Name = F.Field(3);
  Progress = Int(4);
  TurnKnown = Int(5);
  TurnMastered = Int(6);
  BoostActive = F.Field(7) == "1";
  return true;
}

// ---- TResearchList -----------------------------------------------------------------------------

TResearchItem* TResearchList::NewItem() {
  auto Item = std::make_unique<TResearchItem>(this);
  // Taken before the move, which leaves Item empty. The list holds the item from then on, so the
  // caller must not delete it.
  TResearchItem* P = Item.get();
  Add(std::move(Item));
  return P;
}

TResearchItem* TResearchList::Get(int32_t Index) const {
  // On an empty list there is no item to fall back on: none, after the report.
  return GetRangeTested(*this, Index, "TResearchList.Get", "Research Index out of range (Index/MaxIndex):", true);
}

// Returns the first match if a UID occurs twice. The base class's Get is named outright because
// this class's own Get hides it and adds a range test the loop does not need.
TResearchItem* TResearchList::GetItemByUID(int32_t UID) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (TResearchItem* R = TObjectList<TResearchItem>::Get(I); R->UID == UID) return R;
  return nullptr;
}

bool TResearchList::IsResearched(int32_t UID) const {
  const TResearchItem* R = GetItemByUID(UID);
  // Exactly 100 counts as researched; 99 or a UID not in the list does not.
  return R && R->Progress == 100;
}

TWorld* TResearchList::GetGameSim(bool Silent) const {
  TWorld* W = Faction ? Faction->GetWorld() : nullptr;
  if (!W && !Silent) Log({"TResearchList.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

std::string TResearchList::Serialize() {
  std::string S;
  // The "&" follows the last item too: two items give "a&b&", and an empty list gives the empty
  // text.
  for (int32_t I = 0; I < Count(); ++I) S += TObjectList<TResearchItem>::Get(I)->Serialize() + "&";
  return S;
}

// Replaces the present items. A damaged item also drops those read before it, so a false result
// leaves the list empty, never half filled.
bool TResearchList::UnSerialize(const std::string& S) {
  Clear();
  const TMergedFields Items(S, '&');
  for (int32_t I = 1; I <= Items.Count(); ++I) {
    auto Item = std::make_unique<TResearchItem>(this);
    if (!Item->UnSerialize(Items.Field(I))) {
      // A damaged research line is refused by the record's reader, not the program ended.
      Log({"TResearchList.UnSerialize", "Unable to unserialize the Research item, string: ", S}, sevError);
      Clear();
      return false;
    }
    Add(std::move(Item));
  }
  return true;
}

// ---- the research log ----------------------------------------------------------------------------

void TResearch::Log(const TLogValues& Values, int32_t Severity, bool ForceFlush) {
  // This switch silences messages of every severity. The "::" below is needed because plain Log
  // would find this method instead of the global function.
  if (!Verbosity_Tech) return;
  ::Log(Values, Severity, false, ForceFlush, 1);
}
