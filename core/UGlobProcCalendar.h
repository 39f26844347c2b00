// The game calendar (dates of scripts and definitions as turn numbers), the program's one
// random generator with the dice built on it, and a few shared percentage formulas.
#pragma once

#include <cstdint>
#include <string>

// ---- Calendar of the loaded game -----------------------------------------------------------
// Set by the game control whenever it reads a game file: TurnsPerYear from the file's header
// (a stored 0 reads as 12), DaysPerTurn as 360 div Max(4, TurnsPerYear). Both are 0 until the
// first game file is read; loading the turn names turns a TurnsPerYear other than 4, 12, 24
// or 48 into 12.
extern int32_t TurnsPerYear;
extern int32_t DaysPerTurn;
// Folder of the game file last read or written, with a trailing backslash; set by the game
// control (and the turn host while it hosts); the crash report takes it.
extern std::string CurrentGameFolder;

// ---- The shared random generator ------------------------------------------------------------
// One process-wide 32-bit seed. A draw below N advances it as seed * 134775813 + 1 (mod 2^32)
// and answers the upper 32 bits of the 64-bit product seed * N: 0 .. N - 1 for N >= 1.
extern uint32_t RandSeed;
int32_t Random(int32_t N);
// Seeds the generator from the clock (low 32 bits of the high-resolution counter).
void RandomizeFromClock();
// A test's hand on the shared generator: while set, every draw below N passes through it with
// the value the generator drew (the seed moves on as usual) and answers what it returns, so a
// test can record the draws in their order or script their answers. Nil in the program, where
// a draw pays one test of the pointer.
using TRandomHook = int32_t (*)(int32_t N, int32_t Drawn);
extern TRandomHook RandomHook;

// ---- The presentation's generator ------------------------------------------------------------
// Dice that only serve what is seen and heard (battle voices, sounds, narration, particles)
// come from a generator of their own, the same kind of draw on its own seed: a turn hosted
// headless and the same turn hosted in the window draw the same game numbers.
extern uint32_t PresentationSeed;
int32_t PresentationRandom(int32_t N);
int32_t PresentationDice(int32_t N);  // 1 .. N

// Seed of SeededRandom, set by its callers before each use.
extern int32_t SeededRandomSeed;

// ---- Dates ------------------------------------------------------------------------------------
// Turn number of a 10-character date YYYY/MM/DD (separators not looked at); 1 for a text of
// another length (reported while FullDebug is on).
int32_t DateToTurn(const std::string& Date);
// '15.04.1861' gives '1861.04.15'; a text of another length is returned unchanged.
std::string DateDMYToYMD(const std::string& S);
bool IsDMYDate(const std::string& S);
std::string NormalizeDate(const std::string& S);

// ---- Draws --------------------------------------------------------------------------------------
int32_t Dice(int32_t N);  // 1 .. N
// X made whole at random: 2.3 gives 3 with a chance of 30 in 100, else 2.
int32_t RandomRound(double X);
int32_t RandomSign();  // -1 or 1
// A reproducible draw 0 .. N - 1 from SeededRandomSeed, which it advances; 0 for N < 1.
int32_t SeededRandom(int32_t N);

// ---- Percentages ----------------------------------------------------------------------------
// (Percent + 100) x Value / 100, rounded halves to even.
int32_t AddPercent(int32_t Value, int32_t Percent);
// 100 - (Factor x (100 - Percent)) div 100: the reduction 100 - Percent scaled by Factor %.
int32_t ScaleDeficit(int32_t Percent, int32_t Factor);
// 100 x (Percent / 100)^Count, rounded halves to even; 100 for Count <= 0.
int32_t CompoundPercent(int32_t Percent, int32_t Count);
// Triangle wave 0 -> 100 -> 0 over one Period (Period of 2 or more; 0 for smaller periods).
int32_t PulsePercent(int32_t Position, int32_t Period);
// Steps that Amount pays for when the cost starts at 1 and rises by 1 after every
// StepsPerIncrease steps.
int32_t CountSteps(int32_t Amount, int32_t StepsPerIncrease);
