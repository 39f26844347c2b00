// UIDs (game and interface counters), the bisection search over lists sorted by UID and
// the sort comparers, and the routines that turn texts into integer lists and grow string
// arrays. Other routines of this module are declared in core/UGlobProc<Topic>.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"

using TStringArray = std::vector<std::string>;
using TIntArray = std::vector<int32_t>;

// ---- UIDs ----------------------------------------------------------------------------------
constexpr int32_t FirstGameUID = 1000001;
constexpr int32_t FirstSystemUID = 500001;
constexpr int32_t uidNew = -2;   // asks for a new UID
constexpr int32_t uidNone = -1;  // "no UID", passed through

extern int32_t cuUID;             // next game UID, above every game UID in use
extern bool FreezeGameUIDs;       // while true no game UID is drawn or raised
extern int32_t SystemUIDCounter;  // next interface UID

// -2: a new game UID; a stored UID raises the counter past it; -1 passes through.
int32_t MakeGameUID(int32_t Requested);
void ResetGameUIDs();
// -2: a new interface UID; anything else passes through.
int32_t MakeSystemUID(int32_t Requested);

// Bisection search over Count items whose UIDs UIDAt answers, sorted ascending; index or -1.
int32_t FastFindIn(int32_t Count, int32_t (*UIDAt)(const void* Ctx, int32_t Index),
                   const void* Ctx, int32_t UID);
// The same over an owning list of TUIDObject descendants sorted by CompareUID.
template <class T>
int32_t FastFind(const TObjectList<T>& List, int32_t UID) {
  return FastFindIn(
      List.Count(),
      [](const void* Ctx, int32_t I) -> int32_t {
        return static_cast<const TObjectList<T>*>(Ctx)->Get(I)->UID;
      },
      &List, UID);
}

// Sort comparers: -1 when Item1 sorts first, 1 when Item2 does, 0 when equal.
int32_t CompareUID(const TUIDObject* Item1, const TUIDObject* Item2);
int32_t ComparePairAsc(const TIntObject* Item1, const TIntObject* Item2);
int32_t ComparePairDesc(const TIntObject* Item1, const TIntObject* Item2);
int32_t ComparePairBySecondAsc(const TIntObject* Item1, const TIntObject* Item2);
int32_t ComparePairBySecondDesc(const TIntObject* Item1, const TIntObject* Item2);

// ---- Lists and arrays from text ------------------------------------------------------------
// Appends every field of S (count in strict numbering, fields read merged) converted with
// TryStrToInt and Default; False when a conversion failed with Default MinInt.
bool TextToIntList(const std::string& S, TIntList& List, int32_t Default, char Delim);
bool TextToIntegerList(const std::string& S, TIntegerList& List, int32_t Default, char Delim);
// Smallest integer from 1 upward that List does not contain.
int32_t FirstFreeInt(const TIntList& List);
void GrowStringArray(TStringArray& A, int32_t N);
// Writes S into the last entry (or appends it to that entry); an error report on an empty A.
void WriteLast(TStringArray& A, const std::string& S, bool Append);
void AppendString(TStringArray& A, const std::string& S);
inline int32_t IfThen(bool Cond, int32_t A, int32_t B) { return Cond ? A : B; }

namespace UGlobProc {
// Full paths of the files matching Mask, joined by CR LF (the file utilities' FindFiles).
std::string FindFiles(const std::string& Mask, bool Recursive);
}  // namespace UGlobProc
