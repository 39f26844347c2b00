// Files and folders for module files made on Windows: every file-system access of the
// program goes through here.
//
// Paths are texts in the program's form: "\" separates folders ("/" is accepted too), and
// names are matched without regard to case, so that a stored path resolves to the file that
// exists whatever the case of its letters. Folder listings come in one stable order
// (CompareNames), on which "first file wins" rules of the loaders depend.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Plat {

// "\" and "/" become the native separator; nothing else changes.
std::string ToNative(const std::string& Path);
// The native separator becomes "\" (the program's form of a path).
std::string FromNative(const std::string& Path);

// The native path of Path: each part that does not exist with the given case is replaced by
// the entry of its folder whose name matches without regard to case (the exact name first,
// else the first match in listing order). Parts that match nothing stay as given, so the
// result also serves to create new files and folders.
std::filesystem::path Resolve(const std::string& Path);

// Listing order: names compared with ASCII letters upper-cased, ties by the raw bytes.
bool NameLess(const std::string& A, const std::string& B);
// ASCII letters compared without regard to case.
bool SameName(const std::string& A, const std::string& B);

// Wildcard match of a whole name: "*" any run (also none), "?" one character, "[...]" one
// character of a set or range, "[!...]" one character outside it; letters without regard to
// case. The mask "*.*" matches every name, as in a folder listing. A malformed set (no
// closing "]") matches nothing.
bool MatchesMask(const std::string& Name, const std::string& Mask);

struct TFolderEntry {
  std::string Name;
  bool IsFolder = false;   // a folder, or a link to one
  bool IsLink = false;     // a symbolic link (never followed when deleting)
  bool ReadOnly = false;   // the owner may not write it
  // A regular file, or a link to one, with its size and modification time (nanoseconds
  // since 1970), as the listing found them.
  bool IsFile = false;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;
};

// Every entry of the folder, hidden ones included, "." and ".." excluded, in listing order.
// False (and no entries) when Folder is no folder or cannot be read.
bool ListFolder(const std::string& Folder, std::vector<TFolderEntry>& Entries);

bool FileExists(const std::string& Path);    // anything but a folder
bool FolderExists(const std::string& Path);
bool PathExists(const std::string& Path);    // a file, a folder or a (dangling) link

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool ForceFolders(const std::string& Path);
// Creates a new empty file; false when anything (a file, a folder, a link) already has that
// name, so that a planted link or an existing file is never truncated.
bool CreateNewFile(const std::string& Path);
// Removes a file or a link; false when it does not exist or cannot be removed.
bool DeleteFile(const std::string& Path);
// Removes an empty folder.
bool RemoveFolder(const std::string& Path);
// Gives the owner the right to write (and, for folders, to enter) the entry.
bool MakeWritable(const std::string& Path);
// Renames or moves a file or folder; fails when the destination exists. Crossing file
// systems copies and then removes the source.
bool MovePath(const std::string& OldPath, const std::string& NewPath);
// Copies a regular file; an existing Dest (even a link) is replaced only with Overwrite, and
// then as a whole, never written through.
bool CopyFile(const std::string& Source, const std::string& Dest, bool Overwrite);

// Reading is bounded: only regular files (a device or a pipe named like a data file would
// never end or block forever), at most ReadSizeLimit() bytes. A refused file is told to the
// hook, when one is installed, with the reason (once per refusal).
constexpr uint64_t DefaultReadSizeLimit = uint64_t{256} << 20;
uint64_t ReadSizeLimit();
void SetReadSizeLimit(uint64_t Bytes);  // 0 restores the default
using TReadRefusedHook = void (*)(const std::string& Path, const std::string& Why);
void SetReadRefusedHook(TReadRefusedHook Hook);

// Opens an existing regular file for reading without blocking on a pipe or device: the
// descriptor (O_NONBLOCK left set: reading a regular file never waits), or -1 with the
// reason in Why. Links are followed; what they lead to must be a regular file. Size, when
// given, receives the file's size.
int OpenRegularFile(const std::string& Path, std::string& Why, int64_t* Size = nullptr);

// Whole file as bytes; false when it cannot be read, is no regular file or is larger than
// the limit.
bool ReadFile(const std::string& Path, std::string& Content);
// Lines of a text file without their CR LF, LF or lone CR ends; false when it cannot be read.
bool ReadLines(const std::string& Path, std::vector<std::string>& Lines);
// Appends the bytes, creating the file when missing; false on any failure, and when the
// name is a link or no regular file (nothing is written elsewhere). The bytes reach the
// system before it returns. The descriptors of the last few files appended to stay open for
// the next lines, each used only while its name still leads to that same file: a file
// deleted, renamed or replaced (by a file or a link) meanwhile is treated as on a first
// append. Deleting, moving or replacing the file through this layer lets its descriptor go.
bool AppendFile(const std::string& Path, const std::string& Bytes);
// Closes the descriptor kept for appends to Path (given as to AppendFile), or all of them.
void CloseAppendFile(const std::string& Path);
void CloseAppendFiles();

// True when Path exists and, every link followed, lies in Folder or below it: a file found
// inside a data folder by name may still be a link leading elsewhere.
bool IsWithinFolder(const std::string& Path, const std::string& Folder);
// True when the path itself is a symbolic link (whatever it leads to).
bool IsLink(const std::string& Path);
// Deletes every file of the folder and of its subfolders; folders stay. Nothing is ever
// followed: a link inside is removed unless it leads to a folder (then it stays), and a
// subfolder replaced by a link meanwhile is not entered. False, nothing touched, when Folder
// is itself a link or no folder.
bool DeleteFilesBelow(const std::string& Folder);
// Writes Bytes to Path through a new file beside it (a fresh name, created exclusively, never
// through a link), then renamed over Path; false with Path untouched on any failure.
bool WriteFileReplacing(const std::string& Path, const std::string& Bytes);
// Writes Bytes as the file Path anew: whatever stands at the name (a file, a link) is removed
// first, never followed, then a new file is created exclusively. Nothing is renamed over the
// old file, which some file systems pay with a flush of the new data to the disk; a failure
// may leave no file at all. For reports and dumps, never for game files.
bool WriteNewFile(const std::string& Path, const std::string& Bytes);
// A folder private to the user under the temporary folder ("<Name>-<user id>"), created with
// mode 0700 when missing. '' with the reason in Why when it exists but is a link, no folder,
// not owned by the user or writable by others: another user could plant links in it.
std::string PrivateTempFolder(const std::string& Name, std::string& Why);

// Moves a file into the user's trash (freedesktop layout under $XDG_DATA_HOME or
// ~/.local/share), from where it can be restored. False when it does not exist or cannot
// be moved.
bool MoveToTrash(const std::string& Path);

// The system's temporary folder ($TMPDIR or /tmp), program form, no trailing "\".
std::string TempFolder();
// The current folder, program form.
std::string CurrentFolder();
// Absolute form of Path (relative to the current folder), program form.
std::string AbsolutePath(const std::string& Path);

}  // namespace Plat
