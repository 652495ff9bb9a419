/*
 * Hands the registry one creator per control kind, then passes the same registry on so the file
 * selector controls can be added. The menu bar's creator is a new heap object whose pointer is
 * kept nowhere else, so after the call only the registry can reach it.
 */
#include "gui/controls/ylistregistry.h"

#include "gui/controls/ycoloreditor.h"
#include "gui/controls/ycolorselectbutton.h"
#include "gui/controls/ycomboedit.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ymenubar.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ysplitter.h"
#include "gui/controls/ytreecontrol.h"
#include "gui/layout/yguityperegistry.h"

void RegisterListControls(YGuiTypeRegistry& registry) {
  registry.InsertCreator(MakeScrollBarCreator(), false);
  registry.InsertCreator(MakeListBoxCreator(), false);
  registry.InsertCreator(MakeMenuBarCreator(), false);
  registry.InsertCreator(MakeComboEditCreator(), false);
  registry.InsertCreator(MakeSplitterCreator(), false);
  registry.InsertCreator(MakeTreeControlCreator(), false);
  registry.InsertCreator(MakeColorEditorCreator(), false);
  registry.InsertCreator(MakeColorSelectButtonCreator(), false);
  RegisterFileSelectorControls(registry);
}
