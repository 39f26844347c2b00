/*
 * Builds the areas, which are named lists of regions, from one file and completes them from a
 * second, then collects those of hierarchy 1 as theaters. Region texts pass through alias
 * expansion and the splicing of included areas before they are parsed into numbers, and a table of
 * cache priorities per region is made last. Most lookups treat an area's UID as its list position.
 * Neighbour and land queries also need the region definitions. Theaters point into the area list,
 * so they are released before it.
 */
#include "database/UArea.h"

#include <algorithm>

#include "core/UFileParser.h"
#include "core/UGlobProcColors.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

TAreas* Areas = nullptr;
TTheaters* Theaters = nullptr;

namespace {

constexpr char SectionSign = '\xA7';  // "§" in Windows-1252
// A pass resolves at most one include per area, so an area that names three plain areas needs
// three passes.
constexpr int32_t IncludePasses = 64;
// Includes may nest so that texts double on every level: one area's text, and all the text
// spliced in together, stay below these bounds (far above any real region list).
constexpr size_t AreaTextLimit = size_t{1} << 20;
// A few bytes doubled through 30 levels would exceed a gigabyte; these limits stop at 1,048,576
// bytes for one area and 33,554,432 for all spliced text.
constexpr size_t SplicedLimit = size_t{32} << 20;

// Tolerant conversion: the trimmed text as an integer, else Default.
int32_t TolerantInt(const std::string& S, int32_t Default) {
  int32_t V = Default;
  // Default is put back after a failure, so the result does not depend on what the failed
  // conversion left in V.
  if (!TryStrToInt(S, V, Default)) V = Default;
  return V;
}

bool HasUpperLetter(const std::string& S) {
  // Region numbers, separators and the include sign hold no letters A to Z, so a hit points to an
  // alias word that was not replaced.
  return std::any_of(S.begin(), S.end(), [](char C) { return C >= 'A' && C <= 'Z'; });
}

// The areas each area's text includes directly (valid UIDs only).
std::vector<std::vector<int32_t>> IncludeGraph(const TObjectList<TArea>& List) {
  // Has to run before any text is spliced, so that it shows the includes as written. For area 2
  // with the text "14|§5|§7|20" it gives G[2] = {5, 7}. Includes that are not numeric or out of
  // range are passed over silently, as the splicing loop reports them.
  std::vector<std::vector<int32_t>> G(static_cast<size_t>(List.Count()));
  for (int32_t J = 0; J < List.Count(); ++J) {
    const std::string& T = List.Get(J)->RegionText;
    for (size_t P = T.find(SectionSign); P != std::string::npos; P = T.find(SectionSign, P + 1)) {
      size_t Q = T.find('|', P + 1);
      if (Q == std::string::npos) Q = T.size();
      std::string U = T.substr(P + 1, Q - P - 1);
      if (!IsInteger(U)) continue;
      int32_t Sub = StrToInt(U);
      if (Sub >= 0 && Sub < List.Count()) G[static_cast<size_t>(J)].push_back(Sub);
    }
  }
  return G;
}

// The text without any "§" include (each up to and with its "|").
std::string WithoutIncludes(const std::string& T) {
  // "1|§4|9|§6" becomes "1|9|": each include goes together with the separator after it, and the
  // last one runs to the end of the text.
  std::string R;
  size_t Pos = 0;
  for (size_t P = T.find(SectionSign); P != std::string::npos; P = T.find(SectionSign, Pos)) {
    R.append(T, Pos, P - Pos);
    size_t Q = T.find('|', P + 1);
    Pos = Q == std::string::npos ? T.size() : Q + 1;
  }
  if (Pos < T.size()) R.append(T, Pos, std::string::npos);
  return R;
}

// True when Target is From or is reached from it through includes.
bool Reaches(const std::vector<std::vector<int32_t>>& G, int32_t From, int32_t Target) {
  // Walks the graph with its own stack. Seen makes the walk end even where includes form a circle.
  // From must be a valid index of G.
  std::vector<char> Seen(G.size(), 0);
  std::vector<int32_t> Stack{From};
  while (!Stack.empty()) {
    int32_t N = Stack.back();
    Stack.pop_back();
    // Tested before Seen, so From equal to Target is true at once; this is how an area that
    // includes itself is caught.
    if (N == Target) return true;
    if (Seen[static_cast<size_t>(N)]) continue;
    Seen[static_cast<size_t>(N)] = 1;
    for (int32_t M : G[static_cast<size_t>(N)]) Stack.push_back(M);
  }
  return false;
}

}  // namespace

// ---- TArea -----------------------------------------------------------------------------------

int32_t TArea::CountLandRegions(bool UseCore) const {
  const TRegionDefs* Map = GetRegionDefs();
  // A result of 0 can therefore also mean that no region definitions are loaded.
  if (!Map) return 0;
  const TIntList& L = UseCore ? CoreRegions : *this;
  int32_t N = 0;
  for (int32_t I = 0; I < L.Count(); ++I)
    if (Map->IsLand(L.GetInt(I))) ++N;
  return N;
}

void TArea::CopyFrom(const TIntList& Source) {
  if (&Source == this) return;
  TIntList::CopyFrom(Source);
  // A plain list supplies only region numbers and this area keeps its identity. From another area
  // the fields below come along too, but RegionText, coordinates and evaluation values remain this
  // area's own.
  const TArea* A = dynamic_cast<const TArea*>(&Source);
  if (!A) return;
  UID = A->UID;
  Name = A->Name;
  Hierarchy = A->Hierarchy;
  Color = A->Color;
  Kind = A->Kind;
  InternalName = A->InternalName;
  OverallHarshness = A->OverallHarshness;
  SubAreas.CopyFrom(A->SubAreas);
  NeighbourAreas = A->NeighbourAreas;
}

void TArea::Expand(int32_t Steps, bool DoRebuildText, const TIntList* Exclusion) {
  const TRegionDefs* Map = GetRegionDefs();
  // The first region is the starting point handed to the range search, so an empty area has none
  // and stays as it is.
  if (!Map || Count() == 0) return;
  // The search works on this separate list, so the area itself changes only when the result is
  // copied back.
  TIntList T;
  T.TIntList::CopyFrom(*this);
  Map->GetRegionsInRange(GetInt(0), T, Steps, false, Exclusion);
  TIntList::CopyFrom(T);
  // Without this step RegionText still describes the regions from before the expansion.
  if (DoRebuildText) RebuildText();
}

void TArea::RebuildText() { RegionText = Serialize(); }

void TArea::ResetEvaluation() {
  EvalCount1 = EvalCount2 = EvalCount3 = EvalCount4 = 0;
  EvalRegion1 = EvalRegion2 = nullptr;
  Ratio1 = Ratio2 = Ratio3 = Ratio4 = 1.0;
  OverlappingAreas.clear();
  // The neighbours go as well, unlike in ResetAIValues, and stay empty until they are built again.
  NeighbourAreas.clear();
}

// Sets powers and counts to zero and ratios to the neutral 1.0. Neighbour areas and the Eval
// fields are kept.
void TArea::ResetAIValues() {
  OwnPowLand = OppPowLand = OwnPowNav = OppPowNav = 0;
  CoreOwnPowLand = CoreFreePowLand = CoreOppPowLand = CoreOwnPowNav = CoreOppPowNav = 0;
  CoreFamily0Count = CoreSubTypeCountA = CoreSubTypeCountB = TransportPoints = 0;
  CoreUnitPower = CoreOwnValue = CoreAllValue = 0;
  LandRatio = LandCoreRatio = NavRatio = NavCoreRatio = 1.0;
  InitialThreat = 0;
  MaxNeedRegion = MaxValRegion = MaxPickRegion = HQRegion = NavalGatheringRegion = nullptr;
  OverlappingAreas.clear();
}

// ---- TAreas ----------------------------------------------------------------------------------

TAreas::TAreas(const std::string& AreasFile, const std::string& AreasExtInfosFile) {
  // Without the file the list stays empty and so does the priority table, for which
  // GetCachePriority answers 0.
  if (!Plat::FileExists(AreasFile)) {
    Log({"TAreas.Create", "File not found:", AreasFile}, sevCritical);
    return;
  }
  // Records are read by index until one is missing.
  TStringList Rec;
  for (int32_t I = 0; TFileParser::ReadRecordFromFile(AreasFile, "{Area}", "{/Area}", I, &Rec);
       ++I) {
    if (Rec.Count() != 6) {
      Log({"TAreas.Create", "Found", Rec.Count(), "fields, expected:", 6, "in file:", AreasFile,
              "record:", I},
             sevCritical);
      continue;
    }
    auto A = std::make_unique<TArea>();
    A->UID = TolerantInt(TFileParser::GetValueFromList(Rec, "UID", "-1"), -1);
    // The record number wins over the file: record 7 claiming UID 9 becomes area 7, because
    // includes and lookups go by position.
    if (A->UID != I) {
      Log({"TAreas.Create", "Erroneous UID for record", I, "found", Rec[1], "data corrected to",
              I},
             sevError);
      A->UID = I;
    }
    A->Name = TFileParser::GetValueFromList(Rec, "Name", "");
    A->InternalName = A->Name;
    A->Hierarchy = TolerantInt(TFileParser::GetValueFromList(Rec, "Hierarchy", "-1"), -1);
    // Only values above 1 are corrected; -1 stands for a missing or unreadable level.
    if (A->Hierarchy > 1) {
      Log({"TAreas.Create", "Too high Hierarchy level for Area", A->UID, A->Name,
              "Data corrected to", 1},
             sevError);
      A->Hierarchy = 1;
    }
    // The value is put back into the form of a whole "key = value" line for the alias expansion,
    // and GetValueOfLine then takes the value out again.
    std::string Line = "ListParams = " + TFileParser::GetValueFromList(Rec, "ListParams", "");
    TFileParser::ExpandLineAliases(Line, TFileParser::AliasIndicator);
    A->RegionText = TFileParser::GetValueOfLine(Line);
    Add(std::move(A));
  }

  // Includes: one "§" per area and pass, so nesting ends after the passes. An include that
  // leads back to the including area would repeat its own regions on every pass (and two
  // areas including each other would double their texts on every pass): it is reported and
  // dropped from the text.
  std::vector<std::vector<int32_t>> Graph = IncludeGraph(*this);
  // Counts over all areas and passes together, so many medium-sized texts are bounded as well as a
  // single huge one.
  size_t Spliced = 0;
  for (int32_t Pass = 0; Pass < IncludePasses; ++Pass) {
    for (int32_t J = 0; J < Count(); ++J) {
      TArea* A = TObjectList<TArea>::Get(J);
      size_t P = A->RegionText.find(SectionSign);
      if (P == std::string::npos) continue;
      size_t Q = A->RegionText.find('|', P + 1);
      if (Q == std::string::npos) Q = A->RegionText.size();
      std::string U = A->RegionText.substr(P + 1, Q - P - 1);
      int32_t Sub = 0;
      if (!IsInteger(U)) {
        Log({"TAreas.Create", U, "is not a numeric"}, sevError);
        continue;
      }
      Sub = StrToInt(U);
      if (Sub < 0 || Sub > Count() - 1) {
        Log({"TAreas.Create, sub-area", U, "is out of bounds, in area", J, A->Name}, sevError);
        continue;
      }
      // The graph is not changed when an include is dropped. If areas 2 and 5 include each other,
      // area 2 loses its include of 5, and area 5 then still finds the way back and loses its
      // include of 2.
      if (Reaches(Graph, Sub, J)) {
        Log({"TAreas.Create, sub-area", U, "includes back area", J, A->Name,
                ", include dropped"},
               sevError);
        // Skips the separator too, so "3|§5|9" becomes "3|9" without an empty entry in between.
        size_t After = Q < A->RegionText.size() ? Q + 1 : Q;
        A->RegionText = A->RegionText.substr(0, P) + A->RegionText.substr(After);
        continue;
      }
      // Sub differs from J here, since Reaches counts an area as reaching itself. The reference is
      // therefore to another area's text and stays valid while this one is replaced.
      const std::string& SubText = TObjectList<TArea>::Get(Sub)->RegionText;
      // Q - P is the length of the include mark, so the sum is the size the text would have after
      // the splice; it is tested before anything is built.
      if (A->RegionText.size() - (Q - P) + SubText.size() > AreaTextLimit ||
          Spliced + SubText.size() > SplicedLimit) {
        Log({"TAreas.Create, area", J, A->Name, "- its includes would make its text larger than",
                AreaTextLimit, "bytes, or all included texts larger than", SplicedLimit,
                "bytes: remaining includes dropped"},
               sevError);
        A->RegionText = WithoutIncludes(A->RegionText);
        continue;
      }
      Spliced += SubText.size();
      // Nested areas are added as well only if Sub's text still held their marks when it was
      // copied; otherwise just Sub is recorded.
      A->SubAreas.AddInt(Sub);
      // The rest starts at the separator itself: "1|§4|9" with area 4 as "5|6" gives "1|5|6|9".
      // Marks inside the copied text are resolved by later passes.
      A->RegionText = A->RegionText.substr(0, P) + SubText + A->RegionText.substr(Q);
    }
  }

  for (int32_t J = 0; J < Count(); ++J) {
    TArea* A = TObjectList<TArea>::Get(J);
    // Only a report; the text is parsed all the same.
    if (HasUpperLetter(A->RegionText))
      Log({"TAreas.Create", J, A->Name,
              "has unconverted alias(es). Check that all regions in Areas.ini are correct.\n\r",
              A->RegionText},
             sevError);
    // Parsing waits until all passes are over, because an area's text may change up to the last
    // one.
    A->ReadFrmStr(A->RegionText, true);
  }

  // Has to come before the table below, which is built from the CachePriority values read here.
  LoadExtendedInfos(AreasExtInfosFile);

  int32_t MaxRegion = -1;
  for (const auto& A : *this)
    for (int32_t I = 0; I < A->Count(); ++I) MaxRegion = std::max(MaxRegion, A->GetInt(I));
  // One slot for each region from 0 to the highest one named: a highest region of 120 gives 121
  // slots, and no regions at all give none.
  CachePriorities.assign(static_cast<size_t>(MaxRegion + 1), 0);
  for (const auto& A : *this)
    for (int32_t I = 0; I < A->Count(); ++I) {
      int32_t R = A->GetInt(I);
      if (R < 0) continue;  // region lists never name negative UIDs; such an entry has no slot
      int32_t& Slot = CachePriorities[static_cast<size_t>(R)];
      // A region in two areas with priorities 2 and 5 gets 5. As slots start at 0, a negative
      // priority never shows.
      Slot = std::max(Slot, A->CachePriority);
    }
}

void TAreas::LoadExtendedInfos(const std::string& FileName) {
  if (!Plat::FileExists(FileName)) {
    Log({"TAreas.Create", "File not found:", FileName}, sevError);
    return;
  }
  int32_t NonLand = 0, Harsh = 0;
  TStringList Rec;
  for (int32_t I = 0;
       I <= Count() - 1 && TFileParser::ReadRecordFromFile(FileName, "{Area}", "{/Area}", I, &Rec);
       ++I) {
    int32_t U = StrToIntSafe(TFileParser::GetValueFromList(Rec, "UID", "-1"), true, -1);
    // Records are matched to areas by this UID and not by their order in the file, so a bad one is
    // reported and skipped without shifting the others.
    if (U == -1 || U < 0 || U > Count() - 1) {
      std::string Joined;
      for (int32_t L = 0; L < Rec.Count(); ++L) Joined += (L ? "\r\n" : "") + Rec[L];
      Log({"TAreas.Create", "Erroneous UID (alias parsed incorrectly?) in ", Joined}, sevError);
      continue;
    }
    TArea* A = TObjectList<TArea>::Get(U);
    A->Color = TextToColor(TFileParser::GetValueFromList(Rec, "Color", "0|0|0|0"));
    // Read before FullName can replace Name, so an area without an InternalName keeps the name
    // from the areas file as its internal one.
    A->InternalName = TFileParser::GetValueFromList(Rec, "InternalName", A->Name);
    // A missing key gives -1, while text that is not a number gives 0.
    A->Kind = TolerantInt(TFileParser::GetValueFromList(Rec, "Kind", "-1"), 0);
    std::string H = TFileParser::GetValueFromList(Rec, "OverallHarshness", "0");
    // The value has two parts: "3|South" gives a harshness of 3 and sets South, whose case and
    // surrounding blanks do not matter.
    A->OverallHarshness = TolerantInt(GetWord(H, 1, '|', true), 0);
    A->South = UpperCase(Trim(GetWord(H, 2, '|', true))) == "SOUTH";
    A->OutlineImg = TFileParser::GetValueFromList(Rec, "OutlineImg", "");
    A->MedOutlineImg = TFileParser::GetValueFromList(Rec, "MedOutlineImg", "");
    A->SmlOutlineImg = TFileParser::GetValueFromList(Rec, "SmlOutlineImg", "");
    // Unreadable text gives MinInt, which can never raise a slot of the priority table.
    A->CachePriority = TolerantInt(TFileParser::GetValueFromList(Rec, "CachePriority", "0"), MinInt);
    std::string Full = TFileParser::GetValueFromList(Rec, "FullName", "");
    if (!Full.empty()) A->Name = Full;
    std::string Coo = TFileParser::GetValueFromList(Rec, "Coo", "");
    if (!Coo.empty()) {
      A->CooX = TolerantInt(GetWord(Coo, 1, '|', true), 0);
      A->CooY = TolerantInt(GetWord(Coo, 2, '|', true), 0);
    }
    std::string Coo3 = TFileParser::GetValueFromList(Rec, "Coo3", "");
    if (!Coo3.empty()) {
      A->Coo3X = TolerantInt(GetWord(Coo3, 1, '|', true), 0);
      A->Coo3Y = TolerantInt(GetWord(Coo3, 2, '|', true), 0);
    } else {
      // A missing Coo3 is marked with -1000 in both fields, whereas a missing Coo leaves CooX and
      // CooY untouched.
      A->Coo3X = A->Coo3Y = -1000;
    }
    if (A->Kind != 0) ++NonLand;
    if (A->OverallHarshness != 0) ++Harsh;
  }
  TFileParser::ForceReload = false;
  if (FullDebug) {
    if (NonLand == 0)
      Log({"TAreas.LoadExtendedInfos",
              "No area is of the Naval kind, this sounds suspicious! (Kind = 2 in the Ext infos "
              "file)"},
             sevReport);
    if (Harsh == 0)
      Log({"TAreas.LoadExtendedInfos",
              "No theaters have a OverallHarshness defined, this sounds suspicious! (used to help "
              "the AI for some missions)"},
             sevReport);
  }
}

TArea* TAreas::Get(int32_t UID) const {
  // A bad UID is reported and gives null, so callers have to test the result.
  if (UID < 0 || UID > Count() - 1) {
    Log({"TAreas.Get", "Out of bounds Area UID", UID}, sevError);
    return nullptr;
  }
  return TObjectList<TArea>::Get(UID);
}

TArea* TAreas::GetByUID(int32_t UID) const {
  // Compares the stored UIDs instead of using the position, and returns null without a report when
  // none fits.
  for (const auto& A : *this)
    if (A->UID == UID) return A.get();
  return nullptr;
}

bool TAreas::RegionInList(int32_t Area, int32_t Region) const {
  if (Area < 0 || Area > Count() - 1) {
    Log({"TAreas.RegionInList", "Out of bounds AreaUID", Area}, sevError);
    return false;
  }
  return TObjectList<TArea>::Get(Area)->HasRegion(Region);
}

TArea* TAreas::GetGrandArea(int32_t Region) const {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionDef* R = Map ? Map->Get(Region) : nullptr;
  // -1 is sorted out before Get, which would otherwise report an error for each region without a
  // grand area.
  if (!R || R->GrandArea == -1) return nullptr;
  return Get(R->GrandArea);
}

void TAreas::GetOverlappingAreas(const TArea* Area, TAreaRefs& List) const {
  List.clear();
  if (!Area) return;
  for (const auto& A : *this) {
    // Only areas of the same hierarchy level are compared, and an area never overlaps itself.
    if (A.get() == Area || A->Hierarchy != Area->Hierarchy) continue;
    for (int32_t I = 0; I < Area->Count(); ++I)
      if (A->HasRegion(Area->GetInt(I))) {
        List.push_back(A.get());
        // One shared region is enough; stopping here keeps an area from being listed once per
        // shared region.
        break;
      }
  }
}

namespace {

// True when some region of Candidate has a link to a region of Area.
bool LinksTo(const TArea* Candidate, const TArea* Area) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map) return false;
  // Follows links from Candidate towards Area only. BuildNeighbourAreas follows them outwards from
  // the area, so the two agree where links run both ways.
  for (int32_t I = 0; I < Candidate->Count(); ++I) {
    const TRegionDef* R = Map->Get(Candidate->GetInt(I));
    if (!R) continue;
    for (const auto& L : R->Links)
      if (Area->HasRegion(L->RegionUID)) return true;
  }
  return false;
}

}  // namespace

void TAreas::GetNeighbourAreas(const TArea* Area, const TAreaRefs& Candidates,
                               TAreaRefs& List) const {
  // Cleared before Candidates is read, so the two must not be the same vector.
  List.clear();
  if (!Area) return;
  for (TArea* C : Candidates) {
    if (!C || C == Area || C->Hierarchy != Area->Hierarchy) continue;
    // A candidate given twice is listed once.
    if (std::find(List.begin(), List.end(), C) != List.end()) continue;
    if (LinksTo(C, Area)) List.push_back(C);
  }
}

void TAreas::GetNeighbourAreasOf(const TArea* Area, const TIntList& AreaUIDs,
                                 TAreaRefs& List) const {
  // UIDs that Get refuses are reported there and left out; the result follows the order of
  // AreaUIDs.
  TAreaRefs Candidates;
  for (int32_t I = 0; I < AreaUIDs.Count(); ++I)
    if (TArea* A = Get(AreaUIDs.GetInt(I))) Candidates.push_back(A);
  GetNeighbourAreas(Area, Candidates, List);
}

void TAreas::BuildNeighbourAreas() {
  const TRegionDefs* Map = GetRegionDefs();
  // Needs the region definitions to be loaded; without them the neighbour lists stay as they were.
  if (!Map) return;
  // The areas holding each region, by position; one walk over the links then finds every
  // pair, rather than a test of every area against every other.
  std::vector<std::vector<int32_t>> AreasOf(static_cast<size_t>(Map->Count()));
  for (int32_t A = 0; A < Count(); ++A)
    for (int32_t I = 0; I < TObjectList<TArea>::Get(A)->Count(); ++I) {
      const int32_t R = TObjectList<TArea>::Get(A)->GetInt(I);
      // Regions unknown to the map are left out, as they have no slot in AreasOf.
      if (R >= 0 && R < Map->Count()) AreasOf[static_cast<size_t>(R)].push_back(A);
    }
  for (int32_t A = 0; A < Count(); ++A) {
    TArea* Area = TObjectList<TArea>::Get(A);
    std::vector<int32_t> Found;
    for (int32_t I = 0; I < Area->Count(); ++I) {
      const TRegionDef* R = Map->Get(Area->GetInt(I));
      if (!R) continue;
      for (const auto& L : R->Links) {
        if (L->RegionUID < 0 || L->RegionUID >= Map->Count()) continue;
        // If region 10 of this area links to region 11, and areas 4 and 6 hold region 11, both are
        // found, provided their hierarchy is the same. An area that overlaps this one is found in
        // the same way.
        for (int32_t B : AreasOf[static_cast<size_t>(L->RegionUID)])
          if (B != A && TObjectList<TArea>::Get(B)->Hierarchy == Area->Hierarchy) Found.push_back(B);
      }
    }
    // The same area turns up once per link. Sorting first lets unique remove the repeats, so {6,
    // 4, 6} becomes {4, 6} and neighbours stand in list order.
    std::sort(Found.begin(), Found.end());
    Found.erase(std::unique(Found.begin(), Found.end()), Found.end());
    Area->NeighbourAreas.clear();
    for (int32_t B : Found) Area->NeighbourAreas.push_back(TObjectList<TArea>::Get(B));
  }
}

int32_t TAreas::GetCachePriority(int32_t Region) const {
  // Regions beyond the table belong to no area and get 0, the same as regions whose areas set no
  // priority.
  if (Region < 0 || Region >= static_cast<int32_t>(CachePriorities.size())) return 0;
  return CachePriorities[static_cast<size_t>(Region)];
}

// ---- TTheaters -------------------------------------------------------------------------------

void TTheaters::Fill(const TAreas& AreaList) {
  // Appends without clearing, so it is meant for a fresh list. The pointers stay owned by
  // AreaList, which must live longer than the theaters.
  for (const auto& A : AreaList)
    if (A->Hierarchy == 1) Items.push_back(A.get());
}

int32_t TTheaters::IndexOf(const TArea* Area) const {
  auto It = std::find(Items.begin(), Items.end(), Area);
  return It == Items.end() ? -1 : static_cast<int32_t>(It - Items.begin());
}

TArea* TTheaters::GetByRegion(int32_t Region) const {
  const TRegionDefs* Map = GetRegionDefs();
  const TRegionDef* R = Map ? Map->Get(Region) : nullptr;
  if (!R) return nullptr;
  // Searches the theaters only, so a region whose grand area has a hierarchy other than 1 gives
  // null here, though TAreas::GetGrandArea would return that area.
  for (TArea* A : Items)
    if (A->UID == R->GrandArea) return A;
  return nullptr;
}

// ---- Start-up --------------------------------------------------------------------------------

void LoadAreasAndTheaters() {
  // The old theaters point into the old areas and must go before those are replaced.
  ModuleData().SetTheaters(nullptr);
  ModuleData().SetAreas(std::make_unique<TAreas>(AreasFile, AreasExtInfosFile));
  // Fill reads the global Areas, so the new area list has to be in place by now.
  ModuleData().SetTheaters(std::make_unique<TTheaters>())->Fill(*Areas);
}

void FreeAreasAndTheaters() {
  // Theaters first, as in loading, so that no pointer to a freed area remains.
  ModuleData().SetTheaters(nullptr);
  ModuleData().SetAreas(nullptr);
}
