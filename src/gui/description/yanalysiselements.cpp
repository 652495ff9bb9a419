#include "gui/description/yanalysiselements.h"

#include <memory>

#include "core/yarray.h"
#include "core/ybase64.h"
#include "core/yexception.h"
#include "gui/analysis/yanalyzergraphs.h"
#include "gui/analysis/ytunercontrol.h"
#include "io/yarchive.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yguidescription.h"

namespace {

// The element's "source", 1 to 16, or the error named.
int32_t ReadSource(YXmlItem& element, const char* error) {
  const YVariant& source =
      element.GetRequiredAttribute(YHashedName(YString::ConstructFromAscii("source")));
  const int32_t n = source.ToInt();
  if (n < 1 || n > YAnalyzerTaps::kSlots) ThrowYException(YString::ConstructFromAscii(error));
  return n;
}

// The plug-in's analysis table; the description keeps one when the plug-in has none yet.
YAnalyzerSet* AnalysisTable(CustomPluginEditor& editor) {
  YAudioPlugin* plugin = editor.plugin;
  if (plugin == nullptr) return nullptr;
  if (plugin->Analyzers == nullptr) {
    YGuiDescription* description = editor.GetDescription();
    if (description == nullptr) return nullptr;
    if (description->analysisTable == nullptr)
      description->analysisTable = std::make_unique<YAnalyzerSet>();
    plugin->Analyzers = description->analysisTable.get();
  }
  return plugin->Analyzers;
}

}  // namespace

YControl* BuildAnalyzerElement(CustomPluginEditor& editor, YXmlItem& element,
                               CustomPluginEditor::ElementBuild& build) {
  static_cast<void>(build);
  const int32_t source = ReadSource(element, "Analyzer has invalid source.");
  auto display = std::make_unique<YEditorAnalyzer>();
  Analyzer& analyzer = display->analyzer;
  analyzer.ConfigureForOwner(0.75f);
  const YString settings = element.value.ToString();
  if (!settings.IsEmpty()) {
    YMemoryStream bytes;
    Base64Decode(bytes, settings, true);
    bytes.Seek(0, 0);
    YXmlItem stored;
    YXmlItem::Load(stored, bytes);
    YArchive archive{0, &stored};
    analyzer.Store(archive);
  }
  YGraphEditor* graph = display->graphs.CreateDisplay(&editor);
  graph->flags.acceptsInput = 0;

  YAnalyzerSet* table = AnalysisTable(editor);
  if (table != nullptr) {
    YAudioPlugin* plugin = editor.plugin;
    display->SetLock(plugin->GetDataLock());
    if (plugin->ProcessingRate >= 1) display->Setup(plugin->ProcessingRate, true);
    YLock held(&table->lock, true, true);
    // A display made earlier for the same source goes; its graphs leave their editor.
    delete table->analyzers[source - 1];
    table->analyzers[source - 1] = display.release();
    table->active.store(true, std::memory_order_release);
  }
  // Without a plug-in's table nothing feeds the analyzer: it goes here, and its graphs leave
  // the editor, which stays empty.
  return graph;
}

YControl* BuildTunerElement(CustomPluginEditor& editor, YXmlItem& element,
                            CustomPluginEditor::ElementBuild& build) {
  static_cast<void>(build);
  const int32_t source = ReadSource(element, "Tuner has invalid source.");
  auto engines = std::make_unique<YTunerControl>();
  const YString notes =
      element.GetAttributeText(YHashedName(YString::ConstructFromAscii("notes")), YString());
  if (!notes.IsEmpty()) {
    YStringArray fields;
    notes.Split(u',', fields, YString());
    for (int32_t i = 0; i < fields.GetCount() && i < 6; ++i) {
      int32_t note = -1;
      YString::ParseInteger(fields[i], note);
      // A reference note outside the MIDI range is no string.
      engines->settings.Note[i + 1] = note >= 0 && note <= 127 ? note : -1;
    }
  }
  const bool poly = element.HasAttribute(YHashedName(YString::ConstructFromAscii("polytuner"))) &&
                    element.GetAttribute().ToBool();
  auto* display = new YSkinTuner(&editor, YString(), *engines, !poly);
  YAnalyzerSet* table = AnalysisTable(editor);
  if (table != nullptr) {
    YAudioPlugin* plugin = editor.plugin;
    if (plugin->ProcessingRate >= 1) engines->SetupDetector(plugin->ProcessingRate);
    engines->RefreshNoteFrequencies();
    YLock held(&table->lock, true, true);
    // Tuner engines made earlier for the same source go; their display keeps a copy of the
    // settings and shows nothing more.
    delete table->tuners[source - 1];
    table->tuners[source - 1] = engines.release();
    table->active.store(true, std::memory_order_release);
  }
  return display;
}

void InstallAnalysisElementBuilders() {
  SetEditorElementBuilder("analyzer", &BuildAnalyzerElement);
  SetEditorElementBuilder("tuner", &BuildTunerElement);
}
