#pragma once
// What every style shares: the applied style settings and their reading from the definition
// root, the size factor, the metrics, the colours with their state alphas, and the geometry of
// frames and captions built on the borders and caption heights a style gives per control type.
#include <cstdint>

#include "core/ystring.h"
#include "gui/image/yalphamask.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/style/ycursorimage.h"
#include "gui/style/ystyle.h"
#include "gui/style/ystylemetrics.h"
#include "gui/style/ystylesettings.h"
#include "gui/style/ystyletypes.h"

class YResourceLibrary;
class YXmlItem;

// Element names of a definition match without regard to case and accents, as the item
// tree's lookups do.
bool IsStyleItemNamed(const YXmlItem& item, const YString& name);

class YBaseStyle : public YStyle {
 public:
  YBaseStyle() = default;
  YBaseStyle(const YBaseStyle&) = delete;
  YBaseStyle& operator=(const YBaseStyle&) = delete;
  virtual ~YBaseStyle() = default;

  // Copies the settings onto the definition root before the definition is read; may change
  // the settings item (a colour scheme it asks for is merged in).
  virtual void ApplySettings(YXmlItem& settings);
  virtual void SaveSettings(YXmlItem& item) const;
  // True when applying the settings would not change the style; merges a colour scheme the
  // settings ask for into them, as applying does.
  virtual bool SettingsMatch(YXmlItem& settings);
  // Inversion, upper case, main colours and size factor from the definition root: the
  // steps of reading a definition that come before the metrics. defaultScale is the window
  // system's.
  void ReadDefinitionSettings(double defaultScale);

  // The metrics from the definition root, scaled, with the space and limit corrections;
  // chooses the icon size and set and empties the default layout borders of the types
  // without a frame of their own. Comes after ReadDefinitionSettings.
  void ReadMetrics();

  // The value times the style's scale, rounded to the nearest integer (ties to even); the
  // value itself while the scale is within 0.01 of 1.
  int32_t ScaleX(int32_t value) const override;
  int32_t ScaleY(int32_t value) const override { return ScaleX(value); }
  double GetScale() const override { return scale; }
  // Outside the table a metric is 0.
  int32_t GetMetric(int32_t index) const override {
    return index >= 0 && index < kStyleMetricCount ? metrics[index] : 0;
  }
  // The default layout border of a control type; (0, 0) outside the types.
  void GetDefaultLayoutBorder(int32_t controlType, int32_t& x, int32_t& y) const;

  // The eight font slots from "fonts": each slot's faces in turn, then its font resource,
  // then the fallback families and at last the first installed font. Comes after
  // ReadMetrics (sizes are scaled). Throws when "fonts" or a slot other than "large4" is
  // missing, and when the system has no font at all.
  void ReadFonts();
  // The font of a slot with its upper-case switch set: for a control, when upper case is
  // on and the control allows it.
  YFont& GetFont(int32_t index, bool controlAllowsUpperCase = true);

  // Text, shape, red, green and blue in both sets and the state alphas from "colors"; comes
  // after ReadMetrics. Then the text shadow alphas from "contentrendering". Both elements,
  // and the type elements of the second, are made empty when missing.
  void ReadColors();
  void ReadTextShadowAlphas();

  // The product of the state alphas that the state calls for.
  float GetStateAlphaFactor(YVisualState state) const;
  // The colour's alpha times that factor, clamped to 0..255 and cut towards zero.
  uint32_t ApplyStateAlpha(uint32_t color, YVisualState state) const;
  // Colour index 0-4 of set A; for a control, of set B when it shows inverted colours, with
  // the state alpha applied.
  uint32_t GetColor(int32_t index) const { return colors[index]; }
  uint32_t GetStateColor(int32_t index, bool inverted, YVisualState state) const;
  // A colour a control supplies, made readable on the style's background.
  uint32_t AdjustColor(uint32_t color, bool inverted, YVisualState state) const;
  // Main colour 4 at about half its alpha: what covers inactive windows.
  YColor GetOverlayColor() override;
  uint8_t GetTextShadowAlpha(int32_t controlType) const;

  // A picture of the library by id (TGA, else JPEG), resized to the style scale when asked
  // and the scale is well away from 1 to 1.5; a missing resource gives one transparent pixel.
  void LoadBitmapResource(YBitmap& bitmap, const YString& id, bool rescale);
  // The five message-box bitmaps ("bitmapyes" ...), inverted when "invertbitmaps" is set.
  void ReadMessageBitmaps();
  static constexpr int32_t kBitmapCount = 5;
  YBitmap& GetBitmap(int32_t index) { return bitmaps[index]; }

  // ---- what a control asks ----
  // The base style has no look of its own: it paints no background, previews no event and
  // keeps nothing per control; the textured style paints.
  void PrepareInstance(YControl*) override {}
  void ReleaseControl(YControl*) override {}
  void PrepareControl(YControl*) override {}
  bool PaintBackground(YControl*, YDrawer&) override { return true; }
  int32_t PreviewEvent(YControl*, YControlEvent&) override { return 0; }
  // The larger of the type's default layout border pair: what a layout keeps clear inside
  // a control of the type.
  int32_t GetBorder(int32_t controlType) override;
  YStyleSize GetDefaultLayoutBorder(YControl* control) override;
  // Icon 0-137 of the icon-name table at the style's icon size, unpacked from the built-in
  // set on first use; empty where the set has no drawing or its entry does not read; null
  // outside the table.
  YAlphaMask* GetIcon(YControl* control, uint8_t state, int32_t id) override;
  static constexpr int32_t kIconCount = 138;
  YAlphaMask icons[kIconCount];
  // Cursor 0-15, unpacked from the built-in table on first use; kept across definitions.
  YCursorImage* GetCursor(int32_t index) override;
  static constexpr int32_t kCursorCount = 16;
  YCursorImage cursors[kCursorCount];
  // Null outside the tables.
  YBitmap* GetBitmap(YControl* control, uint8_t state, int32_t id) override;
  YFont* GetFont(YControl* control, uint8_t state, int32_t id) override;
  YColor GetColor(YControl* control, uint8_t state, int32_t id) override;
  YColor AdjustColor(YControl* control, uint8_t state, YColor color) override;
  uint8_t GetTextShadowAlpha(YControl* control) override;

  // Whether the control shows the second colour set.
  virtual bool IsInverted(YControl* control, YVisualState state);
  // The caption height of a type's frame for a caption size (1 small, 2 normal, 3 large),
  // with its top border unless withoutTopBorder; 0 where the style has no caption.
  virtual int32_t GetCaptionHeight(int32_t controlType, int32_t captionSize, bool withoutTopBorder);
  // The border pair of a control type, in pixels; (0, 0) where the style has no frame.
  virtual YStyleSize GetBorders(int32_t controlType, int32_t borderKind);

  // Frame geometry from the borders and caption heights above; a control with window
  // borders takes the window border metrics instead of its type's pair.
  void SetCaptionTop(YControl* control, YRect& rect) override;
  int32_t AddBorders(YControl* control, bool vertical, int32_t size) override;
  int32_t SubtractBorders(YControl* control, bool vertical, int32_t size) override;
  void GetContentRects(YControl* control, YRect& client, YRect& content) override;
  bool IsPointInCaption(YControl* window, YPoint point) override;
  YStyleSize GetNegativeBorderSize(YControl* control) override;
  YStyleSize GetCaptionSize(YControl* control) override;
  void ResetWindowHeight(YControl* window) override;
  YStyleSize ComputeControlSize(YControl* control, YStyleSize contentSize,
                                int32_t borderKind) override;

  // The root item of the style's definition; null until resources are loaded.
  YXmlItem* definitionRoot = nullptr;
  // The library the definition came with, for the font files it carries; may be null.
  YResourceLibrary* resources = nullptr;

  YBitmap bitmaps[kBitmapCount];  // yes, no, notice, question, exclamation
  static constexpr int32_t kFontCount = 8;
  YFont fonts[kFontCount];

  uint8_t invertColors = 0;
  uint8_t enableUpperCase = 0;
  uint32_t mainColors[YStyleSettings::kMainColorCount] = {};
  uint32_t userMainColors[YStyleSettings::kMainColorCount] = {};
  double resize = 1.0;
  double scale = 1.0;
  int32_t colorScheme = -1;

  static constexpr int32_t kControlTypeCount = kStyleControlTypeCount;
  int32_t metrics[kStyleMetricCount] = {};
  bool largeIcons = false;
  int32_t iconWidth = kBaseIconSize;
  int32_t iconHeight = kBaseIconSize;
  int32_t defaultLayoutBorders[kControlTypeCount][2] = {};

  uint32_t colors[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t colors2[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  float disabledAlpha = 1;
  float focusedAlpha = 1;
  float highlightedAlpha = 1;
  float clickedAlpha = 1;
  uint8_t textShadowAlpha[kStyleControlTypeCount] = {};
};
