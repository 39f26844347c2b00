// The script commands that connect event scripts with diplomacy.
#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "scripting/UScriptEngine.h"

int32_t TScriptEngine::EnableDiploItem(TStringList&) {
  DiploItemEnabled = true;
  return 0;
}

// CreateCrisis = <initiator tag>;<receiver tag>;[mediator tag];<mandatory agenda>;<intensity>;<just cause>
// The mandatory agenda names a diplomatic option by UID or by name; the intensity is 0 .. 100;
// the just cause is "true" in any case or anything else for none.
int32_t TScriptEngine::CreateCrisis(TStringList& Params) {
  if (!Owner || (Params.Count() != 5 && Params.Count() != 6)) {
    AddReportLine({"=> CreateCrisis, erroneous number of params", Params.Count()});
    return 1;
  }
  const bool HasMediator = Params.Count() == 6 && UpperCase(Trim(Params[2])) != "NULL";
  const int32_t Off = Params.Count() == 6 ? 1 : 0;
  TFaction* Initiator = FindFactionByTag(Params[0]);
  TFaction* Receiver = FindFactionByTag(Params[1]);
  TFaction* Mediator = HasMediator ? FindFactionByTag(Params[2]) : nullptr;
  if (!Initiator || !Receiver || (HasMediator && !Mediator)) {
    AddReportLine({"=> CreateCrisis, unknown faction tag:", !Initiator ? Params[0] : !Receiver ? Params[1] : Params[2]});
    return 1;
  }
  // A faction in a crisis with itself, or mediating its own, has no one to face.
  if (Initiator == Receiver || Mediator == Initiator || Mediator == Receiver) {
    AddReportLine({"=> CreateCrisis, a faction cannot take two parts of one crisis:", Params[0], Params[1]});
    return 1;
  }
  const std::string AgendaText = Trim(Params[2 + Off]);
  const TDiplomacyDef* Def = nullptr;
  if (const TDiplomacyDefList* Defs = Owner->GetDiplomacyDefs()) {
    int32_t DefUID = 0;
    if (TryStrToInt(AgendaText, DefUID, MinInt)) Def = Defs->GetByUID(DefUID);
    for (int32_t I = 0; !Def && I < Defs->Count(); ++I)
      if (UpperCase(Defs->Get(I)->Name) == UpperCase(AgendaText)) Def = Defs->Get(I);
  }
  if (!Def) {
    AddReportLine({"=> CreateCrisis, unknown diplomatic option:", AgendaText});
    return 1;
  }
  int32_t Intensity = 0;
  if (!TryStrToInt(Params[3 + Off], Intensity, MinInt) || Intensity < 0 || Intensity > 100) {
    AddReportLine({"=> CreateCrisis, the crisis intensity must be 0 .. 100:", Params[3 + Off]});
    return 1;
  }
  TCrisis Template(nullptr);
  Template.UID = Owner->Crises->NextUID();
  Template.State = 0;
  Template.FacInitiatorUID = Initiator->UID;
  Template.FacReceiverUID = Receiver->UID;
  Template.FacMediatorUID = Mediator ? Mediator->UID : -1;
  Template.MandatoryAgenda.DefUID = Def->UID;
  Template.MandatoryAgenda.Name = Def->Name;
  Template.MandatoryAgenda.Kind = Def->Kind;
  Template.CrisisIntensity = Intensity;
  Template.InitiatorJustCause = UpperCase(Trim(Params[4 + Off])) == "TRUE";
  for (TFaction* F : {Initiator, Receiver, Mediator})
    if (F) F->Crises.NewCrisis()->Assign(Template);
  AddReportLine({"=> CreateCrisis, crisis", Template.UID, "created"});
  return 0;
}
