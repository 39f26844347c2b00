#include "platform/UTextWriter.h"

#include <utility>

#include "platform/UStringList.h"

std::string TTextWriter::TakeText() {
  std::string R = std::move(FText);
  FText.clear();
  return R;
}

void TTextWriter::EndListLine() {
  FLines->Add(FText.substr(FLineStart));
  FText.resize(FLineStart);
}

bool TTextWriter::Flush() {
  if (FSink && !FText.empty()) {
    if (!FFailed) FFailed = !FSink(FContext, FText);
    FText.clear();
  }
  return !FFailed;
}
