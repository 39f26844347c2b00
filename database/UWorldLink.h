// The services of higher subsystems that the map reads, reached through small interfaces
// owned here so that the database depends on nothing above it.
//
// WorldServices is nil while no game exists (at start-up, in the main menu); the game
// simulation sets it when it is built and clears it when it goes. MediaImages is nil until
// the media library exists (never in the background-hosting pass).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the map asks of a running game.
class TWorldServices {
public:
  virtual ~TWorldServices() = default;
  // The region common's terrain overrides of a region (-1 entries override nothing); the
  // caller passes UIDs of the map only.
  virtual const std::vector<int32_t>& TerrainOverrides(int32_t RegionUID) const = 0;
  // The region's weather code this turn: 0 fair, 1 mud, 2 snow, 3 frozen, 4 blizzard.
  virtual int32_t GetWeather(int32_t RegionUID) const = 0;
};

extern TWorldServices* WorldServices;

// Image sizes by name (folder and extension of the name ignored); 0 for an image that is
// not held.
class TImageSizes {
public:
  virtual ~TImageSizes() = default;
  virtual int32_t GetImageWidth(const std::string& ImageName) const = 0;
  virtual int32_t GetImageHeight(const std::string& ImageName) const = 0;
};

extern TImageSizes* MediaImages;

// Image sizes read from the headers of the image files under a folder (the Graphics folder),
// for a run that has no media library of its own.
class TFolderImageSizes : public TImageSizes {
public:
  explicit TFolderImageSizes(const std::string& Folder);
  ~TFolderImageSizes() override;
  int32_t GetImageWidth(const std::string& ImageName) const override;
  int32_t GetImageHeight(const std::string& ImageName) const override;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
