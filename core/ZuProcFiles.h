// File, folder and system utilities of ZuProcUtils: the file search of every loader, the
// deletion, recycling, moving, copying and renaming of files and folders, path texts and a
// few system queries. Paths are texts with "\" between folders. Nothing here reports through
// the error reporter: each operation answers its documented result and the caller decides.
#pragma once

#include <cstdint>
#include <string>

// ---- File search --------------------------------------------------------------------------
// Full paths (folder part of Mask + name) of the files whose names match the name part of
// Mask, in listing order, joined with CR LF; with Recursive, the results of each subfolder
// come at the subfolder's place in the listing. '' when nothing matches or the folder does
// not exist. Links to folders are not searched.
std::string FindFiles(const std::string& Mask, bool Recursive);

// ---- Files and folders --------------------------------------------------------------------
// Deletes every file FindFiles(Mask, false) finds, ignoring single failures; True. A mask
// without folder part or whose folder is the root is refused: False, nothing touched.
bool DeleteFiles(const std::string& Mask);
// False for an empty path or one naming the root of the file system ("\", "/", "C:\" ...):
// emptying such a folder would reach everything, so the folder operations refuse it.
bool IsFolderSafeToEmpty(const std::string& Path);
// Recycles every file directly in the folder, then removes the folder if it is empty now;
// True. An empty or root Path is refused: False, nothing touched.
bool DeleteFolder(const std::string& Path);
// Deletes the folder with everything in it (read-only and hidden entries too); links are
// removed, never followed. True; an empty or root Path is refused: False, nothing touched.
bool DeleteFolderTree(const std::string& Path);
// Moves the file into the user's trash; False when it does not exist or cannot be moved.
bool RecycleFile(const std::string& FileName);
// Moves the file into Folder (given without trailing "\"), keeping its name; False when
// the destination exists or the move fails.
bool MoveFileTo(const std::string& FileName, const std::string& Folder);
// Copies Source to Dest; an existing Dest is replaced only with Overwrite.
bool CopyFileTo(const std::string& Source, const std::string& Dest, bool Overwrite);
// Renames (moves) a file or folder, creating the parents of NewPath; the result is not told.
void RenameFolder(const std::string& OldPath, const std::string& NewPath);

// ---- Path texts ---------------------------------------------------------------------------
// A name given by data (an include line, a script's file name) that stays inside the folder
// it is looked for in: no absolute path, no drive, no ".." part (nor "..." or ".. ", which
// Windows reads as ".."), no control character (the system would end the path at a NUL).
// The empty name passes. Links are not looked at here: Plat::IsWithinFolder tells where a
// found file really lies.
bool IsPlainRelativeName(const std::string& Name);
// 'C:\a\b.c.txt' gives 'b.c'.
std::string ExtractFileNameNoExt(const std::string& Path);
// S up to its last "."; S when it holds none.
std::string TextBeforeLastDot(const std::string& S);
// 'C:\Game\Saves\a.hst' gives '\Saves'.
std::string LastFolderName(const std::string& Path);
void ExcludeTrailingBackslashes(std::string& S);
// Every "\" at the end removed, then exactly one appended.
void IncludeTrailingBackslash(std::string& S);

// ---- System queries -----------------------------------------------------------------------
// Bytes the program's process holds in memory; -1 when unknown.
int64_t GetMemoryUsage();

// The global memory-status record.
struct TMemoryStatus {
  uint32_t dwMemoryLoad = 0;  // percent of physical memory in use
  uint64_t ullTotalPhys = 0;
  uint64_t ullAvailPhys = 0;
  uint64_t ullTotalPageFile = 0;
  uint64_t ullAvailPageFile = 0;
  uint64_t ullTotalVirtual = 0;
  uint64_t ullAvailVirtual = 0;
};
void GetMemoryStatus(TMemoryStatus& Status);

// Bytes / 1,048,576 as "%18.2f Mb" with "." as decimal separator.
std::string BytesToMbText(uint32_t Bytes);
// The operating system's name, " (version ", its version and ")".
std::string GetWindowsVersion();
// Asks for a display mode; False when no display can be changed (no window exists yet).
bool SetDisplayMode(int32_t Width, int32_t Height, bool Permanent, int32_t Bits, int32_t Frequency);

// ---- Graphics information -----------------------------------------------------------------
// Filled by the main window when it creates its screen; read by the crash report.
struct TGraphicsInfo {
  std::string CardName;
  std::string DriverName;
  std::string DriverInfo;
  uint64_t VideoMemory = 0;  // available video memory in bytes
};
extern TGraphicsInfo GraphicsInfo;
