/*
 * Holds the two global service pointers, both nil at first, and answers image sizes by passing
 * each name to a platform image index built for one folder.
 */
#include "database/UWorldLink.h"

#include "platform/UImageInfo.h"

TWorldServices* WorldServices = nullptr;
TImageSizes* MediaImages = nullptr;

struct TFolderImageSizes::TImpl {
  explicit TImpl(const std::string& Folder) : Index(Folder) {}
  Plat::TImageIndex Index;
};

TFolderImageSizes::TFolderImageSizes(const std::string& Folder)
    : FImpl(std::make_unique<TImpl>(Folder)) {}
// Defined here because unique_ptr needs the complete TImpl to delete it.
TFolderImageSizes::~TFolderImageSizes() = default;

int32_t TFolderImageSizes::GetImageWidth(const std::string& ImageName) const {
  return FImpl->Index.Width(ImageName);
}
int32_t TFolderImageSizes::GetImageHeight(const std::string& ImageName) const {
  return FImpl->Index.Height(ImageName);
}
