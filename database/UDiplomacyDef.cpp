/*
 * Loads the diplomatic options from the "dpl" files of a folder and gives access to them by
 * position or by UID. The constructor calls LoadFromFile, which hands the stepped loader its
 * report texts and a key reader; the loader adds an item per file, reads its UID, runs the key
 * reader on it and finally sorts the list. The small readers at the top decide what an absent or
 * malformed key becomes: 0, -1, MinInt or an empty list, with or without a report. Position and
 * UID agree only while the UIDs run from 0 without gaps or duplicates.
 */
#include "database/UDiplomacyDef.h"

#include <exception>
#include <vector>

#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDefHeader.h"
#include "database/UDefList.h"

namespace {

const char* const LocLoad = "TDiplomacyDefList.LoadFromFile";

// An integer key defaulting to 0: MinInt when present but no integer, without a report.
int32_t ReadInt0(const std::string& F, const std::string& Key) {
  return ReadDefIntQuiet(F, Key, "0", MinInt);
}

// An integer key that must be given: absent or no integer is reported and gives MinInt.
int32_t ReadRequired(const std::string& F, const std::string& Key) {
  // The key serves as the label too, so the report names exactly the key that failed.
  return ReadDefRequiredInt(F, Key, LocLoad, Key);
}

// A UID reference: -1 when absent or no integer.
int32_t ReadRef(const std::string& F, const std::string& Key) {
  return ReadDefIntQuiet(F, Key, "", -1);
}

// Reads pairs of resource UID and amount, separated by blanks: "3|50 7|20" adds (3, 50) and (7,
// 20). A malformed pair is reported and skipped while the others are kept, so the list can be
// shorter than the text suggests.
void ReadCosts(const std::string& F, const std::string& Key, TDoubleList& List) {
  List.Clear();
  std::string V = ReadDefText(F, Key);
  int32_t N = CountFields(V, ' ');
  for (int32_t K = 1; K <= N; ++K) {
    std::string Item = GetWord(V, K, ' ', true);
    if (CountFields(Item, '|') != 2) {
      Log({LocLoad, Key + ": Incorrect number of parameters, must be paired: Resource Value ",
              Item, F}, DefValueSeverity());
      continue;
    }
    int32_t UID = GetIntWord(Item, 1, '|', -1, true);
    // -1 is the fallback passed for the UID, so it marks an unusable one and cannot itself serve
    // as a resource UID.
    if (UID == -1) {
      Log({LocLoad, Key + ": Incorrect Resource UID ", Item, F}, DefValueSeverity());
      continue;
    }
    // The amount has 0 as its fallback and no report, unlike the UID.
    List.Add(UID, GetIntWord(Item, 2, '|', 0, true));
  }
}

// The -1 entries are already gone, so an absent key leaves the list empty; a field that is no
// integer still arrives as MinInt.
void ReadDIList(const std::string& F, const std::string& Key, TIntegerList& List) {
  List.Clear();
  for (int32_t X : ReadDefUIDList(F, Key, LocLoad)) List.Add(X);
}

// Each item is a text with an optional number, stored number first: "a|5 b" adds (5, "a") and (0,
// "b"). An item with more than two fields also takes the second branch and keeps only its first
// field, with 0.
void ReadAttributes(const std::string& F, TMixedDoubleList& List) {
  List.Clear();
  std::string V = ReadDefText(F, "Attributes");
  int32_t N = CountFields(V, ' ');
  for (int32_t K = 1; K <= N; ++K) {
    std::string Item = GetWord(V, K, ' ', true);
    if (CountFields(Item, '|') == 2)
      List.Add(GetIntWord(Item, 2, '|', 0, true), GetWord(Item, 1, '|', true));
    else
      List.Add(0, GetWord(Item, 1, '|', true));
  }
}

}  // namespace

TDiplomacyDef::TDiplomacyDef() = default;

TDiplomacyDefList::TDiplomacyDefList(TGameSim* AOwner, const std::string& Folder) {
  // Below mode 2 nothing is read: the list stays empty, and Owner and Description are not
  // assigned. Get then answers nil, after its critical report.
  if (rulDiplomacyMode < 2) return;
  Owner = AOwner;
  LoadFromFile(Folder);
  Description = "Diplomatic Options Definitions";
}

// Delegating keeps the mode test in force here. DiplomacyFolder must be set before; while it is
// empty no file is found.
TDiplomacyDefList::TDiplomacyDefList(TGameSim* AOwner)
    : TDiplomacyDefList(AOwner, DiplomacyFolder) {}

void TDiplomacyDefList::LoadFromFile(const std::string& Folder) {
  TSteppedLoadTexts T;
  T.Location = LocLoad;
  T.SummaryPrefix = "TDiplomacyDefList.LoadFromFile ";
  T.SummaryMiddle = " Diplomatic Options loaded from ";
  T.SummaryClosing = " Diplomacy Definition files.";
  T.SequenceMessage =
      "Diplomacy definitions structure has some discrepancies, make sure that 1 - the UID are "
      "numbered in sequence, 2 - Start from zero";
  // The type argument is spelled out because it cannot be deduced from a lambda. The item is in
  // the list before its keys are read, so an exception leaves it there half filled and the
  // remaining files unread; the summary, sort and sequence check still follow.
  LoadSteppedDefinitions<TDiplomacyDef>(
      *this, Folder, "dpl", T, [](TDiplomacyDef& D, const std::string& F, int32_t& Step) {
        Step = 20;
        // A missing Kind or Family does not reject the file: the option stays in the list with
        // MinInt and counts as loaded.
        D.Kind = ReadRequired(F, "Kind");
        Step = 25;
        D.Family = ReadRequired(F, "Family");
        // The header reader moves Step through 30 to 60 itself, hence the jump to 70 after it.
        ReadDefHeader(D, F, LocLoad, Step);
        Step = 70;
        D.MinImperialism = ReadInt0(F, "MinImperialism");
        Step = 80;
        D.MinDiplomacy = ReadInt0(F, "MinDiplomacy");
        Step = 90;
        D.MinAdministration = ReadInt0(F, "MinAdministration");
        Step = 100;
        // The conditions must be numbered from 1 without a gap, since the first empty one ends the
        // loop: with Condition1 and Condition3 given, only Condition1 is kept.
        for (int32_t N = 1;; ++N) {
          std::string C = ReadDefText(F, "Condition" + IntToText(N));
          if (C.empty()) break;
          D.Conditions.Add(C);
        }
        Step = 200;
        D.ComplexConditions = ReadDefText(F, "ComplexConditions");
        Step = 110;
        D.PrestigeCost = ReadInt0(F, "PrestigeCost");
        Step = 120;
        D.CRCost = ReadInt0(F, "CRCost");
        Step = 130;
        D.PrestigeChgSuccess = ReadInt0(F, "PrestigeChgSuccess");
        Step = 140;
        D.PrestigeChgFail = ReadInt0(F, "PrestigeChgFail");
        Step = 150;
        D.CIAdjust = ReadInt0(F, "CIAdjust");
        Step = 160;
        D.CIAdjustSingleRnd = ReadInt0(F, "CIAdjustSingleRnd");
        Step = 170;
        D.DominanceAdjust = ReadInt0(F, "DominanceAdjust");
        Step = 180;
        D.RiskedCIAdjust = ReadInt0(F, "RiskedCIAdjust");
        Step = 190;
        D.GetJustCause = ReadInt0(F, "GetJustCause");
        Step = 200;
        D.Triggers = ReadDefText(F, "Triggers");
        Step = 210;
        D.TemplateFile = ReadDefText(F, "TemplateFile");
        Step = 220;
        D.SuccessImperialism = ReadInt0(F, "SuccessImperialism");
        Step = 230;
        D.SuccessDiplomacy = ReadInt0(F, "SuccessDiplomacy");
        Step = 240;
        D.SuccessAdministration = ReadInt0(F, "SuccessAdministration");
        Step = 250;
        D.SuccessDominance = ReadInt0(F, "SuccessDominance");
        Step = 260;
        D.SuccessHasJC = ReadInt0(F, "SuccessHasJC");
        Step = 270;
        D.SuccessHasNotJC = ReadInt0(F, "SuccessHasNotJC");
        Step = 280;
        D.SuccessCrisisLevel = ReadInt0(F, "SuccessCrisisLevel");
        Step = 290;
        D.MessageSelfSucceed = ReadDefText(F, "MessageSelfSucceed");
        Step = 300;
        D.MessageSelfFail = ReadDefText(F, "MessageSelfFail");
        Step = 310;
        D.MessageOtherSucceed = ReadDefText(F, "MessageOtherSucceed");
        Step = 320;
        D.MessageOtherFail = ReadDefText(F, "MessageOtherFail");
        Step = 330;
        // An absent key gives -1 silently; a text that is no integer is reported and gives MinInt.
        ReadDefInt(F, "SuccessFormula", D.SuccessFormula, LocLoad,
                   "Incorrect Value for database object (SuccessFormula) in file", "-1");
        Step = 343;
        ReadCosts(F, "ResCostAbs", D.ResCostAbs);
        Step = 344;
        ReadCosts(F, "ResCostRel", D.ResCostRel);
        Step = 345;
        D.ResCostSelect = UpperCase(ReadDefText(F, "ResCostSelect"));
        // Upper case lets "max" match. An absent key gives an empty text, which matches none of
        // the five words, so it too is reported and becomes MAX.
        if (D.ResCostSelect != "ABS" && D.ResCostSelect != "REL" && D.ResCostSelect != "MIN" &&
            D.ResCostSelect != "MAX" && D.ResCostSelect != "ADD") {
          D.ResCostSelect = "MAX";
          Log({LocLoad,
                  "ResCostSelect: Unknown parameter (allowed: MIN, MAX, ADD). Set to MAX now.", F}, DefValueSeverity());
        }
        Step = 350;
        ReadDIList(F, "MustHaveDI", D.MustHaveDI);
        Step = 360;
        ReadDIList(F, "MustNotHaveDI", D.MustNotHaveDI);
        Step = 370;
        // 0 is a valid UID, as the numbering starts there, so -1 has to stand for no reference.
        D.SupersedeDI = ReadRef(F, "SupersedeDI");
        Step = 380;
        D.AddDI = ReadRef(F, "AddDI");
        Step = 390;
        // Read like a reference, so an absent key gives -1 and stays distinct from a given 0.
        D.CrisisNoOfUses = ReadRef(F, "CrisisNoOfUses");
        Step = 400;
        D.DIDuration = ReadInt0(F, "DIDuration");
        Step = 410;
        D.Parameters = ReadDefText(F, "Parameters");
        Step = 420;
        ReadAttributes(F, D.Attributes);
      });
}

// Goes by position in the sorted list. A miss does not give nil unless the list is empty: with 12
// options, Get(40) reports 40 and 11 and answers the first one, so a nil test does not detect a
// bad index.
TDiplomacyDef* TDiplomacyDefList::Get(int32_t Index) const {
  return GetChecked(Index, "TDiplomacyDefList.Get", "Index out of range (Index/MaxIndex):", true);
}

// Scans for the UID itself, so it holds when positions have shifted: an item with MinInt sorts
// first, and UID 0 then sits at position 1. Among equal UIDs the first file found wins; a miss
// gives nil without a report.
TDiplomacyDef* TDiplomacyDefList::GetByUID(int32_t UID) const {
  for (const auto& D : *this)
    if (D->UID == UID) return D.get();
  return nullptr;
}
