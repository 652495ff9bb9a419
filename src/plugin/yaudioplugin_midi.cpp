// The plug-in's side of MIDI: its MIDI controllers, note controllers and arpeggiator, their
// storage and table rows, and the operations of its MIDI processor through which the host's
// MIDI reaches all of them, the modulators and nested plug-ins.
#include <cmath>

#include "control/yarp.h"
#include "control/ylfo.h"
#include "control/ymidicontroller.h"
#include "control/ymidinotecontroller.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

// Routes incoming MIDI to the plug-in's controllers, note controllers and arpeggiator and turns it
// into parameter changes. CreateMIDIControllers makes the lists, and ResolveMIDIControllerTargets
// turns their parameter names into table indices. The Process methods pick the controllers that
// listen and either call ApplyMIDIController or, for note controllers, set the target themselves.
// They share the note state that ProcessNote keeps: last channel, last note and held count. Since
// targets are kept as indices, they must be resolved again when table rows move.
bool IsEmptyElement(const YXmlItem& item) { return item.attributes.count == 0 && item.subItems.count == 0; }

// A text shorter than the prefix fails before Mid is taken; a longer one is compared on its
// leading characters only.
bool StartsWithFolded(const YString& text, const char* prefix) {
  const YString head = YString::ConstructFromAscii(prefix);
  if (text.GetLength() < head.GetLength()) return false;
  return CompareFoldedTexts(text.Mid(0, head.GetLength()), head) == 0;
}

// Whether a controller whose Channel is setting takes a message on channel c.
bool ListensOn(bool singleChannel, int32_t lastNoteOnChannel, int32_t setting, int32_t c) {
  // A setting counts channels from 1 while c counts from 0, so setting 3 takes c == 2. Setting 0
  // is the open choice handled below.
  if (setting == c + 1) return true;
  if (setting != 0) return false;
  // With singleChannel on, an open controller follows the channel of the latest note-on: after a
  // note on channel 4 it takes c == 4 and refuses c == 5. While lastNoteOnChannel is negative,
  // every channel passes.
  return !singleChannel || lastNoteOnChannel < 0 || c == lastNoteOnChannel;
}

// A list of controllers as elements base name + (index + first): only assigned ones are
// stored; a controller without its element is reset on load.
template <class C>
void TransferList(YArchive& archive, YOwnedPointerArray<C>& list, const YString& baseName, int32_t first) {
  for (int32_t i = 0; i < list.count; ++i) {
    C& c = *list[i];
    YString key = baseName;
    // The number comes from the list position, not from a count of stored entries. If only
    // controllers 0 and 2 are assigned, the elements are Controller0 and Controller2, and loading
    // puts both back in their old places.
    key.Append(YString::FromInteger(i + first));
    if (archive.IsStoring()) {
      // Skipped before GetOrAddSubItem runs, so an unassigned controller leaves no empty element
      // behind.
      if (c.ParameterName.IsEmpty()) continue;
      YArchive child{YArchive::Storing, archive.item->GetOrAddSubItem(key)};
      c.Transfer(child);
    } else if (YXmlItem* found = archive.item->FindSubItem(key)) {
      YArchive child = archive.ForChild(found);
      c.Transfer(child);
    } else {
      c.Reset();
    }
  }
}

}  // namespace

// ---- creation, table rows and references ----

void YAudioPlugin::CreateMIDIControllers() {
  if ((PluginFlags & kIsModule) != 0) return;
  // Starting at the present count makes a repeated call add only the controllers still lacking.
  // The note controllers below use the same MIDIControllerCount, so 0 leaves both lists without
  // new entries.
  for (int32_t i = MIDIControllers.count; i < MIDIControllerCount; ++i) {
    MIDIControllers.Add(new YMIDIController(this, i));
  }
  for (int32_t i = NoteControllers.count; i < MIDIControllerCount; ++i) {
    NoteControllers.Add(new YMIDINoteController(this, i));
  }
  if (arpOption_) arp_ = std::make_unique<YArp>(this);
}

// Keeps the index so that a MIDI message needs no search by name. Users of targetIndex still check
// it against the table's size.
void YAudioPlugin::ResolveMIDIControllerTargets() {
  for (YMIDIController* c : MIDIControllers) c->targetIndex = FindParameterIndexByName(c->ParameterName);
  for (YMIDINoteController* c : NoteControllers) {
    c->targetIndex = FindParameterIndexByName(c->ParameterName);
  }
}

void YAudioPlugin::RegisterControllerParameters() {
  // Only the first 32 controllers of each list get rows. With 40 of them, numbers 32 to 39 are
  // still offered MIDI messages but are not registered here.
  static constexpr int32_t kRows = 32;
  const YString midi("MIDI controllers");
  for (int32_t i = 0; i < MIDIControllers.count && i < kRows; ++i) {
    YMIDIController& c = *MIDIControllers[i];
    for (YParameter* p : {static_cast<YParameter*>(&c.Enabled), static_cast<YParameter*>(&c.Value),
                          static_cast<YParameter*>(&c.MaxValue), static_cast<YParameter*>(&c.Range),
                          static_cast<YParameter*>(&c.Invert)}) {
      AddParameterWithOrder(p, midi, 73, 0, true);
    }
    AddParameterWithOrder(&c.Controller, midi, 121100, 0, true);
  }
  const YString notes("MIDI note controllers");
  for (int32_t i = 0; i < NoteControllers.count && i < kRows; ++i) {
    YMIDINoteController& c = *NoteControllers[i];
    for (YParameter* p : {static_cast<YParameter*>(&c.Enabled), static_cast<YParameter*>(&c.Value),
                          static_cast<YParameter*>(&c.MaxValue)}) {
      AddParameterWithOrder(p, notes, 73, 0, true);
    }
    AddParameterWithOrder(&c.Shift, notes, 110000, 0, true);
  }
  if (arp_) arp_->RegisterParameters(StartsWithFolded(nameTexts[0], "YVantor") ? 91100 : 0);
}

// ---- a controller's value onto its target ----

void YAudioPlugin::ApplyMIDIController(YMIDIController& c, double value, int32_t channel,
                                       int32_t number) {
  const int32_t index = c.targetIndex;
  // An index outside the table gives a null target instead of a read past its end.
  YParameter* target = index >= 0 && index < table.GetCount() ? table[index].parameter : nullptr;
  double r = 0;
  bool direct = true;
  if (c.Toggle) {
    const bool press = value >= 0.5;
    // The latch remembers whether the last value was a press, so a toggle acts on the rising edge
    // only: the values 0.2, 0.7, 0.9, 0.1, 0.6 flip the target at 0.7 and at 0.6. With Trigger
    // also set, each value flips it.
    const bool goes = c.Trigger || (press && !c.toggleLatch);
    c.toggleLatch = press;
    if (!goes || target == nullptr) return;
    r = target->GetNormalized() < 0.5 ? 1 : 0;
  } else if (c.Trigger) {
    const bool press = value >= 0.5;
    // s is the value on a scale from -1 to 1, and the second argument of MapRange is the same
    // point on 0 to 1. A press gives 1 and 1, an inverted press -1 and 0.
    const double s = (press ? 1.0 : -1.0) * (c.Invert.IsOn() ? -1.0 : 1.0);
    r = c.MapRange(s, s > 0 ? 1 : 0);
    // The release comes back as the controller's value 0. Only a continuous controller has
    // a message for it, and it is the plug-in's own: it does not go out through MIDI thru.
    if (press && number >= 0 && number < 128) {
      // 0xB0 is the control change status with the channel in its low four bits: channel 2 and
      // controller 64 give the bytes B2 40 00.
      const uint8_t release[4] = {static_cast<uint8_t>(0xB0 | (channel & 0x0F)),
                                  static_cast<uint8_t>(number), 0, 1};
      const bool thru = midiThru_;
      midiThru_ = false;
      ScheduleMIDIEvent(1024, release);
      midiThru_ = thru;
    }
  } else {
    // Value 0.75 gives s = 0.5, and s * 0.5 + 0.5 brings back 0.75; with Invert on, s = -0.5 and
    // the result is 0.25.
    const double s = (2 * value - 1) * (c.Invert.IsOn() ? -1.0 : 1.0);
    r = c.MapRange(s, s * 0.5 + 0.5);
    direct = !c.Interpolated;
  }
  // Tested this late so that a trigger still schedules its release when it has no target.
  if (target == nullptr) return;
  if (direct) {
    if (target->SetNormalized(r)) target->NotifyChange();
  } else {
    SetParameterFromController(index, r);
    target->SetNormalized(r);
  }
  ParameterChanged(index, r);
}

// ---- storage ----

void YAudioPlugin::TransferMIDIControllers(YArchive& archive, const YString& baseName, int32_t first) {
  TransferList(archive, MIDIControllers, baseName, first);
}

void YAudioPlugin::TransferMIDINoteControllers(YArchive& archive, const YString& baseName,
                                               int32_t first) {
  TransferList(archive, NoteControllers, baseName, first);
}

void YAudioPlugin::StoreControllers(YArchive& archive) {
  if (archive.item == nullptr) return;
  GuardedRun("YAudioPlugin::StoreControllers", [&] {
    YXmlItem& item = *archive.item;
    const bool storing = archive.IsStoring();
    auto container = [&](const char* containerName, bool hasList, auto&& transfer,
                         auto&& attributes) {
      if (!hasList) return;
      // The element is created on loading too. If the archive had none, the transfer finds no
      // sub-items and so resets each controller in the list; the element is deleted again below if
      // it stayed empty.
      YXmlItem* element = item.GetOrAddSubItem(YString::ConstructFromAscii(containerName));
      YArchive sub = archive.ForChild(element);
      transfer(sub);
      attributes(sub);
      if (IsEmptyElement(*element)) element->Delete();
    };
    const auto noAttributes = [](YArchive&) {};
    const auto midiList = [&](YArchive& a) { TransferMIDIControllers(a, YString("Controller"), 0); };
    const auto midiAttributes = [&](YArchive& a) {
      StoreBoolAttribute(a, "DoNotLoadFromPresets", DoNotLoadFromPresets, false);
      StoreBoolAttribute(a, "SingleChannel", SingleChannel, true);
    };
    const auto noteList = [&](YArchive& a) { TransferMIDINoteControllers(a, YString("NoteController"), 0); };
    StoreBoolAttribute(archive, "NoteControllersEnabled", NoteControllersEnabled, false);
    // A preset load with this option on keeps the present MIDI controllers and only looks up their
    // targets again. ControllersEnabled and the attributes of the Controllers element, this option
    // among them, are not read either. Note controllers load in both cases.
    if (!storing && archive.HasPresetMark() && DoNotLoadFromPresets) {
      for (YMIDIController* c : MIDIControllers) c->targetIndex = FindParameterIndexByName(c->ParameterName);
    } else {
      StoreBoolAttribute(archive, "ControllersEnabled", ControllersEnabled, true);
      container("Controllers", MIDIControllers.count > 0, midiList, midiAttributes);
    }
    container("NoteControllers", NoteControllers.count > 0, noteList, noAttributes);
  });
}

void YAudioPlugin::ResetMIDIControllersForLoad(const YArchive& archive) {
  if (archive.IsStoring()) return;
  // The same test as in StoreControllers: controllers that a preset load will not read back must
  // not be reset here, or their assignments would be lost. Note controllers have no such
  // exception.
  if (!(archive.HasPresetMark() && DoNotLoadFromPresets)) {
    for (YMIDIController* c : MIDIControllers) c->Reset();
  }
  for (YMIDINoteController* c : NoteControllers) c->Reset();
}

void YAudioPlugin::StoreArp(YArchive& archive) {
  if (!arp_ || archive.item == nullptr) return;
  // Only the two lowest flag bits are passed on, so flags of 0x05 reach the arpeggiator as 0x01.
  YArchive sub{static_cast<uint8_t>(archive.flags & 0x03), archive.item->GetOrAddSubItem(YString("Arp"))};
  arp_->Store(sub, true);
}

void YAudioPlugin::ResetArp() {
  if (arp_) arp_->Reset();
}

// ---- the block road ----

void YAudioPlugin::ProcessArp(int32_t sampleCount) {
  if (!arp_) return;
  // Bypassed, the arpeggiator starts nothing, and what it started ends now.
  if (Bypass.IsOn()) {
    arp_->FlushPendingNoteOffs();
    return;
  }
  arp_->Process(sampleCount);
}

// ---- the processor's operations ----

void YAudioPlugin::ProcessNotePerform(YMIDINoteEvent& event, bool dispatch) {
  // With dispatch false the event goes straight to the base class, even while the arpeggiator is
  // on.
  if (dispatch && arp_ && arp_->Enabled.IsOn()) {
    // On a channel of its own the arpeggiator lets the played notes through as well.
    if (arp_->Channel.value.Get() > 0) YMIDIProcessor::ProcessNotePerform(event, dispatch);
    arp_->ProcessNotePerformCore(event, dispatch);
    return;
  }
  YMIDIProcessor::ProcessNotePerform(event, dispatch);
}

// Takes one of three roads. Without an enabled arpeggiator the base class does all the work; with
// one on its own channel, both receive the pedal. Otherwise the arpeggiator and the plug-in's own
// ProcessSustain get the real pedal state, while the children are told it is up.
void YAudioPlugin::ProcessSustainPedal(int32_t offset, double time, int32_t channel, bool down,
                                       double value) {
  if (!arp_ || !arp_->Enabled.IsOn()) {
    YMIDIProcessor::ProcessSustainPedal(offset, time, channel, down, value);
    return;
  }
  if (arp_->Channel.value.Get() > 0) {
    YMIDIProcessor::ProcessSustainPedal(offset, time, channel, down, value);
    arp_->ProcessSustain(offset, time, channel, down, value);
    return;
  }
  // The arpeggiator consumes the played notes: the children never hold any.
  YLock held(lock, true, true);
  for (YMIDIProcessorBase* child : children) {
    // The range test must come before the shift, since shifting by a negative or too large count
    // is undefined. Channel 3 tests mask bit 0x8.
    if (child == nullptr || !child->IsEnabled() || channel < 0 || channel > 15 ||
        (child->channelMask & (1u << channel)) == 0) {
      continue;
    }
    if (child->filter != nullptr && !child->filter->AcceptSustain(offset, time, channel, false, value)) {
      continue;
    }
    child->ProcessSustainPedal(offset, time, channel, false, value);
  }
  arp_->ProcessSustain(offset, time, channel, down, value);
  ProcessSustain(offset, time, channel, down, value);
}

void YAudioPlugin::ProcessNote(YMIDINoteEvent& event) {
  GuardedRun("YAudioPlugin::ProcessNote", [&] {
    const bool on = event.Kind != YMIDINoteEvent::kNoteOff;
    const int32_t c = event.Channel;
    // Recorded before the enable switches are looked at, so ListensOn knows the latest channel
    // even if controllers are turned on later.
    if (on) lastNoteOnChannel_ = c;
    if (ControllersEnabled) {
      for (YMIDIController* mc : MIDIControllers) {
        // SingleChannel plays no part for note sources: a Channel of 0 takes notes from any
        // channel.
        if (!mc->Enabled.IsOn() || (mc->Channel != 0 && mc->Channel != c + 1)) continue;
        const int32_t source = mc->GetSource(MIDIControllerMap);
        double v = 0;
        switch (source) {
          case YMIDIController::kVelocityOnOff:
            v = event.Value;
            break;
          case YMIDIController::kVelocityOn:
            // This continue belongs to the loop, not the switch, so the controller is left alone
            // on a note-off instead of being set to 0.
            if (!on) continue;
            v = event.Value;
            break;
          case YMIDIController::kNoteOnOff:
            v = on ? 1 : 0;
            break;
          case YMIDIController::kNoteIndex:
            // Note 127 maps to 1, and note 64 to about 0.504.
            v = event.Note / 127.0;
            break;
          case YMIDIController::kNoteIndexOn:
            if (!on) continue;
            v = event.Note / 127.0;
            break;
          default:
            continue;
        }
        ApplyMIDIController(*mc, v, c, source);
      }
    }
    if (!NoteControllersEnabled) return;
    // ProcessPitchBend reads this count to move key-mapped targets only while notes are held.
    heldNoteCount_ += on ? 1 : -1;
    for (YMIDINoteController* nc : NoteControllers) {
      if (!nc->Enabled.IsOn() || (nc->Channel != 0 && nc->Channel != c + 1)) continue;
      const int32_t index = nc->targetIndex;
      YParameter* target = index >= 0 && index < table.GetCount() ? table[index].parameter : nullptr;
      double out = 0;
      bool set = false;
      if (nc->IsKeyMapping()) {
        // Key mapping follows note-ons only, so a release leaves the target at the last mapped
        // value.
        if (!on) continue;
        set = nc->MapNote(event.Note, pitchBend, out);
        // Kept even when MapNote yields no value, because ProcessPitchBend maps this note again on
        // each bend.
        lastNote_ = event.Note;
      } else {
        set = nc->MapEvent(on, event.Note, event.Value, target != nullptr ? target->GetNormalized() : 0, out);
      }
      if (!set || target == nullptr) continue;
      SetParameterFromController(index, out);
      target->SetNormalized(out);
      ParameterChanged(index, out);
    }
  });
}

bool YAudioPlugin::ProcessMIDIController(int32_t offset, double time, int32_t channel,
                                         int8_t controller, double value) {
  GuardedRun("YAudioPlugin::ProcessMIDIController", [&] {
    // The base class gets the message first, and also when ControllersEnabled is off.
    YMIDIProcessor::ProcessMIDIController(offset, time, channel, controller, value);
    if (!ControllersEnabled) return;
    for (YMIDIController* mc : MIDIControllers) {
      if (!mc->Enabled.IsOn() || mc->GetSource(MIDIControllerMap) != controller ||
          !ListensOn(SingleChannel, lastNoteOnChannel_, mc->Channel, channel)) {
        continue;
      }
      ApplyMIDIController(*mc, value, channel, controller);
    }
  });
  // True is returned whether or not a controller took the message.
  return true;
}

void YAudioPlugin::ProcessAftertouch(YMIDINoteEvent& event) {
  GuardedRun("YAudioPlugin::ProcessAftertouch", [&] {
    YMIDIProcessor::ProcessAftertouch(event);
    if (!ControllersEnabled) return;
    for (YMIDIController* mc : MIDIControllers) {
      if (!mc->Enabled.IsOn() || mc->GetSource(MIDIControllerMap) != YMIDIController::kAftertouch ||
          !ListensOn(SingleChannel, lastNoteOnChannel_, mc->Channel, event.Channel)) {
        continue;
      }
      ApplyMIDIController(*mc, event.Value, event.Channel, YMIDIController::kAftertouch);
    }
  });
}

void YAudioPlugin::ProcessPitchBend(int32_t offset, double time, int32_t channel, double value) {
  GuardedRun("YAudioPlugin::ProcessPitchBend", [&] {
    YMIDIProcessor::ProcessPitchBend(offset, time, channel, value);
    if (ControllersEnabled) {
      for (YMIDIController* mc : MIDIControllers) {
        if (!mc->Enabled.IsOn() || mc->GetSource(MIDIControllerMap) != YMIDIController::kPitchBend ||
            !ListensOn(SingleChannel, lastNoteOnChannel_, mc->Channel, channel)) {
          continue;
        }
        // Shifts the bend from -1 to 1 onto 0 to 1: the centre 0 becomes 0.5, and -0.5 becomes
        // 0.25.
        ApplyMIDIController(*mc, (value + 1) / 2, channel, YMIDIController::kPitchBend);
      }
    }
    // Leaves only the guarded lambda. Without a held note, a bend must not move key-mapped
    // targets.
    if (!NoteControllersEnabled || heldNoteCount_ <= 0) return;
    for (YMIDINoteController* nc : NoteControllers) {
      if (!nc->Enabled.IsOn() || (nc->Channel != 0 && nc->Channel != channel + 1) || !nc->IsKeyMapping()) {
        continue;
      }
      const int32_t index = nc->targetIndex;
      double out = 0;
      // Uses the member pitchBend, as ProcessNote does, not the value argument. The index is
      // checked first, because the row is read directly below.
      if (index < 0 || index >= table.GetCount() || !nc->MapNote(lastNote_, pitchBend, out)) continue;
      SetParameterFromController(index, out);
      table[index].parameter->SetNormalized(out);
      ParameterChanged(index, out);
    }
  });
}
