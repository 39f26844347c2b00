// Points the main log channel at a fresh temporary file for the life of the object and
// answers the reporter's lines written to it since (message-box echoes left out).
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"

class TLogCapture {
public:
  TLogCapture() {
    static int Serial = 0;
    FDir = std::filesystem::temp_directory_path() /
           ("qor_globlog_" + std::to_string(::getpid()) + "_" + std::to_string(++Serial));
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
    if (LogFileName(0).empty()) {
      // No folder layout in a test: the start-up log files go to a temporary folder, not
      // into the current one.
      std::filesystem::path Base = std::filesystem::temp_directory_path() /
                                   ("qor_globlog_base_" + std::to_string(::getpid()));
      std::filesystem::create_directories(Base);
      std::string Keep = ExePath;
      ExePath = Base.string() + "/";
      InitLogFiles();
      ExePath = Keep;
    }
    FOldName = LogFileName(0);
    FlushChannel(0);
    SetLogFileName(0, (FDir / "main.txt").string());
    ResetReporterState();
    Application.SetHaltHandler([](int32_t) {});
  }
  ~TLogCapture() {
    FlushChannel(0);
    SetLogFileName(0, FOldName);
    ResetReporterState();
    Application.Reset();
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // Labelled lines ("(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]").
  std::vector<std::string> Lines() const {
    FlushChannel(0);
    std::vector<std::string> R;
    std::error_code Ec;
    std::filesystem::path F = FDir / "main.txt";
    if (!std::filesystem::exists(F, Ec)) return R;
    FILE* H = std::fopen(F.c_str(), "rb");
    std::string All;
    char Buf[4096];
    size_t N;
    while (H && (N = std::fread(Buf, 1, sizeof Buf, H)) > 0) All.append(Buf, N);
    if (H) std::fclose(H);
    size_t P = 0;
    while (P < All.size()) {
      size_t E = All.find("\r\n", P);
      if (E == std::string::npos) E = All.size();
      std::string L = All.substr(P, E - P);
      for (const char* Label : {"(Reporting)", "[Warning  ]", "[Error    ]", "[Critical ]"})
        if (L.find(Label) != std::string::npos) {
          R.push_back(L);
          break;
        }
      P = E + 2;
    }
    return R;
  }

private:
  std::filesystem::path FDir;
  std::string FOldName;
};
