#pragma once
// The selector: a row or grid of items of which one is selected, like a segmented button
// bar. The selection is an index the selector keeps itself or in an integer of its owner,
// and it can follow a value object whose steps become the items.
#include <cstdint>
#include <vector>

#include "gui/controls/ybound.h"
#include "gui/controls/yvaluecontrol.h"

class YGuiTypeCreator;

struct YSelectorItem {
  YRect rect;
  YCaptionHandle caption;
};

class YSelector : public YValueControl {
 public:
  static constexpr int32_t kMetricSelectorGradient = 34;

  YSelector(YControl* parent, const YString& name, YValue* stepsValue, bool fill);
  ~YSelector() override;

  // A copy of the caption, centred both ways.
  void AddItem(const YCaptionHandle& itemCaption);
  void FillFromValue(YValue* steps);
  void ClearItems();
  int32_t GetItemCount() const { return static_cast<int32_t>(items.size()); }
  int32_t GetSelection() const { return selection.Get(); }
  // Binds, assigns or unbinds the selection; notify posts the change event.
  void SetSelection(const YBoundInt& request, bool notify);
  // The value's step nearest to its normalized value, halves to even.
  static int32_t StepIndexOf(YValue* steps);
  // The size of the items first..last at their widest and highest.
  YExtent MeasureItems(int32_t first, int32_t last);
  int32_t ItemAt(YPoint local) const;

  void SetValueObject(YValue* newValue, bool owns) override;
  void LoadDescription(const YXmlItem& element) override;
  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override;
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  void Actualise() override;
  int32_t ProcessEvent(YControlEvent& event) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  std::vector<YSelectorItem*> items;
  YBoundInt selection;
  int32_t hovered = -1;
  int32_t columns = 1;
  int32_t itemSpacing = 2;
  bool gridMode = false;

 private:
  int32_t Clamped(int32_t index) const { return index < 0 || items.empty() ? 0 : (index >= GetItemCount() ? GetItemCount() - 1 : index); }
  void LayOutItems();
  void Apply(bool notify);
};

// The description creator of "selector".
YGuiTypeCreator* MakeSelectorCreator();
