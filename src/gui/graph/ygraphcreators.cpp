#include "gui/graph/ygraphcreators.h"

#include "gui/controls/ystatic_creators.h"
#include "gui/graph/yenvelopeeditor.h"
#include "gui/layout/yguityperegistry.h"
#include "io/yxmlitem.h"

void RegisterGraphControlCreators(YGuiTypeRegistry& registry) {
  registry.InsertCreator(
      MakeControlCreator("grapheditor",
                         [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
                           auto* editor = new YEnvelopeEditorGraph(p, n, nullptr, YString("0"), 0, 0);
                           // The own envelope is there to be edited: enabled, and a line
                           // across its whole X range.
                           editor->SetEnabled(true);
                           editor->graph.envelope->SetLine(0, 1);
                           editor->LoadDescription(e);
                           return editor;
                         }),
      false);
}
