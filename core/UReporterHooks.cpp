#include "core/UReporterHooks.h"

#include <string>

#include "core/UApplication.h"
#include "core/UCrashReport.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/UQorMessageDlg.h"
#include "platform/UDialogs.h"

namespace {

int32_t AskYesNoCancel(const std::string& Msg) {
  return QorMessageDlg(Msg, Plat::mtConfirmation, Plat::mbYes | Plat::mbNo | Plat::mbCancel);
}

std::string StartupLogFolder() {
  // When the base folder cannot be written, the start-up logs go where the Logs folder went.
  if (!BaseFolderWritable) return LogsFolder + "\\";
  return UserFolderMode ? UserFolder : ExePath;
}

// Without a dialog answerer nobody saw the question: the default answer was taken for them.
bool Unattended() { return Plat::DialogAnswerer() == nullptr; }

// An unattended run never ends silently on a default answer: the log says so, and the exit
// status tells.
void NoteUnattendedEnd() {
  WriteLine({"Unattended run:", "the default answer of the question above ends the run"}, sevReport, false,
            true, 0);
}

void EndRun(TReportEnd How) {
  switch (How) {
    case TReportEnd::Critical:
      Application.SetExitCode(ExitCriticalReport);
      Application.Terminate();
      break;
    case TReportEnd::StallingAnswer:
      if (Unattended()) NoteUnattendedEnd();
      Application.SetExitCode(Unattended() ? ExitUnattendedAnswer : ExitCriticalReport);
      Application.Terminate();
      break;
    case TReportEnd::FullDebugAnswer:
      if (Unattended()) {
        NoteUnattendedEnd();
        Application.Halt(ExitUnattendedAnswer);
      } else {
        Application.Halt(ExitDone);
      }
      break;
    case TReportEnd::LogFileFailed:
      Application.Halt(ExitLogFileFailed);
      break;
  }
}

}  // namespace

void InstallReporterHooks() {
  ReporterHooks.LocalText = &LocalText;
  ReporterHooks.AskYesNoCancel = &AskYesNoCancel;
  ReporterHooks.OfferCrashReport = &OfferCrashReport;
  ReporterHooks.EndRun = &EndRun;
  ReporterHooks.StartupLogFolder = &StartupLogFolder;
}
