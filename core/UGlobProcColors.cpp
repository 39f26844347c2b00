/*
 * Adds, scales and tests asset vectors amount by amount, resets actor records and packs four bytes
 * into one colour value. MakeRGBA and SplitColor are inverses and set the byte order, red lowest
 * and alpha highest; the text conversions go through them, while CapAlpha works on the top byte
 * directly.
 */
#include "core/UGlobProcColors.h"

#include <cmath>

#include "core/ZuProcUtils.h"

void ClearResources(TAssetVector& A) { A.Items.fill(0); }

void AddResources(TAssetVector& Sum, const TAssetVector& A) {
  // Amounts stay far below the 32-bit limit; the addition wraps rather than trapping.
  for (int32_t I = 0; I < AssetCount; ++I)
    Sum[I] = static_cast<int32_t>(static_cast<uint32_t>(Sum[I]) + static_cast<uint32_t>(A[I]));
}

void ScaleResources(TAssetVector& A, double Factor) {
  for (int32_t I = 0; I < AssetCount; ++I) {
    // nearbyint rounds halves to even under the default rounding mode.
    double V = std::nearbyint(Factor * static_cast<double>(A[I]));
    // Limits the value before the cast, because converting a double outside the 32-bit range to an
    // integer is undefined.
    if (V >= 2147483647.0) V = 2147483647.0;
    if (V <= -2147483648.0) V = -2147483648.0;
    A[I] = static_cast<int32_t>(V);
  }
}

bool IsResourcesEmpty(const TAssetVector& A) {
  for (int32_t I = 0; I < AssetCount; ++I)
    if (A[I] != 0) return false;
  return true;
}

void InitActorPoolRec(TActorPoolRec& R) { R = TActorPoolRec(); }

void ClearComplexActor(TComplexActor& C) { C = TComplexActor(); }

TColor MakeRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  // Each byte is widened before its shift, so alpha cannot run into the sign bit of an int. 255,
  // 128, 0, 255 packs to 0xFF0080FF.
  return static_cast<TColor>(R) | (static_cast<TColor>(G) << 8) | (static_cast<TColor>(B) << 16) |
         (static_cast<TColor>(A) << 24);
}

void SplitColor(TColor C, uint8_t& R, uint8_t& G, uint8_t& B, uint8_t& A) {
  R = static_cast<uint8_t>(C & 0xFF);
  G = static_cast<uint8_t>((C >> 8) & 0xFF);
  B = static_cast<uint8_t>((C >> 16) & 0xFF);
  A = static_cast<uint8_t>((C >> 24) & 0xFF);
}

TColor TextToColor(const std::string& S) {
  // Values beyond a byte wrap rather than clamp: 256 becomes 0 and -1 becomes 255.
  uint8_t V[4];
  for (int32_t I = 0; I < 4; ++I)
    V[I] = static_cast<uint8_t>(static_cast<uint32_t>(GetIntWord(S, I + 1, '|', 0, true)) & 0xFF);
  return MakeRGBA(V[0], V[1], V[2], V[3]);
}

std::string ColorToText(TColor C) {
  uint8_t R, G, B, A;
  SplitColor(C, R, G, B, A);
  // to_string promotes each byte to int, so digits are written, not characters.
  return std::to_string(R) + "|" + std::to_string(G) + "|" + std::to_string(B) + "|" +
         std::to_string(A);
}

bool SameColor(TColor C1, TColor C2) { return C1 == C2; }

TColor CapAlpha(TColor C, int32_t MaxAlpha) {
  // For a MaxAlpha from 0 to 255 the alpha can only fall: with 100, an alpha of 255 becomes 100
  // and one of 60 stays.
  if (MaxAlpha < static_cast<int32_t>((C >> 24) & 0xFF))
    return (C & 0x00FFFFFFu) | ((static_cast<TColor>(static_cast<uint32_t>(MaxAlpha)) & 0xFF) << 24);
  return C;
}
