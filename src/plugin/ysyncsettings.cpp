/*
 * Sets up a modulator's synchronization switch and lets the callers of a shared phase group run on
 * one increment and start phase. A caller with a new increment takes a free group; otherwise the
 * group's increment is written back to the caller.
 */
#include "plugin/ysyncsettings.h"

#include <cmath>

#include "plugin/yaudioplugin.h"

YSyncSettings::~YSyncSettings() = default;

void YSyncSettings::InitializeSwitch(YAudioPlugin* owner) {
  YString display("Synchronization");
  if (!name.IsEmpty()) {
    display.Append(YString(" "));
    display.Append(name);
  }
  YString key("sync");
  key.Append(name);
  Switch.InitializeOnOff(owner, display, key,
                         YString("<name>Synchronization panel</name> contains parameters for the "
                                 "to-host synchronization."),
                         false, false);
  Switch.SetAlternateName(YString("Sync"));
  Switch.colour = kSwitchColour;
}

namespace {

double Fraction(double x) { return x - std::floor(x); }

}  // namespace

bool YAudioPlugin::FollowSharedPhase(YSharedPhase* groups, int32_t group, double& phase,
                                     double& increment, int32_t length) {
  if (groups == nullptr || group < 0 || group >= kSharedPhaseCount) return false;
  YSharedPhase& g = groups[group];
  const int32_t c = g.counter;
  bool free = !g.claimed;
  // The leader calling again after every follower releases the group.
  if (c == g.claimCounter) {
    g.claimCounter = 0;
    g.claimed = false;
    free = true;
  }
  const bool changed = std::fabs(g.increment - increment) >= 1e-10;
  bool result = false;
  if (changed && free) {
    g.claimed = true;
    g.claimCounter = c;
    g.increment = increment;
    g.startPhase = phase;
    g.nextPhase = Fraction(length * increment + phase);
  } else {
    // The caller's increment is replaced, and the result tells it whether that made a difference
    // of 1e-10 or more.
    increment = g.increment;
    if (c != 0) {
      phase = g.startPhase;
    } else {
      // On count 0 the caller's own phase becomes the group's start: 0.75 with increment 0.01 over
      // 50 samples leaves nextPhase at 0.25.
      g.startPhase = phase;
      g.nextPhase = Fraction(length * increment + phase);
    }
    result = changed;
  }
  ++g.counter;
  return result;
}
