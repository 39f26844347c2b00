// Reports that gather many items into few messages: the units arrived in one or several
// regions (one message, its entries in one field), and the losses of a stack to one cause
// (one message for the light losses, one for each element lost with its name).
#include "core/UProfiler.h"
#include "core/USharedRecords.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"

namespace {

const char Block = '\xA4';  // closes the entries of one region

// The fields of S in strict numbering: every delimiter closes a field, one at the very end
// opens none; no field for the empty text.
std::vector<std::string> StrictFields(const std::string& S, char Delim) {
  std::vector<std::string> R;
  size_t Start = 0;
  while (Start < S.size()) {
    size_t End = S.find(Delim, Start);
    if (End == std::string::npos) End = S.size();
    R.push_back(S.substr(Start, End - Start));
    Start = End + 1;
  }
  return R;
}

}  // namespace

void TGameEvents::MakeRenforcementEvent(const std::vector<int32_t>& Regions, const std::vector<std::string>& Units) {
  TGameEventStruc R;
  InitGameEventStruc(R);
  R.SubType = 28;
  R.Kind = 1;
  R.DisplayMode = 2;
  R.RegionUID = Regions.size() == 1 ? Regions[0] : -1;
  R.SoundIndex = Regions.size() >= 15 ? 11 : Regions.size() >= 6 ? 10 : -1;
  TGameEvent* E = Append(R);
  if (Regions.size() != Units.size()) {
    Log({"TGameEvents.MakeRenforcementEvent", "Count differs"}, sevError, true, false, 0);
    return;
  }
  std::string& Entries = E->Arg(1);
  for (size_t I = 0; I < Regions.size(); ++I) {
    Entries += std::to_string(Regions[I]);
    Entries += '|';
    Entries += Units[I];
    Entries += Block;
  }
}

std::string TGameEvents::RenforcementEntry(int32_t UnitDefUID, const std::string& UnitName) {
  return std::to_string(UnitDefUID) + "&" + EventSafeName(UnitName);
}

int32_t TGameEvent::GetRenforcementList(std::vector<std::string>& Items) const {
  Items.clear();
  if (SubType != 28) {
    Log({"TGameEvent.GetRenforcementList", "Event is not a renforcement event"}, sevError, true, false, 0);
    return 0;
  }
  const std::string& Entries = Arg(1);
  Items.resize(static_cast<size_t>(CountFields(Entries, Block)) + static_cast<size_t>(CountFields(Entries, '|')));
  size_t Next = 0;
  auto Put = [&Items, &Next](std::string S) {
    if (Next < Items.size()) Items[Next++] = std::move(S);
  };
  for (const std::string& Region : StrictFields(Entries, Block)) {
    const std::vector<std::string> Fields = StrictFields(Region, '|');
    if (Fields.empty()) continue;
    // The region's UID as the number it reads as (a field that is none reads as 0).
    Put(std::to_string(StrToIntSafe(Fields[0], true, 0)));
    for (size_t F = 1; F < Fields.size(); ++F) Put(Fields[F]);
  }
  int32_t Units = 0;
  for (const std::string& S : Items) Units += CountChar(S, '&');
  return Units;
}

void TGameEvents::AddLossEvents(const TLoss& Loss) {
  // Subtypes of the light losses, of each naval element and of each land element, by cause
  // (0 none: forced marches name no naval element).
  static const int32_t Subtypes[6][3] = {{155, 154, 153}, {152, 151, 150}, {158, 157, 156},
                                         {163, 162, 161}, {149, 148, 147}, {160, 0, 159}};
  if (Loss.Kind > 5) {
    Log({"TGameEvents.AddLossEvents", "Unknown loss cause:", static_cast<int32_t>(Loss.Kind)}, sevError, true,
        false, 0);
    return;
  }
  const int32_t* Sub = Subtypes[Loss.Kind];
  auto Make = [&](int32_t SubType, const std::string& Text) {
    MakeLossEvent(SubType, Loss.SubSpace, Text, Loss.GroupText, Loss.Extra);
  };
  // Names1 holds the naval elements lost, Names2 the land ones (the air list makes none).
  if (Loss.MinorLosses > 0) Make(Sub[0], std::to_string(Loss.MinorLosses));
  if (Sub[1] != 0)
    for (int32_t I = 0; I < Loss.Names1.Count(); ++I) Make(Sub[1], Loss.Names1[I]);
  if (Loss.Kind == 5) {
    // A forced march names no element: one message tells of the land losses.
    if (Loss.Names2.Count() > 0) Make(Sub[2], std::to_string(Loss.MinorLosses));
  } else {
    for (int32_t I = 0; I < Loss.Names2.Count(); ++I) Make(Sub[2], Loss.Names2[I]);
  }
}

void TFaction::MakeLossEvents() {
  for (int32_t I = PendingLosses.Count() - 1; I >= 0; --I) Events.AddLossEvents(*PendingLosses.Get(I));
  PendingLosses.Clear();
}
