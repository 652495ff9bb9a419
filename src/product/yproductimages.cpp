#include "product/yproductimages.h"

#include "core/yglobals.h"
#include "core/ystring.h"
#include "product/yproductdata.h"

namespace {

// Only the user-interface thread opens editors, so a plain flag serves.
bool g_imagesRegistered = false;

}  // namespace

void RegisterProductImages() {
  if (g_imagesRegistered) return;
  g_imagesRegistered = true;
  YGlobals& globals = GetGlobals();
  for (const YEmbeddedImage* image = GetEmbeddedImages(); image->id != nullptr; ++image) {
    globals.AddEmbeddedImage(YString::ConstructFromAscii(image->id), image->data, image->size);
  }
}
