/*
 * Filters MIDI notes for a modulator and restarts it when one qualifies. ProcessNote runs an event
 * through early returns on the kind of note, its pitch, channel and velocity, and reaches
 * Retrigger at most once per event. Transfer exchanges the settings those tests read, and the
 * restart settings, with an archive item.
 */
#include "control/ymidireset.h"

#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

YMIDIReset::YMIDIReset() { name = YString("MIDI reset - (Re)Trigger"); }

void YMIDIReset::ProcessNote(YMIDINoteEvent& event) {
  // The lock is passed through only; the caller holds the rest of the note path.
  { YLock pass(lock, true, true); }
  if (!Enabled) return;
  if (event.Kind != YMIDINoteEvent::kNoteOff) {
    // Any kind other than a note-off takes this branch. The count already includes the new note,
    // so 1 means it sounds alone and 2 is rejected.
    if (!NoteOn || (NoteOnOnlyFirst && event.ChannelNoteCount > 1)) return;
  } else if (!NoteOff || (NoteOffOnlyLast && event.ChannelNoteCount > 0)) {
    return;
  }
  if (MinNote > event.Note || MaxNote < event.Note) return;
  // The setting counts from 1 and the event from 0: Channel 3 accepts event.Channel 2.
  if (Channel > 0 && Channel != event.Channel + 1) return;
  // The small margin keeps a velocity equal to a bound inside the range despite rounding.
  if (event.Value < MinVelocity - 1e-10 || event.Value > MaxVelocity + 1e-10) return;
  Retrigger();
}

void YMIDIReset::Transfer(YArchive& archive) {
  if (archive.item == nullptr) return;
  // Each last argument repeats the member's initial value in the class, so the two must change
  // together.
  StoreBoolAttribute(archive, "Enabled", Enabled, false);
  StoreBoolAttribute(archive, "NoteOn", NoteOn, true);
  StoreBoolAttribute(archive, "NoteOnOnlyFirst", NoteOnOnlyFirst, false);
  StoreBoolAttribute(archive, "NoteOff", NoteOff, false);
  StoreBoolAttribute(archive, "NoteOffOnlyLast", NoteOffOnlyLast, false);
  StoreDoubleAttribute(archive, "MinVelocity", MinVelocity, 0);
  StoreDoubleAttribute(archive, "MaxVelocity", MaxVelocity, 1);
  StoreIntAttribute(archive, "Channel", Channel, 0);
  StoreIntAttribute(archive, "MinNote", MinNote, 0);
  StoreIntAttribute(archive, "MaxNote", MaxNote, 127);
  StoreDoubleAttribute(archive, "Phase", Phase, 0);
  StoreBoolAttribute(archive, "SingleShot", SingleShot, false);
  StoreBoolAttribute(archive, "SingleShotReset", SingleShotReset, true);
}
