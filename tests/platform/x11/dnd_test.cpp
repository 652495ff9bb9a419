#include "x11/dnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::x11::LocalPathsOfUriList;
using Paths = std::vector<std::string>;

TEST(X11UriList, LocalFilesArriveAsDecodedPaths) {
  const struct {
    std::string list;
    Paths paths;
  } cases[] = {
      {"file:///tmp/a%20b.wav\r\n", {"/tmp/a b.wav"}},
      {"file://localhost/x/y\r\nfile:/z\r\n", {"/x/y", "/z"}},
      // Line feeds alone, and no end of line after the last one.
      {"file:///one\nfile:///two", {"/one", "/two"}},
      {"file:///caf%C3%A9%2fx", {"/caf\xC3\xA9/x"}},
      // Comments, other schemes and other hosts' files are not ours to open.
      {"# dragged\r\nhttp://example.org/a\r\nfile://elsewhere/b\r\nfile:///c\r\n", {"/c"}},
      // A broken escape stays as written; an escaped NUL drops the entry.
      {"file:///a%2\r\nfile:///b%zz\r\nfile:///c%00d\r\n", {"/a%2", "/b%zz"}},
      {"file://\r\nfile:relative\r\n\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalPathsOfUriList(c.list), c.paths) << c.list;
}

}  // namespace
