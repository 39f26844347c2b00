/*
 * Loads the ruler definitions from the "rul" files of a folder and times the load. The
 * constructors do so only from rulDiplomacyMode 2 upwards. LoadFromFile gives the shared loader
 * two callbacks: one fills a TRulerDef from a file, the other stops the timer and returns the
 * elapsed time as log values. The helpers differ in how they take a missing key: some report it,
 * others quietly put a default in its place.
 */
#include "database/URulerDef.h"

#include <exception>
#include <vector>

#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDefList.h"

namespace {

const char* const LocLoad = "TRulerDefList.LoadFromFile";
// The start and the stop of the load's timer must name the same slot, hence the one constant.
constexpr int32_t RulerTimerSlot = 450;

void Report(const std::string& Message, const std::string& F) {
  Log({LocLoad, Message, F}, DefValueSeverity());
}

// An integer that must be given: absent or no integer is reported and gives MinInt.
int32_t ReadRequired(const std::string& F, const std::string& Key, const std::string& Label) {
  return ReadDefRequiredInt(F, Key, LocLoad, Label);
}

// A date of the wrong length is reported but kept as written. There is no default, so an absent
// date, with its length of 0, is reported too and stays empty.
std::string ReadDate(const std::string& F, const std::string& Key) {
  std::string V = ReadDefText(F, Key);
  if (V.size() != 10)
    Report("Incorrect entry for database object (" + Key + "): Length <> 10 (yyyy/mm/dd)", F);
  return V;
}

// A national policy: -1 when absent; no integer is reported and gives MinInt.
int32_t ReadPolicy(const std::string& F, const std::string& Key, const std::string& Label) {
  // Label serves only the report and can differ from the key: TechnologicalApproach is reported as
  // "Tech".
  int32_t V = MinInt;
  ReadDefInt(F, Key, V, LocLoad, "Incorrect Value for database object (" + Label + ") in file",
             "-1");
  return V;
}

// "Brave 3|Old" is added as (3, "Brave") and (0, "Old"), the number first as the list wants it. An
// item of three or more words also gets 0 and keeps only its first word as the name; neither case
// is reported.
void ReadAttributes(const std::string& F, TMixedDoubleList& List) {
  std::string V = ReadDefText(F, "Attributes");
  int32_t N = CountFields(V, '|');
  for (int32_t K = 1; K <= N; ++K) {
    std::string Item = GetWord(V, K, '|', true);
    int32_t Value = CountFields(Item, ' ') == 2 ? GetIntWord(Item, 2, ' ', 0, true) : 0;
    List.Add(Value, GetWord(Item, 1, ' ', true));
  }
}

}  // namespace

TRulerDefList::TRulerDefList(TGameSim* AOwner, const std::string& Folder) {
  // Below mode 2 Owner stays null and the list empty, and no file is read.
  if (rulDiplomacyMode < 2) return;
  Owner = AOwner;
  LoadFromFile(Folder);
  Description = "Ruler Definitions";
}

TRulerDefList::TRulerDefList(TGameSim* AOwner) : TRulerDefList(AOwner, RulersFolder) {}

void TRulerDefList::LoadFromFile(const std::string& Folder) {
  // Started ahead of all the work; the second callback below stops it.
  StartTimer(RulerTimerSlot);
  TSteppedLoadTexts T;
  T.Location = LocLoad;
  T.SummaryPrefix = "TRulerDefList.LoadFromFile ";
  T.SummaryMiddle = " Rulers loaded from ";
  // Ends in "in" because the time from the second callback completes the sentence.
  T.SummaryClosing = " Ruler Definition files in";
  T.SequenceMessage =
      "Ruler definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  LoadSteppedDefinitions<TRulerDef>(
      *this, Folder, "rul", T,
      [](TRulerDef& D, const std::string& F, int32_t& Step) {
        Step = 20;
        D.Name = ReadDefText(F, "Name");
        Step = 30;
        D.ShortName = ReadDefText(F, "ShortName");
        Step = 31;
        D.Government = ReadDefText(F, "Government");
        Step = 32;
        D.PoliticalParty = ReadDefText(F, "PoliticalParty");
        Step = 35;
        D.Title = ReadDefText(F, "Title");
        Step = 40;
        D.Text = ReadDefText(F, "Text");
        Step = 50;
        D.ImageSmall = ReadDefText(F, "ImageSmall");
        D.ImageMedium = ReadDefText(F, "ImageMedium");
        D.ImageLarge = ReadDefText(F, "ImageLarge");
        Step = 60;
        // The clamp also takes in the MinInt of a missing or unreadable value, so after the report
        // the ruler has 1; a 12 becomes 9. The same holds for Diplomacy and Administration.
        D.Imperialism = Clamp(ReadRequired(F, "Imperialism", "Imperialism"), 1, 9);
        Step = 70;
        D.Diplomacy = Clamp(ReadRequired(F, "Diplomacy", "Diplomacy"), 1, 9);
        Step = 80;
        D.Administration = Clamp(ReadRequired(F, "Administration", "Administration"), 1, 9);
        Step = 90;
        ReadAttributes(F, D.Attributes);
        Step = 100;
        D.StartDate = ReadDate(F, "StartDate");
        Step = 110;
        D.EndDate = ReadDate(F, "EndDate");
        Step = 120;
        // Read without a report: absent gives 0, a text that is no integer goes from MinInt to 0,
        // and 150 becomes 100.
        D.RemChanceEndDate = Clamp(ReadDefIntQuiet(F, "RemChanceEndDate", "0", MinInt), 0, 100);
        Step = 130;
        D.AbsEndDate = ReadDate(F, "AbsEndDate");
        Step = 140;
        // Not clamped, unlike the three ratings above, so a missing Seniority stays at MinInt.
        D.Seniority = ReadRequired(F, "Seniority", "Seniority");
        Step = 150;
        D.FactionSwitch = ReadDefText(F, "FactionSwitch");
        Step = 160;
        // The policies from here on are stored without a range test, so their users can meet -1
        // (absent) and MinInt (no integer) besides real levels.
        D.FactionOrganization = ReadPolicy(F, "FactionOrganization", "Organization");
        Step = 170;
        D.TechnologicalApproach = ReadPolicy(F, "TechnologicalApproach", "Tech");
        Step = 180;
        D.TradeAttitude = ReadPolicy(F, "TradeAttitude", "Trade");
        Step = 190;
        D.GovernmentType = ReadPolicy(F, "GovernmentType", "Government");
        Step = 200;
        D.SocialOverture = ReadPolicy(F, "SocialOverture", "Social");
        Step = 210;
        D.ReligiousAttitude = ReadPolicy(F, "ReligiousAttitude", "Religion");
        Step = 220;
        D.EconomicModel = ReadPolicy(F, "EconomicModel", "Economy");
        Step = 230;
        D.MilitarySystem = ReadPolicy(F, "MilitarySystem", "Military");
        Step = 240;
        D.PowerProjection = ReadPolicy(F, "PowerProjection", "Projection");
        Step = 250;
        D.EducationLevel = ReadPolicy(F, "EducationLevel", "Education");
        Step = 260;
        D.Nationalidentity = ReadPolicy(F, "Nationalidentity", "NationIdent");
        Step = 270;
        D.Bureaucracy = ReadPolicy(F, "Bureaucracy", "Bureaucracy");
      },
      [] {
        int64_t Micro = StopTimer(RulerTimerSlot, "", false);
        // Whole division drops the fraction: 2500 gives "2" ms, and anything under 1000 gives "0".
        return TLogValues{std::to_string(Micro / 1000), "ms"};
      });
}

TRulerDef* TRulerDefList::Get(int32_t Index) const {
  return GetChecked(Index, "TRulerDefList.Get", "Index out of range (Index/MaxIndex):", true);
}

bool TRulerDefList::ContainsUID(int32_t UID) const {
  // Goes through the whole list and does not count on a UID being equal to its position, so it
  // also holds for files with gaps in their numbering.
  for (const auto& D : *this)
    if (D->UID == UID) return true;
  return false;
}
