// The population commands: a region's total and six classes, its militancy, education and
// contentment, set or changed, weighted by class, by ethnic group or by religion; people added
// to or taken from the regions of an area; the ethnic and religion shares.
#include <cmath>

#include "control/UGameSim.h"
#include "core/UGlobProcCalendar.h"
#include "database/UArea.h"
#include "database/URegionDef.h"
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

// ---- Family A: one level set ----

enum TLevel { lvTotal, lvMilitancy, lvEducation, lvContentment };

// The no-region and not-land lines follow the label (CheckTarget).
struct TSetTexts {
  const char* Count;
  const char* NotInt1;
  const char* NotInt2;
  const char* Label;
  const char* SetTo;
};
// Read with TLevel as the index, so the four rows stand in the enum's order. Moving a row or a
// level alone would put one command's texts on another's errors.
const TSetTexts SetTexts[4] = {
    {"=> SetPopTotalRaw command, erroneous number of params, Syntax is: SetPopTotalRaw = Value",
     "=> SetPopTotalRaw command", "SetPopTotal is not an integer", "SetPopTotalRaw", "Set to"},
    {"=> SetPopMilitPerc command, erroneous number of params, Syntax is: MilitancyPerc = Value",
     "=> SetPopMilitPerc command", "Militancy is not an integer", "SetPopMilitPerc", "set to"},
    {"=> SetPopEducPerc command, erroneous number of params, Syntax is: PopEducationPerc = Value",
     "=> SetPopEducPerc command", "PopEducation is not an integer", "SetPopEducPerc", "set to"},
    {"=> SetPopContentment command, erroneous number of params, Syntax is: SetPopContentment = Value",
     "=> SetPopContentment command", "SetPopContentment is not an integer", "SetPopContentment", "set to"}};

// Goes through the region's setters rather than writing the fields, so a caller that wants to know
// the level held afterwards reads it back with LevelOf, as ChgLevel does.
void StoreLevel(TRegionCmn& C, TLevel L, int32_t V) {
  switch (L) {
    case lvTotal: C.SetPopTotalRaw(V); break;
    case lvMilitancy: C.SetPopMilitancy(V); break;
    case lvEducation: C.SetPopEducation(V); break;
    case lvContentment: C.SetPopContentment(V); break;
  }
}

int32_t LevelOf(const TRegionCmn& C, TLevel L) {
  switch (L) {
    case lvTotal: return C.GetPopTotalRaw();
    case lvMilitancy: return C.PopMilitancy;
    case lvEducation: return C.PopEducation;
    default: return C.PopContentment;
  }
}

// The checks run one after another without leaving, so a bad line reports each of its errors in
// one run. R counts them and is the return value; the region is written only while it is 0.
int32_t SetPopLevel(TScriptEngine& E, TStringList& P, TLevel L) {
  const TSetTexts& T = SetTexts[L];
  int32_t R = 0;
  if (P.Count() != 1) {
    E.AddReportLine({T.Count, P.Count()});
    ++R;
  }
  R += CheckTarget(E, T.Label, false, ndRegion);
  int32_t Value = 0;
  // P[0] is read only when the count is right: an empty line, or one with three values, gets the
  // count error and never reaches StrictInt.
  if (P.Count() == 1 && !StrictInt(P[0], Value)) {
    E.AddReportLine({T.NotInt1, T.NotInt2});
    ++R;
  }
  // The result is not added to R, so whatever this check reports, it does not stop the store
  // below. Its line comes after those of the other checks.
  CheckTarget(E, T.Label, false, ndLand);
  if (R > 0) return R;
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (!C) return 0;
  StoreLevel(*C, L, Value);
  // Prints the value asked for, where the change commands print the level read back from the
  // region.
  E.AddReportLine({T.Label, View->GetName(), T.SetTo, Value});
  return 0;
}

// ---- Family B: one level changed ----

const char* const ChgNames[4] = {"", "ChgPopMilitancy", "ChgPopEducation", "ChgPopContent"};
// Slot 0, here and in ChgNames, belongs to lvTotal, which none of the commands hands to ChgLevel.
// It keeps the other slots in step with the enum.
const char* const ChgWords[4] = {"", "PopMilitancy", "PopEducation", "PopContent"};

int32_t ChgLevel(TScriptEngine& E, TStringList& P, TLevel L) {
  const std::string N = ChgNames[L];
  int32_t R = 0;
  if (P.Count() != 1) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params, Syntax is: " + N + " = Value", P.Count()});
    ++R;
  }
  R += CheckTarget(E, N, false, ndRegion | ndLand);
  int32_t Value = 0;
  if (P.Count() == 1 && !StrictInt(P[0], Value)) {
    E.AddReportLine({"=> " + N + " command", std::string(ChgWords[L]) + " is not an integer"});
    ++R;
  }
  if (R > 0) return R;
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (!C) return 0;
  // SatAdd holds the sum within 32 bits instead of letting it wrap. A level of 40 with a Value of
  // -15 hands 25 to the setter; the report then reads the level again, so it shows what the region
  // really holds.
  StoreLevel(*C, L, SatAdd(LevelOf(*C, L), Value));
  E.AddReportLine({N + ":", View->GetName(), "new value: ", LevelOf(*C, L)});
  return 0;
}

// ---- Families C and D: one class ----

// Class positions in class order (serviles .. aristocrats) and their words in the texts.
enum TClass { clServiles, clPeasants, clWorkers, clMiddle, clUpper, clAristos };
// Read by TClass position. The same position is handed to the region's PopClass, so the enum,
// these words and the region's own class order have to agree.
const char* const ClassWords[6] = {"Serviles", "Peasants", "Workers", "Middle", "Upper", "Aristos"};

void StoreClass(TRegionCmn& C, TClass K, int32_t V) {
  switch (K) {
    case clServiles: C.SetPopServiles(V); break;
    case clPeasants: C.SetPopPeasants(V); break;
    case clWorkers: C.SetPopWorkers(V); break;
    case clMiddle: C.SetPopMiddle(V); break;
    case clUpper: C.SetPopUpper(V); break;
    case clAristos: C.SetPopAristos(V); break;
  }
}

int32_t SetClassPerc(TScriptEngine& E, TStringList& P, TClass K) {
  // The class word makes both names: clWorkers gives SetPopWorkersPerc for the command and
  // PopWorkers for the value in the error texts.
  const std::string N = std::string("SetPop") + ClassWords[K] + "Perc";
  const std::string W = std::string("Pop") + ClassWords[K];
  int32_t R = 0;
  if (P.Count() != 1) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params, Syntax is: " + W + "Perc = Value", P.Count()});
    ++R;
  }
  R += CheckTarget(E, N, false, ndRegion);
  int32_t Percent = 0;
  if (P.Count() == 1 && !StrictInt(P[0], Percent)) {
    E.AddReportLine({"=> " + N + " command", W + " is not an integer"});
    ++R;
  }
  // Fetched before R is tested, because the land and total checks below need the region. With none
  // selected they are skipped.
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (View) {
    // Here the land check is counted, so a failure stops the command. The total is looked at only
    // when this check passes, and C is not read before that.
    if (const int32_t NotLand = CheckTarget(E, N, false, ndLand | ndLandCounts)) {
      R += NotLand;
    } else if (C->GetPopTotalRaw() == 0) {
      // The upper class's text has never carried the error mark; it still counts.
      E.AddReportLine({std::string(K == clUpper ? "" : "=> ") + N +
                       " command, Population total is not set (still at 0)."});
      // Any percentage of 0 people is 0, so the total must be set before the classes, for instance
      // with SetPopTotalRaw.
      ++R;
    }
  }
  if (R > 0) return R;
  // The percentage is turned into heads of the raw total and rounded to a whole number: 7 percent
  // of 12345 is 864.15, stored as 864. The product is taken in double, so a large total does not
  // overflow on the way.
  const double Count = std::nearbyint(static_cast<double>(C->GetPopTotalRaw()) * (Percent / 100.0));
  // Clamped before the cast, since casting a double beyond the int32_t range is undefined. A
  // negative percentage gives 0, and 150 percent of 2000000000 is held at 2147483647. Percentages
  // above 100 are not refused: 150 percent of 1000 stores 1500.
  StoreClass(*C, K, static_cast<int32_t>(std::clamp(Count, 0.0, 2147483647.0)));
  E.AddReportLine({N, View->GetName(), K == clMiddle ? " count set to" : "count set to", C->PopClass(K)});
  return 0;
}

// Value is a number of heads to add or, when negative, to take away; it is not a percentage, so no
// total has to be set first.
int32_t ChgClassCount(TScriptEngine& E, TStringList& P, TClass K) {
  const std::string N = std::string("ChgPop") + ClassWords[K];
  int32_t R = 0;
  if (P.Count() != 1) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params, Syntax is: " + N + " = Value", P.Count()});
    ++R;
  }
  R += CheckTarget(E, N, false, ndRegion | ndLand);
  int32_t Value = 0;
  if (P.Count() == 1 && !StrictInt(P[0], Value)) {
    E.AddReportLine({"=> " + N + " command", std::string("Pop") + ClassWords[K] + " is not an integer"});
    ++R;
  }
  if (R > 0) return R;
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (!C) return 0;
  // Only this class's setter is called. With 200 heads and a Value of -50 it is given 150, and the
  // report reads the count back.
  StoreClass(*C, K, SatAdd(C->PopClass(K), Value));
  E.AddReportLine({N + ":", View->GetName(), "new count: ", C->PopClass(K)});
  return 0;
}

// ---- Families E and F: over the selected region or every owned national region ----

// Runs Apply on the selected region, or with All on each national region of the selected
// faction that it owns, each made the selected region in turn.
template <typename F>
void ForEachTarget(TScriptEngine& E, bool All, F&& Apply) {
  // Without All, Apply runs at most once, the selection stays as it is and no budget is spent. A
  // region without a common record is passed over silently.
  if (!All) {
    if (TRegionCmn* C = CmnOf(E, E.RegionSel())) Apply(*E.RegionSel(), *C);
    return;
  }
  // The All path needs a selected faction and does not test for one: callers ask CheckTarget for
  // ndFaction first and leave on an error.
  TFaction& Fac = *E.FactionSel;
  // A copy: a view made below may touch the faction's lists.
  std::vector<int32_t> National;
  const TIntList& L = Fac.GetNationalRgns();
  for (int32_t I = 0; I < L.Count(); ++I) National.push_back(L.GetInt(I));
  for (const int32_t UID : National) {
    // One step of the budget per region. When it runs out the remaining regions are left alone,
    // and those already changed keep their change.
    if (!E.Spend(1)) return;
    TRegion* View = E.IsMapRegion(UID) ? Fac.Regions.Fetch(UID, true) : nullptr;
    if (!View) continue;
    // Selected before the owner is tested, so a national region held by another faction also
    // becomes the selection, though Apply skips it. After the loop the last national region with a
    // view stays selected.
    E.SetRegionSel(View);
    if (E.Owner->RegionCmns->GetOwner(UID) != &Fac) continue;
    Apply(*View, *E.Owner->RegionCmns->Get(UID));
  }
}

const char* const ExNames[3] = {"ChgPopMilitancyEx", "ChgPopEducationEx", "ChgPopContentmentEx"};

int32_t ChgLevelEx(TScriptEngine& E, TStringList& P, int32_t Which) {
  const std::string N = ExNames[Which];
  int32_t R = 0;
  // A wrong count leaves at once, unlike the other errors, because the six values are read below
  // without another test of the count.
  if (P.Count() != 6 && P.Count() != 7) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params, Syntax is: " + N +
                         " = ServileValue; PeasantValue; WorkerValue; MiddleValue; UpperValue; AristoValue [;ALL]",
                     P.Count()});
    return 1;
  }
  // ALL is looked for in the whole line. A seventh parameter that is some other word is not an
  // error; the command then works on the selected region only.
  const bool All = !TScriptEngine::FindParam("ALL", P).empty();
  R += CheckTarget(E, N, All, ndRegion | ndLand | ndFaction);
  TRegionCmn::TClassValues Values{};
  bool AllInts = true;
  // StrictInt stands left of the &&, so a bad value does not keep the later ones from being
  // converted. One error covers the six, however many are bad. They run from serviles to
  // aristocrats, as in the syntax text.
  for (int32_t I = 0; I < 6; ++I) AllInts = StrictInt(P[I], Values[static_cast<size_t>(I)]) && AllInts;
  if (!AllInts) {
    E.AddReportLine({"=> " + N + " command", "One of the value is not an integer"});
    ++R;
  }
  if (R > 0) return R;
  ForEachTarget(E, All, [&](TRegion& View, TRegionCmn& C) {
    int32_t Level = 0;
    // Which is also the index into ExNames, so the cases follow that order, with contentment as
    // the default.
    switch (Which) {
      case 0: C.ChgPopMilitancyEx(Values, false); Level = C.PopMilitancy; break;
      case 1: C.ChgPopEducationEx(Values, false); Level = C.PopEducation; break;
      default: C.ChgPopContentmentEx(Values, false); Level = C.PopContentment; break;
    }
    E.AddReportLine({N + ":", View.GetName(), "new (agregated) value: ", Level});
  });
  return 0;
}

// One body for both commands; Religion picks the names, the syntax text and the region method.
// V[0] is the religion's or ethnic group's UID, and V[1] to V[3] are the changes in the order
// contentment, education, militancy.
int32_t ChgPopDataBy(TScriptEngine& E, TStringList& P, bool Religion) {
  const std::string N = Religion ? "ChgPopDataByReligion" : "ChgPopDataByEthnic";
  int32_t R = 0;
  if (P.Count() != 4 && P.Count() != 5) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params, Syntax is: " + N + " = " +
                         (Religion ? "ReligionUID" : "EthnicUID") +
                         "; ContentmentChg; EducationChg; MilitancyChg [;ALL]",
                     P.Count()});
    return 1;
  }
  const bool All = !TScriptEngine::FindParam("ALL", P).empty();
  R += CheckTarget(E, N, All, ndRegion | ndLand | ndFaction);
  int32_t V[4] = {};
  bool AllInts = true;
  for (int32_t I = 0; I < 4; ++I) AllInts = StrictInt(P[I], V[I]) && AllInts;
  if (!AllInts) {
    E.AddReportLine({"=> " + N + " command", "One of the value is not an integer"});
    ++R;
  }
  if (R > 0) return R;
  ForEachTarget(E, All, [&](TRegion& View, TRegionCmn& C) {
    if (Religion)
      C.ChgPopDataByReligion(V[0], V[1], V[2], V[3]);
    else
      C.ChgPopDataByEthnic(V[0], V[1], V[2], V[3]);
    // The three levels are read after the change, so they are the region's own values and not
    // those of the group named.
    E.AddReportLine({N + ":", View.GetName(), "new Contentment value: ", C.PopContentment});
    E.AddReportLine({N + ":", View.GetName(), "new Education value: ", C.PopEducation});
    E.AddReportLine({N + ":", View.GetName(), "new Militancy value: ", C.PopMilitancy});
  });
  return 0;
}

// A keyed-list change held within the 32-bit range: a missing key is added only for a value
// above 0, and an entry at 0 or below leaves.
void ChangeShareEntry(TDoubleList& L, int32_t Key, int32_t Delta) {
  L.SetValue(Key, SatAdd(L.GetValue(Key), Delta), false, true);
}

int32_t ChgShares(TScriptEngine& E, TStringList& P, bool Religion) {
  const std::string N = Religion ? "ChgPopReligions" : "ChgPopEthnics";
  const std::string Alias = Religion ? "ReligionAlias" : "EthnicAlias";
  int32_t R = 0;
  // Tested apart from the pairing, because 0 parameters would pass the even-number test below.
  if (P.Count() == 0) {
    E.AddReportLine({"=> " + N + ": Syntax is " + N + " = [;<" + Alias + "|Value>] .."});
    ++R;
  } else if (P.Count() % 2 != 0) {
    E.AddReportLine({"=> " + N + ", Specify a list of paired values: " + Alias + "|Value"});
    ++R;
  }
  R += CheckTarget(E, N, false, ndRegion | ndLand);
  if (R > 0) return R;
  TRegion* View = E.RegionSel();
  TRegionCmn* C = CmnOf(E, View);
  if (!C) return 0;
  // Both shares are keyed lists of the same type, so from here on only the report wording depends
  // on Religion. Just the keys named are changed; the others are not rescaled to keep a sum.
  TDoubleList& L = Religion ? C->ReligionPerc : C->EthnicPerc;
  for (int32_t I = 0; I + 1 < P.Count(); I += 2) {
    // Running out of budget ends the list early without an error; the pairs already applied stay.
    if (!E.Spend(1)) break;
    // The pairs are read with LenientInt, so a text that is no integer brings no error line and no
    // count, unlike the StrictInt commands above.
    const int32_t UID = LenientInt(P[I]);
    const int32_t Change = LenientInt(P[I + 1]);
    ChangeShareEntry(L, UID, Change);
    E.AddReportLine({N, View->GetName(), Religion ? "Religion of alias" : "Ethnic of alias", UID, "changed by:",
                     Change, "%"});
  }
  return 0;
}

}  // namespace

int32_t TScriptEngine::SetPopTotalRaw(TStringList& P) { return SetPopLevel(*this, P, lvTotal); }
int32_t TScriptEngine::PopMilitancyPerc(TStringList& P) { return SetPopLevel(*this, P, lvMilitancy); }
int32_t TScriptEngine::PopEducationPerc(TStringList& P) { return SetPopLevel(*this, P, lvEducation); }
int32_t TScriptEngine::PopContentPerc(TStringList& P) { return SetPopLevel(*this, P, lvContentment); }
int32_t TScriptEngine::ChgPopMilitancy(TStringList& P) { return ChgLevel(*this, P, lvMilitancy); }
int32_t TScriptEngine::ChgPopEducation(TStringList& P) { return ChgLevel(*this, P, lvEducation); }
int32_t TScriptEngine::ChgPopContent(TStringList& P) { return ChgLevel(*this, P, lvContentment); }
// The six class setters take a percentage of the total but store a head count, which SetClassPerc
// works out.
int32_t TScriptEngine::SetAristosPercRaw(TStringList& P) { return SetClassPerc(*this, P, clAristos); }
int32_t TScriptEngine::SetUpperPercRaw(TStringList& P) { return SetClassPerc(*this, P, clUpper); }
int32_t TScriptEngine::SetMiddlePercRaw(TStringList& P) { return SetClassPerc(*this, P, clMiddle); }
int32_t TScriptEngine::SetWorkersPercRaw(TStringList& P) { return SetClassPerc(*this, P, clWorkers); }
int32_t TScriptEngine::SetPeasantsPercRaw(TStringList& P) { return SetClassPerc(*this, P, clPeasants); }
int32_t TScriptEngine::SetServilesPercRaw(TStringList& P) { return SetClassPerc(*this, P, clServiles); }
int32_t TScriptEngine::ChgAristosCount(TStringList& P) { return ChgClassCount(*this, P, clAristos); }
int32_t TScriptEngine::ChgUpperCount(TStringList& P) { return ChgClassCount(*this, P, clUpper); }
int32_t TScriptEngine::ChgMiddleCount(TStringList& P) { return ChgClassCount(*this, P, clMiddle); }
int32_t TScriptEngine::ChgWorkersCount(TStringList& P) { return ChgClassCount(*this, P, clWorkers); }
int32_t TScriptEngine::ChgPeasantsCount(TStringList& P) { return ChgClassCount(*this, P, clPeasants); }
int32_t TScriptEngine::ChgServilesCount(TStringList& P) { return ChgClassCount(*this, P, clServiles); }
// The numbers 0 to 2 pick both the row of ExNames and the case in ChgLevelEx, so the three have to
// change together.
int32_t TScriptEngine::ChgPopMilitancyEx(TStringList& P) { return ChgLevelEx(*this, P, 0); }
int32_t TScriptEngine::ChgPopEducationEx(TStringList& P) { return ChgLevelEx(*this, P, 1); }
int32_t TScriptEngine::ChgPopContentEx(TStringList& P) { return ChgLevelEx(*this, P, 2); }
int32_t TScriptEngine::ChgPopDataByEthnic(TStringList& P) { return ChgPopDataBy(*this, P, false); }
int32_t TScriptEngine::ChgPopDataByReligion(TStringList& P) { return ChgPopDataBy(*this, P, true); }
int32_t TScriptEngine::ChgPopReligions(TStringList& P) { return ChgShares(*this, P, true); }
int32_t TScriptEngine::ChgPopEthnics(TStringList& P) { return ChgShares(*this, P, false); }

int32_t TScriptEngine::ChgPopulation(TStringList& P) {
  static const std::string NoName;
  const int32_t N = P.Count();
  if (N != 3 && N != 4) {
    AddReportLine({"=> ChgPopulation command, erroneous number of params, Syntax is: ChgPopulation = Amount; "
                   "EthnicUID; ReligionUID [;AreaUID]",
                   N});
    return 1;
  }
  // Made for both forms of the command: a line that names an area is still checked on the selected
  // region.
  int32_t R = CheckTarget(*this, "ChgPopulation", false, ndRegion | ndLand,
                          "=> ChgPopulation command, no region or area selected");
  TRegion* View = RegionSel();
  int32_t AreaUID = -1;
  if (N == 4 && !StrictInt(P[3], AreaUID)) {
    AddReportLine({"=> ChgPopulation command", "AreaUID is not an integer"});
    ++R;
  }
  int32_t Amount = 0, Ethnic = 0, Religion = 0;
  bool Ints = StrictInt(P[0], Amount);
  Ints = StrictInt(P[1], Ethnic) && Ints;
  Ints = StrictInt(P[2], Religion) && Ints;
  if (!Ints || Amount == 0) {
    AddReportLine({"=> ChgPopulation command",
                   "Amount or EthnicUID or ReligionUID is not an integer (wrong alias used) or Amount equals 0."});
    ++R;
  }
  if (R > 0) return R;
  // The area's regions are read in place: nothing below changes the areas.
  const TArea* Area = nullptr;
  if (N == 4) {
    // The range is tested before Get, so a negative or too large UID ends in this command's own
    // error line.
    Area = Areas && AreaUID >= 0 && AreaUID < Areas->Count() ? Areas->Get(AreaUID) : nullptr;
    if (!Area) {
      AddReportLine({"=> ChgPopulation command, no area of UID", AreaUID});
      return 1;
    }
  }
  // Without an area the loop runs once, on the selected region.
  const int32_t Count = Area ? Area->Count() : 1;
  TRegionCmns& Cmns = *Owner->RegionCmns;
  const TRegionDefs* Defs = GetRegionDefs();
  const scriptland::TLandTest Land(Defs, Owner);
  const TRegionCmn::TClassFlags AllClasses{true, true, true, true, true, true};
  // Twelve characters hold the longest 32-bit number, -2147483648, with its end mark. There are
  // two buffers because the last report line shows two numbers at once.
  char Buf[2][12];
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t UID = Area ? Area->GetInt(I) : View->UID;
    if (!IsMapRegion(UID) || !Defs) continue;
    TRegionCmn& C = *Cmns.Get(UID);
    if (!Land.IsLand(UID, C)) continue;
    const int32_t T = C.GetPopTotal();
    const TRegionDef* Def = C.GetRegionDef();
    const std::string& Name = Def ? Def->Name : NoName;
    // Added in 64 bits so the sum cannot overflow. With 300 people and an Amount of -500 the sum
    // is -200, so the region is emptied; this path spends no budget and leaves the share changes
    // out.
    if (static_cast<int64_t>(T) + Amount <= 0) {
      C.ResetPopulation();
      AddReportTexts({"ChgPopulation:", NumberText(UID, Buf[0]), Name, "has now 0 population."});
      continue;
    }
    // The people are spread head by head: each one is a step of the run's budget.
    if (!Spend(Amount < 0 ? -static_cast<int64_t>(Amount) : Amount)) {
      AddReportLine({"=> ChgPopulation command, the change is too large for one run:", Amount});
      return 1;
    }
    C.ChgPopulation(Amount, AllClasses);
    const int64_t Base = static_cast<int64_t>(C.GetPopTotal()) + Amount;
    // Over no people at all, or fewer than none, the shares have nothing to follow.
    const int32_t G = Base > 0 ? RandomRound(100.0 * Amount / static_cast<double>(Base)) : 0;
    // G has the sign of Amount, so people taken away lower the share of their religion and ethnic
    // group, and people added raise it.
    Cmns.ChangeReligionShare(UID, Religion, G);
    Cmns.ChangeEthnicShare(UID, Ethnic, G);
    AddReportTexts({"ChgPopulation:", Name, "new population: ", NumberText(C.GetPopTotal(), Buf[0]),
                    "Religion and Ethnic changed by", NumberText(G, Buf[1]), "%"});
  }
  return 0;
}
