// The "{Faction}" record: the plain integer and text lines, the member lines, replacement
// pools, messages, older short records, refused records, orders files read into request
// factions, and what a turn file of another faction may carry.
#include "faction_fixture.h"

#include "core/ZuProcUtils.h"

namespace {

using factiontest::TFactionTest;

// A record of NInts integer lines (line i holds i * 10 + 1, line 0 the UID) and the given
// text lines, then Extra lines, then the end tag.
std::string RecordText(int32_t UID, int32_t NInts, const std::vector<std::string>& Texts,
                       const std::vector<std::string>& Extra = {}) {
  // Nothing is padded, so 4 or 45 integers, or fewer than 65 texts, give the short records that
  // some tests need. With 60 integers, slot 30 holds 301, which the entrenchment test searches
  // for.
  std::string S = "{Faction}\r\n";
  for (int32_t I = 0; I < NInts; ++I) S += std::to_string(I == 0 ? UID : I * 10 + 1) + "\r\n";
  for (const std::string& T : Texts) S += T + "\r\n";
  for (const std::string& T : Extra) S += T + "\r\n";
  return S + "{/Faction}\r\n";
}

// The record lines of one message.
std::vector<std::string> EventLines(int32_t FactionUID, int32_t SubType, const std::string& Title) {
  TGameEventStruc R;
  R.FactionUID = FactionUID;
  R.SubType = SubType;
  R.Strings[0] = Title;
  TGameEvent E(R);
  TStringList L;
  E.Serialize(L);
  std::vector<std::string> V;
  // The two spaces are the indent that messages have inside a written faction record, so the
  // result can be passed to RecordText as Extra.
  for (int32_t I = 0; I < L.Count(); ++I) V.push_back("  " + L[I]);
  return V;
}

class RecordTest : public TFactionTest {};

TEST_F(RecordTest, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  TFaction* F = AddFaction(1);
  EXPECT_EQ(F->UID, FirstGameUID);
  EXPECT_EQ(F->GetFactionKind(), 0);
  EXPECT_EQ(F->TextLine[0], "About BBB");
  F->IntLine[ilSide] = 2;
  F->IntLine[ilEntrenchBase] = 2;
  F->IntLine[45] = -7;
  F->TextLine[1] = "$TipBBB";
  F->TextLine[28] = "10|20|30|40|50|Scorched1|Scorched2|Scorched3|Scorched4";
  F->TextLine[41] = "0|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|-1|PH1";
  F->Objectives.Add(12, 5);
  F->Resources.Add(3, 250);
  F->DismissKeys.Add(7, 2);
  F->NationalRegions.AddInt(12);
  F->AttackRules.Add("Rule one");
  F->AttackRules.Add("Rule two");
  F->FacVars.AddIntValues("Gain", {3, 4}, false);
  F->ActorPools.Add(5001, "x");
  F->SoldResources.FromText("2|50|1|-1|10|0|5&");
  // A pool is a name and 200 values. Setting the first and the last shows that the whole range
  // survives.
  TReplacementPool P;
  P.Name = "Infantry";
  P.Values[0] = 4;
  P.Values[199] = -1;
  F->ReplacementPools.push_back(P);
  F->ReplacementPools.push_back(TReplacementPool{"Empty", {}});  // all 0: not written
  TGameEventStruc R;
  R.FactionUID = F->UID;
  R.SubType = 37;
  R.Strings[2] = "1st Army";
  F->Events.Add(std::make_unique<TGameEvent>(R));

  // Comparing the two texts covers every line of the record, but a field lost in writing would be
  // missing from both. The single checks that follow guard against that.
  const std::string First = Write(*F);
  auto G = Read(First);
  ASSERT_NE(G, nullptr) << AllLog();
  EXPECT_EQ(Write(*G), First);
  EXPECT_EQ(G->UID, F->UID);
  EXPECT_EQ(G->GetName(), "Nation BBB");
  EXPECT_EQ(G->GetSide(), 2);
  EXPECT_EQ(G->IntLine[45], -7);
  EXPECT_EQ(G->Resources.GetValue(3), 250);
  EXPECT_EQ(G->Objectives.GetValue(12), 5);
  EXPECT_EQ(G->DismissKeys.GetValue(7), 2);
  ASSERT_EQ(G->AttackRules.Count(), 2);  // "|" before each entry adds no empty one
  EXPECT_EQ(G->AttackRules[1], "Rule two");
  EXPECT_EQ(G->FacVars.GetIntValue("Gain", 1, 0), 4);
  ASSERT_EQ(G->ReplacementPools.size(), 1u);
  EXPECT_EQ(G->ReplacementPools[0].Values[199], -1);
  ASSERT_EQ(G->Events.Count(), 1);
  EXPECT_EQ(G->Events.Get(0)->Name(), "1st Army");
  EXPECT_EQ(G->Events.FactionUID, F->UID);
  const std::vector<std::string> Lines = qortest::SplitLines(First);
  // One start tag, 60 integers, 65 texts, 35 lines for the message and one end tag make 162. Text
  // slot i is therefore at index 61 + i, an offset the other tests use too.
  ASSERT_EQ(Lines.size(), 1u + 60 + 65 + 35 + 1);
  EXPECT_EQ(Lines[61 + 13], "|Rule one|Rule two");
  // A blank entry is no entry: it would be lost from the end of the line.
  G->TextLine[tlAttackRules] = "| a ||b|  ";
  G->AttackRules.Clear();
  TStringList L;
  L.SetText(First);
  // The attack rules line alone is replaced, at index 74. Blank entries between and after the bars
  // are dropped, while " a " keeps its inner spaces.
  L.SetStrings(61 + 13, G->TextLine[tlAttackRules]);
  auto H = TFaction::CreateByUID(World->Factions.get(), G->UID);
  ASSERT_TRUE(H->UnSerialize(L));
  ASSERT_EQ(H->AttackRules.Count(), 2);
  EXPECT_EQ(H->AttackRules[0], " a ");
  EXPECT_EQ(Lines[61 + 29], "NULL");
  // The sum is 126, the first index after the texts, which fill 61 to 125.
  EXPECT_EQ(Lines[61 + 126 - 61], "  {Event}");
  EXPECT_EQ(Criticals() + Errors() + Warnings(), 0) << AllLog();
}

// A line counts as an integer when its trimmed text is a decimal number that fits 32 bits. The
// first line that does not is taken as text 0, and the remaining integer slots are left alone.
// "+5" passes as an integer line but is read as 0.
TEST_F(RecordTest, IntegerLinesAreReadWhileTheyAreNumeric) {
  struct TCase {
    const char* Line;
    bool Integer;
    int32_t Value;
  } Cases[] = {{" 17 ", true, 17}, {"-4", true, -4}, {"+5", true, 0}, {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"$1F", false, 0}, {"12a", false, 0}, {"", false, 0}};
  for (const TCase& C : Cases) {
    std::vector<std::string> Texts(65, "T");
    // Four integers fill slots 0 to 3, so the line inserted before the end tag falls on slot 4. In
    // the list it has index 5, because the start tag is at 0.
    std::string S = RecordText(FirstGameUID, 4, {});
    // Line 4 (integer slot 4) is the case; texts follow it.
    S.replace(S.find("{/Faction}"), 0, std::string(C.Line) + "\r\n" + "Text0\r\n");
    auto F = TFaction::CreateByUID(World->Factions.get(), FirstGameUID);
    // 99 appears in none of the cases, so finding it afterwards proves that the slot was not
    // written.
    F->IntLine[4] = 99;
    TStringList L;
    L.SetText(S);
    ASSERT_TRUE(F->UnSerialize(L)) << C.Line;
    if (C.Integer) {
      EXPECT_EQ(F->IntLine[4], C.Value) << C.Line;
      EXPECT_EQ(F->TextLine[0], "Text0") << C.Line;
      EXPECT_EQ(L[5], Trim(C.Line));  // stored back trimmed
    } else {
      EXPECT_EQ(F->IntLine[4], 99) << C.Line;  // not read: keeps its value
      EXPECT_EQ(F->TextLine[0], C.Line[0] ? C.Line : "") << C.Line;
    }
  }
}

TEST_F(RecordTest, AnOlderRecordOf45IntegerLinesLoads) {
  std::vector<std::string> Texts(65, "NULL");
  Texts[0] = "Described";
  Texts[12] = "4|80|";
  auto F = TFaction::CreateByUID(World->Factions.get(), 1000050);
  // These values mark the slots that a 45-line record does not reach. Slot 44 becomes 441 from the
  // file, while 45 to 59 must still hold 1045 to 1059.
  for (int32_t I = 45; I < 60; ++I) F->IntLine[static_cast<size_t>(I)] = 1000 + I;
  TStringList L;
  L.SetText(RecordText(1000050, 45, Texts) + "\r\n  \r\n");  // trailing blank lines go
  ASSERT_TRUE(F->UnSerialize(L)) << AllLog();
  EXPECT_EQ(F->UID, 1000050);
  EXPECT_EQ(F->IntLine[44], 441);
  EXPECT_EQ(F->IntLine[45], 1045);
  EXPECT_EQ(F->IntLine[59], 1059);
  EXPECT_EQ(F->TextLine[0], "Described");
  // Text 12 holds pairs of group and percentage. A group without a pair, and also -1, gives 100.
  EXPECT_EQ(F->GetLoyaltyPercentOfGroup(4), 80);
  EXPECT_EQ(F->GetLoyaltyPercentOfGroup(5), 100);
  EXPECT_EQ(F->GetLoyaltyPercentOfGroup(-1), 100);
  EXPECT_GE(cuUID, 1000051);  // new UIDs are drawn above it
  // Written back whole, and stable from then on.
  const std::string Once = Write(*F);
  // The short record grows to full length when written: 1 + 60 + 65 + 1 = 127 lines, with no
  // messages.
  EXPECT_EQ(qortest::SplitLines(Once).size(), 1u + 60 + 65 + 1);
  auto G = Read(Once);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(Write(*G), Once);
}

TEST_F(RecordTest, ATextHoldingABraceEndsTheTextsAndTheBlocksAreStillFound) {
  std::vector<std::string> Extra = EventLines(FirstGameUID, 37, "Merged");
  // The record has three texts instead of 65, followed directly by a message block. The brace
  // stops the reading of texts, slot 2 stays empty, and the block is found by its tag and not by
  // its position.
  auto F = Read(RecordText(FirstGameUID, 60, {"NULL", "  Tip  ", "Bad {text"}, Extra));
  ASSERT_NE(F, nullptr) << AllLog();
  EXPECT_EQ(F->TextLine[0], "");
  EXPECT_EQ(F->TextLine[1], "Tip");
  EXPECT_EQ(F->TextLine[2], "");
  ASSERT_EQ(F->Events.Count(), 1);
  EXPECT_EQ(F->Events.Get(0)->Title(), "Merged");
}

TEST_F(RecordTest, ATextThatCouldNotBeReadBackIsWrittenEmpty) {
  TFaction* F = AddFaction(0);
  F->TextLine[1] = "  padded  ";
  // Written as it is, the brace would end the texts on reading, and the line break in slot 8 would
  // push the later texts one slot on. "NULL" takes the place of both, so each later text keeps its
  // line.
  F->TextLine[7] = "a{b";
  F->TextLine[8] = "two\r\nlines";
  F->TextLine[9] = "kept";
  const std::vector<std::string> Lines = qortest::SplitLines(Write(*F));
  EXPECT_EQ(Lines[61 + 1], "padded");
  EXPECT_EQ(Lines[61 + 7], "NULL");
  EXPECT_EQ(Lines[61 + 8], "NULL");
  auto G = Read(Write(*F));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->TextLine[9], "kept");  // the texts after it are still in their places
}

TEST_F(RecordTest, ControlCharactersAndBlankVariablesDoNotMoveOnEveryReading) {
  std::vector<std::string> Texts(65, "NULL");
  // The literal has 7 characters, so a length of 8 takes in its terminating zero; with the zero
  // appended after it there are two. Each control character becomes one space, hence two spaces on
  // either side of "of".
  Texts[1] = std::string("Tip\x01\x02of", 8) + std::string(1, '\0') + "x";
  // Blank variables between the "&" signs are dropped, as is the pair 5001 with its blank value
  // below. One variable and one request are left, and a second writing gives the same text.
  Texts[21] = "&   &Gain|3|&&";
  Texts[19] = "5001|  |5002|x|";
  auto F = Read(RecordText(FirstGameUID, 60, Texts));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->TextLine[1], "Tip  of  x");
  ASSERT_EQ(F->FacVars.Count(), 1);
  EXPECT_EQ(F->FacVars.GetIntValue("Gain", 0, 0), 3);
  EXPECT_EQ(F->ActorRequests.Serialize(), "5002|x|");
  const std::string Once = Write(*F);
  EXPECT_EQ(Write(*Read(Once)), Once);
}

TEST_F(RecordTest, ReplacementFieldsMustHold201FieldsAPool) {
  auto Pools = [](int32_t NFields) {
    std::string S;
    // Every 201st field is a pool name, the others hold their index mod 7. The first value of the
    // second pool is at index 202, and 202 mod 7 is 6.
    for (int32_t I = 0; I < NFields; ++I) S += (I % 201 == 0 ? "Pool" + std::to_string(I / 201) : std::to_string(I % 7)) + "|";
    return S;
  };
  std::vector<std::string> Texts(65, "NULL");
  Texts[2] = Pools(402);
  auto F = Read(RecordText(FirstGameUID, 60, Texts));
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->ReplacementPools.size(), 2u);
  EXPECT_EQ(F->ReplacementPools[1].Name, "Pool1");
  EXPECT_EQ(F->ReplacementPools[1].Values[0], 6);  // field 203 holds 202 mod 7
  EXPECT_EQ(Warnings(), 0);

  // 400 is not a multiple of 201, so it cannot be told where a pool is cut short. All pools are
  // dropped and the text is cleared, with one warning, but the rest of the record still loads.
  Texts[2] = Pools(400);
  Texts[5] = "3|4|";
  F = Read(RecordText(FirstGameUID, 60, Texts));
  ASSERT_NE(F, nullptr);  // the rest is read
  EXPECT_TRUE(F->ReplacementPools.empty());
  EXPECT_TRUE(F->TextLine[2].empty());
  EXPECT_EQ(F->DismissList.Count(), 2);
  EXPECT_EQ(CountLines({"[Warning  ]", "TFaction.UnSerialize: Unexpected number of records in the replacement field:",
                        "Remplacements ignored for faction", "InvalidString"}),
            1)
      << AllLog();
}

TEST_F(RecordTest, StructuralFaultsRefuseTheRecord) {
  const std::string Good = RecordText(FirstGameUID, 60, {"A"});
  struct TCase {
    std::string Text;
    // The fragments that must appear together in one logged line.
    std::vector<std::string> Report;
  } Cases[] = {
      {"{Faction}\r\n", {"[Warning  ]", "TFaction.UnSerialize", "Faction (UID, Name):", "Too few entries", "1"}},
      {"{Fraction}" + Good.substr(9), {"[Warning  ]", "Wrong start tag, found:", "{Fraction}", "expected:", "{Faction}"}},
      {Good.substr(0, Good.size() - 12) + "\r\n\r\n", {"[Warning  ]", "Wrong end tag, found:", "A", "expected:", "{/Faction}"}},
  };
  for (const TCase& C : Cases) {
    // The count must be exactly 1 for each case, so reports from the case before have to go first.
    ClearLog();
    EXPECT_EQ(Read(C.Text), nullptr);
    EXPECT_EQ(CountLines(C.Report), 1) << AllLog();
  }
  TFaction F;
  EXPECT_FALSE(F.Loading);  // lowered also on failure
}

TEST_F(RecordTest, EntrenchmentBaseFromTheOptionWhenTheLevelIsZero) {
  cbtMaxEntrenchLevel = 3;
  std::string S = RecordText(FirstGameUID, 60, {});
  auto F = Read(S);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetEntrenchBase(), 301);  // line 30 as stored
  // The search includes the line breaks on both sides, 7 characters in all, so it matches a whole
  // line. With 0 in slot 30 the option value 3 is used instead.
  S = S.replace(S.find("\r\n301\r\n"), 7, "\r\n0\r\n");
  F = Read(S);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetEntrenchBase(), 3);
  EXPECT_EQ(F->GetMaxEntrenchLevel(), 3);
}

TEST_F(RecordTest, AnOrdersFileReadsIntoARequestFactionThatRemembersTheFileUID) {
  TFaction* F = AddFaction(0);
  F->IntLine[ilKind] = 0;
  const std::string Orders = Write(*F);
  TStringList L;
  L.SetText(Orders);
  // The peek functions take the UID and AI level straight from the lines, without building a
  // faction. Without integer lines, as further down, they return MinInt.
  EXPECT_EQ(TFaction::PeekUID(L), F->UID);
  EXPECT_EQ(TFaction::PeekAILevel(L), 0);
  TFactions Requests(World.get());
  // The request starts as 42 and with definition index 2. Reading replaces both with the file's
  // values, and FileFactionUID keeps the UID found there.
  auto R = TFaction::CreateByUID(&Requests, 42);
  R->IsRequest = true;
  R->IntLine[ilDefIndex] = 2;
  ASSERT_TRUE(R->UnSerialize(L));
  EXPECT_EQ(R->FileFactionUID, F->UID);
  EXPECT_EQ(R->UID, F->UID);
  EXPECT_EQ(R->GetDefIndex(), 0);
  // A record without a UID line leaves the request faction's UID at 0 and says so.
  L.SetText("{Faction}\r\nText\r\n{/Faction}\r\n");
  auto Q = TFaction::CreateByUID(&Requests, 42);
  Q->IsRequest = true;
  ASSERT_TRUE(Q->UnSerialize(L));
  EXPECT_EQ(Q->UID, 0);
  EXPECT_EQ(Q->FileFactionUID, -1);
  EXPECT_EQ(TFaction::PeekUID(L), MinInt);
  EXPECT_EQ(TFaction::PeekAILevel(L), MinInt);
  // Written while hosting with AI level -1: a warning, and the record is still written.
  World->Host.Resolving = true;
  R->AILevel = -1;
  EXPECT_FALSE(Write(*R).empty());
  EXPECT_EQ(CountLines({"[Warning  ]", "TFaction.Serialize", "Saving a request file while hosting."}), 1);
}

TEST_F(RecordTest, ATurnFileCarriesOnlyItsFactionsMessagesAndCredentials) {
  TFaction* X = AddFaction(0);
  TFaction* Y = AddFaction(1);
  World->CurrentFaction = Y;
  Password = "s3cret";
  Y->TextLine[tlGameKey] = "GAMEKEY-123";
  // Each faction gets two messages, one addressed to X and one to Y, so the counts below show
  // which were filtered out.
  for (TFaction* F : {X, Y})
    for (TFaction* To : {X, Y}) {
      TGameEventStruc R;
      R.FactionUID = To->UID;
      R.SubType = 72;
      F->Events.Add(std::make_unique<TGameEvent>(R));
    }
  // Y is the current faction, so writing its record also stores the hash of Password in its text
  // line. Write therefore changes the faction it is given, and Hash must be read after it.
  const std::string Full = Write(*Y);
  const std::string Hash = Y->TextLine[tlPassword];
  EXPECT_TRUE(IsPasswordHash(Hash));
  EXPECT_EQ(Full.find("s3cret"), std::string::npos);
  EXPECT_TRUE(CheckPassword("s3cret", Hash));
  EXPECT_FALSE(CheckPassword("s3creT", Hash));
  EXPECT_EQ(Write(*Y), Full);  // kept, not hashed again

  World->Host.WritingFactionUID = X->UID;  // X's turn file
  const std::vector<std::string> Other = qortest::SplitLines(Write(*Y));
  EXPECT_EQ(Other[61 + tlPassword], "NULL");
  EXPECT_EQ(Other[61 + tlGameKey], "NULL");
  EXPECT_EQ(std::count(Other.begin(), Other.end(), "  {Event}"), 1);
  // The message block starts at index 126, and the sixth line after its tag holds the UID of the
  // addressee.
  EXPECT_EQ(Other[1 + 60 + 65 + 6], "  " + std::to_string(X->UID));  // addressed to X
  const std::vector<std::string> Own = qortest::SplitLines(Write(*X));
  EXPECT_EQ(std::count(Own.begin(), Own.end(), "  {Event}"), 1);

  World->Host.WritingFactionUID = Y->UID;  // Y's own turn file keeps them
  const std::vector<std::string> Mine = qortest::SplitLines(Write(*Y));
  EXPECT_EQ(Mine[61 + tlPassword], Hash);
  EXPECT_EQ(Mine[61 + tlGameKey], "GAMEKEY-123");
  // FullWrite overrides the filter: WritingFactionUID is still Y, yet X's record keeps both
  // messages.
  World->Host.FullWrite = true;  // the host file holds everything
  const std::vector<std::string> HostFile = qortest::SplitLines(Write(*X));
  EXPECT_EQ(std::count(HostFile.begin(), HostFile.end(), "  {Event}"), 2);
}

TEST_F(RecordTest, APasswordReadInClearIsKeptOnlyAsItsHash) {
  // The hash is made while reading, before anything is written, so the clear text does not stay in
  // the faction.
  std::vector<std::string> Texts(65, "NULL");
  Texts[tlPassword] = "plain-pass";
  auto F = Read(RecordText(FirstGameUID, 60, Texts));
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(IsPasswordHash(F->TextLine[tlPassword]));
  EXPECT_TRUE(CheckPassword("plain-pass", F->TextLine[tlPassword]));
  EXPECT_EQ(Write(*F).find("plain-pass"), std::string::npos);
  // The player's changed option replaces the stored hash once.
  World->CurrentFaction = F.get();
  Password = "other";
  const std::string Old = F->TextLine[tlPassword];
  // Called for its effect on F: as F is now the current faction, writing stores the hash of the
  // new Password over the old one.
  Write(*F);
  EXPECT_NE(F->TextLine[tlPassword], Old);
  EXPECT_TRUE(CheckPassword("other", F->TextLine[tlPassword]));
  EXPECT_EQ(PlayerPasswordHash(), F->TextLine[tlPassword]);
  Password.clear();  // no password: no line
  Write(*F);
  EXPECT_TRUE(F->TextLine[tlPassword].empty());
}

TEST_F(RecordTest, ThePlayersViewComesFromTheMapOthersKeepTheirs) {
  TFaction* X = AddFaction(0);
  TFaction* Y = AddFaction(1);
  X->IntLine[ilViewX] = 5;
  X->IntLine[ilViewY] = 6;
  World->CurrentFaction = Y;
  World->ViewCenterX = 300;
  World->ViewCenterY = 400;
  World->TurnNumber = 12;
  // X is not the current faction and keeps its view of 5 and 6, while Y takes the map centre. The
  // turn number is entered in X as well.
  Write(*X);
  Write(*Y);
  EXPECT_EQ(X->IntLine[ilViewX], 5);
  EXPECT_EQ(Y->IntLine[ilViewX], 300);
  EXPECT_EQ(Y->IntLine[ilViewY], 400);
  EXPECT_EQ(X->GetTurn(), 12);
  // Reading the player's record outside hosting centres the map on its view.
  const std::string S = Write(*Y);
  // Moved away first, so that 300 can come only from the record being read.
  World->ViewCenterX = 0;
  auto G = Read(S);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(World->ViewCenterX, 300);
}

}  // namespace
