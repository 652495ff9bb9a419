#pragma once
// The standard button rows of dialogs and tool windows: Ok and Cancel, or a single Close, in
// a bottom strip that claims the bottom of the whole client area before the window's other
// layouts place anything.
#include <cstdint>

#include "core/yevent.h"
#include "plugin/ycaption.h"

class YButton;
class YControl;

// A button under control with caption that closes its window with result; a default button
// is bold and takes the Enter no other control took. The control's last layout adds it.
YButton* AddDialogButton(YControl* control, const YCaptionHandle& caption, int32_t result,
                         bool isDefault);

// Which button of an Ok/Cancel row is the default one.
enum : int32_t { kDefaultOk = 0, kDefaultCancel = 1, kNoDefault = 2 };

// The Ok (result 1) and Cancel (result 2) row; the actions, when not empty, run on each
// button's click. The Ok button goes to ok when given. Empty captions are "Ok" and "Cancel".
YButton* AddOkCancelButtons(YControl* window, int32_t defaultMode, YButton** ok = nullptr,
                            const YEventHandler& okAction = {},
                            const YEventHandler& cancelAction = {},
                            const YCaptionHandle& okCaption = {},
                            const YCaptionHandle& cancelCaption = {});
// The single default "Close" row (result 1); an empty caption is "Close".
YButton* AddCloseButton(YControl* window, const YEventHandler& action = {},
                        const YCaptionHandle& caption = {});
