// The trade commands: a faction's standing sale or purchase of one merchandise in one trade
// area, and its intrinsic production coefficient of a merchandise.
#include "control/UGameSim.h"
#include "database/UArea.h"
#include "database/UEcoResources.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "scripting/UScriptAmounts.h"
#include "scripting/UScriptEngine.h"

using namespace scriptamounts;

namespace {

// Gives 0 when there is no game or no merchandise list, so the range checks of both commands then
// refuse every resource UID.
int32_t MerchCount(const TScriptEngine& E) {
  const TMerchandises* M = E.Owner ? E.Owner->GetMerchandises() : nullptr;
  return M ? M->Count() : 0;
}

// The UID must already have passed the check against MerchCount, since neither the owner nor the
// list is tested here.
std::string MerchName(const TScriptEngine& E, int32_t UID) {
  return E.Owner->GetMerchandises()->Get(UID)->Name;
}

// Serves both directions, with Sale choosing the wording and the faction's list. It gathers all
// the errors it can find and returns their number; the faction is changed only when that number is
// 0.
int32_t ChangeTransaction(TScriptEngine& E, TStringList& P, bool Sale) {
  const std::string N = Sale ? "ChangeSellTransaction" : "ChangeBuyTransaction";
  int32_t R = 0;
  if (P.Count() != 4) {
    E.AddReportLine({"=> " + N + " command, erroneous number of params (need 4), Syntax is: " + N +
                         " = <AreaUID>; <ResourceUID>; <Amount>; <Price_Or-1>",
                     P.Count()});
    ++R;
  }
  if (!E.FactionSel) {
    E.AddReportLine({"=> " + N + " command, no faction selected"});
    ++R;
  }
  // Fewer than four parameters cannot be read any further. With more than four the error is
  // already counted, but the UIDs are still checked so that their errors are reported too.
  if (P.Count() < 4) return R;
  // An unreadable alias becomes -1 and fails the range check below, which is why one message
  // covers both a bad alias and an invalid area.
  const int32_t AreaUID = LenientInt(P[0], -1);
  const int32_t Res = LenientInt(P[1], -1);
  const int32_t Amount = LenientInt(P[2], -999999);
  const int32_t Price = LenientInt(P[3], -1);
  const int32_t AreaCount = Areas ? Areas->Count() : 0;
  if (AreaUID < 0 || AreaUID > AreaCount - 1) {
    E.AddReportLine({"=> " + N + " command", "Area alias is not an integer (erroneous alias) or is not a valid area."});
    ++R;
  }
  if (Res < 0 || Res > MerchCount(E) - 1) {
    E.AddReportLine({"=> " + N + " command", "Resource alias is not an integer (erroneous alias) or is not a valid resource."});
    ++R;
  }
  if (R > 0) return R;
  TFaction& F = *E.FactionSel;
  const TEcoResourceInfos* Entry = nullptr;
  if (Sale) {
    F.ChangeResourceSold(AreaUID, Res, Amount, Price, false);
    // The entry is looked up after the change, so the report shows what the faction now holds. A
    // null entry means no such transaction stands, and the closing line then says the resource is
    // no longer traded there.
    Entry = F.FindSoldRes(AreaUID, Res);
  } else {
    F.ChangeResourceBought(AreaUID, Res, Amount, Price, true);
    Entry = F.FindBoughtRes(AreaUID, Res);
  }
  const TArea* Area = Areas->Get(AreaUID);
  if (Entry)
    E.AddReportLine({N, "This resource:", MerchName(E, Res), Sale ? "is sold by" : "is bought by", F.GetName(), "in",
                     AreaUID, Area->Name, "with this amount:", Entry->Amount, "and Price:", Entry->GetPrice()});
  else
    E.AddReportLine({N, "This resource:", MerchName(E, Res), Sale ? "is not sold anymore by" : "is not bought anymore by",
                     F.GetName(), "in", AreaUID, Area->Name});
  return 0;
}

}  // namespace

int32_t TScriptEngine::ChangeSellTransaction(TStringList& P) { return ChangeTransaction(*this, P, true); }
int32_t TScriptEngine::ChangeBuyTransaction(TStringList& P) { return ChangeTransaction(*this, P, false); }

// Has two forms. "3; 10" sets resource 3 to coefficient 10 for the selected faction, while "3; 10;
// TAG1; TAG2" sets it for each faction named and needs no selection.
int32_t TScriptEngine::ChangeIntrProd(TStringList& P) {
  int32_t R = 0;
  if (rulEconomyMode < 2) {
    AddReportLine({"=> ChangeIntrProd command, Rule Advanced Economy is not active. Command ignored."});
    ++R;
  }
  if (!FactionSel && P.Count() <= 2) {
    AddReportLine({"=> ChangeIntrProd command, no faction selected."});
    ++R;
  }
  if (P.Count() < 2) {
    AddReportLine({"=> ChangeIntrProd command, erroneous number of params, Syntax is: ChangeIntrProd = ResAlias; "
                   "Coeff<;FAC1><;FAC2> .."});
    // The missing parameter is added to the errors counted so far, and the return comes before
    // P[1] could be read.
    return R + 1;
  }
  const int32_t Res = LenientInt(P[0], -1);
  const int32_t Coeff = LenientInt(P[1]);
  if (Res < 0 || Res > MerchCount(*this) - 1) {
    AddReportLine({"=> ChangeIntrProd command, invalid resource UID, found:", Res});
    ++R;
  }
  if (R > 0) return R;
  const std::string Name = MerchName(*this, Res);
  if (P.Count() == 2) {
    // FactionSel is set here: with two parameters a missing faction was counted above, and the
    // command has already returned.
    FactionSel->ChangeIntrinsicProdCoeff(Res, Coeff);
    AddReportLine({"ChangeIntrProd command (Single Faction), Resource", Name, " coefficient changed to ",
                   FactionSel->GetIntrinsicProdCoeff(Res)});
    return 0;
  }
  // Faction tags start at the third parameter. An unknown tag gives only a warning, so the tags
  // after it are still handled and the result stays 0.
  for (int32_t I = 2; I < P.Count(); ++I) {
    if (!Spend(1)) break;
    if (TFaction* F = FindFactionByTag(P[I])) {
      F->ChangeIntrinsicProdCoeff(Res, Coeff);
      AddReportLine({"ChangeIntrProd command", F->GetName(), "Resource", Name, " coefficient changed to ",
                     F->GetIntrinsicProdCoeff(Res)});
    } else {
      AddReportLine({"=> [Warning] ChangeIntrProd command, Faction not found", P[I]});
    }
  }
  return 0;
}
