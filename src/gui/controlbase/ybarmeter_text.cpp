// The meter's optional text button beside or below the bar, whose clicks are the meter's.
#include "gui/controlbase/ybarmeter.h"
#include "gui/controls/ybutton.h"
#include "gui/layout/ysidelayout.h"

YBarMeter::YBarMeter(YControl* parentControl, const YString& meterName, bool withTextButton, bool buttonAtRight,
                     int32_t fontId, int32_t buttonWidth, int32_t buttonHeight)
    : YBarMeter(parentControl, meterName) {
  // Without a button the meter stays as the delegated constructor left it, so textButton is null
  // and no layout is created.
  if (!withTextButton) return;
  textButton = new YButton(this, YString("text"), YCaptionHandle(YString(" "), YCaptionHandle::kValueFlags));
  textButton->SetFramed(false);
  textButton->SetFont(fontId);
  YSideLayout* side = nullptr;
  // Only one axis gets a minimum: the width for a button at the right, the height for one below.
  if (buttonAtRight) {
    textButton->minimalClientSize.x = buttonWidth;
    side = new YSideLayout(this, YSideLayout::kRight);
  } else {
    textButton->minimalClientSize.y = buttonHeight;
    side = new YSideLayout(this, YSideLayout::kBottom);
  }
  side->AddControl(textButton);
  textButton->buttonClickEvent.AddHandler(this, &YBarMeter::OnTextButtonClick);
}

void YBarMeter::OnTextButtonClick(YControlPositionArgs* args) {
  YEventArgs same;
  if (args != nullptr) {
    same.queue = args->queue;
    same.sender = args->sender;
    same.data = args->data;
  }
  // A click that carries a queue is posted there. One without a queue, including a null args, runs
  // the meter's handlers before this method returns.
  if (same.queue != nullptr) {
    meterClickEvent.Post(same.queue, &same);
  } else {
    meterClickEvent.ExecuteImmediately(&same);
  }
}
