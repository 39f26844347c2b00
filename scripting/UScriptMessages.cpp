// Messages and occurrence commands of the event scripts: the event's own message (GenMsg), a
// message written on its line (GenTextMsg), the multiple-choice and pop-up events, and the
// changes of an event's occurrence record.
#include <algorithm>
#include <climits>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/ULocalize.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "scripting/UScriptEngine.h"

namespace {

// A script's text as it may enter a message record: "|" and "&" separate the fields of the
// texts that some messages carry, and a line break would split the record's line, so each is
// replaced (as the names of units and stacks are).
std::string MessageText(const std::string& S) {
  std::string R = S;
  for (char& C : R) {
    if (C == '|')
      C = '/';
    else if (C == '&')
      C = '+';
    else if (C == '\r' || C == '\n')
      C = ' ';
  }
  return R;
}

// The title with its first placeholder mark filled by the region name, made fit for the record.
std::string FilledTitle(const std::string& Title, const std::string& RegionName) {
  return MessageText(FillPlaceholders(Title, {RegionName}));
}

std::string RegionDefName(int32_t UID) {
  const TRegionDef* D = RegionDefs && UID >= 0 && UID < RegionDefs->Count() ? RegionDefs->Get(UID) : nullptr;
  return D ? D->Name : std::string();
}

}  // namespace

// ---- GenMsg -----------------------------------------------------------------------------------

int32_t TScriptEngine::GenMsg(TStringList&) {
  if (!FactionSel && !EventMsg.ToAll) {
    AddReportLine({"[WARNING] GenMsg: No Selected Faction and not a broadcast, exiting."});
    return 0;
  }
  TRegion* Region = RegionSel();
  EventMsg.RegionFocus = Region ? Region->UID : -1;
  const std::string RegionName = Region ? Region->GetName() : std::string();
  if (NeedRegion && EventMsg.RegionFocus == -1) {
    AddReportLine({"[WARNING] Message generation ignored, no focus region and flag MsgNeedRegion set to ON."});
    return 0;
  }
  if (EventMsg.DisplayType != 0 && Owner) {
    const std::string Title = FilledTitle(EventMsg.Title, RegionName);
    auto Post = [&](TFaction* F) {
      F->Events.MakeMessageEvent(Title, MessageText(EventMsg.FlavorText), MessageText(EventMsg.ImageID),
                                 EventMsg.DisplayType, EventMsg.RegionFocus, EventMsg.SoundID, false, "", "", "", "");
    };
    if (EventMsg.ToAll) {
      for (int32_t I = 0; I < Owner->Factions->Count() && Spend(1); ++I) Post(Owner->Factions->Get(I));
    } else {
      Post(FactionSel);
      if (EventMsg.RegionFocus == -1)
        AddReportLine({"Flavor Message Generated:", EventMsg.Title, "no focus region"});
      else
        AddReportLine({"Flavor Message Generated:", Title, "Region", EventMsg.RegionFocus,
                       RegionDefName(EventMsg.RegionFocus)});
    }
  }
  // Posted at most once per event.
  EventMsg.DisplayType = 0;
  return 0;
}

// ---- GenTextMsg -------------------------------------------------------------------------------

int32_t TScriptEngine::GenTextMsg(TStringList& Params) {
  const TFactionDef* Def = FactionSel ? FactionSel->GetFactionDef() : nullptr;
  const bool Broadcast = !FactionSel || (Def && Def->FactionTag == "CMN");
  if (Broadcast) AddReportLine({"GenTextMsg: This is a broadcast."});
  TRegion* Region = RegionSel();
  const int32_t RegionFocus = Region ? Region->UID : -1;
  const std::string RegionName = Region ? Region->GetName() : std::string();
  if (Params.Count() != 5) {
    AddReportLine({"=> GenTextMsg need 5 params: Title, DisplayType, FlavorText, ImageID, SoundID"});
    return 1;
  }
  const std::string& Title = Params[0];
  const int32_t DisplayType = StrToIntSafe(Params[1], true, 0);
  const std::string Text = MessageText(Params[2]), Image = MessageText(Params[3]);
  const int32_t SoundID = Params[4] == "NULL" || Params[4].empty() ? -1 : StrToIntSafe(Params[4], true, 0);
  if (!Owner) return 0;
  if (Broadcast) {
    const std::string Filled = FilledTitle(Title, RegionName);
    for (int32_t I = 0; I < Owner->Factions->Count() && Spend(1); ++I)
      Owner->Factions->Get(I)->Events.MakeMessageEvent(Filled, Text, Image, DisplayType, RegionFocus, SoundID, false,
                                                       "", "", "", "");
    AddReportLine({"GenTextMsg Message Broadcasted:", Title});
  } else {
    // Only a message to one faction takes its title from the localized texts.
    FactionSel->Events.MakeMessageEvent(FilledTitle(GetLocalString(Title), RegionName), Text, Image, DisplayType,
                                        RegionFocus, SoundID, false, "", "", "", "");
    AddReportLine({"GenTextMsg Message Generated:", Title});
  }
  return 0;
}

// ---- GenMCEvent, PopUpText, PopUpAdvText -------------------------------------------------------

int32_t TScriptEngine::GenMCEvent(TStringList& Params) {
  if (Params.Count() != 2) {
    AddReportLine({"=> GenMCEvent need 2 params: Title, EventID"});
    return 1;
  }
  if (!FactionSel) {
    AddReportLine({"[Warning] GenMCEvent: No Selected Faction"});
    return 1;
  }
  FactionSel->Events.MakeMultiChoiceEvent(MessageText(Params[0]), MessageText(Params[1]));
  return 0;
}

namespace {

// The pop-up commands differ only by their name and the factory they call.
int32_t PopUp(TScriptEngine& E, TStringList& Params, const char* Name, bool Advanced) {
  const std::string N = Name;
  if (!E.FactionSel) {
    E.AddReportLine({"[Warning] " + N + ": No Selected Faction"});
    return 1;
  }
  if (Params.Count() != 6) {
    E.AddReportLine({"=> " + N + " need 6 params: Title, DisplayType, Verbosity, FlavorText, ImageID, SoundID"});
    return 1;
  }
  const std::string Title = MessageText(Params[0]), Display = MessageText(Params[1]);
  const std::string Text = MessageText(Params[3]), Image = MessageText(Params[4]);
  const int32_t Verbosity = StrToIntSafe(Params[2], true, 0), Sound = StrToIntSafe(Params[5], true, 0);
  TGameEvents& Log = E.FactionSel->Events;
  if (Advanced)
    Log.MakePopUpAdvTextEvent(Title, Display, Verbosity, Text, Image, Sound, true);
  else
    Log.MakePopUpTextEvent(Title, Display, Verbosity, Text, Image, Sound, true);
  E.AddReportLine({N + " Message Generated:", Params[0]});
  return 0;
}

}  // namespace

int32_t TScriptEngine::PopUpText(TStringList& Params) { return PopUp(*this, Params, "PopUpText", false); }
int32_t TScriptEngine::PopUpAdvText(TStringList& Params) { return PopUp(*this, Params, "PopUpAdvText", true); }

// ---- ChgEvtOccurs, SetEvtOccurs ----------------------------------------------------------------

namespace {

int32_t ChangeOccurs(TScriptEngine& E, TStringList& Params, bool Assign) {
  const char* Command = Assign ? "Set Event Occurs command" : "Change Event Occurs command";
  const char* Keyword = Assign ? "SetEvtOccurs" : "ChgEvtOccurs";
  if (Params.Count() != 3) {
    E.AddReportLine({std::string("=> ") + Command + ", erroneous number of params", Params.Count(),
                     std::string("you need 3: ") + Keyword + " <Name>;MaxOccurs/CuOccurs;<ChangeAmount>"});
    return 1;
  }
  const std::string& Name = Params[0];
  TEventState* State = E.Owner ? E.Owner->EventStates->FindByName(Name) : nullptr;
  if (!State) {
    E.AddReportLine({"[Warning] Event", Name, "not yet referenced"});
    return 0;
  }
  const int32_t Amount = StrToIntSafe(Params[2], true, 0);
  int32_t& Field = UpperCase(Params[1]) == "CUOCCURS" ? State->Occurences : State->MaxOccurs;
  // Computed wide so that a script cannot wrap the record round.
  const int64_t V = Assign ? Amount : static_cast<int64_t>(Field) + Amount;
  Field = static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  E.AddReportLine({std::string(Command) + ":", Name, "Max Occurences:", State->MaxOccurs, "Current Occurences:",
                   State->Occurences});
  return 0;
}

}  // namespace

int32_t TScriptEngine::ChgEvtOccurs(TStringList& Params) { return ChangeOccurs(*this, Params, false); }
int32_t TScriptEngine::SetEvtOccurs(TStringList& Params) { return ChangeOccurs(*this, Params, true); }
