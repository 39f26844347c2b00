// The start-up's wiring of the reporter (core/UProfiler) to the layers above it: localized
// texts, questions, the crash-report offer, the application object and the folder of the
// start-up log files.
#pragma once

// Installs every hook of the reporter; the start-up calls it before its first report.
void InstallReporterHooks();
