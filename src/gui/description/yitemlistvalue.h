#pragma once
// The value of a list control that picks one caption of a multiparameter's steps or banks:
// an integer index into the captions, shown and typed as the caption's text.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"
#include "plugin/yvalue.h"

class YItemListValue : public YIntValue {
 public:
  // Its own copy of the captions: the list control that owns the value may outlive the
  // multiparameter's list, which the next editor builds again.
  // A caption whose flag in markup is set is rich-text markup: menus show it rendered.
  YItemListValue(const YStringArray& captions, int32_t current, int32_t defaultIndex,
                 const YArray<uint8_t>* markup = nullptr);

  // The current caption; empty for an empty list.
  YString GetText() const override;
  // The first caption that equals the text without regard to case becomes current.
  void SetText(const YString& text) override;
  bool ParseText(const YString& text) override;
  YString GetValueText() override { return GetText(); }
  YString GetFormattedText() override { return GetText(); }
  YString FormatValue(double x) override;
  // i / (n - 1) for the first caption i that matches, 0 when none does.
  double ParseNormalized(const YString& text) override;
  int32_t GetStepCount() const override { return items.count; }
  YCaptionHandle GetStepCaption(int32_t index) override;

  // The caption at nearest(n x - 0.5), held to the list.
  int32_t IndexAt(double x) const;
  // The first caption that equals the text without regard to case, or -1.
  int32_t Find(const YString& text) const;

  YStringArray items;
  // 1 for each item whose text is markup; as long as items.
  YArray<uint8_t> markupItems;
};
