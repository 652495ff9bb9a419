#pragma once
// The module object and the library's start-up and shutdown.
//
// Loading the library only runs static initialisers. Constructing a YModule is the library
// start-up (the global state, the floating-point mode of the calling thread, COM, the font
// system); destroying it stops what it started. The module registry creates and deletes
// modules (ymoduleregistry.h). A module also carries the product's place in the file
// system: the path of the library file and the name of its sub-folder in the data folders.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "io/yfilestream.h"
#include "win32/module.h"

class YModule : public YEventReceiver {
 public:
  // The library start-up. An exception of the global state's start leaves the constructor;
  // exceptions of the COM and font start are handled here and construction completes.
  YModule();
  // The library shutdown for this module. Never throws.
  ~YModule() override;

  virtual void SetName(const YString& newName);
  // Fills filePath, gives dataFolderName its default when it is empty, and loads a resource
  // library file named after the library file with the extension "yrf", beside it, when
  // the global resource library is still empty. Never throws.
  virtual void Initialize();
  // False; nothing calls it.
  virtual bool QueryFlag();

  // One more plug-in interface holds the module.
  void AddRef() { referenceCount.fetch_add(1, std::memory_order_acq_rel); }
  int32_t GetReferenceCount() const { return referenceCount.load(std::memory_order_acquire); }

  // The path of fileName in the module's sub-folder of the user (global) data folder; the
  // sub-folder is created when missing, the file is neither created nor tested.
  YString GetDataPath_File_User(const YString& fileName) const;
  YString GetDataPath_File_Global(const YString& fileName) const;

  // Changed only by the module registry (AddRef, YModuleDecRef).
  std::atomic<int32_t> referenceCount{0};
  // The name the registry keeps the module under.
  YString name;
  // The absolute path of the library file.
  YString filePath;
  // The module's sub-folder in the data folders.
  YString dataFolderName;
  // The system's id of the thread that constructed the module.
  uint64_t mainThreadId = 0;
  YStringArray textList;
  // The process's standard input and output.
  YConsoleStream console;
  YString docText;
};

// ---- the library's entry routine and instance handle ----

// For DLL_PROCESS_ATTACH stores instance as the library's instance handle; always returns
// 1 (TRUE). The library's load-time code calls it on Linux, where no loader does.
platform::BOOL DllMain(platform::HINSTANCE instance, platform::DWORD reason, void* reserved);

// The stored instance handle, null before DllMain.
platform::HINSTANCE GetLibraryInstance();

// ---- the warning box ----

// Shows text in a modal warning box with the system's default caption and returns when the
// box is closed.
void ShowWarningBox(const YString& text);

// Set while ShowWarningBox shows a box; the GUI timer and the event dispatch test it.
bool IsMessageBoxShowing();

// Once the GUI can show boxes of its own it shows the warning box: the shower answers true
// when it showed the text, false to leave it to the system's box. Null gives the box back
// to the system.
using YWarningBoxShower = bool (*)(const YString& text);
void SetWarningBoxShower(YWarningBoxShower shower);

// ---- the services of later layers that start-up and shutdown call ----

// The font system's start and stop, which count their users (the first start initialises
// FreeType, the last stop deletes every cached font). The font system registers them; until
// it does, nothing is started. Either may be null.
void SetFontSystemHooks(void (*start)(), void (*stop)());
void FontSystemStart();
void FontSystemStop();

// The scratch-block lists of the DSP blocks: initLists sets them up empty (at load, or at
// registration when that comes later), freeAll frees every free block of every list (at
// each module destruction). The lists register theirs from a static initialiser of their
// own (RegisterScratchBufferLists); tests replace them with SetScratchBufferHooks, and
// passing two nulls there puts the registered ones back. Either may be null.
void RegisterScratchBufferLists(void (*initLists)(), void (*freeAll)());
void SetScratchBufferHooks(void (*initLists)(), void (*freeAll)());
