// The name, text and image header that several definition families share (diplomatic
// options, research items): one reader for all of them.
#pragma once

#include <cstdint>
#include <string>

#include "database/UDefList.h"

// Reads Name (its length checked, reports at Location), ShortName, Text and the small, medium
// and large images of the definition file F into D, setting the loader's DebugStep to 30, 40,
// 50 and 60 on the way.
template <class TDef>
void ReadDefHeader(TDef& D, const std::string& F, const std::string& Location, int32_t& Step) {
  Step = 30;
  D.Name = ReadDefText(F, "Name");
  CheckDefNameLength(D.Name, Location, F);
  Step = 40;
  D.ShortName = ReadDefText(F, "ShortName");
  Step = 50;
  D.Text = ReadDefText(F, "Text");
  Step = 60;
  D.ImageSmall = ReadDefText(F, "ImageSmall");
  D.ImageMedium = ReadDefText(F, "ImageMedium");
  D.ImageLarge = ReadDefText(F, "ImageLarge");
}
