// The region setters: a faction's control, loyalty and colonial standing in a region, and
// what a region holds for every faction (civilisation, transport, development, victory
// points, blockade state, city style, planned city name), and the faction's style.
#include "control/UGameSim.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptAmounts.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptLand.h"
#include "scripting/UScriptTarget.h"

using namespace scriptamounts;
using namespace scripttarget;

namespace {

// The region-UID form: the selected faction's view of the region (made when missing) becomes
// the selected region. A UID the map does not hold is an error line and leaves none selected.
TRegion* SelectViewOf(TScriptEngine& E, const std::string& Text, const std::string& Cmd) {
  const int32_t UID = LenientInt(Text);
  TRegion* View = E.FactionSel && E.IsMapRegion(UID) ? E.FactionSel->Regions.Fetch(UID, true) : nullptr;
  E.SetRegionSel(View);
  if (!View) E.AddReportLine({"=> " + Cmd + " command, no region of UID", UID});
  return View;
}

}  // namespace

int32_t TScriptEngine::SetControl(TStringList& Params) {
  const int32_t N = Params.Count();
  int32_t R = 0;
  if (!CheckViewForm(*this, "SetControl", Params, true, R)) return R;
  TRegion* View = N == 1 ? RegionSel() : SelectViewOf(*this, Params[0], "SetControl");
  if (!View) return 1;
  View->SetControl(LenientInt(Params[N - 1]));
  AddReportLine({"SetControl", View->GetName(), "set to", View->Control});
  return 0;
}

int32_t TScriptEngine::SetLoyalty(TStringList& Params) {
  const int32_t N = Params.Count();
  int32_t R = 0;
  if (!CheckViewForm(*this, "SetLoyalty", Params, false, R)) return R;
  TRegion* View = N == 1 ? RegionSel() : SelectViewOf(*this, Params[0], "SetLoyalty");
  if (!View) return 1;
  const int32_t Value = LenientInt(Params[N - 1]);
  if (rulSimpleLoyalty) {
    TRegionCmn* C = CmnOf(*this, View);
    if (!C) return 0;
    C->SetLoyalty(Value);
    AddReportLine({"SetLoyalty", View->GetName(), "set to", C->GetLoyalty()});
  } else {
    View->SetLoyalty(Value);
    AddReportLine({"SetLoyalty", View->GetName(), "set to", View->GetLoyalty()});
  }
  return 0;
}

int32_t TScriptEngine::SetLoyaltyEth(TStringList& Params) {
  if (Params.Count() != 1) {
    AddReportLine({"=> SetLoyaltyEth command, erroneous number of params", Params.Count()});
    return 1;
  }
  BlockLoyaltyEth = LenientInt(Params[0]);
  return 0;
}

namespace {

// The texts of CivLevel and Transport.
struct TLevelTexts {
  const char* Count;
  const char* NoRegion;
  const char* NotInt1;
  const char* NotInt2;
  const char* Label;
  const char* Ignored1;
  const char* Ignored2;
  const char* Closing;
};
const TLevelTexts CivTexts{"=> SetCivLevel command, erroneous number of params, Syntax is: CivLevel = [ALL;] Value",
                           "=> SetCivLevel command, no region selected (and no ALL flag specified)",
                           "=> SetCivLevel command", "CivLevel is not an integer", "SetCivLevel",
                           "SetCivLevel ignored:", "can't set the civ level of a non land region", "CivLevel"};
const TLevelTexts TransportTexts{
    "=> Transport command, erroneous number of params, Syntax is: Transport = [ALL;] Value",
    "=> Transport command, no region selected (and no ALL flag specified)", "=> Transport command",
    "TransportLvl is not an integer", "Transport Level", "Transport Level ignored:",
    "can't set the transport level of a non land region", "Transport level"};

void SetCivOrTransport(TRegionCmn& C, bool Civ, int32_t Value) {
  if (Civ)
    C.SetCivLevel(Value);
  else
    C.TransportLvl = Value;
}

// Stored into Field of the common of every land region of Commons[0 .. Count), the game's
// commons at the places of their UIDs. Apart from the command, whose values would crowd the
// pass out of the registers.
[[gnu::noinline]] void SetOnLand(const scriptland::TLandTest& Land, const std::unique_ptr<TRegionCmn>* Commons,
                                 int32_t Count, int32_t TRegionCmn::*Field, int32_t Stored) {
  Land.ForEachLand(Commons, Count, [Field, Stored](TRegionCmn& C) { C.*Field = Stored; });
}

int32_t SetRegionLevel(TScriptEngine& E, TStringList& Params, bool Civ) {
  const TLevelTexts& T = Civ ? CivTexts : TransportTexts;
  const int32_t N = Params.Count();
  int32_t R = 0;
  if (N != 1 && N != 2) {
    E.AddReportLine({T.Count, N});
    ++R;
  }
  R += CheckTarget(E, T.Label, !TScriptEngine::FindParam("ALL", Params).empty(), ndRegion, T.NoRegion);
  int32_t Value = 0;
  if (N > 0 && !StrictInt(Params[N == 1 ? 0 : 1], Value)) {
    E.AddReportLine({T.NotInt1, T.NotInt2});
    ++R;
  }
  if (R > 0) return R;
  if (N == 1) {
    TRegion* View = E.RegionSel();
    TRegionCmn* C = CmnOf(E, View);
    if (!C || !IsLandRegion(View->UID)) {
      E.AddReportLine({T.Ignored1, View->GetName(), T.Ignored2});
      return 0;
    }
    SetCivOrTransport(*C, Civ, Value);
    E.AddReportLine({T.Label, View->GetName(), "set to", Value});
    return 0;
  }
  // The two-parameter form covers the whole map, whatever its first parameter says.
  TRegionCmns& Cmns = *E.Owner->RegionCmns;
  // A run whose budget cannot take the whole map stops at its end with the budget's line.
  if (!E.Spend(Cmns.Count())) return 0;
  // The map's definitions are looked up once for the whole pass, not once a region.
  if (const TRegionDefs* Defs = GetRegionDefs()) {
    scriptland::TLandTest Land(Defs, E.Owner);
    Land.TakeTerrains();
    // Setting a level neither adds nor removes a common: the list is read in place. The value
    // each land region takes is the same: the civilisation level is clamped once, as
    // SetCivLevel clamps it.
    if (Cmns.Count() > 0)
      SetOnLand(Land, &*Cmns.begin(), Cmns.Count(), Civ ? &TRegionCmn::CivLevel : &TRegionCmn::TransportLvl,
                Civ ? Clamp(Value, 0, 100) : Value);
  }
  E.AddReportLine({T.Label, "all regions set to", Value, T.Closing});
  return 0;
}

}  // namespace

int32_t TScriptEngine::SetCivLevel(TStringList& Params) { return SetRegionLevel(*this, Params, true); }
int32_t TScriptEngine::SetTransport(TStringList& Params) { return SetRegionLevel(*this, Params, false); }

namespace {

// VP, BlockState and Development: one strict value on the selected region.
enum class TRegionValue { VP, BlockState, Development };

int32_t SetRegionValue(TScriptEngine& E, TStringList& Params, TRegionValue Which) {
  // The count error, the command's name in its other lines, the value's word, the label.
  static const char* const Texts[3][4] = {
      {"=> SetVP command, erroneous number of params, Syntax is: VP = Value", "SetVP", "VP is not an integer",
       "SetVP"},
      {"=> BlockState command, erroneous number of params, Syntax is: BlockState = Value", "BlockState",
       "BlockState is not an integer", "BlockState"},
      {"=> SetDevelopment command, erroneous number of params, Syntax is: Development = Value", "SetDevelopment",
       "Development is not an integer", "SetDevelopment"}};
  const char* const* T = Texts[static_cast<int>(Which)];
  const std::string Name = T[1];
  int32_t R = 0;
  if (Params.Count() != 1) {
    E.AddReportLine({T[0], Params.Count()});
    ++R;
  }
  R += CheckTarget(E, Name, false, ndRegion);
  int32_t Value = 0;
  if (Params.Count() == 1 && !StrictInt(Params[0], Value)) {
    E.AddReportLine({"=> " + Name + " command", T[2]});
    ++R;
  }
  if (Which == TRegionValue::Development) CheckTarget(E, Name, false, ndLand);
  if (R > 0) return R;
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (!C) return 0;
  switch (Which) {
    case TRegionValue::VP: C->VP = Value; break;
    case TRegionValue::BlockState: C->BlockState = Value; break;
    case TRegionValue::Development:
      if (Value != C->Development) C->SetDevelopment(Value);
      break;
  }
  if (Which == TRegionValue::VP)
    E.AddReportLine({T[3], View->GetName(), "set to", Value, "VP(s)"});
  else
    E.AddReportLine({T[3], View->GetName(), "set to", Value});
  return 0;
}

}  // namespace

int32_t TScriptEngine::SetVP(TStringList& Params) { return SetRegionValue(*this, Params, TRegionValue::VP); }
int32_t TScriptEngine::SetBlockState(TStringList& Params) {
  return SetRegionValue(*this, Params, TRegionValue::BlockState);
}
int32_t TScriptEngine::SetDevelopment(TStringList& Params) {
  return SetRegionValue(*this, Params, TRegionValue::Development);
}

int32_t TScriptEngine::SetPlannedCityName(TStringList& Params) {
  int32_t R = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> SetPlannedCityName command, erroneous number of params, Syntax is: PlanCityName = Name",
                   Params.Count()});
    ++R;
  }
  R += CheckTarget(*this, "SetPlannedCityName", false, ndRegion | ndLand);
  if (R > 0) return R;
  TRegion* View = RegionSel();
  if (TRegionCmn* C = CmnOf(*this, View)) C->PlannedCityName = Params[0];
  AddReportLine({"SetPlannedCityName", View->GetName(), "set to", Params[0]});
  return 0;
}

int32_t TScriptEngine::SetRegionStyle(TStringList& Params) {
  int32_t R = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> SetCityStyle/SetRegionStyle command, erroneous number of params, Syntax is: CityStyle = Value"});
    ++R;
  }
  R += CheckTarget(*this, "SetRegionStyle", false, ndRegion,
                   "=> SetRegionStyle (SetCityStyle) command, no region selected");
  if (R > 0) return R;
  TRegion* View = RegionSel();
  TRegionCmn* C = CmnOf(*this, View);
  if (!C) return 0;
  C->CityStyle = LenientInt(Params[0]);
  AddReportLine({"SetRegionStyle", View->UID, View->GetName(), "set to", C->CityStyle});
  return 0;
}

int32_t TScriptEngine::SetFacStyle(TStringList& Params) {
  int32_t R = 0;
  if (Params.Count() != 1) {
    AddReportLine({"=> SetFacStyle command, erroneous number of params, Syntax is: SetFacStyle = Value"});
    ++R;
  }
  if (!FactionSel) {
    AddReportLine({"=> SetFacStyle command, No Faction selected"});
    ++R;
  }
  if (R > 0) return R;
  // Integer line 46 holds the style; the game reads it as its trade technology level.
  FactionSel->IntLine[46] = LenientInt(Params[0]);
  AddReportLine({"SetFacStyle", FactionSel->GetName(), "set to", FactionSel->GetTradeTechLevel()});
  return 0;
}

namespace {

int32_t SetColonial(TScriptEngine& E, TStringList& Params, bool Status) {
  const char* Name = Status ? "SetColonialStatus" : "SetColonialPen";
  const std::string N(Name);
  const int32_t Count = Params.Count();
  int32_t R = 0;
  const bool Go = CheckViewForm(E, N, Params, true, R);
  // The land test looks at the region selected before the command, in either form.
  CheckTarget(E, N, false, ndLand);
  if (!Go) return R;
  TRegion* View = Count == 1 ? E.RegionSel() : SelectViewOf(E, Params[0], N);
  if (!View) return 1;
  const int32_t Value = LenientInt(Params[Count - 1]);
  if (Status)
    View->SetColonialStatus(Value);
  else
    View->SetColonialPen(Value);
  E.AddReportLine({N, View->GetName(), "set to", Status ? View->ColonialStatus : View->ColonialPen});
  return 0;
}

}  // namespace

int32_t TScriptEngine::SetColonialPen(TStringList& Params) { return SetColonial(*this, Params, false); }
int32_t TScriptEngine::SetColonialStatus(TStringList& Params) { return SetColonial(*this, Params, true); }
