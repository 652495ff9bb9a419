/*
 * Builds the helper operations around a settings item: colour parsing, merging of a colour scheme,
 * naming of scheme sets and file access. The merge in ApplyDefaultColors gets its data through a
 * function pointer shared by the whole process, so SetColorSchemeReader has to run before it for a
 * scheme to be found. Everything else works only on its arguments.
 */
#include "gui/style/ystylesettings.h"

#include <atomic>

#include "core/ycolor.h"
#include "io/yfile.h"
#include "gui/style/ybasestyle.h"
#include "io/yxmlitem.h"

namespace {

std::atomic<YColorSchemeReader> schemeReader{nullptr};

void RemoveColorKeys(YXmlItem& settings) {
  // The inversion flag goes along with the five colours, since one without the other would mix two
  // schemes.
  settings.RemoveAttribute("InvertColors");
  for (int32_t i = 0; i < YStyleSettings::kMainColorCount; ++i)
    settings.RemoveAttribute(YHashedName(YStyleSettings::MainColorKey(i)));
}

}  // namespace

YString YStyleSettings::MainColorKey(int32_t index) {
  YString key("MainColor");
  key.Append(YString::FromInteger(index));
  return key;
}

void YStyleSettings::ReadMainColors(const YXmlItem& item, uint32_t (&colors)[kMainColorCount]) {
  // The loop must run upwards, because an absent fifth colour is taken from colors[3]: 0xFF102030
  // there gives 0x00102030.
  for (int32_t i = 0; i < kMainColorCount; ++i) {
    const YHashedName key(MainColorKey(i));
    if (item.HasAttribute(key))
      colors[i] = HexTextToColor(item.GetAttribute().ToString());
    else
      colors[i] = i < kMainColorCount - 1 ? kDefaultMainColor : colors[3] & 0x00FFFFFFu;
  }
}

YString YStyleSettings::GetSchemeSetName(const YString& styleName) {
  YString name("StyleSettings_");
  // "Neon Blue-2" gives "StyleSettings_NeonBlue2", so names that differ only in spaces or
  // punctuation share one set.
  for (int32_t i = 0; i < styleName.GetLength(); ++i) {
    const char16_t c = styleName.GetAt(i);
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
      name.Append(YString(&c, 1));
  }
  return name;
}

void YStyleSettings::SetColorSchemeReader(YColorSchemeReader reader) { schemeReader = reader; }

void YStyleSettings::ApplyDefaultColors(YBaseStyle& style, YXmlItem& settings) {
  if (!settings.HasAttribute("SetDefaultColors") || settings.GetAttribute().ToInt() == 0) return;
  if (!settings.HasAttribute("ColorScheme")) return;
  const int32_t index = settings.GetAttribute().ToInt();
  YString styleName = settings.GetAttributeText("Style", YString());
  if (styleName.IsEmpty()) styleName = YString("Neon");
  YXmlItem scheme;
  // Loaded once, so that the null test and the call use the same pointer.
  const YColorSchemeReader reader = schemeReader.load();
  if (reader == nullptr || !reader(style, GetSchemeSetName(styleName), index, scheme)) {
    RemoveColorKeys(settings);
    return;
  }
  // Scheme values overwrite equal keys, and settings the scheme does not mention stay.
  for (const YXmlAttribute* a = scheme.attributes.first; a != nullptr; a = a->next)
    settings.SetAttribute(a->key, a->value);
}

YString YStyleSettings::GetSettingsPath(const YString& moduleName, bool perModule) {
  return YFile::CombinePath(YDataFolders::GetDataPath_User(perModule ? moduleName : YString()),
                            YString(kFileName));
}

void YStyleSettings::SaveToFile(const YBaseStyle& style, const YString& path) {
  YXmlItem item;
  item.name = YString(kRootName);
  style.SaveSettings(item);
  // The file stream replaces the old file only once the new one is whole.
  YXmlItem::SaveXmlToFile(item, path, false);
}

void YStyleSettings::LoadFromFile(YXmlItem& item, const YString& path) {
  YXmlItem::LoadFromFile(item, path);
}
