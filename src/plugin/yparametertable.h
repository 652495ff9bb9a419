#pragma once
// The parameter table of a plug-in: one row per parameter that can be automated, stored,
// undone or addressed by name. A row's position is the parameter index everywhere else
// (hosts, automation, undo, stored references). Host-visible rows come first.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "core/ytextfilter.h"

class YAudioPlugin;
class YAudioPluginBase;
class YParameter;
struct YGestureArgs;

// One row. The row is the receiver of its handlers on the parameter's events, so clearing
// the table disconnects it in one call. Its handlers sit only on four events of its own
// parameter, so it notes them in bits instead of a connection list on the heap (about
// 11500 rows an instance); GetConnections and IsConnectedTo list only other events. Such a
// list is kept aside, and the receiver's word holds the owner instead. The value last
// reported to the host lies in the table (YParameterTable::GetCachedValue), which only a table
// that a host reads keeps: 40 bytes a row.
class YParameterRecord : public YEventReceiver {
 public:
  YParameterRecord(YParameter* rowParameter, YAudioPluginBase* rowOwner, const char* rowName)
      : parameter(rowParameter), name(rowName) {
    OwnWord() = reinterpret_cast<ConnectionBlock*>(rowOwner);
  }
  // The receiver's destructor frees what its word points to: the owner leaves it first.
  ~YParameterRecord() override;

  void OnEdited(YEventArgs* args);
  void OnGesture(YGestureArgs* args);
  void OnHostUpdate(YEventArgs* args);
  void OnApplyRequest(YEventArgs* args);

  void AddConnection(YEventBase* event) override;
  void RemoveConnection(YEventBase* event) override;
  // Removes the row's handlers from every event that holds one.
  void Disconnect();
  // As Disconnect, by a caller that holds the event lock (a table's clear, for all its rows).
  void DisconnectHeld();
  // Whether one of the parameter's events holds a handler of the row.
  bool IsConnectedToParameter(const YEventBase* event) const { return (connected & BitOf(event)) != 0; }
  // Notes a handler of the row that the table build added on one of its parameter's events
  // without the event's call back (AddConnection's bit for it).
  void NoteParameterEvent(const YEventBase* event) { connected |= BitOf(event); }
  // Whether any event holds a handler of the row.
  bool HasHandlers() const { return (connected & kEventBits) != 0 || !GetConnections().IsEmpty(); }
  // A child row, or a row of a nested table without a host, gets its handler on the
  // parameter's Gesture only when a gesture first comes (YAudioPlugin::ConnectGestureRows):
  // only an editor's control raises one, and most parameters of an instance never see one.
  bool IsGestureDue() const { return (connected & kGestureDue) != 0; }
  void SetGestureDue(bool due) {
    connected = static_cast<uint8_t>(due ? connected | kGestureDue : connected & ~kGestureDue);
  }

  // The plug-in whose table holds the row (for a child row, the parent).
  YAudioPluginBase* GetOwner() const {
    return reinterpret_cast<YAudioPluginBase*>(const_cast<YParameterRecord*>(this)->OwnWord());
  }

  // Not owned.
  YParameter* parameter;
  // Held in the process's shared name set.
  const char* name;
  int32_t index = -1;
  bool isChildRow = false;
  // A child row whose parameter the child table's build, inside the build that added the
  // row, snapped to its target (AddChildParameters).
  bool snappedBelow = false;

 protected:
  // The list of other events, kept aside (made under the event lock); null while the row
  // never had one.
  ConnectionBlock** ConnectionPlace(bool make) override;

 private:
  static constexpr uint8_t kEventBits = 0x0F;
  // Beside the four events' bits: the row has had a list of other events aside.
  static constexpr uint8_t kListedAside = 1 << 4;
  // The row's Gesture handler waits for the parameter's first gesture.
  static constexpr uint8_t kGestureDue = 1 << 5;

  // The bit of one of the parameter's four events, 0 for any other event.
  uint8_t BitOf(const YEventBase* event) const;
  // Disconnect's share on the parameter's four events, under the event lock.
  void RemoveParameterHandlersHeld();

  uint8_t connected = 0;
};

// The one-at-a-time hash over the bytes of an 8-bit name: each byte as a signed 8-bit
// value widened to 16 bits, 'A' to 'Z' folded to small letters first.
uint32_t HashParameterName(const char* name);

// Row name to row index: one array of power-of-two slots probed in turn from the name's
// hash (no list per slot, so building it for a table of thousands of rows allocates once).
// A name inserted again maps to the row inserted last. A slot keeps the hash and the row
// only, and the name it compares is the row's own (KeyOf): a key pointer in every slot
// took half of the index, about 140 KiB an instance over its seventeen tables.
class YParameterNameIndex {
 public:
  // The name of row (the key it was inserted with, alive as long as the index holds it).
  using KeyOf = const char* (*)(const void* context, int32_t row);

  struct Entry {
    uint32_t hash;
    // -1: a free slot.
    int32_t row;
  };

  YParameterNameIndex(KeyOf rowKey, const void* rowContext) : keyOf(rowKey), context(rowContext) {}

  // Room for n rows (at least one and a half times as many slots, a power of two).
  void Size(int32_t rows);
  void Insert(const char* key, int32_t row);
  // -1 when absent.
  int32_t Find(const char* key) const;
  void Clear();
  // The slots of other, an index of rows of the same names in the same order (its keys are
  // read through this index's own KeyOf from then on). Both read one array until either
  // changes: every instance's large tables index the same names in the same order.
  void CopySlotsFrom(const YParameterNameIndex& other);
  int32_t GetCount() const { return count; }
  int32_t GetBucketCount() const { return slots != nullptr ? static_cast<int32_t>(slots->size()) : 0; }
  // Whether other reads the same array of slots as this one.
  bool SharesSlotsWith(const YParameterNameIndex& other) const { return slots != nullptr && slots == other.slots; }

 private:
  void Grow();
  // The slots to write: a copy of their own first when another index reads them too. Only
  // CopySlotsFrom shares them, so a count of one means nobody else can take them meanwhile.
  std::vector<Entry>& OwnSlots();

  std::shared_ptr<std::vector<Entry>> slots;
  KeyOf keyOf;
  const void* context;
  uint32_t mask = 0;
  int32_t count = 0;
  int32_t used = 0;
};

// Parameter object to row index.
class YParameterObjectIndex {
 public:
  struct Entry {
    const YParameter* key;
    int32_t row;
  };

  void Size(int32_t rows);
  void Insert(const YParameter* key, int32_t row);
  int32_t Find(const YParameter* key) const;
  void Clear();
  int32_t GetCount() const { return count; }

 private:
  static uint32_t BucketOf(const YParameter* key, uint32_t mask);

  std::vector<std::vector<Entry>> buckets;
  uint32_t mask = 0;
  int32_t count = 0;
};

// An object that registers a group of its parameters itself (an envelope's points, an
// ADSR's stages, a shape's settings).
class YParameterSet {
 public:
  virtual ~YParameterSet() = default;
  virtual void Register(YAudioPluginBase* plugin) = 0;
};

struct YParameterTable {
  YParameterTable();
  ~YParameterTable();
  YParameterTable(const YParameterTable&) = delete;
  YParameterTable& operator=(const YParameterTable&) = delete;

  int32_t GetCount() const { return rows.count; }
  YParameterRecord& operator[](int32_t i) { return *rows[i]; }
  // A new row, appended. The rows live in blocks the table owns (one allocation for many
  // rows, and rows built together lie together); they stay where they are until Clear.
  YParameterRecord* AddRow(YParameter* parameter, YAudioPluginBase* owner, const char* name);
  // A name kept at least as long as the table (an 8-bit copy, units of 256 and above folded),
  // shared with every other table that pools the same text.
  const char* Pool(const YString& text);
  // Pool(JoinWithDash(prefix, name)), joined in the 8-bit form instead of as a new text; name
  // is the 8-bit form already (another row's name).
  const char* PoolJoined(const YString& prefix, const YString& name);
  const char* PoolJoined(const YString& prefix, const char* name);
  // A child row of owner for each row of source in turn (source's parameter, the name
  // PoolJoined(prefix, source's name)): the prefix's pooled head is found and the joins are
  // looked up under one hold for all of them, not once a row.
  void AddChildRows(const YParameterTable& source, YAudioPluginBase* owner, const YString& prefix);
  // Rows and indexes go; the storage is returned.
  void Clear();
  // Once a registration has added its rows, and before any event holds a handler of them:
  // the rows of the last block, when it has room left, move to a block of just their number
  // (the blocks' room left unused took about a fifth of every instance's rows); the list of
  // rows takes just their number too.
  void FitLastBlock();

  // The value each row last reported to the host (or was given by an undo step or a load),
  // against which a change is told from its echo. Only a table that a host reads needs them:
  // a nested module's table, which no host reaches, keeps none (more than two thirds of an
  // instance's rows), and there a row's value reads 0 and a new one is not kept; so does a
  // row added since the build, until the next one.
  double GetCachedValue(int32_t row) const {
    return row >= 0 && row < cachedCount ? cachedValues[row] : 0.0;
  }
  void SetCachedValue(int32_t row, double value) {
    if (row >= 0 && row < cachedCount) cachedValues[row] = value;
  }
  bool KeepsCachedValues() const { return cachedValues != nullptr; }
  // keep: a value for each row there is now (0 for a row that had none); else none. Made with
  // the table's build, outside the audio thread, which never reads them.
  void KeepCachedValues(bool keep);

  // In row order; the table owns them (AddRow).
  YArray<YParameterRecord*> rows;
  YParameterNameIndex nameIndex{&RowName, this};
  YParameterObjectIndex objectIndex;
  // Not owned.
  YArray<YParameterSet*> parameterSets;

 private:
  // The name index's key of a row: its name.
  static const char* RowName(const void* table, int32_t row) {
    return static_cast<const YParameterTable*>(table)->rows[row]->name;
  }

  // A block of room for rows: the first 16, each further one twice the one before, up to
  // 1024 rows; after a Clear the first block takes as many rows as the table had, since a
  // table is mostly rebuilt with the rows it had.
  struct RowBlock {
    RowBlock* next;
    int32_t capacity;
    int32_t used;
  };
  static constexpr int32_t kFirstBlockRows = 16;
  static constexpr int32_t kLargestBlockRows = 1024;

  void FreeRowBlocks();

  RowBlock* firstBlock = nullptr;
  RowBlock* lastBlock = nullptr;
  int32_t rowsBeforeClear = 0;
  int32_t cachedCount = 0;
  std::unique_ptr<double[]> cachedValues;
};
