#pragma once
// The base of every layout: an ordered list of member controls (children of the control
// that owns the layout) placed inside the rectangle that the layouts before it left free,
// and the size protocol through which the owner learns how much room they need.
//
//   YLayout* layout = new YLinearLayout(panel);   // panel owns it from here on
//   layout->AddControl(button);
//   YRect rest = layout->Arrange(panel, panel->clientRect);
//
// The base places nothing and leaves the whole rectangle to the next layout.
#include <cstdint>

#include "core/yarray.h"
#include "gui/controlbase/ycontrol.h"

class YXmlItem;

// The eight counters that the layouts of one control update in order; see ComputeSize.
struct YSizeAccumulator {
  int32_t usedWidth = 0;
  int32_t usedHeight = 0;
  int32_t restWidth = 0;
  int32_t restHeight = 0;
  int32_t spaceLeft = 0;
  int32_t spaceTop = 0;
  int32_t spaceRight = 0;
  int32_t spaceBottom = 0;
};

// A member's outer size, twice its effective layout border included.
class YLayoutSizeGetter {
 public:
  virtual ~YLayoutSizeGetter() = default;
  virtual int32_t GetWidth(const YControl& member) const = 0;
  virtual int32_t GetHeight(const YControl& member) const = 0;
};

// The least a member needs: its minimal size, or its own size along an axis where it takes
// no share of the free length.
class YMinimalSizeGetter : public YLayoutSizeGetter {
 public:
  int32_t GetWidth(const YControl& member) const override;
  int32_t GetHeight(const YControl& member) const override;
};

// What a member has now, never less than its minimal size.
class YCurrentSizeGetter : public YLayoutSizeGetter {
 public:
  int32_t GetWidth(const YControl& member) const override;
  int32_t GetHeight(const YControl& member) const override;
};

class YLayout {
 public:
  // Appended to the control's layouts; the control owns it.
  explicit YLayout(YControl* control);
  // Without a control: a layout embedded in another one.
  YLayout() = default;
  YLayout(const YLayout&) = delete;
  YLayout& operator=(const YLayout&) = delete;
  // Members leave the layout one by one; they are not destroyed.
  virtual ~YLayout();

  // Reads "layoutspace", "deflayoutborderx" and "deflayoutbordery" where present.
  virtual void LoadDescription(const YXmlItem& element);
  // Reads a member's own attributes of this layout; the base reads none.
  virtual void LoadControlAttributes(YControl* member, const YXmlItem& element);
  virtual void AddControl(YControl* member);
  // Clears the member's placement also when it was not a member.
  virtual void RemoveControl(YControl* member);
  // How descriptions add a member: its layout data starts at 0 whatever an earlier layout
  // left there.
  virtual void AddControlDefault(YControl* member);
  // The member is dying or moves to another parent.
  virtual void ControlDestroyed(YControl* member);
  virtual void SetControlSpan(YControl* member, int32_t span, int32_t advance);
  // Places the members in rect (the owner's coordinates) and returns what is left; an empty
  // rectangle comes back as {0, 0, -1, -1}.
  virtual YRect Arrange(YControl* control, YRect rect);
  virtual void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                           const YLayoutSizeGetter& getter);
  virtual void ComputeMinimalSize(YControl* control, YSizeAccumulator& sizes);
  virtual void ComputeCurrentSize(YControl* control, YSizeAccumulator& sizes);
  // Bit 0: the owner's width follows its height through this layout; bit 1 the reverse.
  virtual uint8_t GetPlasticFlags();

  // The gap between members: the style's layout gap plus layoutspace, never negative.
  int32_t GetGap() const;
  // The share of freeLength that ratio earns among ratioSum, truncated toward zero; the
  // product is formed in 64 bits so large lengths and ratios from descriptions cannot
  // overflow, and a sum of 0 or less gives no share.
  static int32_t ShareOf(int32_t freeLength, int32_t ratio, int32_t ratioSum);
  // Serves count members in order from freeLength by their ratios: each takes its ShareOf
  // the ratios not yet served, so the rounding remainders go to the members served last.
  static void DistributeShares(int32_t freeLength, const int32_t* ratios, int32_t count,
                               int32_t* shares);

  YArray<YControl*> members;
  int32_t layoutspace = 0;
  int32_t deflayoutborderx = -1;
  int32_t deflayoutbordery = -1;
};

// The length along the other axis that a plastic control needs for a length along axis
// (0 horizontal, 1 vertical).
int32_t PlasticLength(YControl& control, int32_t axis, int32_t length);

// The plasticity that members lend their owner through a layout: bit 0 of a member's own
// flags when it takes a share of the width, bit 1 when it takes a share of the height, only
// the bits in axes, over the visible members.
uint8_t SharedPlasticFlags(const YArray<YControl*>& members, uint8_t axes);

// The style's metric that holds the layout gap.
constexpr int32_t kLayoutGapMetric = 4;

// Places a control into the cell that a layout gives it (parent coordinates): keeping its
// aspect when both save-ratio flags are set, filling the cell, or aligned inside it by its
// layoutPlacement bits (1 left, 2 right, 4 top, 8 bottom, 16 fill).
void SetLayoutRect(YControl& control, YRect cell);
