// System queries and clocks: the executable's and the user's folders, who runs the program
// on which machine, memory figures, the operating system, the high-resolution counter and
// the millisecond tick count. Folders and clocks can be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Plat {

// Folder of the running executable, program form ("\" separators), no trailing "\".
std::string ExecutableFolder();
// Replaces the executable's folder (tests); the empty text restores the real one.
void SetExecutableFolder(const std::string& Folder);

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG user-dirs entry, else
// $HOME/Documents; program form, no trailing "\"; '' when there is no home folder.
std::string DocumentsFolder();
// Replaces the documents folder (tests); the empty text restores the real one.
void SetDocumentsFolder(const std::string& Folder);

// Name of the user running the program and of the computer; '' when unknown.
std::string UserName();
std::string ComputerName();

// Resident size of this process in bytes; -1 when unknown.
int64_t ProcessMemory();

// The machine's memory figures in bytes (load in percent).
struct TMemoryStatus {
  uint32_t MemoryLoad = 0;
  uint64_t TotalPhys = 0;
  uint64_t AvailPhys = 0;
  uint64_t TotalPageFile = 0;  // physical memory plus swap
  uint64_t AvailPageFile = 0;
  uint64_t TotalVirtual = 0;   // address space this process may use
  uint64_t AvailVirtual = 0;
};
bool MemoryStatus(TMemoryStatus& Status);

// Operating system's product name (e.g. "Debian GNU/Linux 12 (bookworm)") and version
// (the kernel release); '' for what cannot be read.
std::string OsName();
std::string OsVersion();

// Monotonic high-resolution counter and its frequency in ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
// The same counter read more cheaply, for timing short work done very often: where the CPU's
// time-stamp counter runs at a constant rate, it is read and scaled to PerformanceCounter's
// ticks (measured once against it); elsewhere, and while a test replaces the counter, this is
// PerformanceCounter itself. Compare its readings only with each other.
int64_t FastCounter();
// Milliseconds since an arbitrary start, wrapping around in 32 bits.
uint32_t TickCount();

// Replace the clocks (tests); an empty function restores the real one.
void SetCounterSource(std::function<int64_t()> Source);
void SetTickSource(std::function<uint32_t()> Source);

void SleepMs(uint32_t Ms);

// Has the general allocator keep what a phase frees for the next: a hosted turn builds and
// drops megabytes of offers, messages and shots in every phase, and by default the allocator
// hands freed room at the heap's top back to the system and serves blocks of a few hundred
// KiB from fresh mappings, so that every phase faults the same pages in again, which cost
// more than the work written into them. Freed room up to 64 MiB stays with the process and
// blocks below 32 MiB come from the heap. Called once at start-up; true where the allocator
// took the setting (the system's own; not under the address sanitizer).
bool KeepFreedHeap();

}  // namespace Plat
