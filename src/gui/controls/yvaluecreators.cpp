/*
 * Fills the type registry with creators for seven GUI description types. Each table entry pairs a
 * type name with a lambda that builds the control from null values or, for the zoomer, plain
 * numbers. Loaded then runs LoadDescription on it, so a control leaves its creator with the
 * element already read.
 */
#include "gui/controls/yvaluecreators.h"

#include "gui/controls/ystatic_creators.h"
#include "gui/controls/yswitcher.h"
#include "gui/controls/ytracker.h"
#include "gui/controls/yzoomer.h"
#include "gui/layout/yguityperegistry.h"

namespace {

// Takes the concrete control but returns the base pointer, which gives each lambda the YControl*
// result that YControlMaker needs without spelling out a return type.
template <typename C>
YControl* Loaded(C* control, const YXmlItem& element) {
  control->LoadDescription(element);
  return control;
}

}  // namespace

void RegisterValueControlCreators(YGuiTypeRegistry& registry) {
  const struct {
    const char* name;
    YControlMaker make;
  } creators[] = {
      {"knob", [](YControl* p, const YString& n, const YXmlItem& e) { return Loaded(new YKnob(p, n, nullptr, false), e); }},
      {"rotator",
       [](YControl* p, const YString& n, const YXmlItem& e) { return Loaded(new YKnob(p, n, nullptr, false, true), e); }},
      {"valuebutton",
       [](YControl* p, const YString& n, const YXmlItem& e) { return Loaded(new YValueButton(p, n, nullptr, false), e); }},
      {"tracker",
       [](YControl* p, const YString& n, const YXmlItem& e) {
         return Loaded(new YTracker(p, n, nullptr, false, nullptr, false), e);
       }},
      {"vtracker",
       [](YControl* p, const YString& n, const YXmlItem& e) { return Loaded(new YVerticalSlider(p, n, nullptr, false), e); }},
      {"switcher",
       [](YControl* p, const YString& n, const YXmlItem& e) { return Loaded(new YSwitcher(p, n, nullptr, false, true), e); }},
      {"zoomer",
       [](YControl* p, const YString& n, const YXmlItem& e) {
         return Loaded(new YZoomer(p, n, 0, 0, 1, 0, 0), e);
       }},
  };
  for (const auto& creator : creators) registry.InsertCreator(MakeControlCreator(creator.name, creator.make), false);
}
