/*
 * Holds the maker of script engines, the per-thread nesting of file scopes and two helpers for
 * region-pick words and report names. The outermost scope on a thread draws a number from a
 * counter shared by all threads, and nested scopes keep it until the outermost one closes.
 */
#include "factions/UScriptLink.h"

#include <atomic>

TScriptEngineMaker MakeScriptEngine = nullptr;

namespace {

std::atomic<uint64_t> ScopesOpened{0};
thread_local int32_t ScopeDepth = 0;
thread_local uint64_t OpenScope = 0;

}  // namespace

TScriptFilesScope::TScriptFilesScope() {
  // The counter is raised before it is read, so the first number is 1 and 0 stays free to mean no
  // scope.
  if (ScopeDepth++ == 0) OpenScope = ++ScopesOpened;
}

TScriptFilesScope::~TScriptFilesScope() {
  if (--ScopeDepth == 0) OpenScope = 0;
}

uint64_t TScriptFilesScope::Current() { return OpenScope; }

std::string PlacementWords(int32_t Kind) {
  switch (Kind) {
    case 1: return "OpenHarbor;NotEnemy;Squared";
    case 2: return "WarSupplies;NotEnemy;Squared";
    case 3: return "OpenHarborWSU;NotEnemy;Squared";
    case 4: return "OwnedObjCities;NotEnemy";
    case 5: return "WildTerrains;NotEnemy";
    case 6: return "OwnedCitiesEmptyFirst;NotEnemy";
    case 7: return "OwnedObjCities;NotEnemy";
    default: return "OwnedCities;NotEnemy;Squared";
  }
}

std::string ReportNamePart(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C == '\\' || C == '/' || C == ':' || C == '*' || C == '?' || C == '"' || C == '<' || C == '>' ||
        C == '|' || static_cast<unsigned char>(C) < ' ')
      C = '_';
  // Dots alone would climb out of the folder once the name stands on its own.
  if (R.find_first_not_of('.') == std::string::npos) R = std::string(R.size(), '_');
  return R;
}
