/*
 * Maps the names in GUI descriptions to creator objects and runs them to build layouts, controls
 * and values. Creators sit in two hash tables, one for elements and one for value types, with
 * buckets kept in the order the bisecting lookup depends on. The constructor fills both tables and
 * the registry owns the creators until DeleteAll. Building is recursive: CreateChildren finds the
 * creator of a child element, and a layout's creator calls CreateChildren again for its own
 * children. The registry itself is made on demand by a factory set during start-up.
 */
#include "gui/layout/yguityperegistry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include "control/ymodulatorvalues.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ylistregistry.h"
#include "gui/graph/ygraphcreators.h"
#include "gui/controls/ypickerregistry.h"
#include "gui/controls/ystatic_creators.h"
#include "gui/controls/yvaluecreators.h"
#include "gui/generator/ysignalgeneratoreditor.h"
#include "gui/layout/ycornerlayout.h"
#include "gui/layout/ygridlayout.h"
#include "gui/layout/yoverlaylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/layout/ysignalshapevalue.h"
#include "plugin/yenumvalue.h"
#include "io/yxmlitem.h"
#include "plugin/yintegervalues.h"
#include "plugin/yvalue.h"

namespace {

// Whole texts in the registry's order: case and accents folded, a prefix first.
int32_t CompareNames(const YString& a, const YString& b) {
  return a.CompareNoCase(0, b, 0, std::numeric_limits<int32_t>::max());
}

// The bucket must be sorted by this same CompareNames, or names present in it go unfound. An empty
// bucket starts with high at -1, skips the loop and gives nullptr.
YGuiTypeCreator* Bisect(const YArray<YGuiTypeCreator*>& bucket, const YString& name) {
  int32_t low = 0;
  int32_t high = bucket.GetCount() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int32_t order = CompareNames(bucket[mid]->name, name);
    if (order == 0) return bucket[mid];
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return nullptr;
}

using LayoutMaker = YLayout* (*)(YControl* parent);

// The constructor arguments are template parameters, so different layouts share one plain function
// signature and fit a table of LayoutMaker pointers. MakeLayout<YGridLayout, 1> runs new
// YGridLayout(parent, 1).
template <typename L, int32_t... Arguments>
YLayout* MakeLayout(YControl* parent) {
  // The result needs no owner here: the YLayout constructor adds the new layout to the parent's
  // list, whose Clear deletes it.
  return new L(parent, Arguments...);
}

// Builds its layout on the parent and the description's children into it.
class LayoutCreator : public YGuiTypeCreator {
 public:
  LayoutCreator(const YString& typeName, LayoutMaker make)
      : YGuiTypeCreator(typeName), make_(make) {}
  using YGuiTypeCreator::Create;
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    static_cast<void>(addToLayout);
    if (parent == nullptr) return;
    YLayout* layout = make_(parent);
    // Has to come before the children: joining controls get the default borders read here, and a
    // border loaded later would not reach members already added.
    layout->LoadDescription(element);
    YGuiTypeRegistry::CreateChildren(parent, element);
  }

 private:
  LayoutMaker make_;
};

template <typename V>
class ValueCreator : public YGuiTypeCreator {
 public:
  using YGuiTypeCreator::Create;
  using YGuiTypeCreator::YGuiTypeCreator;
  YValue* Create(const YXmlItem& element) override {
    // Held by unique_ptr so that the value is freed when ReadAttributes throws; release hands it
    // to the caller.
    std::unique_ptr<V> value;
    // Values without defaults start on the range the attributes then replace.
    if constexpr (std::is_default_constructible_v<V>) {
      value.reset(new V());
    } else {
      value.reset(new V(nullptr, 0, 0, 1));
    }
    value->ReadAttributes(element);
    return value.release();
  }
};

// A value made with the settings of its type name, then read from the element.
class SetUpValueCreator : public YGuiTypeCreator {
 public:
  using Maker = YValue* (*)();
  using Finisher = void (*)(YValue& value, const YXmlItem& element);
  SetUpValueCreator(const YString& typeName, Maker maker, Finisher finisher = nullptr)
      : YGuiTypeCreator(typeName), make_(maker), finish_(finisher) {}
  using YGuiTypeCreator::Create;
  YValue* Create(const YXmlItem& element) override {
    std::unique_ptr<YValue> value(make_());
    value->ReadAttributes(element);
    if (finish_ != nullptr) finish_(*value, element);
    return value.release();
  }

 private:
  Maker make_;
  Finisher finish_;
};

// Stepped values take "step" after the rest, without validating again.
// A step of 0 or below (or no number) would give no reciprocal: the previous step stays.
void ReadStep(YValue& value, const YXmlItem& element) {
  if (!element.HasAttribute("step")) return;
  const double step = element.GetAttribute().ToDouble();
  // NaN fails the first test and infinity the second. The cast is unchecked, so ReadStep may be
  // paired just with makers that build a YStepDoubleValue or a class derived from it, as
  // "stepdouble" and "signalgeneratorshape" do.
  if (step > 0 && std::isfinite(step)) static_cast<YStepDoubleValue&>(value).SetStepSize(step);
}

// Returns the base pointer so that a captureless lambda calling it converts to
// SetUpValueCreator::Maker; a lambda returning V* would not.
template <typename V>
YValue* Ranged(double initial, double minimum, double maximum) {
  return new V(nullptr, initial, minimum, maximum);
}

// The keyword types: one creator per list.
class EnumCreator : public YGuiTypeCreator {
 public:
  explicit EnumCreator(const YEnumType& enumType)
      : YGuiTypeCreator(YString::ConstructFromAscii(enumType.name)), type_(enumType) {}
  using YGuiTypeCreator::Create;
  YValue* Create(const YXmlItem& element) override {
    auto value = std::make_unique<YEnumValue>(type_);
    value->ReadAttributes(element);
    return value.release();
  }

 private:
  // A reference, not a copy: the enum table must outlive the creators.
  const YEnumType& type_;
};

}  // namespace

void YGuiTypeCreator::Create(YControl* parent, const YXmlItem& element, bool addToLayout) {
  static_cast<void>(parent);
  static_cast<void>(element);
  static_cast<void>(addToLayout);
}

YValue* YGuiTypeCreator::Create(const YXmlItem& element) {
  static_cast<void>(element);
  return nullptr;
}

// Mixes the name one 16-bit unit at a time in 32-bit unsigned arithmetic, where overflow just
// wraps. For "a" the unit 97 gives 97 * 1025 = 99425, the shifted xor makes it 98928, and times 9,
// cut to 16 bits, that is 38384. ControlBucketOf then yields 18 ^ 16 = 2, and ValueBucketOf yields
// 2 as well.
uint16_t YGuiTypeRegistry::HashName(const YString& name) {
  uint32_t h = 0;
  const int32_t n = name.GetLength();
  for (int32_t i = 0; i < n; ++i) {
    // A byte of a narrow text counts as signed, as the wide form of the same text would
    // not; the hashes of stored descriptions rely on it.
    uint16_t c =
        name.IsNarrow()
            ? static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(name.GetNarrow()[i])))
            : static_cast<uint16_t>(name.GetWide()[i]);
    // Folds A to Z so that "Grid" and "grid" reach the same bucket; without it the case-blind
    // comparison in Bisect would search the wrong one.
    if (c >= 65 && c <= 90) c = static_cast<uint16_t>(c + 32);
    h = (h + c) * 1025u;
    h ^= h >> 6;
  }
  return static_cast<uint16_t>((h * 9u) & 0xFFFFu);
}

YGuiTypeRegistry::YGuiTypeRegistry() {
  // A constructor that throws gets no destructor call, and the buckets hold raw pointers, so the
  // handler has to delete the creators entered so far before passing the exception on.
  try {
    const struct {
      YString name;
      LayoutMaker make;
    } layouts[] = {
        {"grid", &MakeLayout<YGridLayout, 1>},
        {"top", &MakeLayout<YSideLayout, YSideLayout::kTop>},
        {"left", &MakeLayout<YSideLayout, YSideLayout::kLeft>},
        {"right", &MakeLayout<YSideLayout, YSideLayout::kRight>},
        {"bottom", &MakeLayout<YSideLayout, YSideLayout::kBottom>},
        {"corner", &MakeLayout<YCornerLayout>},
        {"vertical", &MakeLayout<YLinearLayout, YLinearLayout::kColumn>},
        {"horizontal", &MakeLayout<YLinearLayout, YLinearLayout::kRow>},
        {"overlay", &MakeLayout<YOverlayLayout>},
        {"occupyborder", &MakeLayout<YOccupyBorderLayout, 0, 0, 0, 0>},
    };
    for (const auto& layout : layouts)
      InsertCreator(new LayoutCreator(layout.name, layout.make), false);

    InsertCreator(new ValueCreator<YIntValue>("int"), true);
    InsertCreator(new ValueCreator<YIntValue>("int32"), true);
    InsertCreator(new ValueCreator<YSizedIntValue<int64_t>>("int64"), true);
    InsertCreator(new ValueCreator<YSizedIntValue<int16_t>>("int16"), true);
    InsertCreator(new ValueCreator<YFloatValue>("float"), true);
    InsertCreator(new ValueCreator<YDoubleValue>("double"), true);
    InsertCreator(new ValueCreator<YPercentValue>("percents"), true);
    // This range is in decimal logarithms: about 1.301 to 4.301, starting at 2.643. The
    // "frequency" and "frequencylinear" types take their bounds as plain 20 and 20000.
    InsertCreator(new SetUpValueCreator("frequencylog",
                                        [] {
                                          return Ranged<YLogFrequencyValue>(std::log10(440.0), std::log10(20.0),
                                                                            std::log10(20000.0));
                                        }),
                  true);
    // Its constructor also gives it the signed format.
    InsertCreator(new SetUpValueCreator("pitch", [] { return Ranged<YSignedDoubleValue>(0, -12, 12); }), true);
    InsertCreator(new SetUpValueCreator(
                      "stepdouble",
                      [] {
                        YValue* v = Ranged<YStepDoubleValue>(0, 0, 1);
                        static_cast<YStepDoubleValue*>(v)->SetStepSize(0.01);
                        return v;
                      },
                      &ReadStep),
                  true);
    InsertCreator(new SetUpValueCreator(
                      "signalgeneratorshape",
                      [] {
                        YValue* v = Ranged<YSignalShapeValue>(5, 0, 15);
                        static_cast<YStepDoubleValue*>(v)->SetStepSize(0.01);
                        return v;
                      },
                      &ReadStep),
                  true);
    InsertCreator(new SetUpValueCreator("frequency",
                                        []() -> YValue* { return new YLogValue(nullptr, 0, 20, 20000); }),
                  true);
    InsertCreator(new SetUpValueCreator(
                      "frequencylinear", [] { return Ranged<YLinearFrequencyValue>(1000, 20, 20000); }),
                  true);
    InsertCreator(new SetUpValueCreator("volume", [] { return Ranged<YVolumeValue>(1, 0, 1); }), true);
    InsertCreator(new SetUpValueCreator("panorama",
                                        [] {
                                          auto* v = static_cast<YPanoramaValue*>(Ranged<YPanoramaValue>(0, -1, 1));
                                          // Its bar grows from the centre.
                                          v->SetOrigin(0.5);
                                          return static_cast<YValue*>(v);
                                        }),
                  true);
    InsertCreator(new SetUpValueCreator("timems", [] { return Ranged<YTimeValue>(1, 0, 1); }), true);
    int32_t enumCount = 0;
    const YEnumType* enums = GetEnumTypes(enumCount);
    for (int32_t i = 0; i < enumCount; ++i) InsertCreator(new EnumCreator(enums[i]), true);

    RegisterListControls(*this);
    RegisterCaptionControlCreators(*this);
    RegisterValueControlCreators(*this);
    RegisterPickerControlCreators(*this);
    RegisterSignalGeneratorEditorCreator(*this);
    RegisterGraphControlCreators(*this);
  } catch (...) {
    DeleteAll();
    throw;
  }
}

YGuiTypeRegistry::~YGuiTypeRegistry() { DeleteAll(); }

// Shared by the destructor and the constructor's handler. It leaves empty buckets and zero counts,
// so a second run finds nothing to delete.
void YGuiTypeRegistry::DeleteAll() {
  for (YArray<YGuiTypeCreator*>& bucket : controls_) {
    for (YGuiTypeCreator* c : bucket) delete c;
    bucket.Free();
  }
  for (YArray<YGuiTypeCreator*>& bucket : values_) {
    for (YGuiTypeCreator* c : bucket) delete c;
    bucket.Free();
  }
  controlCount = 0;
  valueCount = 0;
}

void YGuiTypeRegistry::InsertCreator(YGuiTypeCreator* creator, bool isValue) {
  if (creator == nullptr) return;
  std::unique_ptr<YGuiTypeCreator> owned(creator);
  const uint16_t hash = HashName(creator->name);
  YArray<YGuiTypeCreator*>& bucket =
      isValue ? values_[ValueBucketOf(hash)] : controls_[ControlBucketOf(hash)];
  // Stops at the first entry that does not sort before the new name, which keeps the order Bisect
  // needs. A name registered twice is not refused: the newer goes in front of the older, both are
  // counted, and where the probes fall decides which one a lookup returns. Names should therefore
  // be unique within a table.
  int32_t at = 0;
  while (at < bucket.GetCount() && CompareNames(bucket[at]->name, creator->name) < 0) ++at;
  bucket.InsertAt(at, owned.release());
  ++(isValue ? valueCount : controlCount);
}

YGuiTypeCreator* YGuiTypeRegistry::FindControlCreator(const YString& name) const {
  return Bisect(controls_[ControlBucketOf(HashName(name))], name);
}

YGuiTypeCreator* YGuiTypeRegistry::FindValueCreator(const YString& name) const {
  return Bisect(values_[ValueBucketOf(HashName(name))], name);
}

YGuiTypeCreator* YGuiTypeRegistry::FindCreator(const YXmlItem& element) const {
  return FindControlCreator(element.name);
}

YValue* YGuiTypeRegistry::CreateValue(const YXmlItem& element) const {
  const YString type = element.GetRequiredAttribute("type").ToString();
  YGuiTypeCreator* creator = FindValueCreator(type);
  return creator != nullptr ? creator->Create(element) : nullptr;
}

// Static, so a creator can call it with just a parent and an element; the registry comes from the
// globals. Children are built in list order, which is also the order in which they join the
// layout.
void YGuiTypeRegistry::CreateChildren(YControl* parent, const YXmlItem& element, bool addToLayout) {
  YGlobals& globals = GetGlobals();
  globals.EnsureGuiTypes();
  // This unchecked downcast holds because the installed factory, MakeRegistry, makes a
  // YGuiTypeRegistry; another factory would have to do so too.
  const auto* types = static_cast<const YGuiTypeRegistry*>(globals.GetGuiTypes());
  for (const YXmlItem* child = element.subItems.first; child != nullptr; child = child->next) {
    if (YGuiTypeCreator* creator = types->FindCreator(*child))
      creator->Create(parent, *child, addToLayout);
  }
}

void YGuiTypeRegistry::JoinLayout(YControl* parent, YControl* control, const YXmlItem& element, bool addToLayout) {
  if (!addToLayout || parent == nullptr || control == nullptr || parent->clientControl == control) return;
  YLayout* layout = parent->layouts.GetLast();
  if (layout == nullptr) return;
  // The order matters: AddControlDefault zeroes layoutData, so spans that LoadControlAttributes
  // stores there, such as the grid's "hspan", would be lost the other way round.
  layout->AddControlDefault(control);
  layout->LoadControlAttributes(control, element);
}

namespace {

YGuiTypeRegistryBase* MakeRegistry() { return new YGuiTypeRegistry(); }

// Evaluated during static initialization, so linking this file is enough to set the factory. Just
// the function pointer is handed over then; the registry is built later, when EnsureGuiTypes asks
// for it.
const bool g_registryInstalled = (InstallGuiTypeRegistry(), true);

}  // namespace

void InstallGuiTypeRegistry() { SetGuiTypeRegistryFactory(&MakeRegistry); }
