#pragma once
// The product's documents that the library carries: the plug-in descriptor and the modular
// state, each as the bytes of an XML document in any form that YXmlItem::Load reads. The
// product data build defines both.
#include "core/ydatarange.h"

YDataRange GetEmbeddedDescriptor();
YDataRange GetEmbeddedModularState();
