// The crash report: a text with the error, the paths, the language, the date, the operating
// system, the memory figures and the graphics card, plus one zip archive of the current
// game's files, the option files (their passwords blanked), the logs and the script reports,
// handed to the user's mail program. At most one report is made per run. Also the offer of
// a crash report that the reporter makes for errors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/UProfiler.h"

// A mail to send.
struct MapiInfos {
  std::string Recipient;
  std::string Subject;
  std::string Body;
  std::vector<std::string> Attachments;  // file paths
};

// Set when a crash report is begun; a second one in the run is refused.
extern bool CrashReportSent;
// The mail address crash reports go to; empty, the mail program asks the user for one.
extern std::string SupportAddress;
// The archive's name, in the executable's folder.
extern const char* const CrashArchiveName;

// Hands a mail to a mail program; True on success.
using TMailSender = std::function<bool(const MapiInfos& Mail)>;
// Replaces the mail program (tests); an empty function restores the desktop's: xdg-email
// on the PATH while a display is present, else a note of where the attachments lie (False).
void SetMailSender(TMailSender Sender);

// The language name of the option Language: 0 "English" ... 6 "Polish", else "Unknown".
std::string LanguageName(int32_t Language);

// Builds the report and the archive "QorCrashInfo.zip" in the executable's folder and mails
// them; False when a report was already made in this run, or the mail was not handed over.
bool SendCrashReport(const std::string& GameFolder, const std::string& Subject, const std::string& Error,
                     const std::string& ModuleFolder, int32_t Language);
// Hands the mail to the mail program; True on success.
bool SendMapiMail(const MapiInfos& Mail);

// The reporter's offer of a crash report, for one report already labelled and written: for
// an error or critical report while offers are allowed, more than 10 seconds after the last
// offer, with the option SendByMail on and one of the known module folders, asks (Yes, No,
// Ignore) with "strMailSend"; Yes sends a crash report of the labelled values, Ignore stops
// the offers for the rest of the run.
void OfferCrashReport(const TLogValues& LabelledValues, int32_t Severity);
