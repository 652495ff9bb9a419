#pragma once
// What the VST2, VST3 and AAX editors share: the window system their editors open in, the
// host's drive of it, the editor's reported size and the translation of a host's key calls.
//
// The editors of a process live in one window system on one X connection, made by the first
// editor call on the thread that makes it (a host's user-interface thread; Ardour's VST2
// support calls every editor opcode from an X thread of its own). Inside a host nothing runs
// our message loop: the host drives it, through its run loop (VST3) or its idle calls (VST2).
// While at least one editor is driven so, its GUI timer drains the global event queue and the
// library's own event drive stands by; when the last one closes, the event drive takes over.
#include <cstdint>

class YAudioPlugin;
class YAudioPluginInterface;
class YControl;

namespace yhosteditor {

// The window system the editors open in: the one installed already (a test's), else an X11
// one on the display DISPLAY names, installed for the process on the calling thread. False
// when there is none and no display opens (an editor then cannot be made).
bool EnsureWindowSystem();
// The X connection's descriptor a host's run loop watches; -1 without an X connection.
int ConnectionFd();
// Handles what waits: X events, due timers (the GUI tick among them) and posted messages. On
// the window system's thread only; elsewhere it does nothing.
void Drive();
// An editor starts and stops being driven by its host.
void BeginDrive();
void EndDrive();
// How many editors their hosts drive now.
int32_t DriveCount();

// Makes the plug-in's editor (once) and embeds it, shown, in the host's window parent, with
// the interface's editor resize guard held meanwhile when it was free, so the resizes this
// causes are not sent to the host. False when there is no editor to show.
bool EmbedEditor(YAudioPlugin* plugin, YAudioPluginInterface* host, void* parent);

// Makes sure the style of the editor's window has its variant for the window's current display
// scale (made once per scale and kept by the style), before a host asks for the size.
void EnsureScaledStyle(YAudioPlugin* plugin);
// The size an editor reports to its host: the root's displayed size (a collapsed root: the
// larger of its width and collapsed width, and its collapsed height); a side of 4 pixels or
// less is reported as 0. False when the plug-in has no editor root.
bool GetEditorExtent(YAudioPlugin* plugin, int32_t& width, int32_t& height);

// A host's key call, as the editor's character and key events. character is the host's
// character (0 for none), virtualKey the interface's virtual key (VST2 and VST3 number them
// alike); true when the editor took the character or the key.
bool ProcessVSTKeyDown(int32_t character, int32_t virtualKey, YControl* root, bool down);

}  // namespace yhosteditor
