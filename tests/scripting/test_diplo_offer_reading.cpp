// The list of diplomatic items a faction may offer, against a plain reading of the rules over
// random worlds and option tables: every test read afresh for each option, every refusal's
// line written value by value, each condition event's tags, values and report name made for
// its run. The listing must give the same items in the same order, the same host-log lines,
// byte for byte, and ask for the same condition runs, also when a condition event changes
// the sender's prestige, its rulers or the pair's treaties between two options, and when a tag
// or an option's name is one the log writes as a path.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UDiplomacy.h"
#include "factions/UScriptLink.h"
#include "factions/UTreatyMatrix.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// ---- the plain reading -------------------------------------------------------------------------

bool HoldsAll(const TIntegerList& Wanted, const std::vector<int32_t>& Have) {
  // An empty Wanted passes at once. Order and duplicates do not matter: Wanted {7, 7} against Have
  // {8, 7} holds, since each wanted value is looked up on its own.
  for (int32_t W : Wanted.Items)
    if (std::find(Have.begin(), Have.end(), W) == Have.end()) return false;
  return true;
}

// One shared value is enough, so an empty list on either side gives false, where HoldsAll gives
// true for an empty Wanted.
bool HoldsAny(const TIntegerList& Unwanted, const std::vector<int32_t>& Have) {
  for (int32_t U : Unwanted.Items)
    if (std::find(Have.begin(), Have.end(), U) != Have.end()) return true;
  return false;
}

// A missing region table or an unknown region counts as not owned, so callers need no null checks
// of their own.
bool OwnedBy(const TRegionCmns* Cmns, int32_t RegionUID, const TFaction* F) {
  const TRegionCmn* C = Cmns ? Cmns->Fetch(RegionUID) : nullptr;
  return C && C->Owner == F;
}

// BySender picks which UID of the pending entry is compared with FactionUID. Kind and Parameters
// are not looked at, so one entry stands for the whole definition.
bool Pending(const TDiploItemList& L, bool BySender, int32_t FactionUID, int32_t DefUID) {
  for (const auto& P : L)
    if ((BySender ? P->FacSenderUID : P->FacRecipientUID) == FactionUID && P->DefUID == DefUID) return true;
  return false;
}

// A null faction, or one without a definition, reads as the empty tag and not as an error.
std::string TagOf(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : std::string();
}

// Takes the definitions in table order and tests each one for family, ratings, treaty lists,
// condition event and finally Kind; the first failed test ends that option. The order matters,
// because it decides which refusal is logged and whether the condition event runs at all. Ratings
// and prestige are read again for each option, while the pair's treaty definitions and the border
// are taken once and kept. Recipient must not be null, as the later steps dereference it.
void PlainList(TFaction& S, TFaction* Recipient, int32_t Family, bool SkipPending, TDiploItemList* Items) {
  Items->Clear();
  TWorld* W = S.GetWorld();
  const TDiplomacyDefList* Defs = W ? W->GetDiplomacyDefs() : nullptr;
  // The list has been emptied by now, so a world without definitions gives no items and no log
  // lines.
  if (!Defs) return;
  const TTreatyMatrix* Matrix = W->GetTreaties();
  const TRegionCmns* Cmns = W->RegionCmns.get();
  const std::string SenderTag = TagOf(&S), RecipientTag = TagOf(Recipient);
  auto Skip = [&](const TDiplomacyDef* D, const char* Why) {
    TDiplomacy::Log({"GetDiploItemList:", "Sender:", SenderTag, "Receiver:", RecipientTag, "DD:", D->UID, D->Name, Why},
                    sevReport, false);
  };
  auto Add = [&](const TDiplomacyDef* D, const std::string& Param) {
    TDiploItem* I = Items->NewItem(false);
    I->Name = D->Name;
    I->Kind = D->Kind;
    I->DefUID = D->UID;
    I->FacSenderUID = S.UID;
    I->FacRecipientUID = Recipient->UID;
    I->Parameters = Param;
  };
  // The pair's treaty definitions are a snapshot taken by the first option that has a MustHaveDI
  // or MustNotHaveDI list to test. If a later condition event adds a treaty of definition 7, those
  // two tests still work from the old snapshot, whereas kinds 4 and 12 ask the matrix afresh and
  // can list the new treaty.
  bool HaveTreatyDefs = false;
  std::vector<int32_t> TreatyDefs;
  auto PairTreatyDefs = [&]() -> const std::vector<int32_t>& {
    if (!HaveTreatyDefs && Matrix) {
      TDiploItemRefs L;
      Matrix->GetTreatyList(S.UID, Recipient->UID, L);
      for (const TDiploItem* T : L.Items) TreatyDefs.push_back(T->DefUID);
    }
    // Set even when there is no matrix, so the empty list then stands as the answer for the rest
    // of the listing.
    HaveTreatyDefs = true;
    return TreatyDefs;
  };
  bool HaveBorder = false;
  TIntList Border;
  // Worked out by the first kind 3 option and reused by later ones. It starts from the sender's
  // national regions that the sender still owns, then drops those without a link to a national
  // region that the recipient still owns.
  auto SenderBorder = [&]() -> const TIntList& {
    if (HaveBorder) return Border;
    HaveBorder = true;
    const TIntList& SenderNat = S.GetNationalRgns();
    for (int32_t I = 0; I < SenderNat.Count(); ++I)
      if (OwnedBy(Cmns, SenderNat.GetInt(I), &S)) Border.AddInt(SenderNat.GetInt(I));
    if (Border.Count() == 0) return Border;
    std::vector<int32_t> Theirs;
    const TIntList& RecipientNat = Recipient->GetNationalRgns();
    for (int32_t I = 0; I < RecipientNat.Count(); ++I)
      if (OwnedBy(Cmns, RecipientNat.GetInt(I), Recipient)) Theirs.push_back(RecipientNat.GetInt(I));
    const TRegionDefs* Map = GetRegionDefs();
    // Runs from the end because Delete moves the later entries down; a forward loop would step
    // over the entry after each deletion.
    for (int32_t I = Border.Count() - 1; I >= 0; --I) {
      bool Linked = false;
      // Without a region map nothing counts as linked, so the border ends up empty.
      for (size_t J = 0; J < Theirs.size() && !Linked && Map; ++J)
        Linked = Map->RegionAreLinked(Border.GetInt(I), Theirs[J], false, false);
      if (!Linked) Border.Delete(I);
    }
    return Border;
  };
  // Created by the first option with a condition and kept for the rest of this listing, so a
  // listing without conditions makes no engine.
  std::unique_ptr<TScriptRunner> Engine;
  for (int32_t N = 0; N < Defs->Count(); ++N) {
    const TDiplomacyDef* D = Defs->Get(N);
    // The wildcard works both ways: asking for dfAll takes every definition, and a definition of
    // family dfAll fits every request. This refusal logs the two family numbers as well, which is
    // why it does not go through Skip.
    if (!(Family == dfAll || D->Family == Family || D->Family == dfAll)) {
      TDiplomacy::Log({"GetDiploItemList:", "Sender:", SenderTag, "Receiver:", RecipientTag, "DD:", D->UID, D->Name,
                       "Skipped: Wrong DI Family", Family, D->Family},
                      sevReport, false);
      continue;
    }
    // The three ratings have to be read here and not before the loop, since the condition event of
    // an earlier option may have changed the ruler.
    if (S.GetImperialism() < D->MinImperialism) {
      Skip(D, "Skipped: Imperialism of faction ruler too low.");
      continue;
    }
    if (S.GetDiplomacy() < D->MinDiplomacy) {
      Skip(D, "Skipped: Diplomacy of faction ruler too low.");
      continue;
    }
    if (S.GetAdministration() < D->MinAdministration) {
      Skip(D, "Skipped: Administration of faction ruler too low.");
      continue;
    }
    // The Count test comes first so that an option without a list does not trigger the treaty
    // snapshot. Taking it earlier could miss a treaty that a condition event adds in between, and
    // so change the result.
    if (D->MustHaveDI.Count() > 0 && !HoldsAll(D->MustHaveDI, PairTreatyDefs())) {
      Skip(D, "Skipped: MustHaveDI");
      continue;
    }
    if (D->MustNotHaveDI.Count() > 0 && HoldsAny(D->MustNotHaveDI, PairTreatyDefs())) {
      Skip(D, "Skipped: MustNotHaveDI");
      continue;
    }
    // Text made up of blanks only counts as no condition. The trimmed copy serves this test alone;
    // the event is run with the text as it was written.
    if (!Trim(D->ComplexConditions).empty()) {
      // The event answers through this global. Clearing it before each run means that a missing
      // engine, or an event that sets nothing, refuses the option and does not inherit the
      // previous answer.
      DiploItemEnabled = false;
      if (!Engine && MakeScriptEngine) Engine = MakeScriptEngine(*W);
      if (Engine)
        Engine->TriggerCondition(D->TemplateFile, D->ComplexConditions, {"*FacTagSender*", "*FacTagRecipient*"},
                                 {SenderTag, RecipientTag},
                                 DICondReportPrefix + "_" + SenderTag + IntToText(D->UID) + "DICond");
      if (!DiploItemEnabled) {
        Skip(D, "Skipped: Complex Condition evaluated as false.");
        continue;
      }
    }
    // From here on the kind decides how many items an option gives: none, one, or one for each
    // treaty or region, whose UID then goes into Parameters as text.
    switch (D->Kind) {
      case 0:
      case 7:
      case 8:
      case 11:
        Add(D, std::string());
        break;
      case 2: {
        // Equal prestige is refused too: 20 against 20 fails, while a sender with 30 against a
        // recipient with 20 goes on to the region test.
        if (Recipient->GetVP() >= S.GetVP()) {
          Skip(D, "Skipped: Recipient has same or more Prestige than Sender.");
          break;
        }
        TIntList Owned;
        if (Cmns) Cmns->GetOwnedRegions(Recipient->UID, Owned);
        // Starts true, so a recipient that owns no regions passes this test.
        bool All = true;
        for (int32_t I = 0; I < Owned.Count() && All; ++I)
          All = S.IsNationalRegion(Owned.GetInt(I)) || S.GetClaimedRgns().Contains(Owned.GetInt(I), false);
        if (!All) {
          Skip(D, "Skipped: Not all regions National or Claimed.");
          break;
        }
        Add(D, std::string());
        break;
      }
      case 3: {
        const TIntList& A = SenderBorder();
        // Unlike kind 2, this kind adds no log line when it gives nothing, either here or below
        // the 24 points.
        if (A.Count() == 0 || !Cmns) break;
        if (Cmns->GetUnitsCmdCostInRegions(A, S.UID, 0, 0) >= 24) Add(D, std::string());
        break;
      }
      case 4:
        if (const TIntegerList* T = Matrix ? Matrix->GetTreatyUIDs(S.UID, Recipient->UID) : nullptr)
          for (int32_t U : T->Items) Add(D, IntToText(U));
        break;
      case 6:
        // Lists the recipient's treaties with third factions, in the order of the sender's faction
        // list. The pair's own treaties belong to kind 4.
        if (Matrix && S.Owner)
          for (const auto& F : *S.Owner) {
            if (F.get() == &S || F.get() == Recipient) continue;
            if (const TIntegerList* T = Matrix->GetTreatyUIDs(Recipient->UID, F->UID))
              for (int32_t U : T->Items) Add(D, IntToText(U));
          }
        break;
      case 5:
        // This looks at the requested family, not at the option's own. An option that came through
        // by the wildcard still gives nothing unless family 1 was asked for.
        if (Family == 1) {
          const TIntList& Claimed = S.GetClaimedRgns();
          for (int32_t I = 0; I < Claimed.Count(); ++I)
            if (OwnedBy(Cmns, Claimed.GetInt(I), Recipient)) Add(D, IntToText(Claimed.GetInt(I)));
        }
        break;
      case 12:
        // Same source as kind 4, narrowed to treaties whose Kind is 13; a UID that the matrix
        // cannot resolve is passed over.
        if (const TIntegerList* T = Matrix ? Matrix->GetTreatyUIDs(S.UID, Recipient->UID) : nullptr)
          for (int32_t U : T->Items)
            if (const TDiploItem* Treaty = Matrix->GetTreaty(U); Treaty && Treaty->Kind == 13) Add(D, IntToText(U));
        break;
      default:
        // Kind 9, which the random tables contain, ends here: no item and no log line.
        break;
    }
  }
  // Drops what is already pending between the two, first from the sender's list and then from the
  // recipient's. As only the definition is compared, one pending entry removes every item of that
  // option, even if kind 4 had listed three treaties under it.
  if (SkipPending) {
    for (int32_t I = Items->Count() - 1; I >= 0; --I)
      if (Pending(S.PendingItems, false, Recipient->UID, Items->Get(I)->DefUID)) Items->Delete(I);
    for (int32_t I = Items->Count() - 1; I >= 0; --I)
      if (Pending(Recipient->PendingItems, true, S.UID, Items->Get(I)->DefUID)) Items->Delete(I);
  }
}

// ---- condition events that change the world ------------------------------------------------------

// What a condition event named "C<k>" does: answer yes or no, and first set the sender's
// prestige or ruler ratings, or add or take away a treaty between the pair.
struct TCondition {
  bool Enable = true;
  // Negative means leave alone, so that 0 remains a prestige an event can set.
  int32_t SetVP = -1;
  int32_t SetRating = -1;  // the ratings of the sender's only ruler: this, one more, one less
  int32_t AddTreatyKind = 0;  // 4 or 13: a treaty of the pair (fixed UID), unless there
  bool DropTreaty = false;    // the treaties that conditions added
};

// Shared by the fixture and the script runner. The engine factory is a plain function that is
// handed nothing but the world, so the runner finds its orders here and leaves its records here.
struct TConditionWorld {
  TGameSim* G = nullptr;
  // Indexed by the number in the event's name, so "C4" runs the fifth entry.
  std::vector<TCondition> Conditions;
  std::vector<int32_t> Added;  // the UIDs of the treaties conditions added
  // Prepare sets this back before each run. These UIDs show up in the Parameters of treaty items,
  // so the two runs must hand out the same numbers to compare equal.
  int32_t NextUID = 900000;
  // Every run as it was asked for: file, event, tags, values and report name.
  std::vector<std::string> Calls;
};

TConditionWorld& Conds() {
  static TConditionWorld C;
  return C;
}

// Events receive tags and not pointers, so the faction is found by its current tag, including any
// backslashes put in front. The first match wins, so tags have to differ between factions.
TFaction* ByTag(TGameSim& G, const std::string& Tag) {
  for (const auto& F : *G.Factions)
    if (TagOf(F.get()) == Tag) return F.get();
  return nullptr;
}

// Stands in for the script engine in both runs. Only TriggerEvent does work: it records the
// request, applies the numbered TCondition and gives the answer through DiploItemEnabled.
class TChangingConditions : public TScriptRunner {
public:
  bool LoadFromFile(const std::string&) override { return false; }
  int32_t Parse(const std::string&) override { return 0; }
  void TriggerEvent(const std::string& File, const std::string& EventName, const std::vector<std::string>& Tags,
                    const std::vector<std::string>& Values, const std::string& Report) override {
    TConditionWorld& C = Conds();
    // The tag count goes in ahead of the joined tags and values, so that a tag moved over to the
    // values still shows as a difference.
    std::string Call = "condition: " + File + "|" + EventName + "|" + std::to_string(Tags.size());
    for (const std::string& T : Tags) Call += "|" + T;
    for (const std::string& V : Values) Call += "|" + V;
    C.Calls.push_back(Call + "|" + Report);
    // The name may carry a leading blank: for " C12" the C is at 1, the rest is "12", and entry 12
    // is used. An index out of range throws from at().
    const TCondition& K = C.Conditions.at(static_cast<size_t>(std::stoi(EventName.substr(EventName.find('C') + 1))));
    TFaction* S = ByTag(*C.G, Values.at(0));
    TFaction* R = ByTag(*C.G, Values.at(1));
    ASSERT_TRUE(S && R);
    if (K.SetVP >= 0) S->SetVP(K.SetVP);
    if (K.SetRating >= 0) {
      TRulerItem* Ruler = S->Rulers.Get(0);
      // A SetRating of 5 gives Imperialism 5, Diplomacy 6 and Administration 4. The test draws 2
      // to 8, which keeps all three within 1 to 9, the span of the options' minimums.
      Ruler->Imperialism = K.SetRating;
      Ruler->Diplomacy = K.SetRating + 1;
      Ruler->Administration = K.SetRating - 1;
    }
    if (K.AddTreatyKind > 0) {
      auto T = std::make_unique<TDiploItem>(nullptr, false);
      T->UID = C.NextUID++;
      T->State = 4;
      T->Kind = K.AddTreatyKind;
      // Definition 7 is one of the two that the random MustHaveDI and MustNotHaveDI lists draw
      // from, so an added treaty can matter to those tests.
      T->DefUID = 7;
      T->Participants.Add(S->UID);
      T->Participants.Add(R->UID);
      // The UID is noted before AddTreaty is given the owning pointer, so T is not read after the
      // call.
      C.Added.push_back(T->UID);
      C.G->Treaties->AddTreaty(T);
    }
    if (K.DropTreaty) {
      // Removes only what conditions added. The treaties generated for the seed must survive,
      // because Prepare has no copy from which to restore them.
      for (int32_t U : C.Added) C.G->Treaties->DeleteTreaty(U);
      C.Added.clear();
    }
    DiploItemEnabled = K.Enable;
  }
  void WorldReplaced() override {}
  TRegion* SelectRegionInArea(TFaction&, int32_t, const std::string&, const TRegionPickRule&) override {
    return nullptr;
  }
};

std::unique_ptr<TScriptRunner> MakeChanging(TWorld&) { return std::make_unique<TChangingConditions>(); }

// ---- the comparison ----------------------------------------------------------------------------

// A random world state: what each listing starts from, put back before each of the two runs.
struct TCase {
  // Each vector is indexed by the faction's position in the game's list, not by its UID.
  std::vector<int32_t> VP, Imperialism, Diplomacy, Administration;
  std::vector<std::string> Tags;
};

class DiploOfferReading : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    // The old name is kept before channel 1 is redirected, so that TearDown can put it back.
    OldHostLog = LogFileName(1);
    SetLogFileName(1, P("log1.txt"));
    G = &SampleGame();
    rulDiplomacyMode = 2;
    Conds() = TConditionWorld();
    Conds().G = G;
    MakeScriptEngine = &MakeChanging;
    for (const auto& F : *G->Factions) {
      // Each faction gets exactly one ruler, because Prepare and the condition events write their
      // ratings to Rulers.Get(0).
      F->Rulers.Clear();
      F->Rulers.Add(std::make_unique<TRulerItem>(&F->Rulers));
      OldTags.push_back(TagOf(F.get()));
    }
  }
  void TearDown() override {
    // Goes over the saved tags, not the factions, so a SetUp that stopped early restores just what
    // it had stored. It needs the game and therefore comes before the base class's TearDown.
    for (size_t I = 0; I < OldTags.size(); ++I) TagDef(static_cast<int32_t>(I))->FactionTag = OldTags[I];
    FlushChannel(1);
    SetLogFileName(1, OldHostLog);
    TScriptTest::TearDown();
  }
  TFactionDef* TagDef(int32_t Faction) {
    // The faction hands out its definition as const, but the tag has to be changed in place for
    // the code under test to read it. That is why the tags are saved and restored.
    return const_cast<TFactionDef*>(G->Factions->Get(Faction)->GetFactionDef());
  }
  void Prepare(const TCase& C) {
    for (int32_t I = 0; I < G->Factions->Count(); ++I) {
      TFaction* F = G->Factions->Get(I);
      F->SetVP(C.VP[static_cast<size_t>(I)]);
      TRulerItem* Ruler = F->Rulers.Get(0);
      Ruler->Imperialism = C.Imperialism[static_cast<size_t>(I)];
      Ruler->Diplomacy = C.Diplomacy[static_cast<size_t>(I)];
      Ruler->Administration = C.Administration[static_cast<size_t>(I)];
      TagDef(I)->FactionTag = C.Tags[static_cast<size_t>(I)];
    }
    // Undoes what condition events of the previous run added, so the second run starts from the
    // same treaties and the same next UID as the first.
    for (int32_t U : Conds().Added) G->Treaties->DeleteTreaty(U);
    Conds().Added.clear();
    Conds().NextUID = 900000;
  }
  // The items (every field) and the host-log lines (clock times masked) of one listing.
  std::vector<std::string> Listing(bool Plain, TFaction* S, TFaction* R, int32_t Family, bool SkipPending) {
    // Lines still buffered from earlier work must reach the file before its size is taken, or they
    // would be counted as part of this listing.
    FlushChannel(1);
    std::error_code Ec;
    const uintmax_t Size = std::filesystem::file_size(Dir / "log1.txt", Ec);
    // If the size cannot be read, for instance because the log does not exist yet, reading starts
    // at the beginning.
    const uintmax_t Start = Ec ? 0 : Size;
    TDiploItemList L;
    Conds().Calls.clear();
    if (Plain) PlainList(*S, R, Family, SkipPending, &L);
    else S->GetDiploItemList(R, Family, SkipPending, &L);
    // The result holds the condition runs first, then the items, then the log lines. Order is thus
    // compared within each group, but not how runs and log lines interleave.
    std::vector<std::string> Out = Conds().Calls;
    for (const auto& I : L)
      Out.push_back(I->Serialize() + "|" + I->Text + "|" + std::to_string(I->Value) + "|" +
                    std::to_string(I->Owner == &L));
    FlushChannel(1);
    std::ifstream In(Dir / "log1.txt", std::ios::binary);
    In.seekg(static_cast<std::streamoff>(Start));
    const std::string Log{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    size_t P = 0;
    while (P < Log.size()) {
      size_t E = Log.find('\n', P);
      if (E == std::string::npos) E = Log.size();
      std::string Line = Log.substr(P, E - P);
      // The clock may tick between the two runs, so the first eight characters are masked; the
      // rest of the line stays byte for byte.
      if (Line.size() >= 8) Line.replace(0, 8, "hh:mm:ss");
      Out.push_back("log: " + Line);
      P = E + 1;
    }
    return Out;
  }
  TGameSim* G = nullptr;
  std::string OldHostLog;
  std::vector<std::string> OldTags;
};

TEST_F(DiploOfferReading, RandomWorldsAndOptionsListAsThePlainReading) {
  const int32_t NF = G->Factions->Count();
  // Kind 6 needs a third faction beside the sender and the recipient.
  ASSERT_GE(NF, 3);
  TIntList Owned;
  int64_t Items = 0, Lines = 0, Calls = 0, Runs = 0;
  for (uint32_t Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    // Gives 0 to N - 1, and N must be above zero. Taking the remainder of the raw generator
    // output, and not a library distribution, keeps a seed's world the same across standard
    // libraries.
    auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    // The world: prestige, ratings and tags (a few written as paths), claims, treaties of two
    // definitions and two kinds, and pending items.
    TCase C;
    for (int32_t I = 0; I < NF; ++I) {
      // Just four values, 0 to 30, so that equal prestige, the edge case of kind 2, comes up
      // often.
      C.VP.push_back(Pick(4) * 10);
      C.Imperialism.push_back(1 + Pick(9));
      C.Diplomacy.push_back(1 + Pick(9));
      C.Administration.push_back(1 + Pick(9));
      const std::string& T = OldTags[static_cast<size_t>(I)];
      const int32_t Form = Pick(8);
      // About one tag in eight gets one leading backslash and one in eight gets two, which are the
      // forms the log may treat as paths.
      C.Tags.push_back(Form == 0 ? "\\" + T : Form == 1 ? "\\\\" + T : T);
      TFaction* F = G->Factions->Get(I);
      // Most of one faction's regions, or (so that prestige options pass) every owned region.
      F->ClaimedRegions.Clear();
      const bool Everything = Pick(3) == 0;
      for (int32_t O = 0; O < NF; ++O) {
        // Pick is drawn anew for each O, so a faction may claim from several owners or from none.
        if (!Everything && O != Pick(NF)) continue;
        G->RegionCmns->GetOwnedRegions(G->Factions->Get(O)->UID, Owned);
        for (int32_t K = 0; K < Owned.Count(); ++K)
          if (Everything || Pick(3) > 0) F->ClaimedRegions.AddInt(Owned.GetInt(K));
      }
      F->CalcClaimedRgns();
      F->PendingItems.Clear();
    }
    while (G->Treaties->Treaties.Count() > 0) G->Treaties->DeleteTreaty(G->Treaties->Treaties.Get(0)->UID);
    for (int32_t K = Pick(3 * NF); K > 0; --K) {
      const int32_t A = Pick(NF), B = Pick(NF);
      if (A == B) continue;
      auto T = std::make_unique<TDiploItem>(nullptr, true);
      T->State = 4;
      T->Kind = Pick(2) == 0 ? 13 : 4;
      T->DefUID = 7 + Pick(2);
      T->Participants.Add(G->Factions->Get(A)->UID);
      T->Participants.Add(G->Factions->Get(B)->UID);
      G->Treaties->AddTreaty(T);
    }
    // The options, and the conditions some of them run.
    constexpr int32_t Kinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    G->DiplomacyDefs->Clear();
    Conds().Conditions.clear();
    for (int32_t K = 1 + Pick(30); K > 0; --K) {
      auto* D = new TDiplomacyDef();
      // The table was just cleared, so UIDs run from 100 without gaps. The pending items below
      // rely on this when they draw 100 + Pick(Count), and at least one option is always made, so
      // Count is not zero.
      D->UID = 100 + G->DiplomacyDefs->Count();
      const int32_t Form = Pick(10);
      D->Name = (Form == 0 ? "\\" : Form == 1 ? "\\\\" : "") + std::string("Option") + std::to_string(D->UID);
      D->Kind = Kinds[Pick(11)];
      D->Family = Pick(4);
      if (Pick(4) == 0) D->MinImperialism = 1 + Pick(9);
      if (Pick(4) == 0) D->MinDiplomacy = 1 + Pick(9);
      if (Pick(4) == 0) D->MinAdministration = 1 + Pick(9);
      if (Pick(5) == 0) D->MustHaveDI.Add(7 + Pick(2));
      if (Pick(5) == 0) D->MustNotHaveDI.Add(7 + Pick(2));
      if (Pick(3) == 0) {
        TCondition Cond;
        Cond.Enable = Pick(4) > 0;
        switch (Pick(6)) {
          case 0: Cond.SetVP = Pick(4) * 10; break;
          case 1: Cond.SetRating = 2 + Pick(7); break;
          case 2: Cond.AddTreatyKind = Pick(2) == 0 ? 13 : 4; break;
          case 3: Cond.DropTreaty = true; break;
          default: break;
        }
        D->TemplateFile = "Conds";
        // The number is the list's size before the push, which is the index Cond gets on the next
        // line; swapping the two would make the event point past its entry.
        D->ComplexConditions = (Pick(2) == 0 ? " C" : "C") + std::to_string(Conds().Conditions.size());
        Conds().Conditions.push_back(Cond);
      } else if (Pick(6) == 0) {
        // Blank or empty text must behave as no condition, so these options should cause no run.
        D->ComplexConditions = Pick(2) == 0 ? " \t" : "";
      }
      G->DiplomacyDefs->Add(D);
    }
    for (int32_t K = Pick(4); K > 0; --K) {
      TDiploItem* P = G->Factions->Get(Pick(NF))->PendingItems.NewItem(false);
      P->FacSenderUID = G->Factions->Get(Pick(NF))->UID;
      P->FacRecipientUID = G->Factions->Get(Pick(NF))->UID;
      P->DefUID = 100 + Pick(G->DiplomacyDefs->Count());
    }
    // Now and then a faction without a key in the treaty matrix: no cell with any other.
    std::vector<int32_t>& Keys = G->Treaties->Matrix.Keys.Items;
    const auto Keyless = Pick(3) == 0 ? std::find(Keys.begin(), Keys.end(), G->Factions->Get(Pick(NF))->UID) : Keys.end();
    const int32_t KeptKey = Keyless != Keys.end() ? *Keyless : 0;
    // The key is overwritten in place, not erased, so the other keys keep their positions. It is
    // put back after the six listings, before the next seed rebuilds the treaties.
    if (Keyless != Keys.end()) *Keyless = -777;
    for (int32_t K = 0; K < 6; ++K) {
      TFaction* S = G->Factions->Get(Pick(NF));
      TFaction* R = G->Factions->Get(Pick(NF));
      if (S == R) continue;
      const int32_t Family = Pick(4);
      const bool SkipPending = Pick(2) == 0;
      Prepare(C);
      const std::vector<std::string> Want = Listing(true, S, R, Family, SkipPending);
      // Needed a second time because the plain run's condition events may have changed prestige,
      // ratings or treaties.
      Prepare(C);
      const std::vector<std::string> Got = Listing(false, S, R, Family, SkipPending);
      ASSERT_EQ(Got, Want) << "sender " << S->UID << " recipient " << R->UID << " family " << Family;
      for (const std::string& L : Want)
        (L.rfind("log: ", 0) == 0 ? Lines : L.rfind("condition: ", 0) == 0 ? Calls : Items) += 1;

      ++Runs;
    }
    if (Keyless != Keys.end()) *Keyless = KeptKey;
  }
  // The cases reached what they are meant to: items, refusals and many listings.
  EXPECT_GT(Items, 200);
  // These floors keep the test from passing on empty results, since two empty listings would also
  // compare equal.
  EXPECT_GT(Lines, 500);
  EXPECT_GT(Runs, 200);
  EXPECT_GT(Calls, 100);
}

}  // namespace
