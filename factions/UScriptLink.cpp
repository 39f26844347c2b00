#include "factions/UScriptLink.h"

TScriptEngineMaker MakeScriptEngine = nullptr;
