#pragma once
// A plug-in whose own parameters are targets of every class a link can drive (doubles on
// straight and curved scales, integers, lists, switches), with real multiparameters, so that
// links, controllers and multiparameters are tested against the parameter table they serve.
#include <memory>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "plugin/test_host.h"
#include "text_util.h"

namespace linkhost {

using testutil::T;

enum Kind { kDouble, kTime, kInt, kChoice, kSwitch, kKindCount };
inline const char* KindName(int kind) {
  static const char* const names[kKindCount] = {"double", "time", "int", "choice", "switch"};
  return names[kind];
}

inline const char* const kChoiceItems[7] = {"a", "b", "c", "d", "e", "f", "g"};

// Installs the standard multiparameter factory for a scope.
struct MultiParameterScope {
  MultiParameterScope() : previous(SetMultiParameterFactory(&CreateMultiParameter)) {}
  ~MultiParameterScope() { SetMultiParameterFactory(previous); }
  YMultiParameterFactory previous;
};

// Parameter i is named "T<i>" and of kind i mod kKindCount.
class LinkHostPlugin : public testhost::GainPlugin {
 public:
  explicit LinkHostPlugin(int targets, int multis = 9) : targetCount(targets) {
    MultiParameterCount = multis;
    SampleRate = 48000;
  }

  // The table's rows go before the parameters they point at.
  ~LinkHostPlugin() override {
    ClearParameters();
    ownParameters.Clear();
  }

  void CreateParameters() override {
    testhost::GainPlugin::CreateParameters();
    for (int i = 0; i < targetCount; ++i) {
      const YString parameterName = T("T" + std::to_string(i));
      switch (i % kKindCount) {
        case kDouble: {
          auto* p = new YValueParameter;
          p->value.min = 0;
          p->value.max = 1;
          p->value.def = 0;
          p->InitializeFormatted(this, parameterName, YString(), YString());
          owned.emplace_back(p);
          break;
        }
        case kTime: {
          auto* p = new YTimeParameter;
          p->value.min = 0;
          p->value.max = 2;
          p->InitializeFormatted(this, parameterName, YString(), YString());
          owned.emplace_back(p);
          break;
        }
        case kInt: {
          auto* p = new YIntParameter;
          p->value.min = 0;
          p->value.max = 37;
          p->InitializeInt(this, parameterName, YString(), YString(), 0);
          owned.emplace_back(p);
          break;
        }
        case kChoice: {
          auto* p = new YChoiceParameter;
          p->SetItems(kChoiceItems, 7);
          p->InitializeChoice(this, parameterName, YString(), YString(), 0);
          owned.emplace_back(p);
          break;
        }
        default: {
          auto* p = new YSwitchParameter;
          p->InitializeSwitch(this, parameterName, YString(), YString(), false);
          owned.emplace_back(p);
          break;
        }
      }
    }
  }

  // Older versions named T<i> "Old<i>"; a name "Broken" stands for an element that cannot
  // be read.
  bool TranslateParameterName(YString& parameterName) override {
    if (parameterName == T("Broken")) throw YException("", "Unreadable link.", 0);
    if (parameterName.GetLength() > 3 && parameterName.Mid(0, 3) == T("Old")) {
      YString current = T("T");
      current.Append(parameterName.Mid(3, parameterName.GetLength() - 3));
      parameterName = current;
      return true;
    }
    return false;
  }

  YParameter* Target(int i) { return owned[static_cast<size_t>(i)].get(); }
  YMultiParameter* Multi(int i) { return MultiParameters[i]; }

  int targetCount;
  std::vector<std::unique_ptr<YParameter>> owned;
};

inline void SetNumber(YXmlItem& item, const char* key, double number);

// A "MultiParameter" element loaded into a multiparameter: attributes first, then the links.
// An element without "Speed" glides at 0.2 s, so one without it moves at once here.
inline void LoadMulti(YMultiParameter& multi, YXmlItem& element) {
  if (!element.HasAttribute(YHashedName(T("Speed")))) SetNumber(element, "Speed", 0);
  YArchive load{0, &element};
  multi.Store(load);
  multi.StoreLinks(load);
}

inline YXmlItem* AddLink(YXmlItem& element, const std::string& target) {
  YXmlItem* link = element.AppendSubItem(T("Parameter"));
  YVariant name;
  name.SetText(T(target));
  link->SetAttribute(YHashedName(T("ParameterName")), name);
  return link;
}

inline void SetText(YXmlItem& item, const char* key, const std::string& text) {
  YVariant v;
  v.SetText(T(text));
  item.SetAttribute(YHashedName(T(key)), v);
}

inline void SetNumber(YXmlItem& item, const char* key, double number) {
  YVariant v;
  v.SetDouble(number);
  item.SetAttribute(YHashedName(T(key)), v);
}

// Moves a multiparameter's value as a host does: the target, then the shown value.
inline void Move(YMultiParameter& multi, double x) {
  multi.Value.SetTargetNormalized(x);
  multi.Value.SetNormalized(x);
}

}  // namespace linkhost
