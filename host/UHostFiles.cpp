#include "host/UHostFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "factions/UFaction.h"
#include "host/UHost.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "platform/UZipArchive.h"
#include "regions/UWorld.h"

namespace fs = std::filesystem;

namespace {

// The name part of a path (after its last separator).
std::string NameOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? FileName : FileName.substr(At + 1);
}

// The name part without its extension.
std::string StemOf(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t Dot = N.rfind('.');
  return Dot == std::string::npos ? N : N.substr(0, Dot);
}

std::string FolderOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? std::string() : FileName.substr(0, At);
}

// FileName with its extension replaced (Ext with its dot).
std::string WithExt(const std::string& FileName, const std::string& Ext) {
  const size_t Sep = FileName.find_last_of("\\/");
  const size_t Dot = FileName.rfind('.');
  if (Dot == std::string::npos || (Sep != std::string::npos && Dot < Sep)) return FileName + Ext;
  return FileName.substr(0, Dot) + Ext;
}

bool RenameOver(const std::string& From, const std::string& To) {
  std::error_code Ec;
  fs::rename(Plat::Resolve(From), Plat::Resolve(To), Ec);
  return !Ec;
}

std::string BackupName(const std::string& Folder, int32_t K) {
  return Folder + BackupSuffix + std::to_string(K);
}

// A fresh name in the user's private temporary folder; '' when there is none.
std::string PrivateTempName() {
  static int32_t Counter = 0;
  std::string Why;
  const std::string Dir = Plat::PrivateTempFolder("qor-host", Why);
  if (Dir.empty()) return {};
  for (int32_t Tries = 0; Tries < 1000; ++Tries) {
    const std::string Name =
        Dir + "\\game-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter) + ".tmp";
    if (!Plat::PathExists(Name)) return Name;
  }
  return {};
}

// Removes a whole tree without following links; true when nothing is left.
bool RemoveTree(const std::string& Path) {
  std::error_code Ec;
  const fs::path P = Plat::Resolve(Path);
  if (!fs::exists(fs::symlink_status(P, Ec))) return true;
  // A read-only folder could not be emptied: give the owner the right first.
  if (fs::is_directory(fs::symlink_status(P, Ec))) {
    Plat::MakeWritable(Path);
    for (auto It = fs::recursive_directory_iterator(P, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec))
      if (It->is_directory(Ec) && !It->is_symlink(Ec)) fs::permissions(It->path(), fs::perms::owner_all,
                                                                       fs::perm_options::add, Ec);
  }
  Ec.clear();
  fs::remove_all(P, Ec);
  return !Ec;
}

// Copies the tree From into the new folder To: folders made again, files linked (copied where
// links cannot be made), symbolic links copied as links, anything else left out.
bool LinkTree(const fs::path& From, const fs::path& To) {
  std::error_code Ec;
  if (!fs::create_directory(To, Ec) || Ec) return false;
  for (const fs::directory_entry& E : fs::directory_iterator(From, Ec)) {
    const fs::path Dest = To / E.path().filename();
    const fs::file_status S = E.symlink_status(Ec);
    if (Ec) return false;
    if (fs::is_symlink(S)) {
      fs::copy_symlink(E.path(), Dest, Ec);
    } else if (fs::is_directory(S)) {
      if (!LinkTree(E.path(), Dest)) return false;
    } else if (fs::is_regular_file(S)) {
      fs::create_hard_link(E.path(), Dest, Ec);
      if (Ec) {
        Ec.clear();
        fs::copy_file(E.path(), Dest, Ec);
      }
    }
    if (Ec) return false;
  }
  return !Ec;
}

// OnlineName as one plain folder name: no separator, no drive, no "." or "..", no control
// character. The name comes from the game's record, which other players send.
bool IsPlainName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == ".." || Name.size() > 255) return false;
  for (const char C : Name)
    if (C == '\\' || C == '/' || C == ':' || static_cast<unsigned char>(C) < 32) return false;
  return true;
}

// True when Path lies directly inside Root (both resolved, links included).
bool LiesInside(const std::string& Path, const std::string& Root) {
  std::error_code Ec;
  const fs::path R = fs::weakly_canonical(Plat::Resolve(Root), Ec);
  if (Ec) return false;
  const fs::path P = fs::weakly_canonical(Plat::Resolve(Path).parent_path(), Ec);
  return !Ec && P == R;
}

}  // namespace

// ---- names --------------------------------------------------------------------------------------

std::string THost::GetScenarioFileName(const std::string& Name) { return StemOf(Name) + "." + ExtScenario; }
std::string THost::GetHostFileName(const std::string& Name) { return StemOf(Name) + "." + ExtHost; }
std::string THost::GetTurnFileName(const std::string& Name, const std::string& FileID) {
  return StemOf(Name) + "~" + FileID + "." + ExtTurn;
}
std::string THost::GetOrdersFileName(const std::string& Name, const std::string& FileID) {
  return StemOf(Name) + "~" + FileID + "." + ExtOrders;
}
std::string THost::GetGameBaseName(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t At = N.rfind('~');
  return At == std::string::npos ? N : N.substr(0, At);
}
std::string THost::GetFactionIDOfFileName(const std::string& FileName) {
  const std::string N = NameOf(FileName);
  const size_t At = N.rfind('~');
  return At == std::string::npos ? std::string() : N.substr(At + 1, 3);
}

// ---- game files -----------------------------------------------------------------------------------

bool ReadGameText(const std::string& FileName, TStringList& Lines) {
  Lines.Clear();
  if (GetArchiveType(FileName) != atZip) return Plat::FileExists(FileName) && Lines.LoadFromFile(FileName);
  // The member goes to the private temporary folder, never into the game folder.
  std::string Why;
  Plat::TZipReader Reader;
  if (!Reader.Open(FileName, Why)) {
    Log({"THost.ReadGameText", "Not a readable archive:", FileName, Why}, sevWarning);
    return false;
  }
  std::vector<size_t> Files;
  for (size_t I = 0; I < Reader.Members().size(); ++I)
    if (!Reader.Members()[I].IsFolder) Files.push_back(I);
  if (Files.size() != 1) {
    Log({"THost.ReadGameText", "The archive must hold one game file:", FileName}, sevWarning);
    return false;
  }
  const std::string Tmp = PrivateTempName();
  if (Tmp.empty()) return false;
  const uint64_t Limit = std::min<uint64_t>(Plat::ReadSizeLimit(), ZipExtractLimit);
  bool Ok = Reader.ExtractTo(Files[0], ZipPassword, Tmp, Limit, Why) && Lines.LoadFromFile(Tmp);
  Plat::DeleteFile(Tmp);
  if (!Ok) Log({"THost.ReadGameText", "Unable to extract", FileName, Why}, sevWarning);
  return Ok;
}

bool WriteGameText(const std::string& FileName, const TStringList& Lines, bool Zipped) {
  return WriteGameText(FileName, Lines.Text(), Zipped);
}

bool WriteGameText(const std::string& FileName, const std::string& Text, bool Zipped) {
  if (!Zipped) return Plat::WriteFileReplacing(FileName, Text);
  // The text in the private temporary folder, zipped beside the file as the one member
  // "<name>.tmp", then the archive renamed over the file. No file of the folder is touched
  // before that rename.
  const std::string Tmp = PrivateTempName();
  const std::string Zip = FileName + ".~zip";
  if (Tmp.empty() || !Plat::CreateNewFile(Tmp) || !Plat::WriteFileReplacing(Tmp, Text)) {
    if (!Tmp.empty()) Plat::DeleteFile(Tmp);
    return false;
  }
  if (Plat::PathExists(Zip)) Plat::DeleteFile(Zip);
  std::string Why;
  const int32_t Added = Plat::ZipAddFiles(Zip, {{Tmp, NameOf(WithExt(FileName, ".tmp"))}}, ZipPassword, nullptr, Why);
  Plat::DeleteFile(Tmp);
  if (Added != 1 || !RenameOver(Zip, FileName)) {
    Plat::DeleteFile(Zip);
    Log({"THost.WriteGameText", "Unable to zip", FileName, Why}, sevWarning);
    return false;
  }
  return true;
}

// ---- folders ----------------------------------------------------------------------------------------

bool MakeGameFolder(const std::string& Name, bool Online, const std::string& OnlineName, std::string& Folder) {
  Folder.clear();
  if (Online) {
    if (!IsPlainName(OnlineName)) {
      Log({"MakeGameFolder", "Not a plain folder name:", OnlineName}, sevError);
      return false;
    }
    const std::string F = MPSavesFolder + "\\" + OnlineName;
    if (!LiesInside(F, MPSavesFolder) || Plat::IsLink(F)) {
      Log({"MakeGameFolder", "The folder does not lie in the MPSaves folder:", F}, sevError);
      return false;
    }
    if (Plat::PathExists(F) && !RemoveTree(F)) {
      Log({"MakeGameFolder", "Unable to empty", F}, sevError);
      return false;
    }
    if (!Plat::ForceFolders(F)) return false;
    Folder = F;
    return true;
  }
  const std::string Game = StemOf(Name);
  if (!IsPlainName(Game)) return false;
  std::string F = SavesFolder + "\\" + Game;
  for (int32_t N = 0; Plat::PathExists(F); ++N) F = SavesFolder + "\\" + Game + std::to_string(N);
  if (!Plat::ForceFolders(F)) return false;
  Folder = F;
  return true;
}

void StartNewGameFiles(THost& Host, const std::string& Name, const std::string& OnlineName, std::string& Folder) {
  if (!MakeGameFolder(Name, Host.Game.IsOnlineGame(), OnlineName, Folder)) return;
  Host.GenerateTurnFiles(Folder);
}

bool RotateBackups(const std::string& Folder, const std::string& GameName, int32_t Turn) {
  int32_t N = 1;
  while (N < MaxBackups && Plat::FolderExists(BackupName(Folder, N)) && Plat::FolderExists(BackupName(Folder, N + 1)))
    ++N;
  for (int32_t K = N; K >= 1; --K) {
    const std::string B = BackupName(Folder, K);
    if (!Plat::FolderExists(B)) continue;
    if (K == MaxBackups) {
      if (!RemoveTree(B)) return false;
    } else if (!Plat::MovePath(B, BackupName(Folder, K + 1))) {
      return false;
    }
  }
  const std::string B1 = BackupName(Folder, 1);
  if (!Plat::ForceFolders(B1)) return false;
  std::vector<Plat::TFolderEntry> Entries;
  if (!Plat::ListFolder(Folder, Entries)) return false;
  for (const Plat::TFolderEntry& E : Entries) {
    if (E.IsFolder || E.IsLink) continue;
    const std::string From = Folder + "\\" + E.Name, To = B1 + "\\" + E.Name;
    const size_t Dot = E.Name.rfind('.');
    const bool Orders = Dot != std::string::npos && Plat::SameName(E.Name.substr(Dot + 1), ExtOrders);
    if (!(Orders ? Plat::MovePath(From, To) : Plat::CopyFile(From, To, false))) return false;
  }
  return Plat::CreateNewFile(B1 + "\\" + GameName + " - Turn" + std::to_string(Turn) + ".tag");
}

// ---- the staged game folder -------------------------------------------------------------------------

TGameFolderStage::TGameFolderStage(const std::string& Folder) : FFolder(Folder) {
  const std::string Parent = FolderOf(Folder), Name = NameOf(Folder);
  const std::string Base = (Parent.empty() ? std::string() : Parent + "\\") + "." + Name;
  FStage = Base + ".hosting";
  FOld = Base + ".hosted";
}

TGameFolderStage::~TGameFolderStage() {
  if (FBegun && !FCommitted) RemoveTree(FStage);
}

bool RecoverGameFolder(const std::string& Folder) {
  // The old state alone beside a missing folder: a swap by two renames was cut between them.
  const std::string Parent = FolderOf(Folder), Name = NameOf(Folder);
  const std::string Base = (Parent.empty() ? std::string() : Parent + "\\") + "." + Name;
  if (!Plat::PathExists(Folder) && Plat::FolderExists(Base + ".hosted")) Plat::MovePath(Base + ".hosted", Folder);
  RemoveTree(Base + ".hosting");
  RemoveTree(Base + ".hosted");
  return Plat::FolderExists(Folder);
}

bool TGameFolderStage::Begin() {
  if (!RecoverGameFolder(FFolder) || Plat::IsLink(FFolder)) return false;
  FBegun = true;
  if (!LinkTree(Plat::Resolve(FFolder), Plat::Resolve(FStage))) {
    Log({"THost.StageGameFolder", "Unable to prepare the next state of", FFolder}, sevError);
    return false;
  }
  return true;
}

bool TGameFolderStage::Commit() {
  if (!FBegun || FCommitted) return false;
  const std::string Stage = Plat::Resolve(FStage).string(), Folder = Plat::Resolve(FFolder).string();
  // One step: the folder is either the old state or the new one.
  if (::renameat2(AT_FDCWD, Stage.c_str(), AT_FDCWD, Folder.c_str(), RENAME_EXCHANGE) == 0) {
    FCommitted = true;
    RemoveTree(FStage);  // now the old state
    return true;
  }
  // A file system without the exchange: two renames, put right by RecoverGameFolder when cut.
  if (!Plat::MovePath(FFolder, FOld)) return false;
  if (!Plat::MovePath(FStage, FFolder)) {
    Plat::MovePath(FOld, FFolder);
    return false;
  }
  FCommitted = true;
  RemoveTree(FOld);
  return true;
}

// ---- the host's files ---------------------------------------------------------------------------------

namespace {

void Wait(int32_t Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// One file written, once more after a second when the first write failed; the second failure
// tells the player the file is locked.
bool WriteWithRetry(const std::string& FileName, const std::string& Text, bool Zipped, bool RetryZipped) {
  if (WriteGameText(FileName, Text, Zipped)) return true;
  Wait(1000);
  if (WriteGameText(FileName, Text, RetryZipped)) return true;
  Log({"THost.GenerateTurnFiles", "strSaveLocked", FileName}, sevError);
  return false;
}

}  // namespace

bool THost::GenerateTurnFiles(const std::string& Folder) {
  if (!Plat::FolderExists(Folder)) {
    Log({"THost.GenerateTurnFiles", "Game directory doesn't exists", Folder}, sevCritical);
    return false;
  }
  const int32_t DataType = Game.GetDataType();
  if (DataType != hdtScenario && DataType != hdtHostFile) {
    Log({"THost.GenerateTurnFiles", "This data type can't be used for hosting, DataType:", DataType}, sevCritical);
    return false;
  }
  bool Ok = true;
  try {
    const std::string GameName = StemOf(Game.GetGameFileName());
    TWorld& W = Game.World();
    if (DataType == hdtScenario) {
      // A scenario's first turn: the players are the major factions; the game's seed is drawn.
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        const TFactionDef* Def = F->GetFactionDef();
        F->AILevel = (!Def || Def->IsMajor) ? 0 : DiffLevel;
      }
      RandomizeFromClock();
      Game.SetStoredSeed(static_cast<int32_t>(RandSeed) % 2048 + 10000);
      // Every element starts with the bonus of its cohesion modifiers. (Simple supply, the
      // generals and the first weather come with their rules.)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) {
        TFaction* F = W.Factions->Get(I);
        for (int32_t G = 0; G < F->Groups.Count(); ++G) {
          TGroup* Group = F->Groups.Get(G);
          Group->ListAllSubUnits();
          for (TSubUnit* SU : Group->AllSubUnits) {
            const TModel* M = SU->GetModel();
            SU->SetCohesion(SU->GetCohesion() + SU->MaxCohesion() - (M ? M->Cohesion : 0));
          }
        }
      }
    }
    if (!AIActivated)
      for (int32_t I = 0; I < W.Factions->Count(); ++I) W.Factions->Get(I)->AILevel = 0;
    CurrentGameFolder = Folder + "\\";

    // The files' text is written into one buffer, reused from file to file.
    TTextWriter Text;
    WritingHostFile = true;
    Publish();
    bool Serialized = false;
    try {
      Serialized = Game.Serialize(Text, nullptr);
    } catch (...) {
      WritingHostFile = false;
      Publish();
      throw;
    }
    WritingHostFile = false;
    Publish();
    const bool ZipGame = UseZip && !EditorMode;
    if (!Serialized) {
      Log({"THost.GenerateTurnFiles", "The game could not be written"}, sevError);
      Ok = false;
    } else {
      Wait(200);
      Ok = WriteWithRetry(Folder + "\\" + GetHostFileName(GameName), Text.TakeText(), ZipGame, false) && Ok;
    }

    for (int32_t I = 0; I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      WriteFactionUID = F->UID;
      Publish();
      const std::string Name = Folder + "\\" + GetTurnFileName(GameName, Game.FileIDOf(*F));
      if (Game.IsInactive(*F) || (rulNoTurnFileForAI && F->AILevel != 0 && !Game.IsOnlineGame())) {
        if (Plat::FileExists(Name)) Plat::DeleteFile(Name);
      } else {
        Text.Clear();
        if (!Game.Serialize(Text, F)) {
          Log({"THost.GenerateTurnFiles", "The turn file could not be written:", Name}, sevError);
          Ok = false;
        } else {
          Ok = WriteWithRetry(Name, Text.TakeText(), ZipGame || Game.IsOnlineGame(), ZipGame) && Ok;
        }
      }
      WriteFactionUID = -1;
      Publish();
    }
  } catch (const std::exception& E) {
    WriteFactionUID = -1;
    Publish();
    Log({"THost.GenerateTurnFiles", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
  return Ok;
}

bool THost::GenerateNewScen() {
  if (Game.GetDataType() != hdtScenario) {
    Log({"THost.GenerateNewScen", "Not a scenario file"}, sevError);
    return false;
  }
  try {
    TTextWriter Text;
    if (!Game.Serialize(Text, nullptr) || !WriteGameText(Game.GetGameFileName(), Text.TakeText(), false)) {
      Log({"THost.GenerateNewScen", "Unable to write", Game.GetGameFileName()}, sevError);
      return false;
    }
    return true;
  } catch (const std::exception& E) {
    Log({"THost.GenerateNewScen", "Exception caught:", E.what()}, sevCritical);
    return false;
  }
}

bool THost::WriteNewGameFiles(const std::string& Folder) {
  TGameFolderStage Stage(Folder);
  if (!Stage.Begin()) return false;
  const int32_t Hosted = Game.World().TurnNumber - 1;
  if (!RotateBackups(Stage.Path(), StemOf(Game.GetGameFileName()), Hosted)) {
    Log({"THost.PostHostProcess", "Unable to rotate the backups of", Folder}, sevError);
    return false;
  }
  if (Game.IsOnlineGame()) Log({"THost.PostHostProcess", "#LOC Creating Game Data..."}, sevReport);
  const bool Written = GenerateTurnFiles(Stage.Path());
  CurrentGameFolder = Folder + "\\";
  if (!Written) return false;
  if (!Stage.Commit()) {
    Log({"THost.PostHostProcess", "Unable to replace the game folder", Folder}, sevError);
    return false;
  }
  return true;
}
