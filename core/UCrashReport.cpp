/*
 * Builds at most one crash report per run and hands it to a mail program. OfferCrashReport decides
 * whether to ask the user; on Yes, SendCrashReport writes the system, memory and graphics figures
 * into a mail text, packs the game's files, options, logs and scripts into a zip beside the
 * executable, and passes the mail to SendMapiMail. That calls the sender set by SetMailSender, or
 * else starts xdg-email directly, without a shell. An exception on the way is turned into False by
 * the two sending functions.
 */
#include "core/UCrashReport.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UQorMessageDlg.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/USystem.h"

// POSIX leaves the declaration of this variable to the program. RunDetached passes it on, so that
// the child gets the environment of this process.
extern char** environ;

bool CrashReportSent = false;
std::string SupportAddress;
const char* const CrashArchiveName = "QorCrashInfo.zip";

namespace {

// A local static is built on first use, so a sender can be set even while other globals are still
// being initialised.
TMailSender& MailSender() {
  static TMailSender S;
  return S;
}

// Windows-1252 to UTF-8, for texts handed to other programs.
std::string ToUtf8(const std::string& S) {
  static const char16_t High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                    0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string R;
  for (char Ch : S) {
    // Plain char may be signed; without this cast the bytes from 0x80 on would be negative and
    // miss the tests below.
    unsigned char B = static_cast<unsigned char>(Ch);
    // Only 0x80 to 0x9F need the table, as the other bytes equal their Unicode code points. Byte
    // 0x80 becomes 0x20AC and is written as E2 82 AC; byte 0xE9 stays 0xE9 and is written as C3
    // A9. Table values have 16 bits, so three bytes are enough.
    char32_t C = B >= 0x80 && B < 0xA0 ? High[B - 0x80] : B;
    if (C < 0x80) {
      R += static_cast<char>(C);
    } else if (C < 0x800) {
      R += static_cast<char>(0xC0 | (C >> 6));
      R += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      R += static_cast<char>(0xE0 | (C >> 12));
      R += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      R += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return R;
}

// The full path of an executable file of that name on the PATH; '' when there is none.
std::string FindOnPath(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::string P = Path ? Path : "";
  size_t Pos = 0;
  while (Pos <= P.size()) {
    size_t Next = P.find(':', Pos);
    // The last entry has no colon after it. Taking the end of the text instead sets Pos to size +
    // 1, which ends the loop.
    if (Next == std::string::npos) Next = P.size();
    std::string Dir = P.substr(Pos, Next - Pos);
    Pos = Next + 1;
    if (Dir.empty()) continue;  // the current folder is never searched
    std::string Full = Dir + "/" + Name;
    struct stat St{};
    // Folders usually carry the execute permission too, so access alone would accept a folder of
    // that name.
    if (::stat(Full.c_str(), &St) == 0 && S_ISREG(St.st_mode) && ::access(Full.c_str(), X_OK) == 0) return Full;
  }
  return std::string();
}

// A variable that is set but empty counts as no display.
bool HasDisplay() {
  for (const char* V : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* S = std::getenv(V);
    if (S && *S) return true;
  }
  return false;
}

// Runs the program with these arguments, no shell, input from /dev/null. True when it ends
// with code 0, or is still running after a while (a mail program left open for the user).
bool RunDetached(const std::string& Program, const std::vector<std::string>& Args) {
  // Argv only borrows the characters of Program and Args, which must stay unchanged until
  // posix_spawn returns. The first entry is the program itself and a null pointer ends the list.
  std::vector<char*> Argv;
  Argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t Pid = 0;
  int Rc = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return false;
  // Waits at most 300 times 50 ms, about 15 seconds, and holds up the caller meanwhile. With
  // WNOHANG waitpid answers 0 while the child runs; a child ended by a signal counts as failed.
  for (int I = 0; I < 300; ++I) {
    int Status = 0;
    pid_t W = ::waitpid(Pid, &Status, WNOHANG);
    if (W == Pid) return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    if (W < 0) return false;
    Plat::SleepMs(50);
  }
  return true;
}

// The desktop's mail program, or a note of where the attachments lie.
bool DesktopMail(const MapiInfos& Mail) {
  // Without a display xdg-email is not even looked for, and the user gets the same note as when it
  // is not installed.
  std::string Mailer = HasDisplay() ? FindOnPath("xdg-email") : std::string();
  if (Mailer.empty()) {
    for (const std::string& A : Mail.Attachments) {
      WriteLine({"SendMapiMail", "No mail program: the crash report lies in", A}, sevReport, false, true, 0);
      QorShowMessage("No mail program was found. Please send this file by hand:\r\n" + A);
    }
    return false;
  }
  // The --utf8 option declares the texts to be UTF-8, which is why subject, body and recipient go
  // through ToUtf8.
  std::vector<std::string> Args = {"--utf8", "--subject", ToUtf8(Mail.Subject), "--body", ToUtf8(Mail.Body)};
  for (const std::string& A : Mail.Attachments) {
    Args.push_back("--attach");
    Args.push_back(Plat::Resolve(A).string());
  }
  std::string To = Trim(Mail.Recipient);
  // A recipient that begins with "-" would be read as an option, so it is left out, as an empty
  // one is.
  if (!To.empty() && To[0] != '-') Args.push_back(ToUtf8(To));
  return RunDetached(Mailer, Args);
}

// Bytes / 1,048,576 as "%18.2f Mb", for figures of any size.
std::string MbText(uint64_t Bytes) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(Bytes) / 1048576.0, std::chars_format::fixed, 2);
  std::string Num(Buf, R.ptr);
  // 1,572,864 bytes give "1.50" behind 14 blanks. The largest 64-bit figure takes 17 characters,
  // so the column always lines up.
  if (Num.size() < 18) Num.insert(0, 18 - Num.size(), ' ');
  return Num + " Mb";
}

// Date and time are local and in the form of the current C locale. A text too long for the buffer
// makes strftime return 0, and the result is empty.
std::string NowText() {
  std::time_t T = std::time(nullptr);
  std::tm Tm{};
  localtime_r(&T, &Tm);
  char Buf[128];
  size_t N = std::strftime(Buf, sizeof Buf, "%x %X", &Tm);
  return std::string(Buf, N);
}

// Keys of the option files that hold passwords: their values stay out of the archive.
bool IsSecretKey(const std::string& Key) {
  // A new option that holds a password must be added here, or OptionFileFilter lets its value into
  // the archive.
  return SameText(Key, "Password") || SameText(Key, "MultiplayerPass") || SameText(Key, "mpSqlPassword") ||
         SameText(Key, "mpFtpPassword");
}

// Every line of a secret key keeps its key and "=", without the value.
void BlankSecretKeys(std::string& Content) {
  std::string R;
  size_t Pos = 0;
  while (Pos < Content.size()) {
    size_t End = Content.find('\n', Pos);
    size_t Next = End == std::string::npos ? Content.size() : End + 1;
    std::string Line = Content.substr(Pos, Next - Pos);
    size_t Eq = Line.find('=');
    // The key ends at the first "=", so a value that holds "=" goes as a whole: "Password=a=b"
    // becomes "Password=".
    if (Eq != std::string::npos && IsSecretKey(Trim(Line.substr(0, Eq)))) {
      std::string Tail;
      // The line keeps its own kind of break. The length test makes sure that the byte before the
      // line feed belongs to this line and not to the one before.
      if (End != std::string::npos) Tail = (Next - Pos >= 2 && Content[End - 1] == '\r') ? "\r\n" : "\n";
      Line = Line.substr(0, Eq + 1) + Tail;
    }
    R += Line;
    Pos = Next;
  }
  Content = std::move(R);
}

bool OptionFileFilter(const std::string& MemberName, std::string& Content) {
  // The length is tested first because size() - 4 would wrap round for a shorter name and make
  // substr throw.
  if (MemberName.size() >= 4 && SameText(MemberName.substr(MemberName.size() - 4), ".opt")) BlankSecretKeys(Content);
  return true;
}

}  // namespace

void SetMailSender(TMailSender Sender) { MailSender() = std::move(Sender); }

std::string LanguageName(int32_t Language) {
  static const char* const Names[] = {"English", "French", "Spanish", "German", "Russian", "Italian", "Polish"};
  // The bound 6 is the last index of Names and must grow with the table.
  return Language >= 0 && Language <= 6 ? Names[Language] : "Unknown";
}

bool SendMapiMail(const MapiInfos& Mail) {
  try {
    return MailSender() ? MailSender()(Mail) : DesktopMail(Mail);
  } catch (...) {
    return false;
  }
}

bool SendCrashReport(const std::string& GameFolder, const std::string& Subject, const std::string& Error,
                     const std::string& ModuleFolder, int32_t Language) {
  if (CrashReportSent) return false;
  // Set before the work starts, so a failed attempt also uses up the run's one report, and a call
  // made while this one is still at work is refused.
  CrashReportSent = true;
  try {
    TMemoryStatus Mem;
    GetMemoryStatus(Mem);
    // The figure is signed. A negative one is shown as 0 below, because the cast to uint64_t would
    // turn -1 into a number near 2^64.
    int64_t Usage = GetMemoryUsage();

    MapiInfos Mail;
    Mail.Recipient = SupportAddress;
    Mail.Subject = Subject + " Ticket#" + std::to_string(Dice(100000));
    const std::vector<std::string> Lines = {
        "*********************  Crash Report  *******************************************",
        "Error         : " + Error,
        "Mod Path      : " + ModuleFolder,
        "Game Path     : " + ExePath,
        "Game Language : " + LanguageName(Language),
        "Game Save     : " + GameFolder,
        "************************  Report  **********************************************",
        "Date / Time   : " + NowText(),
        "System OS     : " + GetWindowsVersion(),
        "**** Memory ****",
        "Memory Usage  : " + MbText(Usage < 0 ? 0 : static_cast<uint64_t>(Usage)),
        "Memory Status : ",
        "       dwLength : " + MbText(sizeof(TMemoryStatus)),
        "   dwMemoryLoad : " + std::to_string(Mem.dwMemoryLoad),
        "    dwTotalPhys : " + MbText(Mem.ullTotalPhys),
        "    dwAvailPhys : " + MbText(Mem.ullAvailPhys),
        "dwTotalPageFile : " + MbText(Mem.ullTotalPageFile),
        "dwAvailPageFile : " + MbText(Mem.ullAvailPageFile),
        " dwTotalVirtual : " + MbText(Mem.ullTotalVirtual),
        " dwAvailVirtual : " + MbText(Mem.ullAvailVirtual),
        "**** Graphics Informations ****",
        "   Graphic Card : " + GraphicsInfo.CardName,
        " Graphic Driver : " + GraphicsInfo.DriverName,
        "GraphicDriverInf: " + GraphicsInfo.DriverInfo,
        "GraphicMemoryAv : " + MbText(GraphicsInfo.VideoMemory),
    };
    for (const std::string& L : Lines) Mail.Body += L + "\n\r";

    TStringList Masks;
    // Folder and mask are joined without a separator, so GameFolder must end in one; the same
    // holds for ExePath and ModuleFolder below.
    Masks.Add(GameFolder + "*.hst");
    Masks.Add(GameFolder + "*.trn");
    Masks.Add(GameFolder + "*.ord");
    for (int32_t N = 1; N <= 3; ++N) {
      std::string Backup = GameFolder + "Backup" + std::to_string(N);
      if (Plat::FolderExists(Backup)) Masks.Add(Backup + "\\*.*");
    }
    Masks.Add(ExePath + ModuleFolder + "Settings\\*.opt");
    Masks.Add(ExePath + ModuleFolder + "Logs\\*.*");
    Masks.Add(ExePath + ModuleFolder + "Scripts\\*.*");

    const std::string Archive = ExePath + CrashArchiveName;
    // An archive from an earlier run is removed first, so that nothing of it is carried into this
    // report.
    if (Plat::FileExists(Archive)) Plat::DeleteFile(Archive);
    // The filter blanks the passwords as the option files are packed; without it they would be
    // mailed.
    ZipFiles(Masks, Archive, std::string(), true, &OptionFileFilter);

    Mail.Attachments.push_back(Archive);
    return SendMapiMail(Mail);
  } catch (...) {
    return false;
  }
}

void OfferCrashReport(const TLogValues& LabelledValues, int32_t Severity) {
  static const char* const Modules[] = {"xxx\\", "KTW\\", "PLZ\\", "MXB\\", "SNQ\\", "HWF\\"};
  if (Severity < sevError || !CrashOfferEnabled) return;
  uint32_t Now = Plat::TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 4294967000 to 5000 it is
  // 5296, which is still too soon.
  if (static_cast<uint32_t>(Now - LastCrashOffer) <= 10000u || !SendByMail) return;
  bool Known = false;
  // The folder must match exactly, with its case and its closing backslash.
  for (const char* M : Modules) Known = Known || ModuleFolder == M;
  if (!Known) return;
  // Noted before the dialog opens, so an error reported while it waits for an answer does not ask
  // again within 10 seconds.
  LastCrashOffer = Now;
  switch (QorMessageDlg(LocalText("strMailSend"), Plat::mtConfirmation, Plat::mbYes | Plat::mbNo | Plat::mbIgnore)) {
    case Plat::mrYes:
      SendCrashReport(CurrentGameFolder, "Crash Report " + VersionText, JoinValues(LabelledValues), ModuleFolder,
                      Language);
      break;
    case Plat::mrIgnore: CrashOfferEnabled = false; break;
    // No leaves the offers on, so a later error can ask again.
    default: break;
  }
}
