// The generated world the hosting and script benchmarks share: 2,000 regions of the world
// generator, the sample module's definitions with its four faction definitions copied five
// times (20 factions, tags F00 .. F19), the program run from its own folder in the scratch
// folder, and the world saved as a host file.
#pragma once

#include <string>

class TGameSim;

// Builds it all below ScratchFolder (the program's form of the path) from the module in
// SourceModule; the game simulation holds the world, HostFile names the saved host file and
// Bytes its size. Nil after a message on stderr when a step failed.
TGameSim* MakeBigHostWorld(const std::string& ScratchFolder, const std::string& SourceModule,
                           std::string& HostFile, double& Bytes);
