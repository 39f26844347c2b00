// The one reader and writer of the text data files: "Key = Value" lines, tagged records
// ("{Tag}" to "{/Tag}"), the written form of value lines, aliases ("$NAME" in values), parse
// variables and include files.
//
// Everything is class-level: the class is never instantiated. Its state is the cache of the
// last file read (shared by the whole program, main thread only) and the alias and
// parse-variable lists built at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

class TFileParser {
public:
  TFileParser() = delete;

  // ---- Constants -------------------------------------------------------------------------
  static constexpr const char* AliasIndicator = "$";
  // The most files that one call of ParseForIncludes splices in (a cycle stops here).
  static constexpr int32_t incMaxNumber = 128;
  // The most bytes of text that one call of ParseForIncludes splices in.
  static constexpr int32_t incMaxBytes = 32 << 20;
  // The most alias values carrying further aliases that one line may take in before its
  // expansion is stopped as self-referring.
  static constexpr int32_t MaxNestedAliases = 256;
  // The most bytes by which expansion may lengthen one line.
  static constexpr int32_t MaxAliasGrowth = 65536;

  // ---- Switches set by callers -----------------------------------------------------------
  // When true, every load reads the file again even if it is the cached one.
  static bool ForceReload;
  // While false, a blank also ends an alias name in a value.
  static bool AliasBlanksAllowed;
  // The most threads that split a large file into lines; 0: one per processor (up to 8).
  static int32_t LoadThreads;

  // ---- Start-up --------------------------------------------------------------------------
  // Module start-up: empties the cache and the parse variables, then reads the aliases of
  // the module's Aliases folder. Run once after the log channels exist.
  static void Init();

  // ---- Reading ---------------------------------------------------------------------------
  // Loads FileName into the cache (aliases expanded) unless it is the cached file (compared
  // exactly); True only when it loaded the file now. A missing or unreadable file is
  // reported and leaves the cache empty.
  static bool PreLoad(const std::string& FileName);
  // Splits bytes already in memory into Lines exactly as PreLoad splits a file (CR LF, LF or
  // a lone CR; aliases expanded when ExpandAliases), without touching the cache.
  static void SplitText(const std::string& Data, TStringList& Lines, bool ExpandAliases);
  // The cache itself. A load keeps the lines as places in the file's bytes; the list is built
  // on the first request after it, and callers may change it: the lookups then read the list.
  static TStringList& GetLines();
  // The number of cached lines, without building the list.
  static int32_t LineCount();
  // Cached line I (0 <= I < LineCount()), without building the list; the text stays valid
  // until the cache changes.
  static std::string_view CachedLine(int32_t I);
  // The file name the cache came from, exactly as it was passed; '' when none.
  static const std::string& CachedFileName();
  // Index of the cached line that the last GetValue matched; -1 when none.
  static int32_t LastLine();

  // True when some cached line, trimmed, begins with Key (any case): a prefix test.
  static bool KeyExists(const std::string& FileName, const std::string& Key);
  // The value of the first "Key = Value" line of the file; Default when there is none.
  // With StripComment the value is cut at its first "//".
  static std::string GetValue(const std::string& FileName, const std::string& Key,
                              const std::string& Default, bool StripComment);
  static std::string GetValueAndLine(const std::string& FileName, const std::string& Key,
                                     int32_t& Line, const std::string& Default,
                                     bool StripComment);
  // The value of the first "Key = Value" line of a list the caller loaded (matching lines
  // are written back trimmed). Comments are kept, and only one run each of leading blanks,
  // "=" and blanks is removed from the value.
  static std::string GetValueFromList(TStringList& List, const std::string& Key,
                                      const std::string& Default);
  // The value of one line when its key is Key, else Default (value cleaned as above).
  static std::string GetValueFromLine(const std::string& Key, const std::string& Line,
                                      const std::string& Default);
  static std::string GetStrFromLine(const std::string& Key, const std::string& Line);
  static int32_t GetIntFromLine(const std::string& Key, const std::string& Line);
  // Text before the first "=", trimmed; '' when the line holds no "=".
  static std::string GetKeyOfLine(const std::string& Line);
  // Text after the first "=", trimmed; the whole line trimmed when it holds no "=".
  static std::string GetValueOfLine(const std::string& Line);

  // ---- Records ---------------------------------------------------------------------------
  // Copies record number Index (from 0) of List, start and end lines included, into Dest.
  // False when the record does not exist (Dest empty) or its end tag is missing (Dest holds
  // the lines up to the end of List). With ClearCache, the next PreLoad reloads.
  static bool ReadRecord(const TStringList& List, const std::string& StartTag,
                         const std::string& EndTag, int32_t Index, TStringList* Dest,
                         bool ClearCache);
  // Copies the next record found from line Line on; on success Line is the end-tag line.
  static bool ReadNextRecord(const TStringList& List, const std::string& StartTag,
                             const std::string& EndTag, int32_t& Line, TStringList* Dest,
                             bool ClearCache);
  static bool ReadRecordFromFile(const std::string& FileName, const std::string& StartTag,
                                 const std::string& EndTag, int32_t Index, TStringList* Dest);

  // ---- Writing ---------------------------------------------------------------------------
  // Two blanks when Indent, Key padded with blanks to 15 characters, "  = ", Value.
  static std::string FormatLine(const std::string& Key, const std::string& Value, bool Indent);
  static std::string FormatIntLine(const std::string& Key, int32_t Value, bool Indent);
  // Sets one key in a file on disk and saves it (written beside, then renamed over); answers
  // the line index, or -1 when the file could not be loaded or saved (reported).
  static int32_t WriteValue(const std::string& FileName, const std::string& Key,
                            const std::string& Value, bool Indent);

  // ---- Aliases and parse variables -------------------------------------------------------
  // Clears the alias list and reads every "*.ini" file directly in Folder; answers the
  // number of alias lines taken.
  static int32_t MakeAliases(const std::string& Folder, const std::string& Indicator);
  static void AddAlias(const std::string& Name, const std::string& Value);
  static void AddParseVar(const std::string& Name, const std::string& Value);
  // The alias's value; otherwise '' when NoDefault, else Name without a leading "$".
  static std::string GetAlias(const std::string& Name, bool NoDefault);
  // The variable's value; otherwise '' when NoDefault, else "$" and the name upper-cased.
  static std::string GetParseVar(const std::string& Name, bool NoDefault);
  // Reads Key of FileName into Variable (unless it holds a text and Overwrite is false) and
  // registers it as parse variable.
  static bool ReadParseVar(const std::string& FileName, const std::string& Key,
                           std::string& Variable, bool Overwrite);

  // The lines of a file indexed by their key names, for callers that look up many keys of one
  // file: each answer is GetValue's (StripComment off) on the file as the index found it, without
  // a pass over the lines per key. GetValue's trimming of the lines it passes is not done. When a
  // reload is forced or the file cannot be loaded, each look-up is a GetValue.
  class TKeyIndex {
  public:
    explicit TKeyIndex(const std::string& FileName);
    ~TKeyIndex();
    TKeyIndex(const TKeyIndex&) = delete;
    TKeyIndex& operator=(const TKeyIndex&) = delete;
    std::string GetValue(const std::string& Key, const std::string& Default) const;
    // KeyExists's answer: some line, trimmed, begins with Key (any case).
    bool KeyExists(const std::string& Key) const;

  private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
  };
  // The lines of a loaded list indexed by their key names, for callers that look up many keys
  // of one list: each answer is GetValueFromList's on the list as the index found it. The
  // matching lines are not written back trimmed, so a caller that reads the list again after
  // its look-ups must mind that difference.
  class TListIndex {
  public:
    explicit TListIndex(const TStringList& List);
    ~TListIndex();
    TListIndex(const TListIndex&) = delete;
    TListIndex& operator=(const TListIndex&) = delete;
    std::string GetValue(const std::string& Key, const std::string& Default) const;

  private:
    // The first line of each name: where its upper-cased name and its cleaned value stand in
    // FNames and FValues.
    struct TEntry {
      uint32_t Name, NameLen, Value, ValueLen;
    };
    // Few blocks and no allocation per line or look-up: indexes are built for short lists.
    std::string FNames, FValues;
    std::vector<TEntry> FEntries;
    // Open addressing on the names' hash: entry number + 1, 0 when free.
    std::vector<uint32_t> FSlots;
    // The slot of the name of N bytes at P (upper-cased as it is compared) with hash H.
    size_t Find(const char* P, size_t N, uint32_t H) const;
  };
  // ReadParseVar with the file's lines read through Index.
  static bool ReadParseVar(const TKeyIndex& Index, const std::string& Key, std::string& Variable,
                           bool Overwrite);
  static int32_t AliasCount();
  static int32_t ParseVarCount();
  static void ClearAliases();
  static void ClearParseVars();

  // Expands the aliases of every line of List; True when any line changed.
  static bool ExpandAliases(TStringList& List, const std::string& Indicator);
  // Expands the aliases of the value part of one line, in one pass over the text; True when
  // it changed. An alias that refers back to itself stops the expansion (reported) after
  // MaxNestedAliases aliases carrying further aliases, or once the line would grow by more
  // than MaxAliasGrowth bytes: the cap on the output of one line.
  static bool ExpandLineAliases(std::string& Line, const std::string& Indicator);
  // The same, except that the value an alias puts in is never read again for aliases (so
  // an alias naming itself ends), and nothing is reported: Stopped tells that the line would
  // have grown by more than MaxAliasGrowth bytes (the text not reached then stays as it was).
  // One-character indicators.
  static bool ExpandLineAliasesOnce(std::string& Line, const std::string& Indicator, bool& Stopped);

  // ---- Includes --------------------------------------------------------------------------
  // Splices in, in place of each line holding Keyword, the one file of Folder (subfolders too
  // when Recursive) that the line names, in one walk; at most incMaxNumber files and
  // incMaxBytes bytes (a file over the bytes is reported and left out, and the splicing ends
  // there). Names that would leave Folder (".." parts, absolute paths) are refused with a
  // warning. Answers the number of files spliced.
  static int32_t ParseForIncludes(TStringList& List, const std::string& Folder, bool Recursive,
                                  const std::string& Keyword);
};
