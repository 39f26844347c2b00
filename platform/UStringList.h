// The string list of the whole program: lines of text, each with an optional object,
// optionally kept sorted (case-insensitive), with "name=value" access and a text form.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Root of every object that a string list may own: deleting through it frees the whole
// descendant.
class TObject {
public:
  virtual ~TObject() = default;
};

// The list's own failures (bad index, rejected duplicate, changing a sorted list by position).
class EStringListError : public std::out_of_range {
public:
  explicit EStringListError(const std::string& Msg) : std::out_of_range(Msg) {}
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Case-insensitive comparison of two Windows-1252 texts (letters compared upper-cased,
// accented letters included): <0, 0, >0. Deterministic, independent of the locale.
int32_t CompareTextCI(const std::string& A, const std::string& B);
bool SameTextCI(const std::string& A, const std::string& B);

class TStringList {
public:
  TStringList() = default;
  virtual ~TStringList();
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  // Moving hands over the lines, their objects (and their ownership) and the switches.
  TStringList(TStringList&& Other) noexcept;
  TStringList& operator=(TStringList&& Other) noexcept;

  // Lines.
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  // Appends (or, when sorted, inserts at its place); returns the index. When sorted with
  // dupIgnore a present line is not added and its index is returned; with dupError it throws.
  virtual int32_t Add(const std::string& S);
  // The same, taking the text over instead of copying it (a sorted list adds it through Add).
  int32_t Add(std::string&& S);
  int32_t AddObject(const std::string& S, TObject* Obj);
  void Insert(int32_t Index, const std::string& S);  // throws on a sorted list
  void InsertObject(int32_t Index, const std::string& S, TObject* Obj);
  virtual void Delete(int32_t Index);  // frees the line's object when OwnsObjects
  virtual void Clear();                // frees every object when OwnsObjects
  void Exchange(int32_t A, int32_t B);
  void Move(int32_t CurIndex, int32_t NewIndex);
  void AddStrings(const TStringList& Other);  // lines and object pointers
  // Moves Source's lines to the end, each behind Indent blanks (a nested record's lines),
  // and leaves Source empty with its room kept for the next record; objects are not carried
  // over (Source frees those it owns).
  void AddIndented(TStringList& Source, size_t Indent);
  // Room for Lines lines in all, so that a list filled by millions of adds grows once.
  void Reserve(size_t Lines) { FItems.reserve(Lines); }
  // Replaces the lines (and object pointers, not owned copies) with those of Other.
  virtual void Assign(const TStringList& Other);

  // Indexed access; an index outside 0 .. Count - 1 throws EStringListError.
  const std::string& Strings(int32_t Index) const;
  const std::string& operator[](int32_t Index) const { return Strings(Index); }
  void SetStrings(int32_t Index, const std::string& S);  // throws on a sorted list
  TObject* Objects(int32_t Index) const;
  // Replaces the object pointer (the old object is not freed, as in the class library).
  void SetObjects(int32_t Index, TObject* Obj);
  // Takes the object out of the list without freeing it.
  TObject* ExtractObject(int32_t Index);

  // Searches (by CaseSensitive: byte for byte, else CompareTextCI).
  int32_t IndexOf(const std::string& S) const;  // -1 when absent
  int32_t IndexOfObject(const TObject* Obj) const;
  // Binary search over a sorted list: true when found; Index is the match (the first of
  // equal lines) or the place where S would be inserted.
  bool Find(const std::string& S, int32_t& Index) const;

  // "name=value" lines; names are compared without regard to case.
  std::string Names(int32_t Index) const;  // "" when the line holds no "="
  std::string ValueFromIndex(int32_t Index) const;
  int32_t IndexOfName(const std::string& Name) const;  // -1 when absent
  std::string Values(const std::string& Name) const;   // "" when absent
  // Sets the value of Name (appending a line when absent); an empty value deletes the line.
  void SetValues(const std::string& Name, const std::string& Value);

  // Order.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);  // sorting starts at once
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);  // re-sorts a sorted list
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  virtual void Sort();  // stable, by the list's compare
  // Stable sort with a caller's comparer (<0, 0, >0); not allowed on a sorted list.
  using TCompareFunc = int32_t (*)(const TStringList& List, int32_t A, int32_t B);
  void CustomSort(TCompareFunc Compare);
  int32_t CompareStrings(const std::string& A, const std::string& B) const;

  // Text form: every line followed by CR LF. Setting it splits at CR LF, LF or a lone CR;
  // a line break at the very end does not open a further line.
  std::string Text() const;
  // The text form in pieces: appends to Out the lines from From on, each with its CR LF, at
  // least one, until Out holds at least Limit bytes or the lines end; From is advanced past
  // them.
  void AppendText(std::string& Out, int32_t& From, size_t Limit) const;
  void SetText(const std::string& S);
  // Reads the file's bytes as the text; false (list unchanged) when it cannot be read.
  bool LoadFromFile(const std::string& FileName);
  // Writes Text byte for byte; false when the file cannot be written.
  bool SaveToFile(const std::string& FileName) const;

  // Lines as a vector (for range loops).
  std::vector<std::string> Lines() const;

protected:
  struct TItem {
    std::string S;
    TObject* Obj = nullptr;
  };
  std::vector<TItem> FItems;
  void CheckIndex(int32_t Index) const;
  void FreeObject(TObject* Obj);

private:
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
};
