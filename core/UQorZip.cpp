#include "core/UQorZip.h"

#include <vector>

#include "core/UProfiler.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

uint64_t ZipExtractLimit = uint64_t{1} << 30;

namespace {

size_t LastSep(const std::string& Path) { return Path.find_last_of("\\/"); }

// Up to and including the last separator; '' for a bare name.
std::string FolderOf(const std::string& Path) {
  size_t Sep = LastSep(Path);
  return Sep == std::string::npos ? std::string() : Path.substr(0, Sep + 1);
}

std::string NameOf(const std::string& Path) {
  size_t Sep = LastSep(Path);
  return Sep == std::string::npos ? Path : Path.substr(Sep + 1);
}

std::string WithTmpExtension(const std::string& Name) {
  size_t Dot = Name.rfind('.');
  return (Dot == std::string::npos ? Name : Name.substr(0, Dot)) + ".tmp";
}

bool IsAbsolute(const std::string& Path) { return !Path.empty() && (Path[0] == '\\' || Path[0] == '/'); }

bool EndsWithTmp(const std::string& Name) {
  return Name.size() >= 4 && SameText(Name.substr(Name.size() - 4), ".tmp");
}

std::vector<std::string> SplitPaths(const std::string& Found) {
  TStringList L;
  L.SetText(Found);
  return L.Lines();
}

// The member name under which a file is stored with its folders: its path relative to Root,
// or, for a file outside Root, its absolute path without the leading separators.
std::string RelativeMemberName(const std::string& File, const std::string& Root) {
  std::string Abs = Plat::AbsolutePath(File);
  std::string RootAbs = Plat::AbsolutePath(Root.empty() ? std::string(".") : Root);
  if (RootAbs.empty() || RootAbs.back() != '\\') RootAbs += '\\';
  std::string Rel;
  if (Abs.size() > RootAbs.size() && Plat::SameName(Abs.substr(0, RootAbs.size()), RootAbs))
    Rel = Abs.substr(RootAbs.size());
  else
    Rel = Abs.substr(Abs.find_first_not_of('\\') == std::string::npos ? Abs.size() : Abs.find_first_not_of('\\'));
  for (char& C : Rel)
    if (C == '\\') C = '/';
  return Rel;
}

// A stored member name that may be written into the archive's folder: a "*.tmp" file name,
// no absolute path, no ".." part and no control characters. Answers the name without folders.
bool SafeMemberName(const std::string& Stored, std::string& Name) {
  Name.clear();
  if (Stored.empty() || IsAbsolute(Stored) || (Stored.size() >= 2 && Stored[1] == ':')) return false;
  size_t Pos = 0;
  while (Pos <= Stored.size()) {
    size_t Next = Stored.find_first_of("\\/", Pos);
    if (Next == std::string::npos) Next = Stored.size();
    if (Stored.compare(Pos, Next - Pos, "..") == 0 && Next - Pos == 2) return false;
    Pos = Next + 1;
  }
  for (char C : Stored)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) return false;
  Name = NameOf(Stored);
  return Name != "." && EndsWithTmp(Name);
}

// The one member extracted into Folder: 1, else 0 with a warning that says why.
int32_t ExtractSingleMember(const std::string& ZipName, const std::string& Password, const std::string& Folder) {
  const char* const Here = "UQorZip.ExtractFromZip";
  Plat::TZipReader Reader;
  std::string Error;
  if (!Reader.Open(ZipName, Error)) {
    Log({Here, "Unable to open the archive", ZipName, "-", Error}, sevWarning);
    return 0;
  }
  std::vector<size_t> FileMembers;
  for (size_t I = 0; I < Reader.Members().size(); ++I)
    if (!Reader.Members()[I].IsFolder) FileMembers.push_back(I);
  if (FileMembers.size() != 1) {
    Log({Here, "The archive holds", static_cast<int>(FileMembers.size()), "files instead of one:", ZipName}, sevWarning);
    return 0;
  }
  const Plat::TZipMember& M = Reader.Members()[FileMembers[0]];
  std::string Name;
  if (!SafeMemberName(M.Name, Name)) {
    Log({Here, "Member refused:", M.Name}, sevWarning);
    return 0;
  }
  if (!Reader.ExtractTo(FileMembers[0], Password, Folder + Name, ZipExtractLimit, Error)) {
    Log({Here, "Unable to extract", M.Name, "-", Error}, sevWarning);
    return 0;
  }
  return 1;
}

}  // namespace

bool ZipFile(const std::string& FileName, const std::string& ZipName, const std::string& Password,
             bool KeepSource) {
  std::string Error;
  int32_t Count = Plat::ZipAddFiles(ZipName, {{FileName, NameOf(FileName)}}, Password, nullptr, Error);
  if (Count == 1 && !KeepSource) Plat::DeleteFile(FileName);
  return Count == 1;
}

bool ZipFiles(const TStringList& Files, const std::string& ZipName, const std::string& Password,
              bool WithFolders) {
  return ZipFiles(Files, ZipName, Password, WithFolders, nullptr);
}

bool ZipFiles(const TStringList& Files, const std::string& ZipName, const std::string& Password,
              bool WithFolders, const Plat::TZipContentFilter& Filter) {
  const std::string Root = FolderOf(ZipName);
  std::vector<Plat::TZipSource> Sources;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    std::string Mask = Files[I];
    if (Mask.empty()) continue;
    if (WithFolders && !IsAbsolute(Mask)) Mask = Root + Mask;
    for (const std::string& F : SplitPaths(FindFiles(Mask, false)))
      Sources.push_back({F, WithFolders ? RelativeMemberName(F, Root) : NameOf(F)});
  }
  if (Sources.empty()) return false;
  std::string Error;
  std::vector<size_t> Added;
  int32_t Count = Plat::ZipAddFiles(ZipName, Sources, WithFolders ? std::string() : Password, Filter, Error, &Added);
  if (!WithFolders)
    for (size_t P : Added) Plat::DeleteFile(Sources[P].Path);
  return Count > 0;
}

bool ExtractFromZip(const std::string& ZipName, const std::string& Password) {
  const std::string Folder = FolderOf(ZipName);
  const bool Extracted = ExtractSingleMember(ZipName, Password, Folder) == 1;
  // Readers take "<archive name>.tmp" after a True answer: it must then be the member.
  bool InPlace = false;
  std::vector<std::string> Found = SplitPaths(FindFiles(Folder + "*.tmp", false));
  if (Found.size() == 1) {
    // After a failed extraction the one "*.tmp" found is not ours (a stale file, or a link
    // planted there): it is left as it is.
    if (!Extracted) return false;
    std::string Target = Folder + WithTmpExtension(NameOf(ZipName));
    // Names differing only by case are one file to every reader of the program.
    if (Plat::SameName(NameOf(Found[0]), NameOf(Target)))
      InPlace = true;
    else if (Plat::MovePath(Found[0], Target))
      InPlace = true;
    else
      Log({"UQorZip.ExtractFromZip", "Unable to rename file", Found[0]}, sevCritical);
  } else {
    Log({"UQorZip.ExtractFromZip", "None or more than one extracted file"}, sevCritical);
  }
  return Extracted && InPlace;
}

int32_t GetArchiveType(const std::string& FileName) {
  std::string Head;
  if (!Plat::ReadFileHead(FileName, 14, Head)) return atMissing;
  if (Head.size() < 4) return atOther;
  auto Sum = [&Head](size_t From, size_t Count) {
    uint32_t S = 0;
    for (size_t I = From; I < From + Count; ++I) S += static_cast<unsigned char>(Head[I]);
    return S;
  };
  uint32_t First = Sum(0, 4);
  if (First == 0xA2) return atZip;
  if (First == 0x146) return atRar;
  if (Head.size() < 14) return atOther;
  if (Sum(7, 7) == 0x171) return atAce;
  return atOther;
}
