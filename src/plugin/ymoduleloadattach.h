#pragma once
// A chain load makes each module it names and loads it at once; the load clears the module's
// table and builds it again, so a table built at the module's attach was built for nothing
// (about a third of the rows a load of the product builds). While a chain load makes the
// module it loads next, the module's attach leaves its table to that load. A table that no
// load builds after all stays empty until its parent's build, which builds an empty child
// table anyway (YAudioPlugin::BuildChildTable).
//
// Both marks are per thread: a load and its attaches run on one thread, under the root's
// locks.
class YAudioPlugin;
class YAudioPluginBase;

namespace ymoduleload {

// Around the making of a processor that host loads next.
class NextAttachLoads {
 public:
  explicit NextAttachLoads(const YAudioPlugin* host);
  ~NextAttachLoads();
  NextAttachLoads(const NextAttachLoads&) = delete;
  NextAttachLoads& operator=(const NextAttachLoads&) = delete;

 private:
  const YAudioPlugin* previous;
};

// Whether host's next attach is for a load (the mark is taken: only the module made for the
// load itself, not the modules it makes while it is set up, leaves its table).
bool TakeAttachForLoad(const YAudioPlugin* host);

// Around the initialization of a child whose table its load builds.
class TableLeftToLoad {
 public:
  explicit TableLeftToLoad(const YAudioPluginBase* child);
  ~TableLeftToLoad();
  TableLeftToLoad(const TableLeftToLoad&) = delete;
  TableLeftToLoad& operator=(const TableLeftToLoad&) = delete;

  static bool IsLeft(const YAudioPluginBase* plugin);

 private:
  const YAudioPluginBase* previous;
};

}  // namespace ymoduleload
