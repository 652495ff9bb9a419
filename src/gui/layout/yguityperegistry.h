#pragma once
// The vocabulary of GUI descriptions: element names ("grid", "knob" ...) map to creators
// that build layouts and controls, and the names of typed values ("int", "frequency" ...)
// to creators that build values. Names are hashed and compared without regard to case;
// each bucket is kept sorted so a lookup is a bisection.
//
//   GetGlobals().EnsureGuiTypes();
//   auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
//   if (YGuiTypeCreator* c = types->FindCreator(element)) c->Create(parent, element, true);
#include <cstdint>

#include "core/yarray.h"
#include "core/yglobals.h"
#include "core/ystring.h"

class YControl;
class YValue;
class YXmlItem;

class YGuiTypeCreator {
 public:
  explicit YGuiTypeCreator(const YString& typeName) : name(typeName) {}
  YGuiTypeCreator(const YGuiTypeCreator&) = delete;
  YGuiTypeCreator& operator=(const YGuiTypeCreator&) = delete;
  virtual ~YGuiTypeCreator() = default;

  // Builds a control or layout under parent; value creators do nothing here.
  virtual void Create(YControl* parent, const YXmlItem& element, bool addToLayout);
  // A new value that has read its attributes from element, owned by the caller; control
  // and layout creators return none.
  virtual YValue* Create(const YXmlItem& element);

  YString name;
};

class YGuiTypeRegistry : public YGuiTypeRegistryBase {
 public:
  static constexpr int32_t kControlBuckets = 32;
  static constexpr int32_t kValueBuckets = 8;

  // Registers the layout names and the value names this build provides.
  YGuiTypeRegistry();
  ~YGuiTypeRegistry() override;

  // The 16-bit name hash, ASCII case folded; the empty name hashes to 0.
  static uint16_t HashName(const YString& name);
  static int32_t ControlBucketOf(uint16_t hash) { return (hash >> 11) ^ (hash & 31); }
  static int32_t ValueBucketOf(uint16_t hash) { return ((hash >> 11) ^ hash) & 7; }

  // Takes ownership of creator and files it in its sorted bucket.
  void InsertCreator(YGuiTypeCreator* creator, bool isValue);
  // The control or layout creator for the element's name, or none.
  YGuiTypeCreator* FindCreator(const YXmlItem& element) const;
  YGuiTypeCreator* FindControlCreator(const YString& name) const;
  YGuiTypeCreator* FindValueCreator(const YString& name) const;
  // A new value of the element's required "type" (throws when it is missing), or none when
  // the type is not registered.
  YValue* CreateValue(const YXmlItem& element) const;

  // Builds each child element of element under parent through its creator, added to the
  // parent's last layout when addToLayout is set (a layout's element holds its members);
  // names without a creator are skipped.
  static void CreateChildren(YControl* parent, const YXmlItem& element, bool addToLayout = true);
  // What a control creator does once its control has read element: with addToLayout the
  // control joins the parent's most recent layout as descriptions add members, then that
  // layout reads the member's own attributes from element ("space", "hspan", "target"
  // ...). The parent's client control joins no layout, nor does anything under a parent
  // without one. Throws what the layout's reader throws.
  static void JoinLayout(YControl* parent, YControl* control, const YXmlItem& element, bool addToLayout);

  const YArray<YGuiTypeCreator*>& ControlBucket(int32_t i) const { return controls_[i]; }
  const YArray<YGuiTypeCreator*>& ValueBucket(int32_t i) const { return values_[i]; }
  int32_t controlCount = 0;
  int32_t valueCount = 0;

 private:
  void DeleteAll();

  YArray<YGuiTypeCreator*> controls_[kControlBuckets];
  YArray<YGuiTypeCreator*> values_[kValueBuckets];
};

// The registry the global state builds on first use; installed when this file is linked.
void InstallGuiTypeRegistry();
