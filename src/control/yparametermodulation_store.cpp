// The settings of a modulation record: one ordered pass that writes or reads every key.
#include <algorithm>

#include "control/ymodulationentries.h"
#include "control/yparametermodulation.h"
#include "io/yarchivefields.h"
#include "core/yfold.h"
#include "io/yxmlitem.h"

namespace {

// A keyword's position is the field value it stands for, so reordering the names would change what
// saved records load as.
const char* const kDomainNames[2] = {"Off", "Linear frequency"};
const char* const kOperationNames[5] = {"Mul", "Add", "Sub", "Max", "Min"};

// Numbers start at 0: the first slot's item is "R0" and the second source of its chain is "src1".
YString Keyed(const char* key, int32_t index) {
  YString name = YString::ConstructFromAscii(key);
  name.Append(YString::FromInteger(index));
  return name;
}

void TransferBoolKey(YArchive& archive, const YString& key, bool& field, bool absent) {
  StoreBoolAttribute(archive, YHashedName(key), field, absent);
}

// A count written when not 0; a loaded one is held to 0..4, since it indexes the slots.
void TransferCount(YArchive& archive, int32_t& field) {
  // The same key serves two levels: the number of slots in the record's own item, and a chain's
  // length in the slot's child item.
  const YHashedName name("Count");
  if (archive.IsStoring()) {
    if (field != 0) SetIntAttribute(*archive.item, name, field);
  } else {
    field = std::clamp(yxml::ReadInt(*archive.item, name, 0), 0, 4);
  }
}

// A keyword written when not the first; an empty or unknown text loads the first.
template <int32_t N>
void TransferKeyword(YArchive& archive, const YString& key, int32_t& field, const char* const (&names)[N]) {
  const YHashedName name(key);
  if (archive.IsStoring()) {
    // A field outside the table writes nothing, just like the first keyword, so it comes back as
    // 0.
    if (field > 0 && field < N) SetTextAttribute(*archive.item, name, YString::ConstructFromAscii(names[field]));
    return;
  }
  // Set before the early return, so that a record without the key replaces whatever the field held
  // before the load.
  field = 0;
  // GetAttribute below takes no name: it returns the attribute this call has just found, so the
  // two must stay together.
  if (!archive.item->HasAttribute(name)) return;
  const YString text = archive.item->GetAttribute().ToString();
  for (int32_t i = 0; i < N; ++i) {
    if (!text.IsEmpty() && CompareFoldedTexts(text, YString::ConstructFromAscii(names[i])) == 0) {
      field = i;
      return;
    }
  }
}

}  // namespace

// The order matters on a load: each count is read before the loop it bounds, and the clean-up at
// the end needs all counts and sources in place. Without an item nothing is changed.
void YParameterModulation::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  const bool storing = archive.IsStoring();
  // The last argument is the value a missing key stands for: on for "Enabled", off for the other
  // switches.
  TransferBoolKey(archive, YString("Enabled"), enabled, true);
  TransferBoolKey(archive, YString("Circular"), circular, false);
  TransferKeyword(archive, YString("Domain"), domain, kDomainNames);
  entries->depth.TransferDouble(archive, YString("Depth"), entries->depth.value.def);
  entries->drift.TransferDouble(archive, YString("Analog"), entries->drift.value.def);
  TransferCount(archive, count);
  for (int32_t i = 0; i < count; ++i) StoreSlot(archive, i);
  TransferBoolKey(archive, YString("TransformationEnabled"), transformationEnabled, false);
  // On a load this tests the flag read just above. A record that is switched on but brings no
  // points gets the line from 0 to 1.
  if (transformationEnabled) {
    YArchive child = archive.ForChild(archive.item->GetOrAddSubItem(YString("Transformation")));
    transformation.Store(child, false);
    if (!storing && transformation.Points.count == 0) transformation.SetLine(0, 1);
  } else if (!storing) {
    // Loading with the transformation off discards the old points, so switching it on later starts
    // from the plain line and not from the previous record's curve. Storing in this state writes
    // no curve.
    YLock guard(&transformationLock, true, true);
    transformation.DeletePoints(true);
    transformation.BumpChangeCounter();
    transformation.SetLine(0, 1);
  }
  if (storing) return;
  for (int32_t i = 0; i < YModulationEntries::kSlots; ++i) {
    // Slots from count on were not visited by StoreSlot and still hold the chain length from
    // before the load. Zeroing it first makes the inner loop reset their whole chain.
    if (i >= count) chainCounts[i] = 0;
    for (int32_t j = chainCounts[i]; j < YModulationEntries::kChain; ++j) entries->entry[i][j].Reset();
  }
  DropUnresolvedEntries();
}

// Moves one slot through its own child item. The chain length goes first, because on a load it
// bounds the entry loop.
void YParameterModulation::StoreSlot(YArchive& archive, int32_t slot) {
  const bool storing = archive.IsStoring();
  YArchive child = archive.ForChild(archive.item->GetOrAddSubItem(Keyed("R", slot)));
  TransferCount(child, chainCounts[slot]);
  TransferBoolKey(child, YString("UpAndDown"), entries->bipolar[slot], false);
  // Without a list, storing writes empty names and loading leaves every source at -1, so the end
  // of the load removes those entries.
  const YModulationSourceList* list = Sources();
  for (int32_t j = 0; j < chainCounts[slot]; ++j) {
    YModulationEntry& e = entries->entry[slot][j];
    const YHashedName srcKey(Keyed("src", j));
    if (storing) {
      YString name;
      if (list != nullptr && e.source >= 0 && e.source < list->Count() &&
          list->sources[static_cast<size_t>(e.source)] != nullptr) {
        name = list->sources[static_cast<size_t>(e.source)]->name;
      }
      SetTextAttribute(*child.item, srcKey, name);
    } else {
      // Only a missing key falls back to "Env 1"; a name that is present but not in the list
      // becomes -1.
      const YString name = child.item->GetAttributeText(srcKey, YString("Env 1"));
      // An unknown name is kept unresolved here; the end of the load drops such entries
      // rather than handing their modulation to another source.
      e.source = list != nullptr ? list->FindSource(name) : -1;
    }
    {
      // Held in both directions, because a load may create, refill or free the curve and its
      // evaluator.
      YLock guard(&e.lock, true, true);
      const YString curveName = Keyed("Transformation", j);
      if (storing) {
        // An existing curve is written even when it is switched off, unlike the record's own
        // transformation, so an entry's disabled curve survives saving.
        if (e.transformation != nullptr) {
          YArchive curve = child.ForChild(child.item->GetOrAddSubItem(curveName));
          if (e.transformationEnabled) SetBoolAttribute(*curve.item, "Enabled", true);
          e.transformation->Store(curve, false);
        }
      } else if (YXmlItem* found = child.item->FindSubItem(curveName)) {
        YArchive curve = child.ForChild(found);
        e.transformationEnabled = yxml::ReadBool(*found, "Enabled", false);
        // The entry may have no curve yet, or have lost it in an earlier load, so one must exist
        // before Store fills it.
        e.EnsureTransformation();
        e.transformation->Store(curve, false);
      } else {
        e.transformationEnabled = false;
        e.evaluator.reset();
        e.transformation.reset();
      }
    }
    e.depth.TransferDouble(child, Keyed("x", j), e.depth.value.def);
    TransferKeyword(child, Keyed("op", j), e.operation, kOperationNames);
    TransferBoolKey(child, Keyed("invert", j), e.invert, false);
  }
  if (!storing) {
    for (int32_t j = chainCounts[slot]; j < YModulationEntries::kChain; ++j) entries->entry[slot][j].Reset();
  }
}

// Example: of three slots, the middle one has an unknown first source. Slot 0 stays, slot 1 is
// emptied, slot 2 moves into slot 1 and count becomes 2.
void YParameterModulation::DropUnresolvedEntries() {
  // A chain ends before its first entry whose source is unknown; a slot left without
  // entries is removed and the later slots move up, so every entry inside the counts names
  // a source.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t length = 0;
    while (length < chainCounts[i] && entries->entry[i][length].source >= 0) ++length;
    // Entries behind the unknown one go too, even if their sources were found, because a chain has
    // to be contiguous from 0.
    for (int32_t j = length; j < YModulationEntries::kChain; ++j) entries->entry[i][j].Reset();
    if (length == 0) continue;
    // Slot kept was emptied earlier in this loop, so the swap fills it and leaves cleared entries
    // behind in slot i.
    if (kept != i) {
      for (int32_t j = 0; j < YModulationEntries::kChain; ++j) {
        entries->entry[kept][j].SwapContents(entries->entry[i][j]);
      }
      std::swap(entries->bipolar[kept], entries->bipolar[i]);
    }
    chainCounts[kept] = length;
    ++kept;
  }
  for (int32_t i = kept; i < YModulationEntries::kSlots; ++i) {
    chainCounts[i] = 0;
    for (auto& e : entries->entry[i]) e.Reset();
  }
  count = kept;
}
