// Fuzz target of the diplomatic texts: arbitrary bytes are read as a diplomatic item list, as
// a crisis list and as trade treaty parameters. What was read is written, read and written
// again: the second write must equal the first. Every crisis read is then played out in a
// world without factions or options, which must end in reports only. Reports go to a private
// temporary folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UApplication.h"
#include "core/UKeyedLists.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "factions/UCrisis.h"
#include "factions/UDiplomacy.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

#include "FuzzLog.h"

namespace {

struct TFixture {
  TFixture() {
    fuzzlog::ToPrivateFolder("diplo");
    TerminateOnCritical = false;
    DebugLevel = 3;
    Application.SetHaltHandler([](int32_t) {});
    rulDiplomacyMode = 2;  // the item lists are read only under the full diplomacy rules
  }
};

template <class TList>
void RoundTrip(TList& First, TList& Second, const std::string& Text) {
  if (!First.UnSerialize(Text)) return;
  const std::string Out1 = First.Serialize();
  if (!Second.UnSerialize(Out1)) std::abort();  // what was written must read back
  if (Second.Serialize() != Out1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixture Fix;
  fuzzlog::TrimAbove(1 << 20);
  Application.Reset();
  Application.SetHaltHandler([](int32_t) {});
  const std::string Text(reinterpret_cast<const char*>(Data), Size);

  TWorld World;
  {
    TDiploItemList A(&World), B(&World);
    RoundTrip(A, B, Text);
  }
  {
    TCrisisList A(&World), B(&World);
    RoundTrip(A, B, Text);
    for (int32_t I = 0; I < B.Count(); ++I) B.TObjectList<TCrisis>::Get(I)->CalculateCrisisResult();
  }
  {
    TDoubleList Offer, Request;
    int32_t Max = 0, Counter = 0;
    TDiplomacy::ReqParamStrToData_TradeTreaty(Text, Offer, Request, Max, Counter);
    std::string Out1, Out2;
    TDiplomacy::ReqParamDataToStr_TradeTreaty(Out1, Offer, Request, Max, Counter);
    TDoubleList Offer2, Request2;
    int32_t Max2 = 0, Counter2 = 0;
    TDiplomacy::ReqParamStrToData_TradeTreaty(Out1, Offer2, Request2, Max2, Counter2);
    TDiplomacy::ReqParamDataToStr_TradeTreaty(Out2, Offer2, Request2, Max2, Counter2);
    if (Out1 != Out2) std::abort();
  }
  return 0;
}
