// Research at the end of the turn: for every research definition open at the new turn and
// every faction that meets its requirements, the item is discovered, advanced by its base
// points, the points of the turn's modifiers and its floor, boosted when the faction asked
// and can pay, granted on its auto-give date, settled by one roll when it is not
// progressive, and mastered at 100 percent with a message and the item's effect script.
//
// Every draw comes from the shared generator in a fixed order (definitions by index, then
// factions by index, then the steps and modifier terms in order), so the same files give the
// same turn. The counts the modifiers weigh (structures, elements, population shares) do not
// change while the pass runs, except through an effect script: they are gathered once per
// faction and gathered anew after a script has run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UResearchDef.h"
#include "database/UStrucDef.h"
#include "factions/UFaction.h"
#include "factions/UResearch.h"
#include "factions/UScriptLink.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t ResearchTimerSlot = 8;
constexpr int32_t FactionKindNone = 3;  // factions of this kind take no part in research

// A 64-bit product held at the ends of its range instead of wrapping.
int64_t MulSat(int64_t A, int64_t B) {
  // The builtin reports an overflow by returning true, and R then holds the wrapped value, which
  // is not used. An overflow needs two factors other than 0, so their signs alone tell which end
  // of the range the true product passed.
  int64_t R = 0;
  if (!__builtin_mul_overflow(A, B, &R)) return R;
  return ((A < 0) != (B < 0)) ? INT64_MIN : INT64_MAX;
}

// The halves-to-even rounding of the floor: 250 hundredths give 2, 350 give 4.
int32_t RoundHalfEvenDiv100(int32_t V) {
  // Division truncates towards zero, so Q and R both carry the sign of V and each sign needs its
  // own line below. For -350, Q is -3 and R is -50; Q is odd, so the result is -4. For -250, Q is
  // the even -2 and stays.
  const int64_t Q = V / 100, R = V % 100;
  int64_t N = Q;
  if (R > 50 || (R == 50 && (Q % 2) != 0)) N = Q + 1;
  if (R < -50 || (R == -50 && (Q % 2) != 0)) N = Q - 1;
  return static_cast<int32_t>(N);
}

// Keys of the values a faction's modifiers weigh; each distinct key is worked out once per
// faction and pass.
enum TKeyKind : int32_t {
  // The first four kinds are averages asked of the faction itself; the others are answered from
  // its snapshot. Value() sends a kind it does not name to the attribute count, so a new kind
  // needs its own branch there.
  kkEducation,
  kkSocial,
  kkEthnic,
  kkReligion,
  kkStrucLevelSum,  // (attribute, least level): the sum of the levels
  kkStrucMax,       // attribute: the highest level
  kkFamilyCount,    // family: elements
  kkAttribCount,    // attribute: elements
};

// A faction's structures and elements, gathered in one walk: structures by definition and
// level, elements by family and by model.
struct TFactionSnapshot {
  // One entry for each pair of definition UID and level. Three structures of one definition at
  // level 2 and one at level 3 make two entries, with counts 3 and 1. Def is borrowed from the
  // structure, not owned.
  struct TStrucGroup {
    const TStrucDef* Def;
    int32_t Level;
    int64_t Count;
  };
  struct TModelGroup {
    const TModel* Model;
    // Lowered once when the model is first met, so that AttribCount only has to lower the text it
    // looks for.
    std::string LowerAttributes;
    int64_t Count;
  };
  std::vector<TStrucGroup> Strucs;
  // Indexed by family number and zeroed by the braces. A family outside 0 to 255 has no slot: its
  // elements are not counted here, and FamilyCount answers 0 for it.
  std::array<int64_t, 256> Families{};
  std::vector<TModelGroup> Models;

  explicit TFactionSnapshot(const TFaction& F) {
    // Gives the place of a group in Strucs. An index is kept rather than a pointer, because
    // push_back may move the groups in memory.
    std::map<std::pair<int32_t, int32_t>, size_t> StrucAt;
    for (int32_t R = 0; R < F.Regions.Count(); ++R) {
      const TRegion* V = F.Regions.Get(R);
      if (!V || !V->RegionStructures) continue;
      for (const TStructure* S : *V->RegionStructures) {
        const TStrucDef* D = S ? S->GetStrucDef() : nullptr;
        if (!D) continue;  // no definition: no attribute to match
        const auto Key = std::make_pair(S->StrucDefUID, S->Level);
        const auto It = StrucAt.find(Key);
        if (It == StrucAt.end()) {
          StrucAt.emplace(Key, Strucs.size());
          Strucs.push_back({D, S->Level, 1});
        } else {
          ++Strucs[It->second].Count;
        }
      }
    }
    std::unordered_map<const TModel*, size_t> ModelAt;
    for (const auto& G : F.Groups)
      for (const auto& U : *G)
        for (const auto& E : *U) {
          const TModel* M = E->GetModel();
          if (!M) continue;  // no model: no family, no attribute
          // The range test guards the array only: an element whose family is out of range still
          // counts in its model's group, and so in AttribCount.
          if (M->Family >= 0 && M->Family < 256) ++Families[static_cast<size_t>(M->Family)];
          const auto It = ModelAt.find(M);
          if (It == ModelAt.end()) {
            ModelAt.emplace(M, Models.size());
            Models.push_back({M, LowerCase(M->Attributes), 1});
          } else {
            ++Models[It->second].Count;
          }
        }
  }

  // With 3 structures at level 2 and 1 at level 3, all having the attribute, a least level of 2
  // gives 2*3 + 3*1 = 9, and a least level of 3 gives 3.
  int64_t StrucLevelSum(const std::string& Attrib, int32_t Least) const {
    int64_t S = 0;
    for (const TStrucGroup& G : Strucs)
      if (G.Level >= Least && G.Def->HasAttribute(Attrib)) S += MulSat(G.Level, G.Count);
    return S;
  }
  int64_t StrucMax(const std::string& Attrib) const {
    // Starting at 0 makes 0 the answer when no structure has the attribute. Testing the level
    // first spares the attribute test for groups that could not raise the maximum.
    int64_t M = 0;
    for (const TStrucGroup& G : Strucs)
      if (G.Level > M && G.Def->HasAttribute(Attrib)) M = G.Level;
    return M;
  }
  int64_t FamilyCount(int32_t Family) const {
    return Family >= 0 && Family < 256 ? Families[static_cast<size_t>(Family)] : 0;
  }
  // As an element's attribute test: the text anywhere in the model's attributes, any case.
  int64_t AttribCount(const std::string& Attrib) const {
    // An empty text would be found in each model's attributes and would count all the elements.
    if (Attrib.empty()) return 0;
    const std::string L = LowerCase(Attrib);
    int64_t N = 0;
    for (const TModelGroup& G : Models)
      if (G.LowerAttributes.find(L) != std::string::npos) N += G.Count;
    return N;
  }
};

// What the pass remembers of one faction.
struct TFactionCache {
  // Values and Known run in parallel, indexed by the ids KeyId hands out. Known is needed because
  // 0 is a valid value and cannot stand for "not yet worked out".
  std::vector<int64_t> Values;
  std::vector<uint8_t> Known;
  // Built at the first structure or element key asked for, so a faction weighed by averages alone
  // is not walked.
  std::unique_ptr<TFactionSnapshot> Snapshot;
};

// One run over all definitions and factions. BeginDefinition loads the modifier entries of one
// definition into the members, FactionWork then takes the factions through it one by one, and
// Modifiers reads those entries with the cached faction values. Because entries, Tag, Step and
// Masters are shared members, the definitions and factions cannot be worked in parallel or
// interleaved.
class TResearchPass {
public:
  // The education value depends on no entry of a definition, so its key is registered once here
  // and not in BeginDefinition.
  TResearchPass(THost& AHost, TWorld& AWorld) : Host(AHost), W(AWorld) { EducationId = KeyId(kkEducation, 0, ""); }

  // Context and Step tell how far the pass has come. They are public because CheckResearch logs
  // them when an exception ends the run, so Step should be set before the work it names.
  std::string Context = "Init";
  std::string Step;

  void Run() {
    T = W.TurnNumber;
    const TResearchDefs* Defs = W.GetResearchDefs();
    for (int32_t I = 0; Defs && I < Defs->Count(); ++I) {
      Context = "Browsing Research Definitions " + std::to_string(I);
      const TResearchDef* D = Defs->Get(I);
      if (!D) continue;
      Step = "MinDate";
      // Both dates are inclusive: a definition with turns 10 and 20 is worked on turns 10 to 20.
      // One outside its dates is skipped before any draw is made for it.
      const int32_t MinTurn = DateToTurn(D->MinDate);
      if (MinTurn > T) {
        if (Verbosity_Tech) TResearch::Log({"CheckResearch:", D->UID, D->Name, "Date < MinDate", T, "<", MinTurn}, 0, false);
        continue;
      }
      Step = "MaxDate";
      const int32_t MaxTurn = DateToTurn(D->MaxDate);
      if (MaxTurn < T) {
        if (Verbosity_Tech) TResearch::Log({"CheckResearch:", D->UID, D->Name, "Date > MaxDate", T, ">", MaxTurn}, 0, false);
        continue;
      }
      Step = "Faction dependent Prerequisites";
      // Must come before the faction loop, since the entry lists and Masters would otherwise still
      // be those of the definition before.
      BeginDefinition(*D);
      for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) FactionWork(*D, *W.Factions->Get(FI));
    }
  }

private:
  THost& Host;
  TWorld& W;
  int32_t T = 0;
  // HasTag compares this too, so FactionWork must set it before the faction tests run, not just
  // before the first trace.
  std::string Tag;  // the faction's tag for the trace

  // ---- the definition's keys ----
  struct TIntEntry {  // a keyed integer entry: (UID or family, x)
    // Id is the number of the entry's key in KeyIds, or -1 while it has none.
    int32_t Key, X, Id;
  };
  struct TTextEntry {  // an attribute entry: (attribute, x)
    std::string Attrib;
    int32_t X, Id;
  };
  struct TStrucEntry {
    std::string Attrib;
    // X is multiplied by the sum of the levels, Y is the most the product may reach, and Z is the
    // least level a structure needs to be counted.
    int32_t X, Y, Z, Id;
  };
  std::vector<TIntEntry> Social, Ethnic, Religion, FamilyNb, FamilyCbt;
  std::vector<TTextEntry> MaxStruc, AttrNb, AttribCbt;
  std::vector<TStrucEntry> StrucLevel;
  // When false, Masters stays empty and RelationTerm is not called at all, so its rounding calls
  // are not made either.
  bool HasRelationMods = false;
  // The factions that have mastered the current definition's item.
  std::vector<const TFaction*> Masters;

  // Kept for the whole pass: two definitions that weigh the same thing get the same id, and the
  // second one finds the faction's value already cached.
  std::map<std::tuple<int32_t, int32_t, std::string>, int32_t> KeyIds;
  std::unordered_map<const TFaction*, TFactionCache> Caches;
  int32_t EducationId = 0;

  int32_t KeyId(TKeyKind Kind, int32_t N, const std::string& S) {
    const auto K = std::make_tuple(static_cast<int32_t>(Kind), N, S);
    const auto It = KeyIds.find(K);
    if (It != KeyIds.end()) return It->second;
    // Ids run from 0 without gaps in order of first use, which lets the caches use them as plain
    // indexes.
    const int32_t Id = static_cast<int32_t>(KeyIds.size());
    KeyIds.emplace(K, Id);
    return Id;
  }

  static void IntEntries(const TDoubleList& L, std::vector<TIntEntry>& Out) {
    Out.clear();
    for (int32_t K = 0; K < L.Count(); ++K) Out.push_back({L.Keys.GetInt(K), L.IntValues.GetInt(K), -1});
  }
  // (x, attribute) lists.
  static void TextEntries(const TMixedDoubleList& L, std::vector<TTextEntry>& Out) {
    Out.clear();
    // The sides are swapped compared with IntEntries: here the key is the factor x and the value
    // is the attribute text.
    for (int32_t K = 0; K < L.Count(); ++K) Out.push_back({L.Values[K], L.Keys.GetInt(K), -1});
  }

  void BeginDefinition(const TResearchDef& D) {
    IntEntries(D.ModBySocialClass, Social);
    for (TIntEntry& E : Social) E.Id = KeyId(kkSocial, E.Key, "");
    IntEntries(D.ModByEthnic, Ethnic);
    for (TIntEntry& E : Ethnic) E.Id = KeyId(kkEthnic, E.Key, "");
    IntEntries(D.ModByReligion, Religion);
    for (TIntEntry& E : Religion) E.Id = KeyId(kkReligion, E.Key, "");
    StrucLevel.clear();
    for (int32_t K = 0; K < D.ModByStrucLevel.Count(); ++K) {
      TStrucEntry E{D.ModByStrucLevel.Texts[K], D.ModByStrucLevel.Ints1.GetInt(K), D.ModByStrucLevel.Ints2.GetInt(K),
                    D.ModByStrucLevel.Ints3.GetInt(K), -1};
      // The least level is part of the key, so one attribute asked for with two different least
      // levels is held as two values.
      E.Id = KeyId(kkStrucLevelSum, E.Z, E.Attrib);
      StrucLevel.push_back(E);
    }
    TextEntries(D.ModByMaxStruc, MaxStruc);
    for (TTextEntry& E : MaxStruc) E.Id = KeyId(kkStrucMax, 0, E.Attrib);
    IntEntries(D.ModBySUFamilyNb, FamilyNb);
    for (TIntEntry& E : FamilyNb) E.Id = KeyId(kkFamilyCount, E.Key, "");
    TextEntries(D.ModBySUAttrNb, AttrNb);
    for (TTextEntry& E : AttrNb) E.Id = KeyId(kkAttribCount, 0, E.Attrib);
    // The two combat lists keep the id -1: Modifiers reads their values straight from the
    // faction's history, and they must not be passed to Value().
    TextEntries(D.ModBySUAttribCbt, AttribCbt);
    IntEntries(D.ModBySUFamilyCbt, FamilyCbt);
    HasRelationMods = D.ModByFriendlyFaction.Amount != 0 || D.ModByFriendlyMonopol.Amount != 0 ||
                      D.ModByNeutralFaction.Amount != 0 || D.ModByNeutralMonopol.Amount != 0 ||
                      D.ModByHostileFactionOnly.Amount != 0 || D.ModByHostileMonopol.Amount != 0;
    // Comes last because FindMasters depends on HasRelationMods, set just above.
    FindMasters(D);
  }

  void FindMasters(const TResearchDef& D) {
    Masters.clear();
    if (!HasRelationMods) return;
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      const TFaction* O = W.Factions->Get(FI);
      if (O->Research.IsResearched(D.UID)) Masters.push_back(O);
    }
  }

  // An effect script may change anything: every gathered count is dropped.
  void ScriptRan(const TResearchDef& D) {
    // KeyIds is kept: the ids still mean the same keys, and only the values are worked out again
    // when next asked for. Value() holds its reference into Caches for the length of one call, so
    // clearing here leaves none dangling.
    Caches.clear();
    FindMasters(D);
  }

  int64_t Value(const TFaction& F, TKeyKind Kind, int32_t Id, int32_t N, const std::string& S) {
    TFactionCache& C = Caches[&F];
    // Later definitions add keys, so a faction's arrays may be shorter than the newest id. Growing
    // them keeps the values already known and marks the new places as unknown.
    if (static_cast<size_t>(Id) >= C.Values.size()) {
      C.Values.resize(KeyIds.size() + 1, 0);
      C.Known.resize(KeyIds.size() + 1, 0);
    }
    const size_t At = static_cast<size_t>(Id);
    if (C.Known[At]) return C.Values[At];
    int64_t V = 0;
    switch (Kind) {
      case kkEducation: V = F.GetAvgEducation(true); break;
      case kkSocial: V = F.GetAvgSocialPerc(N, true); break;
      case kkEthnic: V = F.GetAvgEthnicPerc(N, true); break;
      case kkReligion: V = F.GetAvgReligionPerc(N, true); break;
      default: {
        if (!C.Snapshot) C.Snapshot = std::make_unique<TFactionSnapshot>(F);
        const TFactionSnapshot& Sn = *C.Snapshot;
        if (Kind == kkStrucLevelSum) V = Sn.StrucLevelSum(S, N);
        else if (Kind == kkStrucMax) V = Sn.StrucMax(S);
        else if (Kind == kkFamilyCount) V = Sn.FamilyCount(N);
        else V = Sn.AttribCount(S);
      }
    }
    C.Values[At] = V;
    C.Known[At] = 1;
    return V;
  }

  // A product of the modifiers, kept within 32 bits: beyond them it is held at the end of the
  // range, with a report.
  int32_t Fit32(int64_t V, const TResearchItem& I, const char* Term) {
    // MulSat has already held the product within 64 bits, so V has the right sign even after an
    // overflow there. An amount of 3000000000 is held at 2147483647.
    if (V >= INT32_MIN && V <= INT32_MAX) return static_cast<int32_t>(V);
    const int32_t Held = V < 0 ? INT32_MIN : INT32_MAX;
    HostLog({"CheckResearch:", Tag, I.UID, I.Name, Term, "the amount exceeds 32 bits and is held at", Held},
            Host.VerboseLog ? sevWarning : sevReport);
    return Held;
  }

  // Callers test "Verbosity_Tech" first: the values are not even built without it.
  void Trace(const TResearchItem& I, TLogValues More) {
    TLogValues V{"CheckResearch:", Tag, I.UID, I.Name};
    V.insert(V.end(), More.begin(), More.end());
    TResearch::Log(V, 0, false);
  }

  // ---- the modifier points of a turn ----
  int64_t Modifiers(TFaction& F, const TResearchItem& I, const TResearchDef& D) {
    // The order of the terms below is part of the result: adding, dropping or moving a rounding
    // call can shift the draws that follow it, for this faction and for those after it.
    int64_t Sum = 0;
    Step = "ModByFaction/ModByMonopol";
    if (HasRelationMods) Sum += RelationTerm(F, I, D);

    Step = "ModByFacAttribute";
    // One row for each faction attribute: its current level, the number of levels that have a
    // modifier (valid levels are 0 to Levels - 1), and the getter to call on the definition. Colon
    // changes nothing but the trace text.
    struct TAtt {
      const char* Label;
      int32_t Level, Levels;
      int32_t (TResearchFacAttMod::*Get)(int32_t) const;
      bool Colon;
    };
    const TFactionAtt& A = F.Attributes;
    const TAtt Atts[] = {
        {"ModByFacAttribute: Tech", A.Tech, 4, &TResearchFacAttMod::getModFatTech, true},
        {"ModByFacAttribute: Trade", A.Trade, 3, &TResearchFacAttMod::getModFatTrade, true},
        {"ModByFacAttribute: Government", A.Government, 4, &TResearchFacAttMod::getModFatGovernment, false},
        {"ModByFacAttribute: Social", A.Social, 4, &TResearchFacAttMod::getModFatSocial, true},
        {"ModByFacAttribute: Religion", A.Religion, 4, &TResearchFacAttMod::getModFatReligion, true},
        {"ModByFacAttribute: Economy", A.Economy, 4, &TResearchFacAttMod::getModFatEconomy, true},
        {"ModByFacAttribute: Military", A.Military, 3, &TResearchFacAttMod::getModFatMilitary, true},
        {"ModByFacAttribute: Projection", A.Projection, 4, &TResearchFacAttMod::getModFatProjection, true},
        {"ModByFacAttribute: Education", A.Education, 3, &TResearchFacAttMod::getModFatEducation, true},
        {"ModByFacAttribute: NationIdent", A.NationIdent, 4, &TResearchFacAttMod::getModFatNationIdent, true},
        {"ModByFacAttribute: Bureaucracy", A.Bureaucracy, 4, &TResearchFacAttMod::getModFatBureaucracy, true},
        {"ModByFacAttribute: Organization", F.GetFactionKind(), 4, &TResearchFacAttMod::getModFatOrganization, true},
    };
    for (const TAtt& X : Atts) {
      if (X.Level < 0 || X.Level >= X.Levels) continue;  // out of range: no term, no draw
      // The modifiers are in hundredths of a point: 250 hands 2.5 to RandomRound.
      const int32_t P = RandomRound((D.ModByFacAttribute.*X.Get)(X.Level) / 100.0);
      Sum += P;
      if (P != 0 && Verbosity_Tech) Trace(I, {X.Label, X.Colon ? "Progress:" : "Progress", P});
    }

    Step = "ModByEducation";
    {
      const int64_t Avg = Value(F, kkEducation, EducationId, 0, "");
      // The product is divided by 100 twice below. An average of 45 with a modifier of 200 gives
      // 9000, which is 0.9 points before rounding.
      const int32_t Amount = Fit32(MulSat(Avg, D.ModByEducation), I, "ModByEducation");
      const int32_t P = RandomRound(Amount / 100.0 / 100.0);
      Sum += P;
      if (P != 0 && Verbosity_Tech) Trace(I, {"ModByEducation", "Progress:", P});
    }

    // Social classes, ethnics and religions use the same formula as education, so one loop serves
    // the three. The order of the rows is the order of their draws.
    struct TShare {
      const char* StepName;
      const char* UIDLabel;
      TKeyKind Kind;
      const std::vector<TIntEntry>* Entries;
    };
    const TShare Shares[] = {{"ModBySocialClass", "Social class:", kkSocial, &Social},
                             {"ModByEthnic", "EthnicUID:", kkEthnic, &Ethnic},
                             {"ModByReligion", "ReligionUID:", kkReligion, &Religion}};
    for (const TShare& Sh : Shares) {
      Step = Sh.StepName;
      for (const TIntEntry& E : *Sh.Entries) {
        const int64_t Avg = Value(F, Sh.Kind, E.Id, E.Key, "");
        const int32_t Amount = Fit32(MulSat(Avg, E.X), I, Sh.StepName);
        const int32_t P = RandomRound(Amount / 100.0 / 100.0);
        Sum += P;
        if (P != 0 && Verbosity_Tech) Trace(I, {Sh.StepName, Sh.UIDLabel, E.Key, "Progress", P});
      }
    }

    Step = "ModByStrucLevel/ModByMaxStruc";
    if (!StrucLevel.empty() || !MaxStruc.empty()) {
      for (const TStrucEntry& E : StrucLevel) {
        const int64_t Levels = Value(F, kkStrucLevelSum, E.Id, E.Z, E.Attrib);
        // The limit works upwards only. With X = 50, 9 levels and Y = 300, the product 450 is cut
        // to 300, which is 3 points; with X = -50 the amount stays at -450.
        const int32_t Capped = Fit32(std::min<int64_t>(E.Y, MulSat(E.X, Levels)), I, "ModByStrucLevel");
        Sum += RandomRound(Capped / 100.0);
        if (Verbosity_Tech) Trace(I, {"ModByStrucLevel (%/100)", Capped});
      }
      for (const TTextEntry& E : MaxStruc) {
        // The highest level counts once, however many structures reach it, and unlike the sum of
        // levels this term has no limit. Without a matching structure the amount is 0, and
        // RandomRound is still called.
        const int64_t M = Value(F, kkStrucMax, E.Id, 0, E.Attrib);
        const int32_t Amount = Fit32(MulSat(E.X, M), I, "ModByMaxStruc");
        Sum += RandomRound(Amount / 100.0);
        if (Verbosity_Tech) Trace(I, {"ModByMaxStrucLevel (%/100)", Amount});
      }
    }

    Step = "ModBySUFamily";
    for (const TIntEntry& E : FamilyNb) {
      const int64_t N = Value(F, kkFamilyCount, E.Id, E.Key, "");
      // No limit applies here: X = 25 and 6 elements of the family give 150, handed to RandomRound
      // as 1.5 points.
      const int32_t P = RandomRound(Fit32(MulSat(E.X, N), I, "ModBySUFamilyNb") / 100.0);
      Sum += P;
      if (Verbosity_Tech) Trace(I, {"ModBySUFamilyNb", "Family:", E.Key, "Progress:", P});
    }
    Step = "ModBySUAttrNb";
    for (const TTextEntry& E : AttrNb) {
      const int64_t N = Value(F, kkAttribCount, E.Id, 0, E.Attrib);
      const int32_t P = RandomRound(Fit32(MulSat(E.X, N), I, "ModBySUAttrNb") / 100.0);
      Sum += P;
      if (Verbosity_Tech) Trace(I, {"ModBySUAttrNb", "Attribute:", E.Attrib, "Progress:", P});
    }
    Step = "ModBySUAttribCbt";
    for (const TTextEntry& E : AttribCbt) {
      // Not cached, so it is read anew for each entry and needs no dropping after a script.
      const int64_t H = F.History.GetAttribCbt(E.Attrib);
      const int32_t P = RandomRound(Fit32(MulSat(E.X, H), I, "ModBySUAttribCbt") / 100.0);
      Sum += P;
      if (Verbosity_Tech) Trace(I, {"ModBySUAttribCbt", "Attribute:", E.Attrib, "Progress:", P});
    }
    Step = "ModBySUFamilyCbt";
    for (const TIntEntry& E : FamilyCbt) {
      const int64_t H = F.History.GetFamilyCbt(E.Key);
      const int32_t P = RandomRound(Fit32(MulSat(E.X, H), I, "ModBySUFamilyCbt") / 100.0);
      Sum += P;
      if (Verbosity_Tech) Trace(I, {"ModBySUFamilyCbt", "Family:", E.Key, "Progress:", P});
    }
    return Sum;
  }

  // Counts how the other masters of the item stand to this faction and applies one branch: a
  // monopoly when there is exactly one such master, the hostile amount when there are at least two
  // and all are hostile, and otherwise the friendly and neutral amounts together.
  int32_t RelationTerm(TFaction& F, const TResearchItem& I, const TResearchDef& D) {
    int32_t Friendly = 0, Neutral = 0, Hostile = 0;
    for (const TFaction* O : Masters) {
      if (O == &F) continue;
      // The relation is asked of the master towards F, not the other way round.
      if (O->IsAlly(&F)) ++Friendly;
      if (O->IsNeutral(&F)) ++Neutral;
      if (O->IsEnemy(&F)) ++Hostile;
    }
    auto Capped = [&](const TResearchFacMod& M, int32_t Count, const char* Term) {
      // The amount grows with the count up to the limit: 150 for each of 3 factions is 450, and a
      // limit of 400 makes it 4 points.
      const int32_t Amount = Fit32(MulSat(M.Amount, Count), I, Term);
      return std::min(Amount, M.Limit) / 100.0;
    };
    int32_t P = 0;
    const char* Label;
    if (Friendly == 1 && Neutral == 0 && Hostile == 0) {
      P = RandomRound(D.ModByFriendlyMonopol.Amount / 100.0);
      Label = "ModByFriendlyMonopol: Tech";
    } else if (Friendly == 0 && Neutral == 1 && Hostile == 0) {
      P = RandomRound(D.ModByNeutralMonopol.Amount / 100.0);
      Label = "ModByNeutralMonopol: Tech";
    } else if (Friendly == 0 && Neutral == 0 && Hostile == 1) {
      P = RandomRound(D.ModByHostileMonopol.Amount / 100.0);
      Label = "ModByHostileMonopol: Tech";
    } else if (Friendly == 0 && Neutral == 0 && Hostile >= 2) {
      P = RandomRound(Capped(D.ModByHostileFactionOnly, Hostile, "ModByHostileFactionOnly"));
      Label = "ModByHostileFactionOnly: Tech";
    } else {
      // Also reached when nobody else has the item, with both counts at 0. Hostile masters beside
      // friendly or neutral ones add nothing: 1 neutral and 2 hostile give the neutral amount for
      // 1. The two parts are rounded separately, friendly first.
      P = RandomRound(Capped(D.ModByFriendlyFaction, Friendly, "ModByFriendlyFaction"));
      P += RandomRound(Capped(D.ModByNeutralFaction, Neutral, "ModByNeutralFaction"));
      Label = "ModByFriendlyFaction + ModByNeutralFaction: Tech";
    }
    if (P != 0 && Verbosity_Tech) Trace(I, {Label, "Progress:", P});
    return P;
  }

  // ---- the work of one faction for one definition ----
  bool PassesFactionTests(const TFaction& F, const TResearchDef& D, const TResearchItem& Shown) {
    // An empty list sets no condition. The first failed test decides and is the one named in the
    // trace.
    const int32_t Kind = F.GetFactionKind();
    const char* Failed = nullptr;
    if (D.FactionKindMustBe.Count() > 0 && !D.FactionKindMustBe.Contains(Kind, false))
      Failed = "FactionKindMustBe = False";
    else if (D.FactionKindMustNotBe.Count() > 0 && D.FactionKindMustNotBe.Contains(Kind, false))
      Failed = "FactionKindMustNotBe = False";
    else if (D.FactionTagMustBe.Count() > 0 && !HasTag(D.FactionTagMustBe))
      Failed = "FactionTagMustBe = False";
    else if (D.FactionTagMustNotBe.Count() > 0 && HasTag(D.FactionTagMustNotBe))
      Failed = "FactionTagMustNotBe = False";
    if (!Failed) return true;
    if (Verbosity_Tech) Trace(Shown, {Failed});
    return false;
  }

  bool HasTag(const TStringList& L) const {
    for (int32_t K = 0; K < L.Count(); ++K)
      if (SameText(L[K], Tag)) return true;
    return false;
  }

  bool PassesResearchTests(const TFaction& F, const TResearchDef& D, const TResearchItem& Shown) {
    // Each listed item must be mastered; knowing it is not enough.
    for (int32_t K = 0; K < D.RIMustMaster.Count(); ++K) {
      const int32_t U = D.RIMustMaster.GetInt(K);
      if (!F.Research.IsResearched(U)) {
        if (Verbosity_Tech) Trace(Shown, {"RIMustMaster", U, "= False"});
        return false;
      }
    }
    for (int32_t K = 0; K < D.RIMustNotKnow.Count(); ++K) {
      const int32_t U = D.RIMustNotKnow.GetInt(K);
      // Merely having the item is enough to fail, even when it is not yet mastered.
      if (F.Research.HasItem(U)) {
        if (Verbosity_Tech) Trace(Shown, {"RIMustNotKnow", U, "= False"});
        return false;
      }
    }
    return true;
  }

  // Takes one faction through one definition: the tests, then finding or adding the item, then its
  // progress, and last its mastery. The early returns before the base progression make no draw in
  // this function, so factions that fail the tests or have finished the item do not disturb the
  // sequence.
  void FactionWork(const TResearchDef& D, TFaction& F) {
    if (F.GetFactionKind() == FactionKindNone) return;
    const TFactionDef* FD = F.GetFactionDef();
    Tag = FD ? FD->FactionTag : std::string();
    // The trace names the definition's item, known or not.
    TResearchItem Shown(nullptr);
    Shown.UID = D.UID;
    Shown.Name = D.Name;
    if (!PassesFactionTests(F, D, Shown) || !PassesResearchTests(F, D, Shown)) return;

    Step = "Requirements met";
    TResearchItem* I = F.Research.GetItemByUID(D.UID);
    if (I) {
      if (Verbosity_Tech) Trace(*I, {"Requirements met, RI already known", "DiscoveryPerc:", I->Progress});
      if (I->IsComplete()) {
        if (Verbosity_Tech) Trace(*I, {"Requirements met, RI already mastered"});
        return;
      }
      // This is reported and nothing more: unless the item became known this turn, it goes on
      // through the steps below, the roll included.
      if (!D.Progressive)
        Log({"CheckResearch", "Erroneous logic, a Research Item was found but it is not Progressive and not mastered",
             I->UID, D.Name},
            FullDebug ? sevError : sevReport, true, false, 0);
      // An item already marked as known this turn gets no progress from this definition now; it
      // can advance from the next turn on.
      if (I->TurnKnown == T) {
        if (Verbosity_Tech) Trace(*I, {"RI known in cuTurn"});
        return;
      }
    } else {
      Step = "RI is not known: Add item";
      if (Verbosity_Tech) Trace(Shown, {"Requirements met, RI not known, will be added"});
      I = F.Research.NewItem();
      I->UID = D.UID;
      I->Name = D.Name;
      I->Kind = D.Kind;
      F.Events.MakeTechKnownEvent(I->Name);
      I->SetProgress(D.BasePerc);
      if (Verbosity_Tech) Trace(*I, {"Give BasePerc:", D.BasePerc});
      // Marks the turn of discovery. The test before Boost relies on it: a newly found item cannot
      // be boosted in the same turn.
      I->TurnKnown = T;
    }

    Step = "Base progression";
    // Rounded before the completeness test below, so this call is made even for an item that is
    // complete at its discovery. Moving it inside would change the draws that follow.
    int64_t DiscProgress = RandomRound(D.BaseProg / 100.0);
    if (Verbosity_Tech) Trace(*I, {"Give BaseProgression (%/100)", D.BaseProg});
    // An item complete at its discovery (a base percentage of 100) is mastered at once, as
    // any item that reaches 100.
    if (!I->IsComplete()) {
      DiscProgress += Modifiers(F, *I, D);

      Step = "MinProg";
      // The floor applies to the turn's gain, not to the total progress. If base and modifiers
      // come to -3 and MinProg is 250, the item gains 2. A negative MinProg lets progress fall,
      // but by no more than the floor.
      const int32_t Floor = RoundHalfEvenDiv100(D.MinProg);
      const int64_t P = std::max<int64_t>(DiscProgress, Floor);
      // Added in 64 bits and clamped first, because narrowing a larger sum to 32 bits would change
      // its value before the setter could bound it.
      const int64_t Target = std::clamp<int64_t>(static_cast<int64_t>(I->Progress) + P, INT32_MIN, INT32_MAX);
      I->SetProgressInBounds(static_cast<int32_t>(Target));
      if (Verbosity_Tech)
        Trace(*I, {"Give at least MinProg", "DiscProgress:", static_cast<long long>(DiscProgress), "MinProg:", Floor});

      Step = "ActiveBoost";
      if (I->TurnKnown < T) Boost(F, D, *I);

      Step = "AutoGiveDate";
      const int32_t GiveTurn = DateToTurn(D.AutoGiveDate);
      // Works on that exact turn only; a faction that first meets the requirements later gets
      // nothing from this date. The progress made above is replaced, not added to.
      if (GiveTurn == T) {
        if (Verbosity_Tech)
          TResearch::Log({"CheckResearch:", D.UID, D.Name, "Date = AutoGiveDate", T, "=", GiveTurn}, 0, false);
        I->SetProgress(100);
      }

      if (!D.Progressive) {
        Step = "Spread";
        // The item spreads when its progress is at least the roll: with a progress of 30, a roll
        // of 30 succeeds and 31 fails. The roll is made even after the date above gave 100
        // percent, which keeps the number of draws the same.
        const int32_t R = Dice(100);
        if (I->Progress < R) {
          if (Verbosity_Tech) Trace(*I, {"Tech failed to spread:", R, ">", I->Progress});
          F.Research.Remove(I);
          return;
        }
        if (Verbosity_Tech) Trace(*I, {"Tech succeeded to spread:", R, "<", I->Progress});
        I->SetProgress(100);
      }
    }

    Step = "RI Mastered";
    // Items discovered complete skip the whole progress block and join the others here.
    if (I->Progress != 100) return;
    I->TurnMastered = T;
    I->BoostActive = false;
    if (Verbosity_Tech) Trace(*I, {"Tech mastered!"});
    F.Events.MakeTechMasteredEvent(I->Name);
    // Factions later in the list already count this one as a master on the same turn, while those
    // before it have been worked without it. Changing the faction order therefore changes the
    // relation points.
    if (HasRelationMods) Masters.push_back(&F);
    Step = "Apply Effects";
    I->ApplyEffects(true);
    // Must follow ApplyEffects, so that the values gathered next see what the script changed.
    // FindMasters then rebuilds the list, including the entry just added.
    if (!D.Triggers.empty()) ScriptRan(D);
  }

  void Boost(TFaction& F, const TResearchDef& D, TResearchItem& I) {
    // The orders are held in a separate set of factions, matched by UID. Without a match the
    // function still goes on, since the world's item may carry an active boost from an earlier
    // turn.
    TFaction* R = Host.RequestFactions ? Host.RequestFactions->GetFactionByUID(F.UID, false) : nullptr;
    if (!R) {
      HostLog({"CheckResearch:", Tag, "no request faction of UID", F.UID, "- no boost is requested"},
              Host.VerboseLog ? sevWarning : sevReport);
    } else if (const TResearchItem* Asked = R->Research.GetItemByUID(D.UID); Asked && Asked->BoostActive) {
      // Only the request is taken from the orders: the progress is the world's.
      I.BoostActive = true;
    }
    // The flag is set above but not cleared in this function, so a boost stays active from turn to
    // turn until mastery resets it in FactionWork.
    if (I.BoostActive) {
      // Payment is checked before anything is given, so a faction that cannot pay gets no bonus
      // and loses nothing. The flag stays set, and the boost is tried again on the next turn the
      // item is worked.
      if (F.CanPayAssets(D.BoostCost, 0)) {
        const int32_t B = RandomRound(D.BoostBonus / 100.0);
        I.AddProgress(B);
        F.PayAssets(D.BoostCost, 0);
        if (Verbosity_Tech) Trace(I, {"ActiveBoost", B});
      } else {
        if (Verbosity_Tech) Trace(I, {"ActiveBoost requested but faction cannot pay!"});
      }
    }
    if (Verbosity_Tech) Trace(I, {"Discovery Percentage is now:", I.Progress});
  }
};

}  // namespace

bool THost::CheckResearch() {
  // With the rule off, the phase counts as done: it returns true with no draw made and no item
  // touched.
  if (!rulResearches) return true;
  TResearchPass Pass(*this, Game.World());
  // The phase runs an item's effect event for every faction that masters it, from the same
  // few files: each is looked at on disk once in the phase.
  TScriptFilesScope Files;
  // Pass is declared before the try so that the handler can still read Context and Step. A failure
  // is logged and returned as false; what the pass had already changed in the world stays changed.
  try {
    HostLog({"Starting CheckResearch"});
    StartTimer(ResearchTimerSlot);
    Pass.Run();
    StopTimer(ResearchTimerSlot, "Check Research", true);
    HostLog({"Ending CheckResearch"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckResearch", "Exception caught:", E.what(), Pass.Context, Pass.Step}, sevError, true, false, 0);
    return false;
  }
}
