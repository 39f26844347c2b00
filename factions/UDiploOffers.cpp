// The diplomatic items one faction may put to another at this moment: every diplomatic option
// that passes the family, the sender's ruler ratings, the required and forbidden treaties, its
// scripted condition and the tests of its kind. Every refusal goes to the host log with its
// reason, so that a scenario's designer can see why an option is missing.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "core/UGlobVar.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "factions/UTreatyMatrix.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

std::string TagOf(const TFaction* F) {
  const TFactionDef* D = F ? F->GetFactionDef() : nullptr;
  return D ? D->FactionTag : std::string();
}

bool HoldsAll(const TIntegerList& Wanted, const std::vector<int32_t>& Have) {
  for (int32_t W : Wanted.Items)
    if (std::find(Have.begin(), Have.end(), W) == Have.end()) return false;
  return true;
}

bool HoldsAny(const TIntegerList& Unwanted, const std::vector<int32_t>& Have) {
  for (int32_t U : Unwanted.Items)
    if (std::find(Have.begin(), Have.end(), U) != Have.end()) return true;
  return false;
}

bool OwnedBy(const TRegionCmns* Cmns, int32_t RegionUID, const TFaction* F) {
  const TRegionCmn* C = Cmns ? Cmns->Fetch(RegionUID) : nullptr;
  return C && C->Owner == F;
}

// The host log writes a value that begins with a single backslash as a path of the platform;
// any other value as it is, so that such values may be joined into one beforehand.
bool WrittenAsIs(const std::string& V) { return !(V.size() > 1 && V[0] == '\\' && V[1] != '\\'); }

// Trim(S) is not empty: some character is neither blank nor a control character.
bool HasText(const std::string& S) {
  return std::any_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) > ' '; });
}

// An item of the pending list matching: the same recipient (Sent) or the same sender.
bool Pending(const TDiploItemList& L, bool BySender, int32_t FactionUID, int32_t DefUID) {
  for (const auto& P : L)
    if ((BySender ? P->FacSenderUID : P->FacRecipientUID) == FactionUID && P->DefUID == DefUID) return true;
  return false;
}

}  // namespace

void TFaction::GetDiploItemList(TFaction* Recipient, int32_t Family, bool SkipPending, TDiploItemList* Items) {
  const char* const Loc = "TFaction.GetDiploItemList";
  if (!Recipient || !Items) {
    Log({Loc, "Invalid parameter."}, sevCritical);
    return;
  }
  int32_t Step = 10;
  try {
    Items->Clear();
    TWorld* W = GetWorld();
    const TDiplomacyDefList* Defs = W ? W->GetDiplomacyDefs() : nullptr;
    if (!Defs) return;
    const TTreatyMatrix* Matrix = W->GetTreaties();
    const TRegionCmns* Cmns = W->RegionCmns.get();
    const std::string SenderTag = TagOf(this), RecipientTag = TagOf(Recipient);
    // A refusal's line (the reasons are this file's own words, none a path), its words joined
    // here rather than value by value in the log, the same bytes; unless the log would write a
    // tag or the option's name as a path.
    const bool TagsAsIs = WrittenAsIs(SenderTag) && WrittenAsIs(RecipientTag);
    const std::string Head = "GetDiploItemList: Sender: " + SenderTag + " Receiver: " + RecipientTag + " DD: ";
    // One value, its vector kept from line to line: a listing refuses most options.
    TLogValues Refusal(1, TLogValue(std::string()));
    auto Joined = [&](const TDiplomacyDef* D, const char* Why, const std::string& More) -> const TLogValues& {
      const std::string Def = std::to_string(D->UID);
      std::string Line;
      Line.reserve(Head.size() + Def.size() + D->Name.size() + std::strlen(Why) + More.size() + 2);
      Line.append(Head).append(Def).append(1, ' ').append(D->Name).append(1, ' ').append(Why).append(More);
      Refusal[0] = TLogValue(std::move(Line));
      return Refusal;
    };
    auto Skip = [&](const TDiplomacyDef* D, const char* Why) {
      if (TagsAsIs && WrittenAsIs(D->Name))
        TDiplomacy::Log(Joined(D, Why, std::string()), sevReport, false);
      else
        TDiplomacy::Log(
            {"GetDiploItemList:", "Sender:", SenderTag, "Receiver:", RecipientTag, "DD:", D->UID, D->Name, Why},
            sevReport, false);
    };
    auto Add = [&](const TDiplomacyDef* D, const std::string& Param) {
      TDiploItem* I = Items->NewItem(false);
      I->Name = D->Name;
      I->Kind = D->Kind;
      I->DefUID = D->UID;
      I->FacSenderUID = UID;
      I->FacRecipientUID = Recipient->UID;
      I->Parameters = Param;
    };
    // What several definitions ask is found once per call, at its first use.
    bool HaveTreatyDefs = false;
    std::vector<int32_t> TreatyDefs;  // definitions of the pair's treaties
    auto PairTreatyDefs = [&]() -> const std::vector<int32_t>& {
      if (!HaveTreatyDefs && Matrix) {
        TDiploItemRefs L;
        Matrix->GetTreatyList(UID, Recipient->UID, L);
        for (const TDiploItem* T : L.Items) TreatyDefs.push_back(T->DefUID);
      }
      HaveTreatyDefs = true;
      return TreatyDefs;
    };
    bool HaveBorder = false;
    TIntList Border;  // the sender's national regions it owns next to the recipient's
    auto SenderBorder = [&]() -> const TIntList& {
      if (HaveBorder) return Border;
      HaveBorder = true;
      const TIntList& SenderNat = GetNationalRgns();
      if (SenderNat.Count() == 0) return Border;
      for (int32_t I = 0; I < SenderNat.Count(); ++I)
        if (OwnedBy(Cmns, SenderNat.GetInt(I), this)) Border.AddInt(SenderNat.GetInt(I));
      if (Border.Count() == 0) return Border;
      std::vector<int32_t> Theirs;
      const TIntList& RecipientNat = Recipient->GetNationalRgns();
      for (int32_t I = 0; I < RecipientNat.Count(); ++I)
        if (OwnedBy(Cmns, RecipientNat.GetInt(I), Recipient)) Theirs.push_back(RecipientNat.GetInt(I));
      const TRegionDefs* Map = GetRegionDefs();
      for (int32_t I = Border.Count() - 1; I >= 0; --I) {
        const int32_t R = Border.GetInt(I);
        bool Linked = false;
        for (size_t J = 0; J < Theirs.size() && !Linked && Map; ++J) Linked = Map->RegionAreLinked(R, Theirs[J], false, false);
        if (!Linked) Border.Delete(I);
      }
      return Border;
    };
    // What the sender's rulers, prestige and claims and the treaties in force say, found once
    // per call at its first use, and found anew after a condition event, which may change them.
    struct TFacts {
      bool HaveRatings = false;
      int32_t Imperialism = 0, Diplomacy = 0, Administration = 0;
      int32_t Prestige = -1;  // 0 the recipient's is as high, 1 a region neither national nor claimed, 2 passed
      bool HavePairCell = false;
      std::vector<std::string> PairTreaties;  // the pair's treaties, as parameters
      std::vector<std::string> PairKind13;    // those of kind 13
      bool HaveThirds = false;
      std::vector<std::string> Thirds;  // the recipient's treaties with every other faction
      const TIntList* Claimed = nullptr;  // the sender's claimed regions
    } Facts;
    auto Ratings = [&]() -> const TFacts& {
      if (!Facts.HaveRatings) {
        Facts.HaveRatings = true;
        Facts.Imperialism = GetImperialism();
        Facts.Diplomacy = GetDiplomacy();
        Facts.Administration = GetAdministration();
      }
      return Facts;
    };
    // The claimed list is made again at each asking while it is empty; within a listing what
    // it is made from stays (the national list it leaves out only grows from none), so an
    // empty list would be made empty again.
    auto Claims = [&]() -> const TIntList& {
      if (!Facts.Claimed) Facts.Claimed = &GetClaimedRgns();
      return *Facts.Claimed;
    };
    auto PrestigeTest = [&] {
      if (Facts.Prestige >= 0) return Facts.Prestige;
      if (Recipient->GetVP() >= GetVP()) return Facts.Prestige = 0;
      TIntList Owned;
      if (Cmns) Cmns->GetOwnedRegions(Recipient->UID, Owned);
      bool All = true;
      for (int32_t I = 0; I < Owned.Count() && All; ++I) {
        const int32_t R = Owned.GetInt(I);
        All = IsNationalRegion(R) || Claims().Contains(R, false);
      }
      return Facts.Prestige = All ? 2 : 1;
    };
    auto PairCell = [&]() -> const TFacts& {
      if (!Facts.HavePairCell) {
        Facts.HavePairCell = true;
        if (const TIntegerList* T = Matrix ? Matrix->GetTreatyUIDs(UID, Recipient->UID) : nullptr)
          for (int32_t U : T->Items) {
            Facts.PairTreaties.push_back(IntToText(U));
            if (const TDiploItem* Treaty = Matrix->GetTreaty(U); Treaty && Treaty->Kind == 13)
              Facts.PairKind13.push_back(Facts.PairTreaties.back());
          }
      }
      return Facts;
    };
    auto Thirds = [&]() -> const std::vector<std::string>& {
      if (!Facts.HaveThirds) {
        Facts.HaveThirds = true;
        // The recipient's key is looked up once for all its cells.
        const int32_t Row = Matrix && Owner ? Matrix->Matrix.Keys.IndexOf(Recipient->UID) : -1;
        if (Row >= 0)
          for (const auto& F : *Owner) {
            if (F.get() == this || F.get() == Recipient) continue;
            const int32_t Col = Matrix->Matrix.Keys.IndexOf(F->UID);
            if (const TIntegerList* T = Col >= 0 ? Matrix->Matrix.GetValue(Row, Col) : nullptr)
              for (int32_t U : T->Items) Facts.Thirds.push_back(IntToText(U));
          }
      }
      return Facts.Thirds;
    };
    // The options' condition events come from the same few files: each is looked at on
    // disk once in the listing.
    TScriptFilesScope Files;
    std::unique_ptr<TScriptRunner> Engine;
    // What a condition event is given, the same for every option of the pair but its report's
    // name, which ends in the option's UID: made at the first condition.
    struct TConditionInput {
      std::vector<std::string> Tags{"*FacTagSender*", "*FacTagRecipient*"}, Values;
      std::string Report;  // the report's name up to the option's UID
    };
    std::unique_ptr<TConditionInput> CondInput;

    Step = 20;
    Items->SetCapacity(Defs->Count());
    for (int32_t N = 0; N < Defs->Count(); ++N) {
      const TDiplomacyDef* D = Defs->TObjectList<TDiplomacyDef>::Get(N);  // in range: no report to make
      Step = 30;
      if (!(Family == dfAll || D->Family == Family || D->Family == dfAll)) {
        if (TagsAsIs && WrittenAsIs(D->Name))
          TDiplomacy::Log(
              Joined(D, "Skipped: Wrong DI Family", " " + std::to_string(Family) + " " + std::to_string(D->Family)),
              sevReport, false);
        else
          TDiplomacy::Log({"GetDiploItemList:", "Sender:", SenderTag, "Receiver:", RecipientTag, "DD:", D->UID,
                           D->Name, "Skipped: Wrong DI Family", Family, D->Family},
                          sevReport, false);
        continue;
      }
      if (Ratings().Imperialism < D->MinImperialism) {
        Skip(D, "Skipped: Imperialism of faction ruler too low.");
        continue;
      }
      if (Ratings().Diplomacy < D->MinDiplomacy) {
        Skip(D, "Skipped: Diplomacy of faction ruler too low.");
        continue;
      }
      if (Ratings().Administration < D->MinAdministration) {
        Skip(D, "Skipped: Administration of faction ruler too low.");
        continue;
      }
      if (D->MustHaveDI.Count() > 0 && !HoldsAll(D->MustHaveDI, PairTreatyDefs())) {
        Skip(D, "Skipped: MustHaveDI");
        continue;
      }
      if (D->MustNotHaveDI.Count() > 0 && HoldsAny(D->MustNotHaveDI, PairTreatyDefs())) {
        Skip(D, "Skipped: MustNotHaveDI");
        continue;
      }
      Step = 40;
      if (HasText(D->ComplexConditions)) {
        DiploItemEnabled = false;
        if (!Engine && MakeScriptEngine) Engine = MakeScriptEngine(*W);
        if (Engine) {
          if (!CondInput) {
            CondInput = std::make_unique<TConditionInput>();
            CondInput->Values = {SenderTag, RecipientTag};
            CondInput->Report = DICondReportPrefix + "_" + SenderTag;
          }
          const size_t Cut = CondInput->Report.size();
          CondInput->Report.append(IntToText(D->UID)).append("DICond");
          Engine->TriggerCondition(D->TemplateFile, D->ComplexConditions, CondInput->Tags, CondInput->Values,
                                   CondInput->Report);
          CondInput->Report.resize(Cut);
          Facts = TFacts();
        }
        if (!DiploItemEnabled) {
          Skip(D, "Skipped: Complex Condition evaluated as false.");
          continue;
        }
      }
      Step = 50;
      switch (D->Kind) {
        case 0:
        case 7:
        case 8:
        case 11:
          Add(D, std::string());
          break;
        case 2:
          switch (PrestigeTest()) {
            case 0: Skip(D, "Skipped: Recipient has same or more Prestige than Sender."); break;
            case 1: Skip(D, "Skipped: Not all regions National or Claimed."); break;
            default: Add(D, std::string()); break;
          }
          break;
        case 3: {
          const TIntList& A = SenderBorder();
          if (A.Count() == 0 || !Cmns) break;
          if (Cmns->GetUnitsCmdCostInRegions(A, UID, 0, 0) >= 24) Add(D, std::string());
          break;
        }
        case 4:
          for (const std::string& U : PairCell().PairTreaties) Add(D, U);
          break;
        case 6:
          for (const std::string& U : Thirds()) Add(D, U);
          break;
        case 5:
          if (Family == 1) {
            const TIntList& Claimed = Claims();
            for (int32_t I = 0; I < Claimed.Count(); ++I)
              if (OwnedBy(Cmns, Claimed.GetInt(I), Recipient)) Add(D, IntToText(Claimed.GetInt(I)));
          }
          break;
        case 12:
          for (const std::string& U : PairCell().PairKind13) Add(D, U);
          break;
        default:
          break;
      }
    }

    Step = 60;
    if (SkipPending) {
      for (int32_t I = Items->Count() - 1; I >= 0; --I)
        if (Pending(PendingItems, false, Recipient->UID, Items->Get(I)->DefUID)) Items->Delete(I);
      for (int32_t I = Items->Count() - 1; I >= 0; --I)
        if (Pending(Recipient->PendingItems, true, UID, Items->Get(I)->DefUID)) Items->Delete(I);
    }
  } catch (const std::exception& E) {
    Log({Loc, "Exception caught:", E.what(), "DebugStep", Step}, sevError);
  }
}
