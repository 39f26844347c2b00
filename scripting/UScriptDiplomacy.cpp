// The script commands that connect event scripts with diplomacy.
#include "factions/UDiplomacy.h"
#include "scripting/UScriptEngine.h"

int32_t TScriptEngine::EnableDiploItem(TStringList&) {
  DiploItemEnabled = true;
  return 0;
}
