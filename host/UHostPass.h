// The program's entry logic: the command line decides between the background-hosting pass
// and the window (not available yet).
#pragma once

#include <cstdint>
#include <iosfwd>

// Runs the program on Application's parameters; writes what the user asked for to Out, every
// failure in one line to Err (the usage text after a command line it cannot run), and
// answers the exit code.
int32_t QorMain(std::ostream& Out, std::ostream& Err);

// The background-hosting pass ("host <saved game>"): the start-up steps, the module's
// definitions and the game world, then the saved game of the Saves folder (a path of plain
// names below it), whose turn is hosted day by day. Answers ExitDone only when the turn was
// hosted and its files written, else the exit code of the cause (core/UApplication.h).
int32_t RunHostPass(std::ostream& Out, std::ostream& Err);
