/*
 * Holds the on/off state, the tagged values and the saved state of a caption bar button. Clicks
 * and loaded state both write through switchState.current, so a bound outside bool changes with
 * the button. Saving and loading need kKeepsState and a name, because the name is the attribute
 * key.
 */
#include "gui/controlbase/ycaptionbutton.h"

#include "core/yobject.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycontrol.h"
#include "io/yxmlitem.h"

YCaptionButton::YCaptionButton(const YString& buttonName, const YCaptionHandle& buttonCaption,
                               bool isSwitch, bool* outsideState, bool initialState)
    : caption(buttonCaption), name(buttonName) {
  if (outsideState != nullptr && outsideState != &initialState) {
    switchState.current = outsideState;
  } else {
    switchState.own = initialState;
  }
  if (isSwitch) flags |= kSwitch;
}

YCaptionButton::~YCaptionButton() {
  for (Tag& tag : tags) {
    if (tag.type == 2 && tag.value != 0) delete reinterpret_cast<YObject*>(static_cast<intptr_t>(tag.value));
    tag = Tag{};
  }
}

void YCaptionButton::OnClicked(bool builtState) {
  *switchState.current = builtState;
  // The state is written before the event fires, so a ClickEvent handler already reads the new
  // value.
  switchState.isSet = true;
  YEventArgs args;
  args.sender = owner;
  args.data = this;
  ClickEvent.ExecuteImmediately(&args);
}

bool YCaptionButton::SetTag(int32_t key, int32_t type, int64_t value) {
  // Slots fill from the front and are not freed before destruction, so a key's own slot is met
  // before a free one. Storing the same object again under its key must not delete it.
  for (Tag& tag : tags) {
    if (tag.key == key || tag.key == -1) {
      if (tag.type == 2 && tag.value != 0 && tag.value != value) {
        delete reinterpret_cast<YObject*>(static_cast<intptr_t>(tag.value));
      }
      tag.key = key;
      tag.type = type;
      tag.value = value;
      return true;
    }
  }
  // The button owned the object from the call on.
  if (type == 2 && value != 0) delete reinterpret_cast<YObject*>(static_cast<intptr_t>(value));
  return false;
}

bool YCaptionButton::SaveState(YXmlItem& state) const {
  if ((flags2 & kKeepsState) == 0 || name.IsEmpty()) return false;
  YVariant value;
  value.SetInt32(switchState.Get() ? 1 : 0);
  state.SetAttribute(YHashedName(name), value);
  return true;
}

void YCaptionButton::LoadState(const YXmlItem& state) {
  if ((flags2 & kKeepsState) == 0 || name.IsEmpty()) return;
  if (!state.HasAttribute(YHashedName(name))) return;
  const bool on = state.GetAttribute().ToInt() != 0;
  if (on == switchState.Get()) return;
  *switchState.current = on;
  if (control != nullptr) control->Invalidate();
}
