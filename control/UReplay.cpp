#include "control/UReplay.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <unistd.h>

#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/UStackCohesion.h"
#include "forces/UStackCounts.h"
#include "forces/UStackSight.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

int32_t ReplayLastDay = 0;
std::vector<THostReplay> HostReplays;

namespace {

// ---- bytes out ----
// Bytes are put twice through the same calls: a first pass only sums their size, so that the
// text is given its room once; the second stores them into a buffer of a few kilobytes that is
// appended to the text whenever it fills (a replay is tens of megabytes: four bytes appended
// at a time cost more than the shot that made them, and a text first sized whole is first
// zeroed whole).
template <bool Counting>
class TByteOut;

template <>
class TByteOut<true> {
public:
  void Int(int32_t) { FSize += 4; }
  template <size_t K>
  void Ints(const std::array<int32_t, K>&) {
    FSize += 4 * K;
  }
  void Str(const char*, size_t N) { FSize += 4 + N; }
  void Zeros(size_t K) { FSize += 4 * K; }
  void Double(double) { FSize += 8; }
  size_t Size() const { return FSize; }

private:
  size_t FSize = 0;
};

// The text the stored bytes go to, and the buffer they are gathered in. Its size keeps each
// append a plain copy of a few kilobytes.
class TByteSink {
public:
  explicit TByteSink(std::string& Out) : FOut(Out) {}
  TByteSink(const TByteSink&) = delete;
  TByteSink& operator=(const TByteSink&) = delete;
  static constexpr size_t Size = 4000;
  char* Begin() { return FBuf; }
  // Appends the buffer's bytes before At to the text: the buffer is then free again.
  [[gnu::noinline]] char* Spill(const char* At) {
    FOut.append(FBuf, static_cast<size_t>(At - FBuf));
    return FBuf;
  }
  void Append(const char* P, size_t N) { FOut.append(P, N); }

private:
  std::string& FOut;
  char FBuf[Size];
};

template <>
class TByteOut<false> {
public:
  explicit TByteOut(TByteSink& S) : FSink(&S), FAt(S.Begin()), FEnd(S.Begin() + TByteSink::Size) {}
  [[gnu::always_inline]] void Int(int32_t V) {
    Room(4);
    Store(V);
  }
  // K integers, the room made once for them all.
  template <size_t K>
  void Ints(const std::array<int32_t, K>& A) {
    static_assert(4 * K <= TByteSink::Size);
    Room(4 * K);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(FAt, A.data(), 4 * K);
      FAt += 4 * K;
    } else {
      for (int32_t V : A) Store(V);
    }
  }
  // A text: its length, and its bytes (a long one appended past the buffer).
  [[gnu::always_inline]] void Str(const char* P, size_t N) {
    if (N > TByteSink::Size - 4) return LongStr(P, N);
    Room(4 + N);
    Store(static_cast<int32_t>(N));
    if (N > 0) std::memcpy(FAt, P, N);
    FAt += N;
  }
  // K integers 0 (as many empty texts' lengths).
  void Zeros(size_t K) {
    Room(4 * K);
    std::memset(FAt, 0, 4 * K);
    FAt += 4 * K;
  }
  void Double(double D) {
    Room(8);
    std::memcpy(FAt, &D, 8);  // little-endian hosts
    FAt += 8;
  }
  // The bytes still in the buffer go to the text.
  void Finish() { FAt = FSink->Spill(FAt); }

private:
  TByteSink* FSink;
  char* FAt;
  char* FEnd;
  [[gnu::noinline]] void LongStr(const char* P, size_t N) {
    Int(static_cast<int32_t>(N));
    FAt = FSink->Spill(FAt);
    FSink->Append(P, N);
  }
  [[gnu::always_inline]] void Room(size_t K) {
    if (static_cast<size_t>(FEnd - FAt) < K) FAt = FSink->Spill(FAt);
  }
  void Store(int32_t V) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(FAt, &V, 4);
    } else {
      const uint32_t U = static_cast<uint32_t>(V);
      FAt[0] = static_cast<char>(U & 0xFF);
      FAt[1] = static_cast<char>((U >> 8) & 0xFF);
      FAt[2] = static_cast<char>((U >> 16) & 0xFF);
      FAt[3] = static_cast<char>((U >> 24) & 0xFF);
    }
    FAt += 4;
  }
};

template <class TOut>
void PutInt(TOut& O, int32_t V) {
  O.Int(V);
}
template <class TOut>
[[gnu::always_inline]] inline void PutStr(TOut& O, const std::string& S) {
  O.Str(S.data(), S.size());
}
template <class TOut>
void PutDouble(TOut& O, double D) {
  O.Double(D);
}

// Out gains what Emit puts, counted first and then stored into room made once.
template <class TEmit>
void AppendBytes(std::string& Out, const TEmit& Emit) {
  TByteOut<true> Count;
  Emit(Count);
  const size_t Start = Out.size();
  Out.reserve(Start + Count.Size());
  TByteSink Sink(Out);
  TByteOut<false> Into(Sink);
  Emit(Into);
  Into.Finish();
  if (Out.size() != Start + Count.Size()) throw std::logic_error("replay bytes counted wrong");
}

// ---- bytes in: every read checks the bytes left ----
// The shared texts of one read, by their bytes.
class TTextSet {
public:
  const TRpText& Get(std::string_view Bytes) {
    auto It = FTexts.find(Bytes);
    if (It != FTexts.end()) return It->second;
    TRpText Text{std::string(Bytes)};
    const std::string_view Key = Text.Str();  // the shared text's own bytes: they do not move
    return FTexts.emplace(Key, std::move(Text)).first->second;
  }

private:
  std::unordered_map<std::string_view, TRpText> FTexts;
};

// A file read a window at a time for a reader: the bytes are parsed from a window that stays in
// the processor's cache, and the file's tens of megabytes are never held (nor first zeroed) in
// memory beside the records they make.
class TFeed {
public:
  TFeed(int Fd, uint64_t Size) : FFd(Fd), Unread(Size) {}
  ~TFeed() { ::close(FFd); }
  TFeed(const TFeed&) = delete;
  TFeed& operator=(const TFeed&) = delete;
  // Moves the bytes from P on to the window's start and reads after them until the window holds
  // at least K bytes; false when the file has not that many, or holds fewer than it told. Kept
  // out of the reader's calls, which it would otherwise make too large to be inlined.
  [[gnu::noinline]] bool Fill(const char*& P, const char*& End, size_t K) {
    const size_t Kept = static_cast<size_t>(End - P);
    if (K - Kept > Unread) return false;
    if (FCap < K) {
      const size_t Cap = std::max(K, Window);
      std::unique_ptr<char[]> Buf(new char[Cap]);  // not zeroed: only what is read is read
      if (Kept > 0) std::memcpy(Buf.get(), P, Kept);
      FBuf = std::move(Buf);
      FCap = Cap;
    } else if (Kept > 0 && P != FBuf.get()) {
      std::memmove(FBuf.get(), P, Kept);
    }
    size_t Have = Kept;
    const size_t Want = static_cast<size_t>(std::min<uint64_t>(FCap, Kept + Unread));
    while (Have < Want) {
      const ssize_t N = ::read(FFd, FBuf.get() + Have, Want - Have);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        Unread = 0;
        P = End = nullptr;
        return false;
      }
      Have += static_cast<size_t>(N);
      Unread -= static_cast<uint64_t>(N);
    }
    P = FBuf.get();
    End = P + Have;
    return true;
  }

private:
  static constexpr size_t Window = size_t{1} << 20;
  int FFd;
  std::unique_ptr<char[]> FBuf;
  size_t FCap = 0;

public:
  uint64_t Unread;  // the file's bytes not read yet
};

// The cursor and the end are the reader's own, not read again through the text after every
// string it fills. Read from a file, the bytes left are the window's and the file's unread.
// The small reads are inlined into the record loops; the window's refill stays out of them.
struct TReader {
  const char* P;
  const char* End;
  TFeed* Feed = nullptr;
  TReader(const std::string& In, size_t Pos) : P(In.data() + Pos), End(In.data() + In.size()) {}
  explicit TReader(TFeed& F) : P(nullptr), End(nullptr), Feed(&F) {}
  size_t Left() const { return static_cast<size_t>(End - P) + (Feed ? static_cast<size_t>(Feed->Unread) : 0); }
  size_t At(const std::string& In) const { return static_cast<size_t>(P - In.data()); }
  // The next K bytes lie in the window from P on.
  [[gnu::always_inline]] bool Need(size_t K) { return static_cast<size_t>(End - P) >= K || (Feed && Feed->Fill(P, End, K)); }
  [[gnu::always_inline]] bool Int(int32_t& V) {
    if (!Need(4)) return false;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&V, P, 4);
    } else {
      const auto* B = reinterpret_cast<const unsigned char*>(P);
      V = static_cast<int32_t>(static_cast<uint32_t>(B[0]) | (static_cast<uint32_t>(B[1]) << 8) |
                               (static_cast<uint32_t>(B[2]) << 16) | (static_cast<uint32_t>(B[3]) << 24));
    }
    P += 4;
    return true;
  }
  // K integers, the bytes left checked once for them all.
  [[gnu::always_inline]] bool Ints(int32_t* Into, size_t K) {
    if (!Need(4 * K)) return false;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(Into, P, 4 * K);
      P += 4 * K;
    } else {
      for (size_t I = 0; I < K; ++I) Int(Into[I]);
    }
    return true;
  }
  // The next K strings when they are all empty, taken at once; nothing is read otherwise.
  [[gnu::always_inline]] bool Empties(size_t K) {
    if (!Need(4 * K)) return false;
    uint32_t Any = 0;
    for (size_t I = 0; I < K; ++I) {
      uint32_t N;
      std::memcpy(&N, P + 4 * I, 4);
      Any |= N;
    }
    if (Any != 0) return false;
    P += 4 * K;
    return true;
  }
  // A string's bytes, left where they are. Need alone bounds the length by the bytes left: the
  // window refuses to grow past the file's end.
  [[gnu::always_inline]] bool View(const char*& At, size_t& N) {
    int32_t K = 0;
    if (!Int(K) || K < 0 || !Need(static_cast<size_t>(K))) return false;
    At = P;
    N = static_cast<size_t>(K);
    P += K;
    return true;
  }
  bool Str(std::string& S) {
    const char* At = nullptr;
    size_t N = 0;
    if (!View(At, N)) return false;
    // Most of a record's texts are empty, and most others short: an append to the emptied text
    // is a plain copy, where an assignment allows for overlapping bytes.
    S.clear();
    if (N > 0) S.append(At, N);
    return true;
  }
  // A shared text: Same's when it holds these bytes, else the set's, made when it has none.
  bool Text(TRpText& T, const TRpText* Same, TTextSet& Set) {
    const char* At = nullptr;
    size_t N = 0;
    if (!View(At, N)) return false;
    if (N == 0) T = TRpText();
    else if (Same && Same->size() == N && std::memcmp(Same->Str().data(), At, N) == 0) T = *Same;
    else T = Set.Get(std::string_view(At, N));
    return true;
  }
  bool Flag(bool& B) {
    int32_t V = 0;
    if (!Int(V)) return false;
    B = V != 0;
    return true;
  }
  bool Double(double& D) {
    if (!Need(8)) return false;
    std::memcpy(&D, P, 8);
    P += 8;
    return true;
  }
  // A count of records of at least MinBytes each: never more than the bytes left can hold.
  bool Count(int32_t& N, size_t MinBytes) {
    return Int(N) && N >= 0 && static_cast<size_t>(N) <= Left() / MinBytes;
  }
  template <size_t K>
  bool Ints(std::array<int32_t, K>& A) {
    return Ints(A.data(), K);
  }
  template <size_t K>
  bool Strs(std::array<std::string, K>& A) {
    for (std::string& S : A)
      if (!Str(S)) return false;
    return true;
  }
  // Empty texts make no list where there is none.
  template <size_t Kept>
  bool Strs(TRecTextsOf<Kept>& A) {
    for (size_t I = 0; I < A.size(); ++I) {
      // The texts held apart are nearly always all empty.
      if (I == Kept && !A.Held() && Empties(A.size() - Kept)) break;
      const char* At = nullptr;
      size_t N = 0;
      if (!View(At, N)) return false;
      if (N > 0) {
        std::string& S = A[I];
        S.clear();
        S.append(At, N);
      } else if (A.Placed(I)) {
        A[I].clear();
      }
    }
    return true;
  }
};

template <class TOut, size_t K>
[[gnu::always_inline]] inline void PutInts(TOut& O, const std::array<int32_t, K>& A) {
  O.Ints(A);
}
template <class TOut, class TTexts>
void PutStrs(TOut& O, const TTexts& A) {
  for (const std::string& S : A) PutStr(O, S);
}
// A record's texts: those held apart are nearly always none, and their empty lengths are put at
// once instead of one text at a time.
template <class TOut, size_t Kept>
void PutStrs(TOut& O, const TRecTextsOf<Kept>& A) {
  for (size_t I = 0; I < Kept; ++I) PutStr(O, A[I]);
  if (!A.Held()) {
    O.Zeros(A.size() - Kept);
    return;
  }
  for (size_t I = Kept; I < A.size(); ++I) PutStr(O, A[I]);
}

// The header's reserved fields, written empty.
const std::array<int32_t, 10> NoInts{};
const std::array<std::string, 10> NoTexts;

// The smallest records: a region (3 + 1 + 1 + 3 + 10 ints, 11 strings), a group, a text.
constexpr size_t MinRegionBytes = 4 * (3 + 3 + 10) + 4 * 12;
constexpr size_t MinGroupBytes = 4 * (5 + 4 + 10) + 4 * 12;

// The viewer's detection in every region for one shot, as TRegionCmns.GetDetectValueWithAdj
// gives it (the region's own, or a neighbour's less one when that is more), with each region's
// record of the viewer looked up once and each value read once: a shot asks it for every
// region and all its neighbours, for land and sea, and again for every stack.
class TShotDetection {
public:
  TShotDetection(TRegionCmns& Cmns, TFaction& F) : FCmns(Cmns), FFaction(F) {
    const size_t N = static_cast<size_t>(std::max(0, Cmns.Count()));
    FInfos.assign(N, nullptr);
    FFound.assign(N, 0);
    for (std::vector<int32_t>& Own : FOwn) Own.assign(N, Unread);
    for (std::vector<int32_t>& Reach : FWithAdj) Reach.assign(N, Unread);
  }
  // Kind 0 land, 2 sea; each region's value is walked once a shot, for the region's record
  // and then for the stacks standing in it.
  int32_t WithAdj(int32_t R, int32_t Kind) {
    if ((Kind != 0 && Kind != 2) || R < 0 || static_cast<size_t>(R) >= FWithAdj[0].size()) return Reach(R, Kind);
    int32_t& V = FWithAdj[Kind == 0 ? 0 : 1][static_cast<size_t>(R)];
    if (V == Unread) V = Reach(R, Kind);
    return V;
  }
  // Whether the viewer sees the stack of another faction. The first test of TGroup.IsSeenBy
  // (the detection reaches the stack's hide value) is made with the shot's detection; so is the
  // full test when the stack's world is the owner's (its own faction record), which IsSeenBy
  // reads. Every other case is left to the stack.
  bool Sees(TGroup& G, int32_t Weather) {
    TFaction* Owner = G.GetFaction();
    const TWorld* W = Owner ? Owner->GetWorld() : GameWorld;
    if (W && W->RegionCmns.get() == &FCmns && G.StartGameSpace == W->MainMapUID && G.FactionUID != FFaction.UID &&
        G.StartSubSpace >= 0 && G.StartSubSpace < FCmns.Count()) {
      const int32_t D = WithAdj(G.StartSubSpace, G.GetKind());
      if (D >= G.GetHideValue(Weather)) return true;
      if (G.Faction == Owner) return forcesrules::SeenWithDetection(G, FFaction, Weather, D);
    }
    return G.IsSeenBy(&FFaction, Weather);
  }

private:
  static constexpr int32_t Unread = std::numeric_limits<int32_t>::min();
  // The links are walked as held, with no index tested again at each, and the viewer's values
  // of the kind read from their own row: a shot walks every region's links once or twice.
  // Another kind has no detection, here or from a neighbour.
  int32_t Reach(int32_t R, int32_t Kind) {
    int32_t V = Own(R, Kind);
    if (Kind != 0 && Kind != 2) return V;
    const TMap* Map = FCmns.Map;
    const TRegionDef* D = Map && R >= 0 && R < Map->Count() ? Map->Get(R) : nullptr;
    if (!D) return V;
    const std::vector<int32_t>& Row = FOwn[Kind == 0 ? 0 : 1];
    const int32_t Regions = FCmns.Count();
    for (const auto& L : D->Links) {
      const int32_t N = L->RegionUID;
      if (N < 0 || N >= Regions) continue;
      const int32_t Known = Row[static_cast<size_t>(N)];
      V = std::max(V, (Known != Unread ? Known : Own(N, Kind)) - 1);
    }
    return V;
  }
  TRegionCmns& FCmns;
  TFaction& FFaction;
  std::vector<TRegionInfos*> FInfos;
  std::vector<uint8_t> FFound;  // FInfos[R] looked up
  std::array<std::vector<int32_t>, 2> FOwn;
  std::array<std::vector<int32_t>, 2> FWithAdj;  // by kind (land, sea) and region
  int32_t Own(int32_t R, int32_t Kind) {
    if (Kind != 0 && Kind != 2) return 0;
    // A region off the map (WithAdj passes such a one on) has no slot here: asked as the
    // commons' own look-up asks it, which reports it and finds no record.
    if (R < 0 || static_cast<size_t>(R) >= FFound.size()) {
      TRegionInfos* Info = FCmns.GetRegionInfos(R, &FFaction);
      return !Info ? 0 : Kind == 0 ? Info->GetLandDetect() : Info->GetNavalDetect();
    }
    const size_t I = static_cast<size_t>(R);
    int32_t& V = FOwn[Kind == 0 ? 0 : 1][I];
    if (V != Unread) return V;
    if (!FFound[I]) {
      FInfos[I] = FCmns.GetRegionInfos(R, &FFaction);
      FFound[I] = 1;
    }
    TRegionInfos* Info = FInfos[I];
    V = !Info ? 0 : Kind == 0 ? Info->GetLandDetect() : Info->GetNavalDetect();
    return V;
  }
};

// The structure list's text record, lines closed by CR LF: written through one writer that
// keeps its room from region to region.
TRpText StructuresText(const TStructures* S, TTextWriter& W) {
  if (!S) return {};
  W.Clear();
  S->Serialize(W);
  TRpText Text(std::string(W.Text()));
  W.Clear();
  return Text;
}

}  // namespace

// ---------------------------------------------------------------- lists

TRpRegion* TRegionsData::Get(int32_t Index) {
  return Index >= 0 && static_cast<size_t>(Index) < Items.size() ? &Items[static_cast<size_t>(Index)] : nullptr;
}

const TRpRegion* TRegionsData::Get(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < Items.size() ? &Items[static_cast<size_t>(Index)] : nullptr;
}

TRpGroup* TGroupsData::Get(int32_t Index) {
  return Index >= 0 && static_cast<size_t>(Index) < Items.size() ? &Items[static_cast<size_t>(Index)] : nullptr;
}

const TRpGroup* TGroupsData::Get(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < Items.size() ? &Items[static_cast<size_t>(Index)] : nullptr;
}

int32_t TRpGroup::SortKey() const {
  return Ints[0] + (Ints[9] == 1 ? 10000 : 0) + (Ints[9] == 2 ? 100000 : 0);
}

std::vector<int32_t> TGroupsData::GetRegionGroups(int32_t Region) const {
  std::vector<int32_t> R;
  for (const TRpGroup& G : Items)
    if (G.Region == Region) R.push_back(G.UID);
  return R;
}

const TRpGroup* TGroupsData::GetByUID(int32_t UID) const {
  for (size_t I = Items.size(); I-- > 0;)
    if (Items[I].UID == UID) return &Items[I];
  return nullptr;
}

const TRpGroup* TGroupsData::GetStrongestInRegion(int32_t Region, bool SkipFlagged) const {
  const TRpGroup* Best = nullptr;
  for (const TRpGroup& G : Items)
    if (G.Region == Region && !(SkipFlagged && G.Flag) && G.Ints[6] > 0 && (!Best || G.Ints[6] > Best->Ints[6]))
      Best = &G;
  return Best;
}

const TRpGroup* TGroupsData::GetLongestRangeInRegion(int32_t Region, bool SkipFlagged) const {
  const TRpGroup* Best = nullptr;
  for (const TRpGroup& G : Items)
    if (G.Region == Region && !(SkipFlagged && G.Flag) && G.Ints[7] > 0 && (!Best || G.Ints[7] > Best->Ints[7]))
      Best = &G;
  return Best;
}

// The records' places are put in key order by a radix sort, a byte of the key a pass (a pass
// whose byte is the same for every key is skipped): stable, so that equal keys keep their
// places' order, as a stable sort keeps them, and in a few linear passes where a comparison
// sort of a shot's thousands of keys costs several times more. The records then follow the
// order's cycles in place: each is moved once (and one more move per cycle), with no second
// list of records to make and fill (a shot's list is hundreds of kilobytes of fresh memory)
// and none to destroy.
void TGroupsData::Sort() {
  const auto ByKey = [](const TRpGroup& A, const TRpGroup& B) { return A.SortKey() < B.SortKey(); };
  if (std::is_sorted(Items.begin(), Items.end(), ByKey)) return;
  const size_t N = Items.size();
  // The key's sign bit flipped: unsigned order is then the keys' order.
  std::vector<uint32_t> Keys(N), Order(N), Next(N);
  for (size_t I = 0; I < N; ++I) {
    Keys[I] = static_cast<uint32_t>(Items[I].SortKey()) ^ 0x80000000u;
    Order[I] = static_cast<uint32_t>(I);
  }
  for (int32_t Shift = 0; Shift < 32; Shift += 8) {
    std::array<uint32_t, 257> Start{};
    for (uint32_t I : Order) ++Start[((Keys[I] >> Shift) & 0xFF) + 1];
    if (std::find(Start.begin() + 1, Start.end(), static_cast<uint32_t>(N)) != Start.end()) continue;
    for (size_t B = 1; B < Start.size(); ++B) Start[B] += Start[B - 1];
    for (uint32_t I : Order) Next[Start[(Keys[I] >> Shift) & 0xFF]++] = I;
    Order.swap(Next);
  }
  // Place P takes the record at Order[P]; a place done is marked by its own index.
  for (size_t P = 0; P < N; ++P) {
    if (Order[P] == P) continue;
    TRpGroup Held = std::move(Items[P]);
    size_t To = P;
    for (size_t From = Order[To]; From != P; From = Order[To]) {
      Items[To] = std::move(Items[From]);
      Order[To] = static_cast<uint32_t>(To);
      To = From;
    }
    Items[To] = std::move(Held);
    Order[To] = static_cast<uint32_t>(To);
  }
}

TBattleSummary* TBattlesData::FindByRegion(int32_t Region) const {
  for (const auto& B : Items)
    if (B->GetField(77) == Region) return B.get();
  return nullptr;
}

// ---------------------------------------------------------------- the shot

namespace {

// The record of stack G as any viewer sees it in region R.
// Pictures, when given, holds the pictures already made by unit definition. Defs and Memo are
// the room of the shot's readings, reused from one stack to the next; Cohesion keeps the maxima
// of cohesion of the moment, Nominal the units' nominal hits.
void StackRecord(TGroup* G, int32_t R, TRpGroup& Rec, std::vector<std::pair<int32_t, int32_t>>& Defs,
                 TPowerMemo& Memo, forcesrules::TCohesionShare& Cohesion, forcesrules::TNominalHits& Nominal,
                 std::unordered_map<int32_t, TRpText>* Pictures) {
  TRpGroup* Gr = &Rec;
  Gr->UID = G->UID;
  Gr->Name = G->GetName();
  Gr->X = G->StartPosX;
  Gr->Y = G->StartPosY;
  Gr->Region = R;
  // The picture of the stack's most numerous unit definition (the lowest of equals).
  Defs.clear();
  for (const auto& U : *G) {
    auto It = std::find_if(Defs.begin(), Defs.end(), [&](const auto& P) { return P.first == U->UnitType; });
    if (It == Defs.end()) Defs.emplace_back(U->UnitType, 1);
    else ++It->second;
  }
  int32_t Most = -1, MostN = 0;
  for (const auto& [Def, N] : Defs)
    if (N > MostN || (N == MostN && Def < Most)) Most = Def, MostN = N;
  for (const auto& U : *G)
    if (U->UnitType == Most) {
      const auto Picture = [&U]() -> TRpText {
        TUnitDef* UD = U->GetUnitDef();
        return UD ? TRpText(UD->GetUnitImageName()) : TRpText();
      };
      if (!Pictures) {
        Gr->Picture = Picture();
      } else {
        auto It = Pictures->find(Most);
        if (It == Pictures->end()) It = Pictures->emplace(Most, Picture()).first;
        Gr->Picture = It->second;
      }
      break;
    }
  Gr->StackCount = G->DisplayStackCount;
  Gr->Kind = G->GetKind();
  if (TFaction* GF = G->GetFaction()) {
    Gr->FactionDefUID = GF->GetDefIndex();
    Gr->Texts[0] = GF->TextLine[9];
  }
  int32_t Sub4 = 0;
  for (const auto& U : *G)
    if (U->GetSubType() == 4) ++Sub4;
  const int32_t Health = forcesrules::AvgHealthPerc(*G, Nominal);
  Gr->Ints = {G->GetPower(), Health, Cohesion.AverageCohesionPerc(*G, Memo), G->GetSupplyLevel(0), G->GetCommandPenalty(),
              G->GetLeader() ? G->GetLeader()->GetLeaderRank() : -1, 0, G->GetMaxRange(), Sub4,
              G->IsGHQ() ? 2 : G->IsHQ() ? 1 : 0};
  Gr->Texts[1] = std::to_string(RoundHalfEven(forcesrules::CountCombatAndSupportUnits(*G) / 5.0));
  Gr->Texts[2] = std::to_string(Health);
}

// Takes the last record out of List when it is left while still set (a record failed half-way).
struct TTakeBack {
  std::vector<TRpRegion>* List;
  ~TTakeBack() {
    if (List) List->pop_back();
  }
};

}  // namespace

void TReplayItem::TakeShot(int32_t ADay, TFaction& F, TRegionCmns& Cmns, TShotDay* Shared) {
  Day = ADay;
  int32_t R = 0;
  if (Shared && Shared->FCmns != &Cmns) Shared = nullptr;
  try {
    TShotDetection Detection(Cmns, F);
    std::vector<std::pair<int32_t, int32_t>> Defs;  // unit definition, units of a stack
    TPowerMemo Memo;                                 // the stacks' average cohesion
    forcesrules::TNominalHits Nominal;               // and their health
    std::unique_ptr<forcesrules::TCohesionShare> Own;
    if (!Shared) Own = std::make_unique<forcesrules::TCohesionShare>();
    forcesrules::TCohesionShare& Cohesion = Shared ? Shared->FCohesion : *Own;
    TTextWriter Lines;
    if (Shared && Shared->FStructures.size() < static_cast<size_t>(std::max(0, Cmns.Count()))) {
      Shared->FStructures.resize(static_cast<size_t>(Cmns.Count()));
      Shared->FHasStructures.resize(static_cast<size_t>(Cmns.Count()), 0);
    }
    Regions.Items.reserve(Regions.Items.size() + static_cast<size_t>(std::max(0, Cmns.Count())));
    // Room for every stack standing where the viewer detects anything, made once: grown record
    // by record, a shot's list of thousands of stacks is moved to fresh memory a dozen times.
    // The detection read here is the one the records read below (each region's read once).
    size_t Standing = 0;
    for (int32_t I = 0; I < Cmns.Count(); ++I) {
      const TRegionCmn* C = Cmns.Get(I);
      if (C && (Detection.WithAdj(I, 0) > 0 || Detection.WithAdj(I, 2) > 0)) Standing += C->Groups.size();
    }
    Groups.Items.reserve(Groups.Items.size() + Standing);
    for (R = 0; R < Cmns.Count(); ++R) {
      TRegionCmn* C = Cmns.Get(R);
      if (!C) continue;
      // Made in its place in the list (room for every region is made above), and taken out
      // again when its record fails half-way.
      TRpRegion* Rec = &Regions.Items.emplace_back();
      TTakeBack Undo{&Regions.Items};
      Rec->UID = R;
      if (TFaction* O = Cmns.GetOwner(R)) Rec->Owner = O->GetDefIndex();
      Rec->Weather = WorldServices ? WorldServices->GetWeather(R) : 0;
      Rec->Hidden = Detection.WithAdj(R, 0) <= 0 && Detection.WithAdj(R, 2) <= 0;
      if (Shared) {
        const size_t I = static_cast<size_t>(R);
        if (!Shared->FHasStructures[I]) {
          Shared->FStructures[I] = StructuresText(C->Structures.get(), Lines);
          Shared->FHasStructures[I] = 1;
        }
        Rec->Structures = Shared->FStructures[I];
      } else {
        Rec->Structures = StructuresText(C->Structures.get(), Lines);
      }
      const TStructure* City = C->Structures ? C->Structures->GetCity() : nullptr;
      if (City) {
        if (Cmns.IsVPRegion(F.UID, R)) {
          if (F.Objectives.ContainsKey(R)) Rec->Objective = true;
          else Rec->VP = true;
        }
        if (TFaction* SO = Cmns.GetStrucOwner(R)) Rec->Capital = SO->Capitals.ContainsKey(R);
      }
      const auto Differs = [](const TStructure* S) {
        const TStrucDef* D = S ? S->GetStrucDef() : nullptr;
        return S && D && S->Name != D->Name && S->Name != "_genName";
      };
      const TStructure* Fort = C->Structures ? C->Structures->GetFort() : nullptr;
      const TStructure* Depot = C->Structures ? C->Structures->GetDepot() : nullptr;
      if (Differs(City)) Rec->Name = City->Name;
      else if (Differs(Fort)) Rec->Name = Fort->Name;
      else if (Differs(Depot)) Rec->Name = Depot->Name;
      else if (TRegion* V = F.Regions.Fetch(R, false)) Rec->Name = V->GetName();
      else if (const TRegionDef* D = C->GetRegionDef()) Rec->Name = D->Name;
      const TRegionDef* D = C->GetRegionDef();
      Rec->Ints = {F.IsRegionExplored(R) ? 1 : 0, C->Development, C->CityStyle, D ? D->SprFacing : 0, C->WSUProd,
                   C->SupplyStock, C->AmmoStock, C->ConsProd, 0, 0};
      if (!Rec->Hidden) {
        for (TGroup* G : C->Groups) {
          if (G->GetFaction() != &F && !Detection.Sees(*G, G->GetWeather())) continue;
          if (!Shared) {
            TRpGroup Gr;
            StackRecord(G, R, Gr, Defs, Memo, Cohesion, Nominal, nullptr);
            Groups.Items.push_back(std::move(Gr));
            continue;
          }
          // Made in its place in the day's records, with one look-up; one that fails half-way
          // is taken out again.
          const auto [It, New] = Shared->FStacks.try_emplace(TShotDay::TStackKey{G, R});
          if (New) {
            try {
              StackRecord(G, R, It->second, Defs, Memo, Cohesion, Nominal, &Shared->FPictures);
            } catch (...) {
              Shared->FStacks.erase(It);
              throw;
            }
          }
          Groups.Items.push_back(It->second);
        }
        for (const auto& B : C->BattleItems) Battles.Texts.push_back(B.Summary);
      }
      Undo.List = nullptr;
    }
  } catch (const std::exception& E) {
    Log({"TReplayItem.TakeShot", "Exception caught:", E.what(), "Day:", Day, "Faction:", F.GetName(), "RegionCmn:", R},
        sevError);
  }
}

void ClearBattleItems(TRegionCmns& Cmns) {
  for (int32_t R = 0; R < Cmns.Count(); ++R)
    if (TRegionCmn* C = Cmns.Get(R)) C->BattleItems.clear();
}

namespace {

// The item's groups must be in their written order (TGroupsData::Sort) before both passes.
// Into is worked through a copy of its own: the bytes stored and the sizes read then cannot
// reach the cursor, which stays in a register instead of being stored and read back each time.
template <class TOut>
void WriteItem(TOut& Into, const TReplayItem& Item) {
  TOut O = Into;
  PutInt(O, Item.Day);
  PutInts(O, Item.Ints);
  PutStrs(O, Item.Texts);
  PutInt(O, static_cast<int32_t>(Item.Regions.Items.size()));
  for (const TRpRegion& R : Item.Regions.Items) {
    PutInts(O, std::array<int32_t, 3>{R.UID, R.Owner, R.Weather});
    PutStr(O, R.Structures);
    PutStr(O, R.Name);
    PutInts(O, std::array<int32_t, 3>{R.VP, R.Objective, R.Capital});
    PutInts(O, R.Ints);
    PutStrs(O, R.Texts);
  }
  PutInt(O, static_cast<int32_t>(Item.Groups.Items.size()));
  for (const TRpGroup& G : Item.Groups.Items) {
    PutInt(O, G.UID);
    PutStr(O, G.Name);
    PutInts(O, std::array<int32_t, 3>{G.X, G.Y, G.Region});
    PutStr(O, G.Picture);
    PutInts(O, std::array<int32_t, 4>{G.StackCount, G.Kind, G.FactionDefUID, G.Flag});
    PutInts(O, G.Ints);
    PutStrs(O, G.Texts);
  }
  PutInt(O, static_cast<int32_t>(Item.Battles.Texts.size()));
  for (const std::string& T : Item.Battles.Texts) PutStr(O, T);
  Into = O;
}

}  // namespace

void TReplayItem::Write(std::string& O) {
  Groups.Sort();
  AppendBytes(O, [this](auto& Out) { WriteItem(Out, *this); });
}

namespace {

// The shared texts of the records are taken from Before's records (the shot before, where a
// region's structure list is mostly the same) or from the read's set.
struct TTextsRead {
  const TReplayItem* Before = nullptr;
  TTextSet Structures, Pictures;
  // Battle summaries are made from their texts as they are read, or, when false, afterwards
  // (ReadSummaries), once the whole file has read well.
  bool Summaries = true;
};

bool ReadItem(TReader& Rd, TReplayItem& Item, TTextsRead& Shared) {
  int32_t N = 0;
  if (!Rd.Int(Item.Day) || !Rd.Ints(Item.Ints) || !Rd.Strs(Item.Texts) || !Rd.Count(N, MinRegionBytes)) return false;
  Item.Regions.Items.reserve(Item.Regions.Items.size() + static_cast<size_t>(N));
  const std::vector<TRpRegion>* Before = Shared.Before ? &Shared.Before->Regions.Items : nullptr;
  for (int32_t I = 0; I < N; ++I) {
    const TRpText* Same =
        Before && static_cast<size_t>(I) < Before->size() ? &(*Before)[static_cast<size_t>(I)].Structures : nullptr;
    TRpRegion& R = Item.Regions.Items.emplace_back();
    // The integers that follow one another are read at once: the UID, owner and weather, then
    // the three flags and the ten integers.
    std::array<int32_t, 3> Head, Flags;
    if (!Rd.Ints(Head) || !Rd.Text(R.Structures, Same, Shared.Structures) || !Rd.Str(R.Name) || !Rd.Ints(Flags) ||
        !Rd.Ints(R.Ints) || !Rd.Strs(R.Texts)) {
      Item.Regions.Items.pop_back();
      return false;
    }
    R.UID = Head[0];
    R.Owner = Head[1];
    R.Weather = Head[2];
    R.VP = Flags[0] != 0;
    R.Objective = Flags[1] != 0;
    R.Capital = Flags[2] != 0;
  }
  if (!Rd.Count(N, MinGroupBytes)) return false;
  Item.Groups.Items.reserve(Item.Groups.Items.size() + static_cast<size_t>(N));
  const TRpText* Last = nullptr;  // the picture before: stacks of a kind are mostly written together
  for (int32_t I = 0; I < N; ++I) {
    TRpGroup& G = Item.Groups.Items.emplace_back();
    // The place (X, Y, region) at once, and the count, kind, faction and flag.
    std::array<int32_t, 3> At;
    std::array<int32_t, 4> Kind;
    if (!Rd.Int(G.UID) || !Rd.Str(G.Name) || !Rd.Ints(At) || !Rd.Text(G.Picture, Last, Shared.Pictures) ||
        !Rd.Ints(Kind) || !Rd.Ints(G.Ints) || !Rd.Strs(G.Texts)) {
      Item.Groups.Items.pop_back();
      return false;
    }
    G.X = At[0];
    G.Y = At[1];
    G.Region = At[2];
    G.StackCount = Kind[0];
    G.Kind = Kind[1];
    G.FactionDefUID = Kind[2];
    G.Flag = Kind[3] != 0;
    Last = &G.Picture;
  }
  if (!Rd.Count(N, 4)) return false;
  for (int32_t I = 0; I < N; ++I) {
    std::string T;
    if (!Rd.Str(T)) return false;
    if (Shared.Summaries) {
      auto B = std::make_unique<TBattleSummary>();
      B->UnSerialize(T);
      Item.Battles.Items.push_back(std::move(B));
    }
    Item.Battles.Texts.push_back(std::move(T));
  }
  return true;
}

// The summaries of the battle texts read without them, in the order ReadItem makes them.
void ReadSummaries(TReplayItem& Item) {
  for (const std::string& T : Item.Battles.Texts) {
    auto B = std::make_unique<TBattleSummary>();
    B->UnSerialize(T);
    Item.Battles.Items.push_back(std::move(B));
  }
}

}  // namespace

bool TReplayItem::Read(const std::string& In, size_t& Pos) {
  TReader Rd(In, Pos);
  TTextsRead Shared;
  const bool Ok = ReadItem(Rd, *this, Shared);
  Pos = Rd.At(In);
  return Ok;
}

// ---------------------------------------------------------------- the replay

TReplay::TReplay() : Initial(this) { ReplayLastDay = DaysPerTurn - 1; }

void TReplay::Clear() {
  Items.clear();
  Current = -1;
}

TReplayItem* TReplay::GetItem(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < Items.size() ? Items[static_cast<size_t>(Index)].get() : nullptr;
}

std::string TReplay::ToBytes() {
  Initial.Groups.Sort();
  for (const auto& I : Items) I->Groups.Sort();
  std::string O;
  AppendBytes(O, [this](auto& Out) {
    PutInt(Out, static_cast<int32_t>(ReplayMagic));
    PutInt(Out, ReplayVersion);
    PutDouble(Out, Infos.Created);
    PutInt(Out, Infos.Turn);
    PutStr(Out, Infos.ScenarioName);
    PutInt(Out, Infos.FactionDefUID);
    PutInt(Out, Infos.ViewX);
    PutInt(Out, Infos.ViewY);
    PutInts(Out, NoInts);
    PutStrs(Out, NoTexts);
    PutInt(Out, static_cast<int32_t>(Items.size()));
    WriteItem(Out, Initial);
    for (const auto& I : Items) WriteItem(Out, *I);
  });
  return O;
}

namespace {

enum class THeadRead { Ok, NotReplay, Cut };

// The header, Infos left as it was when the magic is not a replay's.
THeadRead ReadHead(TReader& Rd, TReplayInfos& Infos) {
  int32_t Magic = 0;
  if (!Rd.Int(Magic) || static_cast<uint32_t>(Magic) != ReplayMagic) return THeadRead::NotReplay;
  Infos = TReplayInfos();
  if (!Rd.Int(Infos.Version) || !Rd.Double(Infos.Created) || !Rd.Int(Infos.Turn) || !Rd.Str(Infos.ScenarioName) ||
      !Rd.Int(Infos.FactionDefUID) || !Rd.Int(Infos.ViewX) || !Rd.Int(Infos.ViewY) || !Rd.Ints(Infos.Ints) ||
      !Rd.Strs(Infos.Texts))
    return THeadRead::Cut;
  return THeadRead::Ok;
}

// The shots after the header: Initial gains the first, Items the N daily ones; false when the
// file ends inside them or a count cannot be right.
// Summaries false leaves the battle summaries unmade (ReadSummaries).
bool ReadShots(TReader& Rd, TReplay* Owner, TReplayItem& Initial, std::vector<std::unique_ptr<TReplayItem>>& Items,
               int32_t& N, bool Summaries) {
  N = 0;
  // A shot is at least its day, ten integers, ten strings and three counts.
  constexpr size_t MinShotBytes = 4 * (1 + 10 + 10 + 3);
  const bool Counted = Rd.Count(N, MinShotBytes);
  TTextsRead Shared;
  Shared.Summaries = Summaries;
  if (!Counted || (N > 0 && static_cast<size_t>(N) + 1 > Rd.Left() / MinShotBytes + 1) ||
      !ReadItem(Rd, Initial, Shared))
    return false;
  Items.reserve(Items.size() + static_cast<size_t>(N));
  Shared.Before = &Initial;
  for (int32_t I = 0; I < N; ++I) {
    auto Item = std::make_unique<TReplayItem>(Owner);
    if (!ReadItem(Rd, *Item, Shared)) return false;
    Items.push_back(std::move(Item));
    Shared.Before = Items.back().get();
  }
  return true;
}

}  // namespace

bool TReplay::FromBytes(const std::string& In, bool HeaderOnly, const std::string& Label,
                        const std::string& FileName) {
  Clear();
  TReader Rd(In, 0);
  switch (ReadHead(Rd, Infos)) {
    case THeadRead::NotReplay: Log({"TReplay.Load", "Incorrect replay file", FileName}, sevError); return false;
    case THeadRead::Cut:
      Log({Label, "Exception caught", "the file ends inside its header", FileName}, sevError);
      return false;
    case THeadRead::Ok: break;
  }
  if (Infos.Version != ReplayVersion) {
    Log({"Loading Replay...", "Incorrect replay file version"}, sevWarning);
    // Shots of another version cannot be read as these.
    return HeaderOnly;
  }
  Infos.Valid = true;
  if (HeaderOnly) return true;
  int32_t N = 0;
  if (!ReadShots(Rd, this, Initial, Items, N, true)) {
    Log({Label, "Exception caught", "the file's shots are incomplete", FileName}, sevError);
    Clear();
    return false;
  }
  ReplayLastDay = N - 1;
  return true;
}

bool TReplay::Save(const std::string& FileName) {
  try {
    if (!Plat::WriteFileReplacing(FileName, ToBytes())) {
      Log({"TReplay.Save", "Exception caught", "cannot write " + FileName}, sevError);
      return false;
    }
    if (UseZip) {
      const std::string Tmp = FileName.substr(0, FileName.rfind('.')) + ".tmp";
      if (!Plat::MovePath(FileName, Tmp) || !ZipFile(Tmp, FileName, ZipPassword, false)) {
        Plat::DeleteFile(Tmp);
        Log({"TReplay.Save", "Exception caught", "cannot zip " + FileName}, sevError);
        return false;
      }
      Plat::DeleteFile(Tmp);
    }
    return true;
  } catch (const std::exception& E) {
    Log({"TReplay.Save", "Exception caught", E.what()}, sevError);
    return false;
  }
}

namespace {
// The bytes of a replay file, unzipped when it is an archive; false with a report.
bool ReplayBytes(const std::string& FileName, std::string& Bytes) {
  if (GetArchiveType(FileName) == atZip) {
    const std::string Tmp = FileName.substr(0, FileName.rfind('.')) + ".tmp";
    if (!ExtractFromZip(FileName, ZipPassword)) return false;
    const bool Ok = Plat::ReadFile(Tmp, Bytes);
    Plat::DeleteFile(Tmp);
    return Ok;
  }
  return Plat::ReadFile(FileName, Bytes);
}

}  // namespace

// The file is read a window at a time straight into the records: its tens of megabytes are
// never held in memory beside them. Nothing is reported here but what reading the same bytes
// reports when they read well (damaged battle texts), in the same order: those are reported
// only once the whole file has read well.
bool TReplay::LoadGood(const std::string& FileName) {
  if (!Initial.Regions.Items.empty() || !Initial.Groups.Items.empty() || !Initial.Battles.Items.empty() ||
      !Initial.Battles.Texts.empty())
    return false;
  std::string Why;
  int64_t Size = 0;
  const int Fd = Plat::OpenRegularFile(FileName, Why, &Size);
  if (Fd < 0) return false;
  TFeed Feed(Fd, static_cast<uint64_t>(std::max<int64_t>(Size, 0)));
  if (Size <= 0 || static_cast<uint64_t>(Size) > Plat::ReadSizeLimit()) return false;
  TReader Rd(Feed);
  TReplayInfos Read;
  if (ReadHead(Rd, Read) != THeadRead::Ok || Read.Version != ReplayVersion) return false;
  Read.Valid = true;
  TReplayItem First(this);
  std::vector<std::unique_ptr<TReplayItem>> Shots;
  int32_t N = 0;
  if (!ReadShots(Rd, this, First, Shots, N, false)) return false;
  ReadSummaries(First);
  for (const auto& I : Shots) ReadSummaries(*I);
  Clear();
  Infos = std::move(Read);
  Initial = std::move(First);
  Items = std::move(Shots);
  ReplayLastDay = N - 1;
  return true;
}

bool TReplay::Load(const std::string& FileName) {
  try {
    if (LoadGood(FileName)) return true;
    std::string Bytes;
    if (!ReplayBytes(FileName, Bytes)) {
      Log({"TReplay.Load", "Exception caught", "cannot read " + FileName}, sevError);
      return false;
    }
    return FromBytes(Bytes, false, "TReplay.Load", FileName);
  } catch (const std::exception& E) {
    Log({"TReplay.Load", "Exception caught", E.what()}, sevError);
    return false;
  }
}

bool TReplay::LoadInfos(const std::string& FileName) {
  try {
    std::string Bytes;
    if (!ReplayBytes(FileName, Bytes)) {
      Log({"TReplay.LoadInfos", "Exception caught", "cannot read " + FileName}, sevError);
      return false;
    }
    return FromBytes(Bytes, true, "TReplay.LoadInfos", FileName);
  } catch (const std::exception& E) {
    Log({"TReplay.LoadInfos", "Exception caught", E.what()}, sevError);
    return false;
  }
}
