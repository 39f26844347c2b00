// The offerable diplomatic items of the 20 factions of the generated world, each faction
// listing what it may offer every other: with options whose condition event runs once per
// option and pair (a short-lived engine per pair's listing, the event read once in it, its
// tags replaced, its report and dumps written), beside the same options without condition
// events, in the same rounds. The listing is also measured with no script-report folder, so
// that the report and dump writes can be told apart. Digests of what those listings give and
// log, of the report folder they leave and of the event states show that two builds run the
// conditions alike.
//
// Second: what the computer player asks, the list of every pair of the 20 factions with 60
// options of the kinds that need no condition event (treaties, prestige and owned regions, the
// troops on the border), beside one plain pass over the same options and the pairs' border
// regions that finds the same items; and the same listing with its host-log lines written out
// in blocks, which tells the listing's own cost from that of appending its lines one by one;
// and the listing as the default log writes it beside the plain pass appending the same lines
// one by one, the whole job on both sides.
// Digests of that listing's items and host-log lines, and of a varied world's listings after
// the timings, show that two builds list the same.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ScriptBench.h"
#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "factions/UTreatyMatrix.h"
#include "regions/URegionCommon.h"
#include "platform/UFileSystem.h"
#include "scripting/UScriptEngine.h"

namespace {

constexpr int32_t Options = 5;

void Write(const std::string& Path, const std::string& Text) {
  std::FILE* F = std::fopen(Plat::ToNative(Path).c_str(), "wb");
  bench::Check(F != nullptr, "the condition file could not be written");
  std::fwrite(Text.data(), 1, Text.size(), F);
  std::fclose(F);
}

void Mix(uint64_t& H, const std::string& S) {
  for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
  H = (H ^ 0xff) * 1099511628211ull;
}

// The host log's bytes from Offset on (its lines written out first).
std::string HostLogFrom(std::streamoff Offset) {
  FlushChannel(1);
  std::ifstream In(Plat::ToNative(LogFileName(1)), std::ios::binary);
  In.seekg(Offset);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A digest of what every pair's listing gives: each item with all its fields, in order, and
// the host-log lines the listing writes (their clock times masked), so that two builds of the
// listing can be shown to give the same items and the same lines.
struct TListingDigest {
  uint64_t Items = 1469598103934665603ull, Lines = 1469598103934665603ull;
  int64_t ItemCount = 0, LineCount = 0;
};

// The script-report folder's files, by name, with their bytes: what the condition runs of a
// listing leave there (each option's report and the dumps of the last run).
uint64_t DigestReportFolder() {
  uint64_t H = 1469598103934665603ull;
  std::vector<std::filesystem::path> Files;
  for (const auto& E : std::filesystem::directory_iterator(Plat::ToNative(ReportFolder)))
    if (E.is_regular_file()) Files.push_back(E.path());
  std::sort(Files.begin(), Files.end());
  for (const auto& F : Files) {
    std::ifstream In(F, std::ios::binary);
    Mix(H, F.filename().string());
    Mix(H, std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()));
  }
  return H;
}

// How often each event has run and may run.
uint64_t DigestEventStates(const TGameSim& G) {
  uint64_t H = 1469598103934665603ull;
  for (const auto& E : *G.EventStates)
    Mix(H, E->Name + "|" + std::to_string(E->Occurences) + "|" + std::to_string(E->MaxOccurs));
  return H;
}

// Mixes a log's lines, their clock times masked, into R.
void DigestLines(const std::string& Log, TListingDigest& R) {
  size_t P = 0;
  while (P < Log.size()) {
    size_t E = Log.find('\n', P);
    if (E == std::string::npos) E = Log.size();
    std::string Line = Log.substr(P, E - P);
    if (Line.size() >= 8) Line.replace(0, 8, "hh:mm:ss");
    Mix(R.Lines, Line);
    ++R.LineCount;
    P = E + 1;
  }
}

TListingDigest DigestListing(TGameSim& G, int32_t Family = dfAll) {
  TListingDigest R;
  const std::streamoff Start = static_cast<std::streamoff>(HostLogFrom(0).size());
  for (const auto& S : *G.Factions)
    for (const auto& Rec : *G.Factions) {
      if (S == Rec) continue;
      TDiploItemList L;
      S->GetDiploItemList(Rec.get(), Family, false, &L);
      Mix(R.Items, "pair " + std::to_string(S->UID) + " " + std::to_string(Rec->UID) + " " + std::to_string(L.Count()));
      for (int32_t I = 0; I < L.Count(); ++I) {
        TDiploItem& D = *L.Get(I);
        Mix(R.Items, D.Serialize() + "|" + D.Text + "|" + std::to_string(D.Value) + "|" +
                         std::to_string(D.Owner == &L) + std::to_string(D.CrisisOwner != nullptr));
        ++R.ItemCount;
      }
    }
  DigestLines(HostLogFrom(Start), R);
  return R;
}

void PrintDigest(const char* Label, const TListingDigest& D) {
  std::printf("%s: digest of the items %016llx (%lld), of the host-log lines %016llx (%lld)\n", Label,
              static_cast<unsigned long long>(D.Items), static_cast<long long>(D.ItemCount),
              static_cast<unsigned long long>(D.Lines), static_cast<long long>(D.LineCount));
}

// After the timings, a world where every test of the listing has work: treaties between some
// pairs (of two definitions and of the kind whose treaties are offered back), prestige that
// differs, claims on a neighbour's regions, and options with ruler minima, required and
// forbidden treaties and every family; listed for three families.
void DigestVariedWorld(TGameSim& G) {
  TTreatyMatrix& M = *G.Treaties;
  const int32_t N = G.Factions->Count();
  for (int32_t I = 0; I < N; ++I) {
    TFaction& F = *G.Factions->Get(I);
    if (!M.GetTreatyUIDs(F.UID, F.UID)) M.AddFaction(F.UID);
    F.SetVP((I * 37) % 11 * 10);
    TIntList Owned;
    G.RegionCmns->GetOwnedRegions(G.Factions->Get((I + 1) % N)->UID, Owned);
    for (int32_t K = 0; K < Owned.Count() && K < 3; ++K) F.ClaimedRegions.AddInt(Owned.GetInt(K));
    F.CalcClaimedRgns();
  }
  for (int32_t I = 0; I < N; ++I)
    for (int32_t J = I + 1; J < N; ++J) {
      if ((I * 7 + J * 3) % 5 != 0) continue;
      auto T = std::make_unique<TDiploItem>(nullptr, true);
      T->State = 4;
      T->Kind = (I + J) % 3 == 0 ? 13 : 4;
      T->DefUID = 7 + (I + J) % 2;
      T->Participants.Add(G.Factions->Get(I)->UID);
      T->Participants.Add(G.Factions->Get(J)->UID);
      M.AddTreaty(T);
    }
  constexpr int32_t Kinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
  auto Defs = std::make_unique<TDiplomacyDefList>();
  for (int32_t I = 0; I < 44; ++I) {
    auto* D = new TDiplomacyDef();
    D->UID = 100 + I;
    D->Name = "Varied" + std::to_string(I);
    D->Kind = Kinds[I % 11];
    D->Family = I % 4 == 3 ? 1 : I % 4 == 2 ? 3 : dfAll;
    if (I % 9 == 4) D->MinImperialism = 3 + I % 5;
    if (I % 9 == 5) D->MinDiplomacy = 3 + I % 5;
    if (I % 9 == 6) D->MinAdministration = 3 + I % 5;
    if (I % 7 == 1) D->MustHaveDI.Add(7);
    if (I % 7 == 2) D->MustNotHaveDI.Add(8);
    Defs->Add(D);
  }
  std::unique_ptr<TDiplomacyDefList> Old = std::move(G.DiplomacyDefs);
  G.DiplomacyDefs = std::move(Defs);
  for (int32_t Family : {dfAll, 1, 3}) {
    const std::string Label = "varied world, family " + std::to_string(Family);
    PrintDigest(Label.c_str(), DigestListing(G, Family));
  }
  G.DiplomacyDefs = std::move(Old);
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  bench::TScratch Scratch("offers");
  TGameSim& G = scriptbench::MakeWorld(Scratch);
  rulDiplomacyMode = 2;
  Plat::ForceFolders(EventsFolder);
  Plat::ForceFolders(ReportFolder);
  DICondReportPrefix = ReportFolder + "\\DICondReport";
  // The condition: the sender selected and tested, then the answer. An event stops at its
  // most occurrences, and every run counts one: the most is set beyond what the rounds run.
  const std::string Event =
      "StartEvent = Offer|1000000000|0|NULL|NULL|NULL|NULL\r\nConditions\r\nSelectFaction = *FacTagSender*\r\n"
      "EvalFactionSel\r\nActions\r\nEnableDiploItem\r\nEndEvent\r\n";
  Write(EventsFolder + "\\Offers." + ExtScript, Event);
  auto MakeOptions = [&](bool WithCondition) {
    auto L = std::make_unique<TDiplomacyDefList>();
    for (int32_t I = 0; I < Options; ++I) {
      auto* D = new TDiplomacyDef();
      D->UID = I;
      D->Name = "Option" + std::to_string(I);
      D->Kind = 0;
      D->Family = dfAll;
      if (WithCondition) {
        D->TemplateFile = "Offers";
        D->ComplexConditions = "Offer";
      }
      L->Add(D);
    }
    return L;
  };
  std::unique_ptr<TDiplomacyDefList> With = MakeOptions(true), Without = MakeOptions(false);
  int64_t Offered = 0;
  auto ListAll = [&] {
    for (const auto& S : *G.Factions)
      for (const auto& R : *G.Factions) {
        if (S == R) continue;
        TDiploItemList L;
        S->GetDiploItemList(R.get(), dfAll, false, &L);
        Offered += L.Count();
      }
  };
  auto Conditioned = [&] {
    G.DiplomacyDefs = std::move(With);
    ListAll();
    With = std::move(G.DiplomacyDefs);
  };
  auto Plain = [&] {
    G.DiplomacyDefs = std::move(Without);
    ListAll();
    Without = std::move(G.DiplomacyDefs);
  };
  // The same listing with no script-report folder: no report or dump is written, so that
  // the runs can be told apart from the files they write.
  auto NoFiles = [&] {
    const std::string Folder = ReportFolder;
    ReportFolder.clear();
    Conditioned();
    ReportFolder = Folder;
  };
  // Every condition holds: both listings offer the same items.
  Offered = 0;
  Conditioned();
  const int64_t WithConditions = Offered;
  Offered = 0;
  Plain();
  bench::Check(WithConditions == Offered && Offered > 0,
               "the listings with and without conditions offer " + std::to_string(WithConditions) + " and " +
                   std::to_string(Offered) + " items");
  Offered = 0;
  // What the listings with condition events give and log, with and without report files, and
  // what they leave in the report folder.
  G.DiplomacyDefs = std::move(With);
  PrintDigest("options with condition events", DigestListing(G));
  std::printf("options with condition events: digest of the report folder %016llx, of the event states %016llx\n",
              static_cast<unsigned long long>(DigestReportFolder()),
              static_cast<unsigned long long>(DigestEventStates(G)));
  {
    const std::string Folder = ReportFolder;
    ReportFolder.clear();
    PrintDigest("the same without report and dump files", DigestListing(G));
    ReportFolder = Folder;
  }
  With = std::move(G.DiplomacyDefs);
  const int32_t Pairs = G.Factions->Count() * (G.Factions->Count() - 1);
  std::printf("offerable items, %d factions, %d options, %d pairs, %d rounds\n", G.Factions->Count(), Options, Pairs,
              Rounds);
  const bench::TComparison C = bench::Compare(Rounds, Conditioned, Plain);
  bench::Print("options with condition events vs without", "conditions", "plain", C, true);
  const bench::TComparison N = bench::Compare(Rounds, NoFiles, Plain);
  bench::Print("the same without report and dump files vs without condition events", "no files", "plain", N, true);
  std::printf("  (items offered over all rounds: %lld)\n", static_cast<long long>(Offered));

  // ---- every pair, 60 options without condition events ----
  constexpr int32_t Kinds[] = {0, 2, 3, 4, 6, 7, 8, 11, 12, 5};
  constexpr int32_t ManyOptions = 60;
  auto Many = std::make_unique<TDiplomacyDefList>();
  for (int32_t I = 0; I < ManyOptions; ++I) {
    auto* D = new TDiplomacyDef();
    D->UID = I;
    D->Name = "Option" + std::to_string(I);
    D->Kind = Kinds[I % 10];
    D->Family = dfAll;
    Many->Add(D);
  }
  TRegionCmns& Cmns = *G.RegionCmns;
  const TRegionDefs* Map = GetRegionDefs();
  const TTreatyMatrix* Matrix = G.GetTreaties();
  int64_t Listed = 0, Passed = 0;
  auto AllPairs = [&] {
    for (const auto& S : *G.Factions)
      for (const auto& R : *G.Factions) {
        if (S == R) continue;
        TDiploItemList L;
        S->GetDiploItemList(R.get(), dfAll, false, &L);
        Listed += L.Count();
      }
  };
  // The plain pass: per pair, the sender's owned national regions next to the recipient's
  // (found at the first option that needs them), then each option's test of its kind.
  std::vector<int32_t> Border, Theirs;
  TIntList Owned, BorderList;
  // The plain form of each refusal's host-log line, for the plain pass that writes them: made
  // from the same words and appended at once, as the default LogBatch of 1 writes every line,
  // with one write to a descriptor kept open and the clock's text made once a second.
  const std::filesystem::path PlainLogPath = Scratch.Path() / "plain_host_log.txt";
  const int PlainLog =
      ::open(PlainLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bench::Check(PlainLog >= 0, "the plain pass's log file could not be made");
  std::time_t ClockAt = -1;
  char Clock[16] = "";
  std::string PlainLine;
  auto AppendRefusal = [&](const TFaction& S, const TFaction& R, const TDiplomacyDef& D) {
    const std::time_t Now = std::time(nullptr);
    if (Now != ClockAt) {
      std::tm Tm{};
      localtime_r(&Now, &Tm);
      std::strftime(Clock, sizeof Clock, "%H:%M:%S", &Tm);
      ClockAt = Now;
    }
    PlainLine.assign(Clock)
        .append("  (Reporting)  GetDiploItemList: Sender: ")
        .append(S.GetFactionDef()->FactionTag)
        .append(" Receiver: ")
        .append(R.GetFactionDef()->FactionTag)
        .append(" DD: ")
        .append(std::to_string(D.UID))
        .append(1, ' ')
        .append(D.Name)
        .append(" Skipped: Recipient has same or more Prestige than Sender.\r\n");
    bench::Check(::write(PlainLog, PlainLine.data(), PlainLine.size()) == static_cast<ssize_t>(PlainLine.size()),
                 "the plain pass's log line could not be written");
  };
  auto PlainPassWith = [&](bool Lines) {
    for (const auto& SP : *G.Factions)
      for (const auto& RP : *G.Factions) {
        TFaction& S = *SP;
        TFaction& R = *RP;
        if (&S == &R) continue;
        bool HaveBorder = false;
        for (int32_t N = 0; N < G.DiplomacyDefs->Count(); ++N) {
          const TDiplomacyDef& D = *G.DiplomacyDefs->Get(N);
          if (S.GetImperialism() < D.MinImperialism || S.GetDiplomacy() < D.MinDiplomacy ||
              S.GetAdministration() < D.MinAdministration)
            continue;
          switch (D.Kind) {
            case 0:
            case 7:
            case 8:
            case 11:
              ++Passed;
              break;
            case 2: {
              if (R.GetVP() >= S.GetVP()) {
                if (Lines) AppendRefusal(S, R, D);
                break;
              }
              Cmns.GetOwnedRegions(R.UID, Owned);
              bool All = true;
              for (int32_t I = 0; I < Owned.Count() && All; ++I)
                All = S.IsNationalRegion(Owned.GetInt(I)) || S.GetClaimedRgns().Contains(Owned.GetInt(I), false);
              Passed += All ? 1 : 0;
              break;
            }
            case 3: {
              if (!HaveBorder) {
                HaveBorder = true;
                Border.clear();
                Theirs.clear();
                const TIntList& Mine = S.GetNationalRgns();
                for (int32_t I = 0; I < Mine.Count(); ++I)
                  if (const TRegionCmn* C = Cmns.Fetch(Mine.GetInt(I)); C && C->Owner == &S) Border.push_back(Mine.GetInt(I));
                const TIntList& Other = R.GetNationalRgns();
                for (int32_t I = 0; I < Other.Count() && !Border.empty(); ++I)
                  if (const TRegionCmn* C = Cmns.Fetch(Other.GetInt(I)); C && C->Owner == &R) Theirs.push_back(Other.GetInt(I));
                std::erase_if(Border, [&](int32_t A) {
                  return std::none_of(Theirs.begin(), Theirs.end(),
                                      [&](int32_t B) { return Map->RegionAreLinked(A, B, false, false); });
                });
                BorderList.Clear();
                for (int32_t A : Border) BorderList.AddInt(A);
              }
              if (!Border.empty() && Cmns.GetUnitsCmdCostInRegions(BorderList, S.UID, 0, 0) >= 24) ++Passed;
              break;
            }
            case 4:
              if (const TIntegerList* T = Matrix ? Matrix->GetTreatyUIDs(S.UID, R.UID) : nullptr)
                Passed += static_cast<int64_t>(T->Items.size());
              break;
            case 6:
              if (Matrix)
                for (const auto& F : *G.Factions) {
                  if (F.get() == &S || F.get() == &R) continue;
                  if (const TIntegerList* T = Matrix->GetTreatyUIDs(R.UID, F->UID))
                    Passed += static_cast<int64_t>(T->Items.size());
                }
              break;
            case 12:
              if (const TIntegerList* T = Matrix ? Matrix->GetTreatyUIDs(S.UID, R.UID) : nullptr)
                for (int32_t U : T->Items)
                  if (const TDiploItem* Treaty = Matrix->GetTreaty(U); Treaty && Treaty->Kind == 13) ++Passed;
              break;
            default:  // 5 offers claimed regions only to the family of territorial options
              break;
          }
        }
      }
  };
  auto PlainPass = [&] { PlainPassWith(false); };
  auto PlainPassWritingLines = [&] { PlainPassWith(true); };
  G.DiplomacyDefs = std::move(Many);
  const TListingDigest Listing = DigestListing(G);
  PrintDigest("every pair's offer list", Listing);
  AllPairs();
  PlainPass();
  bench::Check(Listed == Passed, "every pair's list offers " + std::to_string(Listed) + " items, the plain pass " +
                                     std::to_string(Passed));
  std::printf("every pair's offer list, %d options without condition events, %d pairs, %lld items a listing\n",
              ManyOptions, Pairs, static_cast<long long>(Listed));
  const bench::TComparison P = bench::Compare(Rounds, AllPairs, PlainPass);
  bench::Print("every pair's list vs one plain pass", "lists", "plain", P, true);
  // The same listing with the host log's lines kept and written out in blocks: what the
  // listing itself costs, apart from the file appends each refusal's line takes when the
  // log writes every line at once, as it does by default.
  auto AllPairsInBlocks = [&] {
    const int32_t Batch = LogBatch;
    LogBatch = 1000;
    AllPairs();
    FlushChannel(1);
    LogBatch = Batch;
  };
  const bench::TComparison B = bench::Compare(Rounds, AllPairsInBlocks, PlainPass);
  bench::Print("the same with the host log written in blocks vs one plain pass", "blocks", "plain", B, true);
  // The whole job as the default LogBatch of 1 asks it on both sides: the listing appending
  // each refusal's line at once, beside the plain pass doing the same. One plain run's lines
  // must be the listing's, clock times apart.
  PlainPassWritingLines();
  {
    TListingDigest Plain;
    std::ifstream In(PlainLogPath, std::ios::binary);
    DigestLines(std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()), Plain);
    bench::Check(Plain.Lines == Listing.Lines && Plain.LineCount == Listing.LineCount,
                 "the plain pass writes " + std::to_string(Plain.LineCount) + " host-log lines, the listing " +
                     std::to_string(Listing.LineCount) + ", or other words");
  }
  const bench::TComparison W = bench::Compare(Rounds, AllPairs, PlainPassWritingLines);
  bench::Print("every pair's list vs the plain pass appending each refusal's line at once", "lists", "plain+lines", W,
               true);
  ::close(PlainLog);
  DigestVariedWorld(G);
  Application.RunProgramEndSteps();
  return 0;
}
