// The files of script runs. Research, diplomatic and crisis items and the conditions of a
// listing each run one event in an engine of their own, hundreds of times in a turn: the
// event files they read are kept in memory while they stay unchanged on disk, and the reports
// and dumps they write are written only when their bytes differ from what the program last
// wrote there and still stands there.
#pragma once

#include <string>

namespace scriptfiles {

// The event file of the Events folder that an item names (FileName: a plain relative name, or
// any path whose base name is taken): the file of FileName's base name with the extension of
// event files, else FileName itself as a path inside the folder. 1 with its path and bytes;
// 0 when there is none (Why tells a refusal: a link leading out of the folder); -1 with its
// path when it cannot be read. A file of the folder itself is kept in memory and read anew
// only once it or the folder changed (another file, size or times), or is a link; inside a
// scope of script files (TScriptFilesScope), only once that scope has closed.
int32_t ReadEventFile(const std::string& FileName, std::string& Path, std::string& Why, std::string& Data);

// Writes the report or dump Path (a file of the script-report folder) as Plat::WriteNewFile
// does, unless the bytes stand there already as this program wrote them; a file it wrote and
// that is still that file is written over in place. False when it cannot be written.
bool WriteReportFile(const std::string& Path, const std::string& Bytes);

}  // namespace scriptfiles
