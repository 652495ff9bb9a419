#pragma once
// The product's documents that the library carries: the plug-in descriptor and the modular
// state, each as the bytes of an XML document in any form that YXmlItem::Load reads, and the
// editor's images. The product data build defines them.
#include <cstdint>

#include "core/ydatarange.h"

YDataRange GetEmbeddedDescriptor();
YDataRange GetEmbeddedModularState();
// The resource library in its stream form: the Open Sans faces ("Fonts/OpenSans-Regular.ttf"
// and its bold, italic and bold italic) and their copyright text.
YDataRange GetEmbeddedResources();

// One editor image in the framework's image format ("YIMG"), under the id the descriptor's
// controls refer to it by.
struct YEmbeddedImage {
  const char* id;
  const unsigned char* data;
  int32_t size;
};

// The editor images; the table ends with an entry whose id is null.
const YEmbeddedImage* GetEmbeddedImages();
