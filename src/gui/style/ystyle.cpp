/*
 * Holds the YStyle defaults with a body of their own: copying throws, and the folder has a
 * fallback.
 */
#include "gui/style/ystyle.h"

#include "core/yexception.h"
#include "io/yfile.h"

YStyle* YStyle::Clone() { ThrowNotImplemented("Clone style"); }

void YStyle::GetStylesFolder(YString& out) const {
  out = !stylesFolder.IsEmpty() ? stylesFolder
                                : YDataFolders::GetDataPath_Global(YString::ConstructFromAscii("YStyles"));
}
