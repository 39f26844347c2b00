// Localized strings: the texts shown to the player, read from the module's strings files.
#pragma once

#include <string>

// The loaded text of a key of the key table (keys compared without regard to case);
// empty for every key until the strings are loaded.
std::string LocalText(const std::string& Key);
// Stores the text of a key; used by the strings loader.
void SetLocalText(const std::string& Key, const std::string& Text);
// Forgets every loaded text (tests and a fresh start-up).
void ClearLocalTexts();
