// Replay files: the writer and the reader against a plain reading of the format (integers put
// and taken a byte at a time, strings copied out of the bytes), over random replays with empty
// shots, many records, texts holding separators and zero bytes, negative and extreme numbers;
// cut and damaged files refused or read as that reading reads them; and a shot of the sample
// world records each region's structure list as the list's own lines give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "control/UReplay.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "factions/UFaction.h"
#include "platform/UStringList.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/control/gamefile_fixture.h"
#include "tools/USampleGame.h"

namespace {

// ---- the plain reading of the format ----

void RefInt(std::string& O, int32_t V) {
  const uint32_t U = static_cast<uint32_t>(V);
  for (int S = 0; S < 32; S += 8) O.push_back(static_cast<char>((U >> S) & 0xFF));
}
void RefStr(std::string& O, const std::string& S) {
  RefInt(O, static_cast<int32_t>(S.size()));
  O += S;
}
template <size_t K>
void RefInts(std::string& O, const std::array<int32_t, K>& A) {
  for (int32_t V : A) RefInt(O, V);
}
template <class TTexts>
void RefStrs(std::string& O, const TTexts& A) {
  for (const std::string& S : A) RefStr(O, S);
}

// The groups in their written order: by power, headquarters after, general headquarters last.
void RefItem(std::string& O, const TReplayItem& I) {
  std::vector<const TRpGroup*> Groups;
  for (const TRpGroup& G : I.Groups.Items) Groups.push_back(&G);
  std::stable_sort(Groups.begin(), Groups.end(),
                   [](const TRpGroup* A, const TRpGroup* B) { return A->SortKey() < B->SortKey(); });
  RefInt(O, I.Day);
  RefInts(O, I.Ints);
  RefStrs(O, I.Texts);
  RefInt(O, static_cast<int32_t>(I.Regions.Items.size()));
  for (const TRpRegion& R : I.Regions.Items) {
    RefInt(O, R.UID);
    RefInt(O, R.Owner);
    RefInt(O, R.Weather);
    RefStr(O, R.Structures);
    RefStr(O, R.Name);
    RefInt(O, R.VP);
    RefInt(O, R.Objective);
    RefInt(O, R.Capital);
    RefInts(O, R.Ints);
    RefStrs(O, R.Texts);
  }
  RefInt(O, static_cast<int32_t>(Groups.size()));
  for (const TRpGroup* G : Groups) {
    RefInt(O, G->UID);
    RefStr(O, G->Name);
    RefInt(O, G->X);
    RefInt(O, G->Y);
    RefInt(O, G->Region);
    RefStr(O, G->Picture);
    RefInt(O, G->StackCount);
    RefInt(O, G->Kind);
    RefInt(O, G->FactionDefUID);
    RefInt(O, G->Flag);
    RefInts(O, G->Ints);
    RefStrs(O, G->Texts);
  }
  RefInt(O, static_cast<int32_t>(I.Battles.Texts.size()));
  for (const std::string& T : I.Battles.Texts) RefStr(O, T);
}

std::string RefBytes(const TReplay& R) {
  std::string O;
  RefInt(O, static_cast<int32_t>(ReplayMagic));
  RefInt(O, ReplayVersion);
  char D[8];
  std::memcpy(D, &R.Infos.Created, 8);
  O.append(D, 8);
  RefInt(O, R.Infos.Turn);
  RefStr(O, R.Infos.ScenarioName);
  RefInt(O, R.Infos.FactionDefUID);
  RefInt(O, R.Infos.ViewX);
  RefInt(O, R.Infos.ViewY);
  RefInts(O, std::array<int32_t, 10>{});
  RefStrs(O, std::array<std::string, 10>{});
  RefInt(O, static_cast<int32_t>(R.Items.size()));
  RefItem(O, R.Initial);
  for (const auto& I : R.Items) RefItem(O, *I);
  return O;
}

// Everything a loaded replay holds, the fields no file carries included.
std::string Dump(const TReplay& R) {
  std::string O = RefBytes(R);
  RefInt(O, R.Infos.Version);
  RefInt(O, R.Infos.Valid);
  RefInts(O, R.Infos.Ints);
  RefStrs(O, R.Infos.Texts);
  RefInt(O, R.Current);
  const auto Extra = [&O](const TReplayItem& I) {
    RefInt(O, static_cast<int32_t>(I.Battles.Items.size()));
    for (const TRpRegion& Rg : I.Regions.Items) RefInt(O, Rg.Hidden);
  };
  Extra(R.Initial);
  for (const auto& I : R.Items) Extra(*I);
  return O;
}

// The bytes as the plain reading takes them: a byte at a time, every string copied out.
struct TRefReader {
  const std::string& In;
  size_t Pos = 0;
  bool Int(int32_t& V) {
    if (In.size() - Pos < 4) return false;
    uint32_t U = 0;
    for (int S = 0; S < 32; S += 8) U |= static_cast<uint32_t>(static_cast<unsigned char>(In[Pos++])) << S;
    V = static_cast<int32_t>(U);
    return true;
  }
  bool Str(std::string& S) {
    int32_t N = 0;
    if (!Int(N) || N < 0 || static_cast<size_t>(N) > In.size() - Pos) return false;
    S = In.substr(Pos, static_cast<size_t>(N));
    Pos += static_cast<size_t>(N);
    return true;
  }
  bool Str(TRpText& T) {
    std::string S;
    if (!Str(S)) return false;
    T = S;
    return true;
  }
  bool Flag(bool& B) {
    int32_t V = 0;
    if (!Int(V)) return false;
    B = V != 0;
    return true;
  }
  bool Count(int32_t& N, size_t MinBytes) {
    return Int(N) && N >= 0 && static_cast<size_t>(N) <= (In.size() - Pos) / MinBytes;
  }
  template <size_t K>
  bool Ints(std::array<int32_t, K>& A) {
    for (int32_t& V : A)
      if (!Int(V)) return false;
    return true;
  }
  template <class TTexts>
  bool Strs(TTexts& A) {
    for (std::string& S : A)
      if (!Str(S)) return false;
    return true;
  }
  bool Item(TReplayItem& I) {
    int32_t N = 0;
    if (!Int(I.Day) || !Ints(I.Ints) || !Strs(I.Texts) || !Count(N, 4 * 16 + 4 * 12)) return false;
    for (int32_t K = 0; K < N; ++K) {
      TRpRegion R;
      if (!Int(R.UID) || !Int(R.Owner) || !Int(R.Weather) || !Str(R.Structures) || !Str(R.Name) || !Flag(R.VP) ||
          !Flag(R.Objective) || !Flag(R.Capital) || !Ints(R.Ints) || !Strs(R.Texts))
        return false;
      I.Regions.Items.push_back(R);
    }
    if (!Count(N, 4 * 19 + 4 * 12)) return false;
    for (int32_t K = 0; K < N; ++K) {
      TRpGroup G;
      if (!Int(G.UID) || !Str(G.Name) || !Int(G.X) || !Int(G.Y) || !Int(G.Region) || !Str(G.Picture) ||
          !Int(G.StackCount) || !Int(G.Kind) || !Int(G.FactionDefUID) || !Flag(G.Flag) || !Ints(G.Ints) ||
          !Strs(G.Texts))
        return false;
      I.Groups.Items.push_back(G);
    }
    if (!Count(N, 4)) return false;
    for (int32_t K = 0; K < N; ++K) {
      std::string T;
      if (!Str(T)) return false;
      I.Battles.Texts.push_back(T);
      I.Battles.Items.push_back(std::make_unique<TBattleSummary>());
    }
    return true;
  }
};

// The replay the plain reading gives (its battle summaries left unread), or false.
bool RefRead(const std::string& In, TReplay& R) {
  TRefReader Rd{In};
  int32_t Magic = 0, N = 0;
  if (!Rd.Int(Magic) || static_cast<uint32_t>(Magic) != ReplayMagic) return false;
  R.Infos = TReplayInfos();
  if (!Rd.Int(R.Infos.Version) || In.size() - Rd.Pos < 8) return false;
  std::memcpy(&R.Infos.Created, In.data() + Rd.Pos, 8);
  Rd.Pos += 8;
  if (!Rd.Int(R.Infos.Turn) || !Rd.Str(R.Infos.ScenarioName) || !Rd.Int(R.Infos.FactionDefUID) ||
      !Rd.Int(R.Infos.ViewX) || !Rd.Int(R.Infos.ViewY) || !Rd.Ints(R.Infos.Ints) || !Rd.Strs(R.Infos.Texts) ||
      R.Infos.Version != ReplayVersion)
    return false;
  R.Infos.Valid = true;
  if (!Rd.Count(N, 4 * 24) || !Rd.Item(R.Initial)) return false;
  for (int32_t K = 0; K < N; ++K) {
    auto I = std::make_unique<TReplayItem>(&R);
    if (!Rd.Item(*I)) return false;
    R.Items.push_back(std::move(I));
  }
  return true;
}

// ---- random replays ----

class TMaker {
public:
  explicit TMaker(uint32_t Seed) : FRng(Seed) {}
  int32_t Int() {
    static const int32_t Table[] = {0, 1, -1, 2, 9, 10, 255, 256, -256, 65535, 0x01020304, INT_MAX, INT_MIN, -100000};
    if (Below(3) == 0) return static_cast<int32_t>(FRng());
    return Table[Below(sizeof Table / sizeof Table[0])];
  }
  std::string Str() {
    static const std::string Table[] = {"",
                                        "",
                                        "a",
                                        "\r\n",
                                        "Name|with;separators,\t=and\r\nlines",
                                        std::string("zero\0byte\0", 10),
                                        "fifteen chars!!",
                                        "sixteen chars!!!",
                                        "\xff\xfe\x80 high bytes"};
    switch (Below(12)) {
      case 0: return std::string(Below(400), static_cast<char>('A' + Below(26)));
      case 1: {
        std::string S;
        for (size_t N = Below(40); N-- > 0;) S.push_back(static_cast<char>(FRng()));
        return S;
      }
      default: return Table[Below(sizeof Table / sizeof Table[0])];
    }
  }
  template <size_t K>
  void Ints(std::array<int32_t, K>& A) {
    for (int32_t& V : A) V = Int();
  }
  // Only the texts written are touched: a record whose texts held apart are all empty has no list.
  template <class TTexts>
  void Strs(TTexts& A) {
    for (size_t I = 0; I < A.size(); ++I)
      if (Below(3) == 0) A[I] = Str();
  }
  void Item(TReplayItem& I, size_t Size) {
    I.Day = Int();
    Ints(I.Ints);
    Strs(I.Texts);
    for (size_t N = Below(Size + 1); N-- > 0;) {
      TRpRegion& R = I.Regions.Items.emplace_back();
      R.UID = Int();
      R.Owner = Int();
      R.Weather = Int();
      R.Structures = Str();
      R.Name = Str();
      R.VP = Below(2);
      R.Objective = Below(2);
      R.Capital = Below(2);
      Ints(R.Ints);
      Strs(R.Texts);
    }
    for (size_t N = Below(Size + 1); N-- > 0;) {
      TRpGroup& G = I.Groups.Items.emplace_back();
      G.UID = Int();
      G.Name = Str();
      G.X = Int();
      G.Y = Int();
      G.Region = Int();
      G.Picture = Str();
      G.StackCount = Int();
      G.Kind = Int();
      G.FactionDefUID = Int();
      G.Flag = Below(2);
      Ints(G.Ints);
      // Small powers and headquarters kinds, so that the order of writing has ties to keep.
      G.Ints[0] = static_cast<int32_t>(Below(4));
      G.Ints[9] = static_cast<int32_t>(Below(3));
      Strs(G.Texts);
    }
    // Battle texts are read as summaries: empty ones read without a report.
    for (size_t N = Below(3); N-- > 0;) I.Battles.Texts.push_back("");
  }
  std::unique_ptr<TReplay> Replay(size_t Shots, size_t Size) {
    auto R = std::make_unique<TReplay>();
    R->Infos.Created = Below(2) ? 0.0 : 46000.25;
    R->Infos.Turn = Int();
    R->Infos.ScenarioName = Str();
    R->Infos.FactionDefUID = Int();
    R->Infos.ViewX = Int();
    R->Infos.ViewY = Int();
    Item(R->Initial, Size);
    for (size_t N = Below(Shots + 1); N-- > 0;) {
      auto I = std::make_unique<TReplayItem>(R.get());
      Item(*I, Size);
      R->Items.push_back(std::move(I));
    }
    return R;
  }
  size_t Below(size_t N) { return N == 0 ? 0 : static_cast<size_t>(FRng() % N); }

private:
  std::mt19937 FRng;
};

// The reader's reports of damaged files go to the test's log.
class ReplayBytes : public qortest::TQorTest {};

TEST_F(ReplayBytes, TheWriterAndTheReaderAgreeWithThePlainReading) {
  for (uint32_t Seed = 1; Seed <= 300; ++Seed) {
    SCOPED_TRACE(Seed);
    TMaker M(Seed);
    // Empty replays, one-record shots, and shots of many records.
    const size_t Size = Seed % 10 == 0 ? 200 : Seed % 3 == 0 ? 0 : Seed % 3 == 1 ? 1 : 12;
    const auto R = M.Replay(Seed % 4 == 0 ? 0 : 6, Size);
    const std::string Expected = RefBytes(*R);
    const std::string Bytes = R->ToBytes();
    ASSERT_EQ(Bytes, Expected);

    // One shot appended after other bytes: only the shot's bytes are added.
    std::string Out = "prefix";
    R->Initial.Write(Out);
    std::string One = "prefix";
    RefItem(One, R->Initial);
    ASSERT_EQ(Out, One);

    TReplay Ref, Loaded;
    ASSERT_TRUE(RefRead(Bytes, Ref));
    ASSERT_TRUE(Loaded.FromBytes(Bytes, false, "test", "test.rpl"));
    ASSERT_EQ(Dump(Loaded), Dump(Ref));
    ASSERT_EQ(Loaded.ToBytes(), Bytes);

    TReplay Header;
    ASSERT_TRUE(Header.FromBytes(Bytes, true, "test", "test.rpl"));
    EXPECT_EQ(Header.Items.size(), 0u);
    EXPECT_EQ(Header.Infos.ScenarioName, R->Infos.ScenarioName);
    EXPECT_EQ(Header.Infos.ViewY, R->Infos.ViewY);
  }
}

// A cut file is refused; damaged bytes are refused or read as the plain reading reads them.
TEST_F(ReplayBytes, CutAndDamagedFilesAreReadAsThePlainReadingReadsThem) {
  TMaker M(77);
  const auto R = M.Replay(3, 4);
  const std::string Bytes = R->ToBytes();
  for (size_t N = 0; N < Bytes.size(); ++N) {
    TReplay Cut;
    ASSERT_FALSE(Cut.FromBytes(Bytes.substr(0, N), false, "test", "test.rpl")) << N;
  }
  for (uint32_t Seed = 1; Seed <= 400; ++Seed) {
    SCOPED_TRACE(Seed);
    TMaker D(Seed);
    std::string Bad = Bytes;
    for (size_t K = D.Below(4) + 1; K-- > 0;) Bad[12 + D.Below(Bad.size() - 12)] = static_cast<char>(D.Int());
    TReplay Ref, Loaded;
    const bool RefOk = RefRead(Bad, Ref);
    ASSERT_EQ(Loaded.FromBytes(Bad, false, "test", "test.rpl"), RefOk);
    if (RefOk) ASSERT_EQ(Dump(Loaded), Dump(Ref));
  }
}

// A record's texts read as ten texts whether its list is held or not; a copy is its own. A
// group's first three texts are in place: written, they make no list.
template <class TRec>
void TextsReadTheSameHeldOrNotAndCopyDeeply(size_t Kept) {
  TRec A;
  const TRec& CA = A;
  for (const std::string& S : CA.Texts) EXPECT_TRUE(S.empty());
  EXPECT_FALSE(CA.Texts.Held());
  TRec B = A;
  EXPECT_FALSE(B.Texts.Held());
  for (size_t I = 0; I < Kept; ++I) A.Texts[I] = "kept" + std::to_string(I);
  EXPECT_FALSE(CA.Texts.Held());
  A.Texts[9] = "last";
  EXPECT_TRUE(CA.Texts.Held());
  TRec C = A, D;
  D = C;
  C.Texts[9] = "changed";
  A.Texts[0] = "first";
  for (const TRec* R : {&A, &C, &D}) EXPECT_EQ(std::distance(R->Texts.begin(), R->Texts.end()), 10);
  EXPECT_EQ(CA.Texts[9], "last");
  EXPECT_EQ(D.Texts[9], "last");
  EXPECT_EQ(D.Texts[0], Kept > 0 ? "kept0" : "");
  EXPECT_EQ(D.Texts[Kept], "");
  EXPECT_EQ(C.Texts[9], "changed");
  std::vector<std::string> Seen(CA.Texts.begin(), CA.Texts.end());
  for (size_t I = 0; I < 10; ++I)
    EXPECT_EQ(Seen[I], I == 0 ? "first" : I == 9 ? "last" : I < Kept ? "kept" + std::to_string(I) : "") << I;
  TRec E = std::move(A);
  EXPECT_EQ(E.Texts[0], "first");
  EXPECT_EQ(E.Texts[9], "last");
  D = B;
  EXPECT_FALSE(D.Texts.Held());
  EXPECT_EQ(std::as_const(D).Texts[9], "");
  EXPECT_EQ(std::as_const(D).Texts[0], "");
}

TEST_F(ReplayBytes, RecordTextsReadTheSameHeldOrNotAndCopyDeeply) {
  TextsReadTheSameHeldOrNotAndCopyDeeply<TRpRegion>(0);
  TextsReadTheSameHeldOrNotAndCopyDeeply<TRpGroup>(3);
}

// Read back, a group's list is made only for a text written apart, and its kept texts are its own.
TEST_F(ReplayBytes, GroupTextsReadBackInPlaceOrApart) {
  TReplay A;
  for (int32_t K = 0; K < 4; ++K) {
    TRpGroup& G = A.Initial.Groups.Items.emplace_back();
    G.UID = K;
    G.Ints[0] = 4 - K;  // written in the reverse order
    for (size_t I = 0; I < 3; ++I) G.Texts[I] = std::string(static_cast<size_t>(K) * 7 + I, 'a' + static_cast<char>(I));
    if (K % 2 == 1) G.Texts[3 + static_cast<size_t>(K)] = "apart" + std::to_string(K);
  }
  const std::string Bytes = A.ToBytes();
  ASSERT_EQ(Bytes, RefBytes(A));
  TReplay L;
  ASSERT_TRUE(L.FromBytes(Bytes, false, "test", "test.rpl"));
  ASSERT_EQ(L.Initial.Groups.Items.size(), 4u);
  for (int32_t K = 0; K < 4; ++K) {
    SCOPED_TRACE(K);
    const TRpGroup& G = L.Initial.Groups.Items[static_cast<size_t>(3 - K)];
    EXPECT_EQ(G.UID, K);
    EXPECT_EQ(G.Texts.Held(), K % 2 == 1);
    for (size_t I = 0; I < 10; ++I)
      EXPECT_EQ(G.Texts[I], I < 3                                 ? std::string(static_cast<size_t>(K) * 7 + I, 'a' + static_cast<char>(I))
                            : K % 2 == 1 && I == 3 + static_cast<size_t>(K) ? "apart" + std::to_string(K)
                                                                            : "");
  }
  EXPECT_EQ(L.ToBytes(), Bytes);
}

// Structure lists and pictures read back as written when shots and records repeat them, hold
// texts of one size that differ, or change from shot to shot; equal texts are held once, and a
// record given another text leaves the others as they were.
TEST_F(ReplayBytes, RepeatedTextsReadBackAsWrittenAndHeldOnce) {
  const std::string Lists[] = {"{StrucList}\r\n0\r\n{/StrucList}\r\n", "{StrucList}\r\n1\r\n{/StrucList}\r\n",
                               "", "x", std::string(40, 'a'), std::string(40, 'b')};
  const std::string Pictures[] = {"Unit_HQ_Corps.png", "Unit_HQ_Army.png", "Unit_Inf_Div.png", "", "Unit_Cav_Div.png"};
  TMaker M(5);
  TReplay A;
  for (int32_t Shot = 0; Shot < 6; ++Shot) {
    TReplayItem& I = Shot == 0 ? A.Initial : *A.Items.emplace_back(std::make_unique<TReplayItem>(&A));
    // Some shots hold fewer regions than the one before, some more.
    for (size_t R = 0, N = 3 + static_cast<size_t>(Shot * 5 % 7); R < N; ++R) {
      TRpRegion& Rg = I.Regions.Items.emplace_back();
      Rg.UID = static_cast<int32_t>(R);
      Rg.Structures = Lists[M.Below(3) == 0 ? M.Below(std::size(Lists)) : R % std::size(Lists)];
    }
    for (size_t G = 0, N = M.Below(9); G < N; ++G) {
      TRpGroup& Gr = I.Groups.Items.emplace_back();
      Gr.UID = static_cast<int32_t>(G);
      Gr.Ints[0] = static_cast<int32_t>(M.Below(3));
      Gr.Picture = Pictures[M.Below(2) == 0 ? 0 : M.Below(std::size(Pictures))];
    }
  }
  const std::string Bytes = A.ToBytes();
  TReplay Ref, L;
  ASSERT_TRUE(RefRead(Bytes, Ref));
  ASSERT_TRUE(L.FromBytes(Bytes, false, "test", "test.rpl"));
  ASSERT_EQ(Dump(L), Dump(Ref));
  std::map<std::string, const std::string*> Held;
  size_t Texts = 0;
  const auto Once = [&](const TRpText& T) {
    if (T.empty()) return;
    ++Texts;
    const auto [It, New] = Held.emplace(T.Str(), &T.Str());
    EXPECT_EQ(It->second, &T.Str()) << T.Str();
  };
  std::vector<const TReplayItem*> Shots{&L.Initial};
  for (const auto& I : L.Items) Shots.push_back(I.get());
  for (const TReplayItem* I : Shots) {
    for (const TRpRegion& R : I->Regions.Items) Once(R.Structures);
    for (const TRpGroup& G : I->Groups.Items) Once(G.Picture);
  }
  EXPECT_GT(Texts, Held.size() + 10);

  // The first region's list is held by others: giving it another changes only that record.
  L.Initial.Regions.Items[0].Structures = std::string("changed");
  Ref.Initial.Regions.Items[0].Structures = std::string("changed");
  EXPECT_EQ(Dump(L), Dump(Ref));
}

// Replays of several megabytes: random shots, and texts longer than the reader's window of a
// megabyte standing anywhere in the file, so that records, strings and texts cross from one
// window to the next at every kind of place.
std::unique_ptr<TReplay> LargeReplay(uint32_t Seed) {
  TMaker M(Seed);
  auto R = M.Replay(0, 0);
  for (int32_t Shot = 0; Shot < 12; ++Shot) {
    auto I = std::make_unique<TReplayItem>(R.get());
    M.Item(*I, 300);
    if (Shot % 4 == 1 && !I->Regions.Items.empty())
      I->Regions.Items[M.Below(I->Regions.Items.size())].Structures = std::string((1 << 20) + M.Below(9), 's');
    if (Shot % 4 == 2 && !I->Groups.Items.empty())
      I->Groups.Items[M.Below(I->Groups.Items.size())].Name = std::string((3 << 20) / 2 + M.Below(9), 'n');
    R->Items.push_back(std::move(I));
  }
  return R;
}

size_t Occurrences(const std::string& Log, const std::string& What) {
  size_t N = 0;
  for (size_t At = Log.find(What); At != std::string::npos; At = Log.find(What, At + 1)) ++N;
  return N;
}

// A file that reads well is read straight from the file, as its bytes read: across windows,
// with texts larger than a window, and with the days told.
TEST_F(ReplayBytes, GoodFilesReadFromTheFileAsTheirBytesRead) {
  for (uint32_t Seed = 1; Seed <= 4; ++Seed) {
    SCOPED_TRACE(Seed);
    const std::string Bytes = LargeReplay(Seed)->ToBytes();
    ASSERT_GT(Bytes.size(), size_t{3} << 20);
    Write("r.rpl", Bytes);
    TReplay Ref, Good, Loaded;
    ASSERT_TRUE(Ref.FromBytes(Bytes, false, "test", "test.rpl"));
    const int32_t Days = ReplayLastDay;
    ReplayLastDay = -7;
    ASSERT_TRUE(Good.LoadGood(P("r.rpl")));
    EXPECT_EQ(ReplayLastDay, Days);
    ASSERT_EQ(Dump(Good), Dump(Ref));
    ASSERT_TRUE(Loaded.Load(P("r.rpl")));
    ASSERT_EQ(Dump(Loaded), Dump(Ref));
  }
  EXPECT_EQ(AllLog(), "");
}

// Any other file is left to the whole reading: the replay as it was and nothing reported by the
// first try, then the same replay, answer and reports as reading the bytes give.
TEST_F(ReplayBytes, OtherFilesReadAsTheirBytesRead) {
  const std::string Bytes = LargeReplay(9)->ToBytes();
  // What a reading reports, without the lines' times, the reporter's count of errors in a short
  // time started again.
  const auto Reported = [this](const auto& Read) {
    ResetReporterState();
    const size_t At = AllLog().size();
    Read();
    std::string Lines;
    const std::string Log = AllLog().substr(At);
    for (size_t From = 0, To; From < Log.size(); From = To + 1) {
      To = std::min(Log.find('\n', From), Log.size());
      const size_t Text = Log.find("  ", From);
      Lines += Log.substr(Text < To ? Text : From, To + 1 - (Text < To ? Text : From));
    }
    return Lines;
  };
  // The reports of reading the bytes.
  const auto Both = [&](const std::string& File, const std::string& Label) {
    SCOPED_TRACE(Label);
    Write("f.rpl", File);
    TReplay Before, Tried, Loaded, Ref;
    bool Good = false, Ok = false, LoadOk = false;
    const std::string TriedLog = Reported([&] { Good = Tried.LoadGood(P("f.rpl")); });
    const std::string RefLog = Reported([&] { Ok = Ref.FromBytes(File, false, "TReplay.Load", P("f.rpl")); });
    EXPECT_EQ(Reported([&] { LoadOk = Loaded.Load(P("f.rpl")); }), RefLog);
    EXPECT_EQ(LoadOk, Ok);
    EXPECT_EQ(Dump(Loaded), Dump(Ref));
    if (Good) {
      EXPECT_TRUE(Ok);
      EXPECT_EQ(Dump(Tried), Dump(Ref));
      EXPECT_EQ(TriedLog, RefLog);
    } else {
      EXPECT_EQ(Dump(Tried), Dump(Before));
      EXPECT_EQ(TriedLog, "");
    }
    return RefLog;
  };
  TMaker M(3);
  for (size_t N : {size_t{0}, size_t{3}, size_t{4}, size_t{40}, (size_t{1} << 20) - 2, (size_t{1} << 20) + 3,
                   Bytes.size() / 2 + M.Below(99), Bytes.size() - 1})
    Both(Bytes.substr(0, N), "cut at " + std::to_string(N));
  for (uint32_t K = 0; K < 10; ++K) {
    std::string Bad = Bytes;
    for (size_t D = M.Below(3) + 1; D-- > 0;) Bad[12 + M.Below(Bad.size() - 12)] = static_cast<char>(M.Int());
    Both(Bad, "damaged " + std::to_string(K));
  }
  std::string Version = Bytes;
  Version[4] = 3;
  Both(Version, "another version");
  Both(Bytes + "trailing", "bytes after the shots");

  // Battle texts that report: once each, in their order, the file whole or cut.
  TReplay Battles;
  TMaker B(4);
  B.Item(Battles.Initial, 3);
  Battles.Initial.Battles.Texts = {"1|2|3", "", "4|5|6"};
  const std::string Reporting = Battles.ToBytes();
  // Whole, both texts report (the first try too, and only once); cut in the last, the first.
  EXPECT_EQ(Occurrences(Both(Reporting, "battles"), "[Error    ]  TBattleSummary"), 2u);
  EXPECT_EQ(Occurrences(Both(Reporting.substr(0, Reporting.size() - 1), "battles cut"), "[Error    ]  TBattleSummary"), 1u);
}

// A replay whose first shot holds records gains the file's as reading the bytes adds them.
TEST_F(ReplayBytes, AFileLoadedOverAReplayAddsAsItsBytesAdd) {
  const std::string Bytes = LargeReplay(11)->ToBytes();
  Write("r.rpl", Bytes);
  TReplay Twice, Ref;
  ASSERT_TRUE(Twice.Load(P("r.rpl")));
  EXPECT_FALSE(Twice.LoadGood(P("r.rpl")));
  ASSERT_TRUE(Twice.Load(P("r.rpl")));
  ASSERT_TRUE(Ref.FromBytes(Bytes, false, "test", "test.rpl"));
  ASSERT_TRUE(Ref.FromBytes(Bytes, false, "test", "test.rpl"));
  EXPECT_EQ(Dump(Twice), Dump(Ref));
}

// A string's length is bounded by the bytes left and nothing else: lengths at, just under and
// just over what the file holds after them, read from bytes and from the file (where the text is
// longer than a window, so that the window is asked to grow to the file's end and past it), are
// refused or read as the plain reading reads them.
TEST_F(ReplayBytes, StringLengthsNearTheBytesLeftReadAsThePlainReadingReadsThem) {
  for (const size_t Long : {size_t{10}, (size_t{1} << 20) + 5}) {
    TMaker M(13);
    auto R = M.Replay(2, 3);
    auto Last = std::make_unique<TReplayItem>(R.get());
    Last->Regions.Items.emplace_back().Name = "only";
    Last->Groups.Items.emplace_back().Texts[9] = std::string(Long, 'z');
    R->Items.push_back(std::move(Last));
    const std::string Bytes = R->ToBytes();
    // The file ends with the text's length, its bytes and the last shot's count of battles.
    const size_t At = Bytes.size() - 4 - Long - 4;
    const int64_t L = static_cast<int64_t>(Long);
    for (const int64_t Told : {L, L - 1, L + 1, L + 3, L + 4, L + 5, L + 8, int64_t{0}, int64_t{-1}, int64_t{INT_MAX},
                               int64_t{INT_MIN}}) {
      SCOPED_TRACE(std::to_string(Long) + " told " + std::to_string(Told));
      std::string File = Bytes;
      std::string Len;
      RefInt(Len, static_cast<int32_t>(Told));
      File.replace(At, 4, Len);
      TReplay Ref, Read, Good, Loaded;
      const bool Ok = RefRead(File, Ref);
      EXPECT_EQ(Ok, Told == L);
      ASSERT_EQ(Read.FromBytes(File, false, "test", "test.rpl"), Ok);
      Write("s.rpl", File);
      ASSERT_EQ(Good.LoadGood(P("s.rpl")), Ok);
      ASSERT_EQ(Loaded.Load(P("s.rpl")), Ok);
      if (Ok) {
        EXPECT_EQ(Dump(Read), Dump(Ref));
        EXPECT_EQ(Dump(Good), Dump(Ref));
        EXPECT_EQ(Dump(Loaded), Dump(Ref));
      }
    }
  }
}

class ReplayShot : public gamefiletest::TSampleModuleTest {
protected:
  void LoadSample() {
    std::string Why;
    const std::string Module = std::string(QOR_SOURCE_DIR) + "/data/MXB/";
    ASSERT_TRUE(LoadModuleForGame(Module, Why)) << Why;
    ASSERT_TRUE(GameSim->LoadFromFile(Module + "Saves/MXB_Sample.hst")) << AllLog();
  }
};

// Each region's structure list is recorded as its own lines, each closed by CR LF.
TEST_F(ReplayShot, RecordsEachRegionsStructuresAsTheListsLines) {
  ASSERT_NO_FATAL_FAILURE(LoadSample());
  TRegionCmns& Cmns = *GameSim->RegionCmns;
  TFaction* F = GameSim->Factions->Get(0);
  ASSERT_NE(F, nullptr);
  TReplayItem Shot;
  Shot.TakeShot(3, *F, Cmns);
  EXPECT_EQ(Shot.Day, 3);
  int32_t WithStructures = 0, Regions = 0;
  for (int32_t R = 0; R < Cmns.Count(); ++R) {
    TRegionCmn* C = Cmns.Get(R);
    if (!C) continue;
    const TRpRegion* Rec = Shot.Regions.Get(Regions++);
    ASSERT_NE(Rec, nullptr);
    ASSERT_EQ(Rec->UID, R);
    std::string Expected;
    if (C->Structures) {
      TStringList L;
      C->Structures->Serialize(&L);
      for (int32_t I = 0; I < L.Count(); ++I) Expected += L[I] + "\r\n";
      if (C->Structures->Count() > 0) ++WithStructures;
    }
    ASSERT_EQ(Rec->Structures, Expected) << "region " << R;
  }
  EXPECT_EQ(static_cast<size_t>(Regions), Shot.Regions.Items.size());
  EXPECT_GT(WithStructures, 0);
}

// On the sample, with land and sea forces and regions seen apart on land and at sea, every faction's shot
// hides the regions and records the stacks that the region and stack queries give one by one; so
// it does again with every faction concealing its stacks and half of them played by the computer
// with a detection bonus, so that some stacks are seen only through those terms.
TEST_F(ReplayShot, HidesAndShowsWhatTheQueriesAnswerForEveryFaction) {
  ASSERT_NO_FATAL_FAILURE(LoadSample());
  TRegionCmns& Cmns = *GameSim->RegionCmns;
  int32_t Apart = 0, Seen = 0, ByTerms = 0;
  const auto CheckShots = [&] {
    for (int32_t K = 0; K < GameSim->Factions->Count(); ++K) {
      TFaction* F = GameSim->Factions->Get(K);
      SCOPED_TRACE(K);
      TReplayItem Shot;
      Shot.TakeShot(1, *F, Cmns);
      ASSERT_EQ(Shot.Regions.Items.size(), static_cast<size_t>(Cmns.Count()));
      for (int32_t R = 0; R < Cmns.Count(); ++R) {
        const int32_t Land = Cmns.GetDetectValueWithAdj(R, F, 0), Sea = Cmns.GetDetectValueWithAdj(R, F, 2);
        const bool Hidden = Land <= 0 && Sea <= 0;
        Apart += Land != Sea ? 1 : 0;
        ASSERT_EQ(Shot.Regions.Get(R)->Hidden, Hidden) << R;
        std::vector<int32_t> Expected;
        if (!Hidden)
          for (TGroup* G : Cmns.Get(R)->Groups)
            if (G->GetFaction() == F || G->IsSeenBy(F, G->GetWeather())) {
              Expected.push_back(G->UID);
              if (G->GetFaction() != F && Cmns.GetDetectValueWithAdj(R, F, G->GetKind()) < G->GetHideValue(0)) ++ByTerms;
            }
        std::vector<int32_t> Recorded = Shot.Groups.GetRegionGroups(R);
        std::sort(Recorded.begin(), Recorded.end());
        std::sort(Expected.begin(), Expected.end());
        ASSERT_EQ(Recorded, Expected) << R;
        Seen += static_cast<int32_t>(Expected.size());
      }
    }
  };
  ASSERT_NO_FATAL_FAILURE(CheckShots());
  EXPECT_GT(Apart, 0) << "no region is seen apart on land and at sea";
  EXPECT_GT(Seen, 0);
  const int32_t Bonus = AIDetectBonus;
  AIDetectBonus = 1;
  ByTerms = 0;
  for (int32_t K = 0; K < GameSim->Factions->Count(); ++K) {
    TFaction* F = GameSim->Factions->Get(K);
    F->AILevel = K % 2;
    F->TheaterConcealment.assign(static_cast<size_t>(Theaters ? Theaters->Count() : 0), {-2, -1, -3, -2, -1, -2, -1});
  }
  CheckShots();
  AIDetectBonus = Bonus;
  EXPECT_GT(ByTerms, 0) << "no stack is seen through the concealment or the computer's bonus alone";
}

// A shot's room for its stack records is taken once, for the stacks standing where the viewer
// detects anything: a replay holds thirty-odd shots, so the room of a faction that sees little
// must not be sized by every stack of the world. A second shot into the same item keeps the first
// one's records ahead of its own.
TEST_F(ReplayShot, RoomForTheStacksIsThoseWhereTheViewerDetects) {
  ASSERT_NO_FATAL_FAILURE(LoadSample());
  TRegionCmns& Cmns = *GameSim->RegionCmns;
  size_t AllStacks = 0;
  for (int32_t R = 0; R < Cmns.Count(); ++R) AllStacks += Cmns.Get(R)->Groups.size();
  bool Fewer = false;
  for (int32_t K = 0; K < GameSim->Factions->Count(); ++K) {
    TFaction* F = GameSim->Factions->Get(K);
    SCOPED_TRACE(K);
    size_t Standing = 0;
    for (int32_t R = 0; R < Cmns.Count(); ++R)
      if (Cmns.GetDetectValueWithAdj(R, F, 0) > 0 || Cmns.GetDetectValueWithAdj(R, F, 2) > 0)
        Standing += Cmns.Get(R)->Groups.size();
    Fewer = Fewer || Standing < AllStacks;
    TReplayItem Shot;
    Shot.TakeShot(1, *F, Cmns);
    const std::vector<int32_t> First = [&] {
      std::vector<int32_t> U;
      for (const TRpGroup& G : Shot.Groups.Items) U.push_back(G.UID);
      return U;
    }();
    EXPECT_LE(First.size(), Standing);
    EXPECT_LE(Shot.Groups.Items.capacity(), Standing);
    Shot.TakeShot(2, *F, Cmns);
    ASSERT_EQ(Shot.Groups.Items.size(), 2 * First.size());
    for (size_t I = 0; I < First.size(); ++I) {
      EXPECT_EQ(Shot.Groups.Items[I].UID, First[I]) << I;
      EXPECT_EQ(Shot.Groups.Items[First.size() + I].UID, First[I]) << I;
    }
  }
  EXPECT_TRUE(Fewer) << "every faction detects something in every region holding stacks";
}

// The shots of one moment sharing what does not depend on the viewer record what each records
// alone, for every faction, in the order the host takes them; and the stacks several factions
// see are shared indeed.
TEST_F(ReplayShot, ShotsSharingTheirMomentRecordWhatEachRecordsAlone) {
  ASSERT_NO_FATAL_FAILURE(LoadSample());
  TRegionCmns& Cmns = *GameSim->RegionCmns;
  const auto Record = [](const TReplayItem& I) {
    std::string O;
    RefItem(O, I);
    for (const TRpRegion& R : I.Regions.Items) RefInt(O, R.Hidden);
    return O;
  };
  std::vector<std::string> Alone;
  for (int32_t K = 0; K < GameSim->Factions->Count(); ++K) {
    TReplayItem Shot;
    Shot.TakeShot(1, *GameSim->Factions->Get(K), Cmns);
    Alone.push_back(Record(Shot));
  }
  TShotDay Shared(Cmns);
  std::map<int32_t, int32_t> Seers;  // stack UID: factions recording it
  size_t Stacks = 0;
  for (int32_t K = 0; K < GameSim->Factions->Count(); ++K) {
    SCOPED_TRACE(K);
    TReplayItem Shot;
    Shot.TakeShot(1, *GameSim->Factions->Get(K), Cmns, &Shared);
    ASSERT_EQ(Record(Shot), Alone[static_cast<size_t>(K)]);
    for (const TRpGroup& G : Shot.Groups.Items) ++Seers[G.UID];
    Stacks += Shot.Groups.Items.size();
  }
  EXPECT_GT(Stacks, Seers.size()) << "no stack is seen by two factions";
  EXPECT_EQ(Criticals() + Errors(), 0) << AllLog();
}

}  // namespace
