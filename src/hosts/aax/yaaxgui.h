#pragma once
// The GUI object an AAX host creates beside an instance: it makes the instance's editor,
// embeds its window in the host's view container, reports its size and takes it out again.
// While bound, the adapter reaches the host's container through it (resizes, parameter
// clicks).
#include "aax/effect.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"

class YAAXGUI final : public platform::aax::AAX_CEffectGUI, public YAAXEditorBinding {
 public:
  // A new, unbound GUI object for the product named; null for another name or on failure.
  static YAAXGUI* Create(const char* productName);
  ~YAAXGUI() override;

  platform::aax::AAX_Result GetViewSize(platform::aax::AAX_Point* size) override;

  // ---- YAAXEditorBinding ----
  platform::aax::AAX_IViewContainer* BoundViewContainer() override { return GetViewContainer(); }
  void AdapterDestroyed() override { adapter = nullptr; }

  YAudioPluginAAXAdapter* GetBoundAdapter() const { return adapter; }

 protected:
  // Binds the instance's adapter and makes its editor, once.
  void CreateViewContents() override;
  // The editor embedded in the container's window; a container of another kind gets none.
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

 private:
  YAAXGUI() = default;
  YAudioPlugin* Plugin() const { return adapter != nullptr ? adapter->GetPlugin() : nullptr; }

  YAudioPluginAAXAdapter* adapter = nullptr;
};
