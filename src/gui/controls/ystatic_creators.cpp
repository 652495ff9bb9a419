/*
 * Connects the type names of GUI descriptions with the controls they build.
 * RegisterCaptionControlCreators wraps each name and its maker in a ControlCreator and hands it to
 * the registry; MakeControlCreator offers the same wrapper to other code. When one of the creators
 * registered here runs, its maker constructs the control with the defaults of that type, Loaded
 * reads the element over them, and JoinLayout follows. Type defaults therefore have to be set
 * before Loaded, or they would overwrite what the element says.
 */
#include "gui/controls/ystatic_creators.h"

#include "core/yvariant.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/yedit.h"
#include "gui/controls/yprogress.h"
#include "gui/controls/ystatic.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ylayout.h"
#include "io/yxmlitem.h"

namespace {

using Maker = YControlMaker;

// Builds the control under parent from the element (its reader builds the element's
// children inside it), then adds it to the parent's last layout when asked.
class ControlCreator : public YGuiTypeCreator {
 public:
  ControlCreator(const char* typeName, Maker make)
      : YGuiTypeCreator(YString::ConstructFromAscii(typeName)), make_(make) {}
  using YGuiTypeCreator::Create;
  // Without a parent nothing is built, and a missing name attribute becomes an empty name.
  // JoinLayout comes last, so the control has read its own attributes by the time it joins.
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    YControl* control = make_(parent, element.GetAttributeText("name", YString()), element);
    YGuiTypeRegistry::JoinLayout(parent, control, element, addToLayout);
  }

 private:
  Maker make_;
};

// Hands back the pointer it was given, still with its concrete type, so a maker can construct,
// load and return in one expression.
template <typename C>
C* Loaded(C* control, const YXmlItem& element) {
  control->LoadDescription(element);
  return control;
}

// Starting caption without text; the caption controls read the real one from the element in
// LoadDescription.
YCaptionHandle EmptyCaption() { return YCaptionHandle(YString(), 24); }

}  // namespace

// The creator is allocated with new and no pointer to it is kept here.
YGuiTypeCreator* MakeControlCreator(const char* typeName, YControlMaker make) {
  return new ControlCreator(typeName, make);
}

void RegisterCaptionControlCreators(YGuiTypeRegistry& registry) {
  const struct {
    const char* name;
    Maker make;
  } creators[] = {
      {"control",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* { return Loaded(new YControl(p, n), e); }},
      {"display",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         auto* control = new YControl(p, n);
         // Only this type sets a display apart from a plain control; it is in place before the
         // element is read.
         control->controlType = kControlDisplay;
         return Loaded(control, e);
       }},
      {"editor",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         auto* control = new YControl(p, n);
         control->controlType = kControlEditor;
         return Loaded(control, e);
       }},
      {"container",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* { return Loaded(new YPanel(p, n, false), e); }},
      {"multilinestatic",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         // Wrapped lines, vertically centred, stretching both ways.
         auto* text = new YStatic(p, n, YCaptionHandle(YString(), 8), false);
         // The false passed above zeroes the horizontal ratio in the YStatic constructor, so x has
         // to be set again along with y.
         text->layoutRatio = {100, 100};
         return Loaded(text, e);
       }},
      {"static",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YStatic(p, n, EmptyCaption(), false), e);
       }},
      {"label",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YLabel(p, n, EmptyCaption()), e);
       }},
      {"panel",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* { return Loaded(new YPanel(p, n, true), e); }},
      {"button",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YButton(p, n, EmptyCaption()), e);
       }},
      {"repeaterbutton",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YRepeaterButton(p, n, EmptyCaption()), e);
       }},
      {"checkbox",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YCheckBox(p, n, EmptyCaption(), YBoundBool()), e);
       }},
      {"progressbar",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YProgressBar(p, n), e);
       }},
      {"edit",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         return Loaded(new YEdit(p, n, YString(), true), e);
       }},
      {"multilineedit",
       [](YControl* p, const YString& n, const YXmlItem& e) -> YControl* {
         auto* edit = new YEdit(p, n, YString(), true);
         // All three settings come before Loaded, so the element is read by an edit that is
         // already multi-line.
         edit->SetMultiLine(true);
         edit->layoutRatio.y = 100;
         edit->rows = 5;
         return Loaded(edit, e);
       }},
  };
  // The table ends with this function, but the creators can outlive it: the names are string
  // literals, and the makers capture nothing.
  for (const auto& creator : creators) registry.InsertCreator(new ControlCreator(creator.name, creator.make), false);
}
