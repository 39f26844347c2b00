// The program's entry logic: the command line decides between the background-hosting pass
// and the window (not available yet).
#pragma once

#include <cstdint>
#include <iosfwd>

// Runs the program on Application's parameters; writes what the user must see to Out and
// answers the exit code.
int32_t QorMain(std::ostream& Out);

// The background-hosting pass ("host <saved game>"): the start-up steps, the definition lists
// and the map, then the saved game of the Saves folder.
int32_t RunHostPass(std::ostream& Out);
