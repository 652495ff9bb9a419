#pragma once
// The library's own drive of the global event queue while no editor is open.
//
// Posted handlers (a processor slot's "Enabled" and "Bank" switches among them) run when the
// global event queue is drained. The editor's GUI timer drains it while an editor is open;
// with none open (a host that never shows the editor, an offline render) nothing else would,
// and a mode change would never reach the chain. Hosts give no idle call to rely on then
// (VST3 has no run loop without a view), so the library drains the queue on a thread of its
// own, at the GUI timer's rate, for as long as a product instance exists.
//
// An offline render has no deadline and must not depend on the thread's timing: before each
// offline block of an instance, the rendering thread asks for a drain and waits for it, so
// a change posted before the block has taken effect when the block runs. A real-time block
// never waits and never locks here; its changes land with the next tick.
//
// Handlers run on the drive's thread with the settings lock of every product instance held,
// so they never interleave with a host's parameter change, a state load or an instance's
// destruction on the host's threads.
#include <cstdint>

class YAudioPlugin;

namespace yeventpump {

// The period of the drive, the GUI timer's default rate of 40 ticks per second.
constexpr int32_t kTickMilliseconds = 25;
// The longest an offline block waits for a drain before it runs anyway.
constexpr int32_t kOfflineWaitMilliseconds = 2000;

// An instance whose settings lock the drive takes while it drains. The first registration
// starts the thread, the last withdrawal stops it (joined before the call returns).
void Register(YAudioPlugin* plugin);
void Withdraw(YAudioPlugin* plugin);

// While at least one editor's GUI timer is running, the timer drains the queue on the
// user-interface thread and the drive stands by. The window manager calls these (through
// the reports the first registration installs) as a window system starts and stops
// driving its timer.
void GuiTimerStarted();
void GuiTimerStopped();

// The hook of every offline block (installed by the first registration): a drain of what
// is pending, waited for. Does nothing for an unregistered plug-in, while a GUI timer runs,
// on the drive's own thread, or when nothing is pending.
void DrainBeforeOfflineBlock(YAudioPlugin* plugin);

// The hook of a host change or state load applied on a host's thread other than the audio
// thread (installed by the first registration): the pending events drained on that thread,
// every mode's chain made ready, then the latency re-check and report they call for, so that
// the host's call returns with the new latency in place and its first block can take a change
// into any mode at that block. Does nothing on the drive's own thread or for an unregistered
// plug-in.
void SettleAfterHostChange(YAudioPlugin* plugin);

// Waits, at most milliseconds, for a whole round of the drive that began after the call
// (tests). False when the drive is not running or the time ran out.
bool AwaitRound(int32_t milliseconds);
// Waits, at most milliseconds, until a round that began after the call found nothing left
// to settle of the audio threads' switches (tests).
bool AwaitPrepared(int32_t milliseconds);

// Whether the drive's thread is running and drains the queue itself, not standing by for
// a GUI timer (tests).
bool IsRunning();

}  // namespace yeventpump
