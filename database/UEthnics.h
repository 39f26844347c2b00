// Ethnic groups and religions: the two plain definition families into which the populations
// of regions are divided, referred to everywhere by UID.
#pragma once

#include <cstdint>
#include <string>

#include "core/UGlobClasses.h"
#include "core/UGlobTypes.h"
#include "database/UDefList.h"

// The fields shared by an ethnic group and a religion.
class TPopGroupDef : public TUIDObject {
public:
  std::string Text;  // its own description (the base Text stays empty)
  TColor Color = 0;
  std::string ImageSmall;
  std::string ImageMedium;
  std::string Attributes;  // free text
};

class TEthnic : public TPopGroupDef {};
class TReligion : public TPopGroupDef {};

class TEthnics : public TDefList<TEthnic> {
public:
  // An empty list (no files read).
  TEthnics();
  // Creates the list and loads every "eth" file of Folder and its subfolders.
  explicit TEthnics(const std::string& Folder);
  void LoadFromFile(const std::string& Folder);
  // Range-tested: out of range a critical report, then the first item (nil when empty).
  TEthnic* Get(int32_t Index) const;
};

class TReligions : public TDefList<TReligion> {
public:
  TReligions();
  explicit TReligions(const std::string& Folder);
  void LoadFromFile(const std::string& Folder);
  TReligion* Get(int32_t Index) const;
};
