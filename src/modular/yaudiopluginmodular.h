#pragma once
// The modular host: a chain base whose effects are processor slots in a grid of rows and
// columns, each slot holding one module made from the host's own module catalogue.
#include <cstdint>

#include "core/yarray.h"
#include "core/yhashmap.h"
#include "modular/yaudiopluginwithfx.h"
#include "modular/ymodulecatalog.h"

class YAudioPluginModular;

// The part of the host that owns the catalogue, its lookups and the processor walk.
class YAudioPluginModularBase : public YAudioPluginWithFX {
 public:
  explicit YAudioPluginModularBase(const YPluginCreationContext& context)
      : YAudioPluginWithFX(context) {}
  ~YAudioPluginModularBase() override;

  // The row whose LongName equals name, else the first whose ShortName or DisplayName does
  // (case and accents folded); null when none.
  const YModuleCatalogEntry* MatchCatalogEntry(const YString& name) const;
  // MatchCatalogEntry, then the alias table, at most one step per catalogue row.
  const YModuleCatalogEntry* FindCatalogEntry(const YString& name) const;

  virtual int32_t GetProcessorCount() { return Effects.count; }
  virtual Effect* GetProcessor(int32_t index) { return Effects[index]; }
  virtual bool AcceptsMIDIEvent(int32_t index, const YMIDINoteEvent& event) {
    static_cast<void>(index);
    static_cast<void>(event);
    return true;
  }

  YOwnedPointerArray<YModuleCatalogEntry> Catalog;
  YStringMap ModuleAliases;
  YStringMap MultibandAliases;
  int32_t RoutingVersion = 0;
};

// One routed processor of the processing order. The routing rebuild fills its buffers.
struct YRoutingNode {
  YAudioPluginModular* host = nullptr;
  // Not owned.
  YAudioPluginWithFX::Effect* processor = nullptr;
};

// Two float buffers of one row and channel.
struct YRowBufferPair {
  YFloatArray first;
  YFloatArray second;
};
using YRowBufferTable = YArray<YRowBufferPair, 12>;

class YAudioPluginModular : public YAudioPluginModularBase {
 public:
  class Processor;
  static constexpr int32_t kDefaultRowCount = 6;
  static constexpr int32_t kColumnCount = 16;
  // Masks have one bit per row.
  static constexpr int32_t kMaximumRowCount = 64;

  // The plain host, without a catalogue.
  explicit YAudioPluginModular(const YPluginCreationContext& context);
  // With its catalogue; nestedFactorySet chooses the factories of the nested-host rows.
  YAudioPluginModular(const YPluginCreationContext& context, bool nestedFactorySet);
  ~YAudioPluginModular() override;

  // Places a new processor of the catalogue row at the cell (the old one there is deleted),
  // under the root's locks. Throws what the module's construction throws; the cell is then
  // empty. A cell outside the grid throws.
  Processor* CreateProcessor(int32_t row, int32_t column, const YModuleCatalogEntry* entry);
  // Rebuilds the routing under the root's processing and data locks; a changed latency is
  // reported. Throws "Could not acquire lock." when a lock cannot be had.
  void UpdateRouting();
  // The routing rebuild; notify reports the change.
  virtual void RebuildRouting(bool notify);
  // The first effect whose FullName equals id (case and accents folded); throws "Module
  // with id {0} has not been found." when none does.
  Effect* FindModuleById(const YString& id);
  // Deletes the routing, every effect, and empties every cell; the grid keeps its size.
  void ClearProcessors();
  // Drops every routing node: the chain runs as pass-through until the next rebuild. Runs
  // before any processor goes, so that no node outlives the processor it points at.
  void ReleaseRouting();
  // The processor at a cell, or null (also outside the grid).
  Processor* GetCell(int32_t row, int32_t column) const;
  void OnProcessorEnabledChanged(YEventArgs* args);

  // Both buffers of the used channels of every row lengthened to length samples (new
  // samples 0, longer ones kept); the entries beyond up to slotsPerRow freed.
  static void ResizeRowBuffers(YRowBufferTable& table, int32_t rows, int32_t usedChannels,
                               int32_t slotsPerRow, int32_t length);

  // ---- overrides ----

  void Deinitialize() override;
  void Setup_Locked() override;
  int32_t GetLatency() override { return ChainLatency; }
  void CreateParameters() override;
  int32_t GetProcessorCount() override { return RoutingNodes.count; }
  Effect* GetProcessor(int32_t index) override;

  int32_t ChainLatency = 0;
  int32_t ColumnCount = kColumnCount;
  YOwnedPointerArray<YRoutingNode> RoutingNodes;
  uint8_t RebuildBusy = 0;
  uint8_t routingOptionA = 0;
  uint8_t routingOptionB = 1;
  YRowBufferTable RowBuffers;
  struct GridRow {
    YArray<Processor*, 16> cells;
  };
  YOwnedPointerArray<GridRow> ProcessorGrid;
  YArray<uint8_t, 6> OutputEnabled;
  YStringArray InputNames;
};
