// libFuzzer target for the loader of every stored form of an item tree: plain and
// compressed binary, plain and compressed XML text, and the "$" base64 line of either.
// Whatever the bytes, YXmlItem::Load either fills the tree or throws a YException; a crash,
// a sanitizer report, a leak, a hang or any other exception is a fault.
//
// The target exists only in a clang build (see tests/fuzz/CMakeLists.txt); scripts/fuzz
// configures one in build/fuzz and runs the short CTest pass. For a longer run by hand,
// say ten minutes over a scratch copy of the seed corpus (new finds land in the copy):
//
//   scripts/fuzz --build-only
//   mkdir -p /tmp/yxmlload && cp tests/fuzz/corpus/yxmlload/* /tmp/yxmlload/
//   build/fuzz/tests/fuzz/yxmlload_fuzz -max_total_time=600 -timeout=10 -rss_limit_mb=4096 \
//       /tmp/yxmlload
//
// A crash leaves a crash-<hash> file in the working folder; running the target on that
// file alone replays it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/yexception.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YMemoryStream stream;
  stream.Attach(data, static_cast<int64_t>(size));
  YXmlItem item;
  try {
    YXmlItem::Load(item, stream);
  } catch (const YException&) {
    // Refusing bad input is the expected answer.
  }
  // A loaded tree must survive the walks that every user makes.
  YXmlItemIterator walk;
  walk.Start(item);
  int64_t items = 0;
  while (walk.Next()) ++items;
  if (items < 1) std::abort();
  return 0;
}
