// Shared arithmetic of asset vectors and actor records, and the four-byte colour with its
// text form ("255|128|0|255": red, green, blue, alpha).
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobTypes.h"

// Asset vectors: the four operations treat all 27 amounts alike.
void ClearResources(TAssetVector& A);
void AddResources(TAssetVector& Sum, const TAssetVector& A);
// Every amount := Factor x amount, rounded to the nearest integer, halves to even.
void ScaleResources(TAssetVector& A, double Factor);
bool IsResourcesEmpty(const TAssetVector& A);

// Actor records back to their initial state.
void InitActorPoolRec(TActorPoolRec& R);
void ClearComplexActor(TComplexActor& C);

// Colours.
TColor MakeRGBA(uint8_t R, uint8_t G, uint8_t B, uint8_t A);
void SplitColor(TColor C, uint8_t& R, uint8_t& G, uint8_t& B, uint8_t& A);
// Fields 1 to 4 at "|" (empty fields skipped) as red, green, blue and alpha; a missing field
// or one that is no integer counts as 0; each value keeps its low 8 bits.
TColor TextToColor(const std::string& S);
std::string ColorToText(TColor C);
bool SameColor(TColor C1, TColor C2);
// C with its alpha replaced by MaxAlpha (low 8 bits) when MaxAlpha is below C's alpha.
TColor CapAlpha(TColor C, int32_t MaxAlpha);
