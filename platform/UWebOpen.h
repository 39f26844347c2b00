// Opening a web page in the desktop's browser.
#pragma once

#include <functional>
#include <string>

namespace Plat {

// True for an https address that can be handed to a browser as one argument: "https://"
// (any case) and a host, no blank, no control character, nothing a program could read as
// an option.
bool IsWebAddress(const std::string& Url);
// Opens the page with the desktop's opener (xdg-open found on the PATH, run without a
// shell); false, nothing run, for anything IsWebAddress refuses or when no opener exists.
bool OpenWebAddress(const std::string& Url);
// Replaces the opener (tests); an empty function restores the desktop's. It is only handed
// addresses that IsWebAddress accepts.
void SetWebOpener(std::function<bool(const std::string&)> Opener);

}  // namespace Plat
