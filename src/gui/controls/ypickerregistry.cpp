/*
 * Adds three creators to the registry the caller passes in, each built by a Make function of its
 * own.
 */
#include "gui/controls/ypickerregistry.h"

#include "gui/controls/yselector.h"
#include "gui/controls/ytabset.h"
#include "gui/controls/yvectoreditor.h"
#include "gui/layout/yguityperegistry.h"

void RegisterPickerControlCreators(YGuiTypeRegistry& registry) {
  registry.InsertCreator(MakeTabSetCreator(), false);
  registry.InsertCreator(MakeSelectorCreator(), false);
  registry.InsertCreator(MakeVectorEditorCreator(), false);
}
