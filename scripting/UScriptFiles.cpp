// The event files kept while unchanged, and the reports and dumps written only when they change.
#include "scripting/UScriptFiles.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>

#include "core/UGlobVar.h"
#include "core/ZuProcFiles.h"
#include "factions/UScriptLink.h"
#include "platform/UFileStamp.h"
#include "platform/UFileSystem.h"

namespace scriptfiles {

namespace {

// Bounds of what is kept: a module's event files are few and small, the report names of a
// turn many and small. Past a bound everything kept is dropped and gathered anew.
constexpr size_t MaxKeptFiles = 64, MaxKeptReports = 2048;
constexpr size_t MaxKeptBytes = size_t{16} << 20;

// A file system stamps times with a coarse clock: a file changed again within the tick of its
// last change keeps its times. A stamp tells the bytes only once its times lie this far
// before the moment the bytes were known to stand there; until then the bytes are checked.
constexpr int64_t RacyNs = 100'000'000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Settled(const Plat::TFileStamp& Stamp, int64_t KnownNs) {
  return Stamp.ModifiedNs < KnownNs - RacyNs && Stamp.ChangedNs < KnownNs - RacyNs;
}

struct TKeptEventFile {
  std::string Path;
  std::filesystem::path Native, FolderNative;
  Plat::TFileStamp Stamp, FolderStamp;
  int64_t KnownNs = 0;  // when the bytes were read
  uint64_t CheckedIn = 0;  // the scope of script files in which they were last found on disk
  std::string Data;
};
// By the Events folder, the extension and the name asked.
std::map<std::string, TKeptEventFile> EventFiles;
size_t EventFileBytes = 0;

struct TKeptReport {
  std::filesystem::path Native;
  Plat::TFileStamp Stamp;
  int64_t KnownNs = 0;  // when the bytes were known to stand there
  std::string Bytes;
};
std::map<std::string, TKeptReport> Reports;
size_t ReportBytes = 0;

// The stamp of a folder of its own (no link): any file added, removed or renamed there changes it.
bool FolderStamp(const std::filesystem::path& Native, Plat::TFileStamp& Stamp) {
  return Plat::StampOf(Native, Stamp) && Stamp.IsFolder;
}

// The event file's path: '' when there is none (Why tells a refusal).
std::string EventFilePath(const std::string& FileName, std::string& Why) {
  if (EventsFolder.empty()) return "";  // no module: nothing to look in
  const std::string Ext = "." + ExtScript;
  size_t Sep = FileName.find_last_of("\\/:");
  std::string Base = Sep == std::string::npos ? FileName : FileName.substr(Sep + 1);
  const size_t Dot = Base.rfind('.');
  if (Dot != std::string::npos) Base.erase(Dot);
  for (const std::string& Name : {Base, FileName}) {
    if (Name.empty() || !IsPlainRelativeName(Name)) continue;
    const std::string Path = EventsFolder + "\\" + Name + Ext;
    if (!Plat::FileExists(Path)) continue;
    if (Plat::IsWithinFolder(Path, EventsFolder)) return Path;
    Why = "Event file outside the Events folder refused:";
  }
  return "";
}

}  // namespace

int32_t ReadEventFile(const std::string& FileName, std::string& Path, std::string& Why, std::string& Data) {
  Why.clear();
  const std::string Key = EventsFolder + '\n' + ExtScript + '\n' + FileName;
  const uint64_t Scope = TScriptFilesScope::Current();
  auto Kept = EventFiles.find(Key);
  if (Kept != EventFiles.end()) {
    TKeptEventFile& K = Kept->second;
    Plat::TFileStamp File, Folder;
    // Inside the scope that found the bytes on disk they stand as found (its contract). Else
    // the folder's stamp watches the name: another file put in its place, a link, a file of
    // the same name in other letter cases. The times the bytes were known at stay those of
    // the reading, so that a file too fresh to be told by its stamp is read again after it.
    if (((Scope != 0 && K.CheckedIn == Scope) ||
         (Settled(K.Stamp, K.KnownNs) && Plat::StampOf(K.Native, File) && File == K.Stamp &&
          FolderStamp(K.FolderNative, Folder) && Folder == K.FolderStamp && Settled(K.FolderStamp, K.KnownNs))) &&
        K.Data.size() <= Plat::ReadSizeLimit()) {
      K.CheckedIn = Scope;
      Path = K.Path;
      Data = K.Data;
      return 1;
    }
    EventFileBytes -= K.Data.size();
    EventFiles.erase(Kept);
  }
  Path = EventFilePath(FileName, Why);
  if (Path.empty()) return 0;
  TKeptEventFile K;
  K.KnownNs = NowNs();
  K.Native = Plat::Resolve(Path);
  K.FolderNative = Plat::Resolve(EventsFolder);
  // Kept: a plain file (no link) right in the folder, which the folder's stamp watches.
  const bool Keep = Plat::StampOf(K.Native, K.Stamp) && K.Stamp.IsFile && K.Native.parent_path() == K.FolderNative &&
                    FolderStamp(K.FolderNative, K.FolderStamp);
  if (!Plat::ReadFile(Path, Data)) return -1;
  Plat::TFileStamp After;
  // A file written meanwhile is read again next time.
  if (!Keep || !Plat::StampOf(K.Native, After) || !(After == K.Stamp) ||
      static_cast<int64_t>(Data.size()) != K.Stamp.Size || Data.size() > MaxKeptBytes)
    return 1;
  if (EventFiles.size() >= MaxKeptFiles || EventFileBytes + Data.size() > MaxKeptBytes) {
    EventFiles.clear();
    EventFileBytes = 0;
  }
  K.Path = Path;
  K.Data = Data;
  K.CheckedIn = Scope;
  EventFileBytes += Data.size();
  EventFiles.emplace(Key, std::move(K));
  return 1;
}

bool WriteReportFile(const std::string& Path, const std::string& Bytes) {
  auto Kept = Reports.find(Path);
  if (Kept != Reports.end()) {
    TKeptReport& R = Kept->second;
    Plat::TFileStamp Now;
    if (Plat::StampOf(R.Native, Now) && Now == R.Stamp) {
      if (R.Bytes == Bytes) {
        if (Settled(R.Stamp, R.KnownNs)) return true;
        // Written within the clock's tick: the bytes are read back once.
        const int64_t At = NowNs();
        std::string Found;
        if (Plat::ReadFile(Path, Found) && Found == Bytes) {
          R.KnownNs = At;
          return true;
        }
      }
      // The file as last written: written over in place.
      const int64_t At = NowNs();
      if (Plat::RewriteFile(R.Native, R.Stamp, Bytes) && Plat::StampOf(R.Native, R.Stamp) && R.Stamp.IsFile) {
        ReportBytes = ReportBytes - R.Bytes.size() + Bytes.size();
        R.Bytes = Bytes;
        R.KnownNs = At;
        return true;
      }
    }
    ReportBytes -= R.Bytes.size();
    Reports.erase(Kept);
  }
  TKeptReport R;
  R.KnownNs = NowNs();
  if (!Plat::WriteNewFile(Path, Bytes)) return false;
  R.Native = Plat::Resolve(Path);
  if (!Plat::StampOf(R.Native, R.Stamp) || !R.Stamp.IsFile || static_cast<int64_t>(Bytes.size()) != R.Stamp.Size ||
      Bytes.size() > MaxKeptBytes)
    return true;
  if (Reports.size() >= MaxKeptReports || ReportBytes + Bytes.size() > MaxKeptBytes) {
    Reports.clear();
    ReportBytes = 0;
  }
  R.Bytes = Bytes;
  ReportBytes += Bytes.size();
  Reports.emplace(Path, std::move(R));
  return true;
}

}  // namespace scriptfiles
