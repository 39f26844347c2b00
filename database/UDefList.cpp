/*
 * Finds definition files and turns their keys into typed values, logging what does not convert. A
 * key goes through ReadDefText to the parser and, for a single integer, on through TryReadDefInt
 * to the tolerant conversion; the integer readers built on it differ in whether they report and
 * what they answer. A bad value is logged and still handed on, so loading continues and callers
 * must expect MinInt.
 */
#include "database/UDefList.h"

#include "core/UFileParser.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"

int32_t DefValueSeverity() { return FullDebug ? sevError : sevReport; }

std::vector<std::string> FindDefFiles(const std::string& Folder, const std::string& Ext,
                                      bool Recursive) {
  std::vector<std::string> Files;
  // A family folder that the folder layout has not set yet would turn the search into one
  // from the root of the file system.
  if (Folder.empty()) return Files;
  std::string Found = FindFiles(Folder + "\\*." + Ext, Recursive);
  // The search joins its results with CR LF.
  size_t Start = 0;
  while (Start < Found.size()) {
    size_t End = Found.find("\r\n", Start);
    // When no CR LF follows the last path, it runs to the end of the text; Start then lands past
    // the end and the loop stops.
    if (End == std::string::npos) End = Found.size();
    // Empty pieces are dropped: "a.dpl", CR LF, CR LF, "b.dpl" has its ends at 5, 7 and 14 and
    // yields two paths.
    if (End > Start) Files.push_back(Found.substr(Start, End - Start));
    Start = End + 2;
  }
  return Files;
}

std::string ReadDefText(const std::string& FileName, const std::string& Key,
                        const std::string& Default) {
  return TFileParser::GetValue(FileName, Key, Default, false);
}

bool TryReadDefInt(const std::string& FileName, const std::string& Key, int32_t& Value,
                   const std::string& DefaultText, int32_t Default) {
  return TryStrToInt(ReadDefText(FileName, Key, DefaultText), Value, Default);
}

int32_t ReadDefIntQuiet(const std::string& FileName, const std::string& Key,
                        const std::string& DefaultText, int32_t Default) {
  int32_t V = Default;
  TryReadDefInt(FileName, Key, V, DefaultText, Default);
  return V;
}

bool ReadDefInt(const std::string& FileName, const std::string& Key, int32_t& Value,
                const std::string& Location, const std::string& Message,
                const std::string& DefaultText, int32_t Default) {
  if (TryReadDefInt(FileName, Key, Value, DefaultText, Default)) return true;
  // Value already holds the conversion's result here, so a caller that ignores the false answer
  // goes on with that.
  Log({Location, Message, FileName}, DefValueSeverity());
  return false;
}

void ReportDefSummary(const std::string& Prefix, int32_t Loaded, const std::string& Middle,
                      int32_t Found, const std::string& Closing, const TLogValues& Extra) {
  TLogValues V{Prefix, Loaded, Middle, Found, Closing};
  V.insert(V.end(), Extra.begin(), Extra.end());
  Log(V, sevReport);
}

void ReportDefException(const std::string& Location, const std::string& Message,
                        const std::string& FileName, int32_t Step) {
  Log({Location, "Exception caught:", Message, "DebugStep:", FileName, Step}, sevCritical, true,
      false, 0);
}

void ReportDefSequence(const std::string& Location, int32_t Index, const std::string& Message) {
  Log({Location, "Index:", Index, Message}, sevCritical);
}

// ---- The stepped form --------------------------------------------------------------------------

int32_t ReadDefRequiredInt(const std::string& F, const std::string& Key,
                           const std::string& Location, const std::string& Label) {
  int32_t V = MinInt;
  ReadDefInt(F, Key, V, Location, "Incorrect Value for database object (" + Label + ") in file");
  return V;
}

void CheckDefNameLength(const std::string& Name, const std::string& Location,
                        const std::string& F) {
  // An absent Name key reads as an empty text and is reported here too. size() counts bytes, so a
  // multi-byte character counts more than once.
  if (Name.size() < 3)
    Log({Location, "Incorrect entry for database object (Name): Length < 3", F},
        DefValueSeverity());
}

std::vector<int32_t> ReadDefUIDList(const std::string& F, const std::string& Key,
                                    const std::string& Location) {
  // The default text gives an absent key one field, -1, which the filter below removes: an empty
  // list and no report.
  std::string V = ReadDefText(F, Key, "-1");
  std::vector<int32_t> List;
  bool Bad = false;
  int32_t N = CountFields(V, '|');
  for (int32_t K = 1; K <= N; ++K) {
    int32_t X = MinInt;
    if (!TryStrToInt(GetWord(V, K, '|', true), X, MinInt)) Bad = true;
    // Only -1 is filtered: "3|x|-1" gives 3 and MinInt, with one report after the loop however
    // many fields are bad.
    if (X != -1) List.push_back(X);
  }
  if (Bad)
    Log({Location, Key + ": non-numerical parameter found (Alias correct?). File", F},
        DefValueSeverity());
  return List;
}
