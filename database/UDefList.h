// The loading frame shared by every definition list: finding a family's files, reading and
// converting keys with the standard failure report, the summary line, the sort by UID, the
// UID-sequence check and the range-tested Get.
//
// A family's list derives from TDefList<TItem> and either runs the whole standard loader
// (LoadDefinitions, the key-lookup form) with its own texts and a key reader, or builds its
// own loop from the pieces below when it departs from the standard form.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "platform/UObjectList.h"

// ---- Pieces ---------------------------------------------------------------------------------

// Severity of a failed value in a definition file: error while "FullDebug" is on, reporting
// otherwise.
int32_t DefValueSeverity();

// Full paths of the files Folder + "\*." + Ext (subfolders searched when Recursive), in the
// order of the search.
std::vector<std::string> FindDefFiles(const std::string& Folder, const std::string& Ext,
                                      bool Recursive = true);

// The text of Key in FileName through the parser's cached file (aliases expanded, comments
// kept); Default when no line has the key.
std::string ReadDefText(const std::string& FileName, const std::string& Key,
                        const std::string& Default = "");

// Reads Key (DefaultText when absent) and converts it with the tolerant conversion and
// Default as the conversion's default. On failure (possible only when Default is MinInt)
// reports {Location, Message, FileName} at DefValueSeverity(), first value padded, channel 0,
// and answers false; Value always holds the conversion's result.
bool ReadDefInt(const std::string& FileName, const std::string& Key, int32_t& Value,
                const std::string& Location, const std::string& Message,
                const std::string& DefaultText = "", int32_t Default = INT32_MIN);

// The same conversion without a report (for keys that a family reads silently): answers
// whether it succeeded; Value holds the conversion's result.
bool TryReadDefInt(const std::string& FileName, const std::string& Key, int32_t& Value,
                   const std::string& DefaultText = "", int32_t Default = INT32_MIN);
// Its value alone.
int32_t ReadDefIntQuiet(const std::string& FileName, const std::string& Key,
                        const std::string& DefaultText = "", int32_t Default = INT32_MIN);

// The summary line: severity 0, first value padded, channel 0, of Prefix (the class name and
// ".LoadFromFile " or ".Create "), the loaded count, Middle, the number of files found and
// Closing, followed by Extra (timings of the families that add them).
void ReportDefSummary(const std::string& Prefix, int32_t Loaded, const std::string& Middle,
                      int32_t Found, const std::string& Closing, const TLogValues& Extra = {});

// The critical report of an exception caught while files are read: Location,
// "Exception caught:", the message, "DebugStep:", the file and the step number.
void ReportDefException(const std::string& Location, const std::string& Message,
                        const std::string& FileName, int32_t Step);

// The standard sequence report: critical, first value padded, channel 0, of Location,
// "Index:", Index and Message.
void ReportDefSequence(const std::string& Location, int32_t Index, const std::string& Message);

// ---- The list -------------------------------------------------------------------------------

// An owning list of definitions sorted by UID, where the UID is the position.
template <class T>
class TDefList : public TObjectList<T> {
public:
  std::string Description;

  // Sorts by UID ascending; equal UIDs keep the order in which they were added.
  void SortByUID() {
    this->Sort([](const T* A, const T* B) {
      return A->UID < B->UID ? -1 : (A->UID > B->UID ? 1 : 0);
    });
  }
  // The first position i whose item does not carry UID i; -1 when every one does.
  int32_t FirstSequenceGap() const {
    for (int32_t I = 0; I < this->Count(); ++I)
      if (TObjectList<T>::Get(I)->UID != I) return I;
    return -1;
  }
  // The item of that UID, silently: the one at position UID when it carries it (a list in
  // sequence), else the first that does; nil when none.
  T* FindByUID(int32_t UID) const {
    if (UID >= 0 && UID < this->Count()) {
      T* D = TObjectList<T>::Get(UID);
      if (D->UID == UID) return D;
    }
    for (const auto& D : *this)
      if (D->UID == UID) return D.get();
    return nullptr;
  }
  // Sequence check with the standard report at the first wrong position; true when sound.
  bool CheckSequence(const std::string& Location, const std::string& Message) const {
    int32_t Gap = FirstSequenceGap();
    if (Gap < 0) return true;
    ReportDefSequence(Location, Gap, Message);
    return false;
  }
  // Range-tested access: out of range, the critical report of Location (the class name and
  // ".Get"), Message (ending in "Index out of range (Index/MaxIndex):"), the index and
  // Count - 1; then nil, or the first item when FirstOnMiss (nil for an empty list).
  T* GetChecked(int32_t Index, const char* Location, const char* Message, bool FirstOnMiss) const {
    return GetRangeTested<T>(*this, Index, Location, Message, FirstOnMiss);
  }
};

// ---- The standard loader --------------------------------------------------------------------

// What a family does with a UID that is not an integer.
enum class TBadUID {
  KeepMinInt,    // reported at DefValueSeverity(), item kept with MinInt (sorts first)
  SkipFile,      // critical report, the file yields no item
  KeepMinusOne,  // critical report, item kept with UID -1, not counted as loaded
};

struct TDefLoadSpec {
  std::string Folder;            // the family's folder
  std::string Ext;               // extension without the dot
  bool Recursive = true;         // subfolders searched
  std::string Location;          // "TEthnics.LoadFromFile": value reports, sequence check
  std::string UIDMessage;        // report of a UID that is not an integer
  TBadUID BadUID = TBadUID::KeepMinInt;
  std::string SummaryPrefix;     // "TEthnics.LoadFromFile " (trailing blank)
  std::string SummaryMiddle;     // " Ethnics loaded, from "
  std::string SummaryClosing;    // " Ethnics files."
  std::string SequenceMessage;   // empty: the family makes its own check (or none)
  bool CatchExceptions = false;  // report an exception of the loop instead of passing it on
  std::string ExceptionLocation; // location of that report (default Location)
  std::function<TLogValues()> SummaryExtra;  // values appended to the summary (timings)
};

struct TDefLoadResult {
  int32_t Found = 0;      // files found
  int32_t Loaded = 0;     // files counted as loaded
  int32_t FirstGap = -1;  // first wrong position of the sequence check, -1 when none or none made
};

// Reads one file's keys other than "UID" into Item (the UID is already set).
template <class T>
using TDefKeyReader = std::function<void(T& Item, const std::string& FileName)>;

// The key-lookup form: find the files; per file create the item (added at once unless the
// UID policy is SkipFile), read "UID", then the family's keys; the summary (also when an
// exception ends the loop); sort by UID; the sequence check when a message is given. An
// exception of the loop is reported (CatchExceptions) or passed on after the summary.
template <class T>
TDefLoadResult LoadDefinitions(TDefList<T>& List, const TDefLoadSpec& Spec,
                               const TDefKeyReader<T>& ReadKeys) {
  TDefLoadResult R;
  std::vector<std::string> Files = FindDefFiles(Spec.Folder, Spec.Ext, Spec.Recursive);
  R.Found = static_cast<int32_t>(Files.size());
  std::exception_ptr Pending;
  std::string Current;
  int32_t Step = 0;
  try {
    for (const std::string& F : Files) {
      Current = F;
      Step = 1;
      std::unique_ptr<T> Owned = std::make_unique<T>();
      T* Item = Owned.get();
      if (Spec.BadUID != TBadUID::SkipFile) List.Add(std::move(Owned));
      Step = 2;
      int32_t UID = INT32_MIN;
      bool Ok;
      if (Spec.BadUID == TBadUID::KeepMinInt) {
        Ok = ReadDefInt(F, "UID", UID, Spec.Location, Spec.UIDMessage);
      } else {
        Ok = TryReadDefInt(F, "UID", UID);
        if (!Ok) Log({Spec.Location, Spec.UIDMessage, F}, sevCritical);
      }
      if (!Ok && Spec.BadUID == TBadUID::SkipFile) continue;
      if (!Ok && Spec.BadUID == TBadUID::KeepMinusOne) {
        Item->UID = -1;
        continue;
      }
      Item->UID = UID;
      Step = 3;
      if (ReadKeys) ReadKeys(*Item, F);
      if (Owned) List.Add(std::move(Owned));
      ++R.Loaded;
    }
  } catch (const std::exception& E) {
    if (Spec.CatchExceptions)
      ReportDefException(Spec.ExceptionLocation.empty() ? Spec.Location : Spec.ExceptionLocation,
                         E.what(), Current, Step);
    else
      Pending = std::current_exception();
  } catch (...) {
    if (Spec.CatchExceptions)
      ReportDefException(Spec.ExceptionLocation.empty() ? Spec.Location : Spec.ExceptionLocation,
                         "unknown exception", Current, Step);
    else
      Pending = std::current_exception();
  }
  ReportDefSummary(Spec.SummaryPrefix, R.Loaded, Spec.SummaryMiddle, R.Found, Spec.SummaryClosing,
                   Spec.SummaryExtra ? Spec.SummaryExtra() : TLogValues{});
  if (Pending) std::rethrow_exception(Pending);
  List.SortByUID();
  if (!Spec.SequenceMessage.empty()) {
    R.FirstGap = List.FirstSequenceGap();
    if (R.FirstGap >= 0) ReportDefSequence(Spec.Location, R.FirstGap, Spec.SequenceMessage);
  }
  return R;
}

// ---- The stepped form of loading -------------------------------------------------------------
// The attribute definitions, research items, rulers and diplomatic options of the game
// simulation load in one form: every file found gives an item, created and added before its
// keys are read; "UID" is read at step 10 and the family's keys follow, each after a step
// number that the report of an exception carries; an exception ends the loop and is reported
// critically; the summary, the sort by UID and a sequence check reported with "Index" (no
// colon) follow in every case.

struct TSteppedLoadTexts {
  std::string Location;         // "TRulerDefList.LoadFromFile": value reports, check, exception
  std::string SummaryPrefix;    // "TRulerDefList.LoadFromFile " (trailing blank)
  std::string SummaryMiddle;    // " Rulers loaded from "
  std::string SummaryClosing;   // " Ruler Definition files in"
  std::string SequenceMessage;  // "Ruler definitions structure has some discrepancies, ..."
};

// Reads the keys other than "UID" of one file into Item, setting Step before each key.
template <class T>
using TSteppedKeyReader = std::function<void(T& Item, const std::string& FileName, int32_t& Step)>;

// An integer key without default: absent or no integer is reported as "Incorrect Value for
// database object (<Label>) in file" and gives MinInt.
int32_t ReadDefRequiredInt(const std::string& FileName, const std::string& Key,
                           const std::string& Location, const std::string& Label);
// A name shorter than 3 characters is reported ("Incorrect entry for database object (Name):
// Length < 3"); the name stays.
void CheckDefNameLength(const std::string& Name, const std::string& Location,
                        const std::string& FileName);
// A list of UIDs at "|" (default "-1"): every field converted by the tolerant conversion, a
// field that is no integer entering as MinInt and the key reported once with "<Key>:
// non-numerical parameter found (Alias correct?). File"; then every -1 removed, so that an
// absent key or -1 gives an empty list.
std::vector<int32_t> ReadDefUIDList(const std::string& FileName, const std::string& Key,
                                    const std::string& Location);

template <class T>
void LoadSteppedDefinitions(TDefList<T>& List, const std::string& Folder, const std::string& Ext,
                            const TSteppedLoadTexts& Texts, const TSteppedKeyReader<T>& ReadKeys,
                            const std::function<TLogValues()>& SummaryExtra = nullptr) {
  std::vector<std::string> Files = FindDefFiles(Folder, Ext);
  int32_t Loaded = 0;
  int32_t Step = 0;
  std::string Current;
  try {
    for (const std::string& F : Files) {
      Current = F;
      std::unique_ptr<T> Owned = std::make_unique<T>();
      T* Item = Owned.get();
      List.Add(std::move(Owned));
      Step = 10;
      ReadDefInt(F, "UID", Item->UID, Texts.Location,
                 "Incorrect Value for database object (UID) in file");
      ReadKeys(*Item, F, Step);
      ++Loaded;
    }
  } catch (const std::exception& E) {
    ReportDefException(Texts.Location, E.what(), Current, Step);
  }
  ReportDefSummary(Texts.SummaryPrefix, Loaded, Texts.SummaryMiddle,
                   static_cast<int32_t>(Files.size()), Texts.SummaryClosing,
                   SummaryExtra ? SummaryExtra() : TLogValues{});
  List.SortByUID();
  int32_t Gap = List.FirstSequenceGap();
  if (Gap >= 0)
    Log({Texts.Location, "Index", Gap, Texts.SequenceMessage}, sevCritical);
}
