#include "gui/style/ystyle.h"

#include "core/yexception.h"

YStyle* YStyle::Clone() { ThrowNotImplemented("Clone style"); }
