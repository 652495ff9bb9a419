#pragma once
// The scan-line fill of closed outlines by the non-zero winding rule, hard-edged: a pixel is
// painted once when its position lies inside the outline or on it, and a row that crosses the
// outline without covering a whole position still gets one pixel. The fill hands every
// painted pixel to a sink (x, y, coverage 255), row by row from left to right.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "gui/raster/ysitespan.h"
#include "plugin/ygeometry.h"

// One non-horizontal side of an outline. x is the side's position on the row being filled in
// 16.16 fixed point; it is 64 bits wide, so sides of any int32 position neither wrap round
// nor compare in the wrong order.
struct YPolygonEdge {
  int64_t x = 0;
  int32_t xTop = 0;
  int32_t yTop = 0;  // the first row the edge takes part in
  int32_t xBottom = 0;
  int32_t yBottom = 0;    // the last row, always below yTop
  int32_t direction = 0;  // +1 where the outline runs down the side, -1 where it runs up
};

using YPolygonEdgeList = std::vector<YPolygonEdge>;

namespace ypolygons {

// The edges of the closed outline through the points (each plus the offset), from the last
// point back to the first and then point to point; horizontal sides give none.
template <typename Points>
void AddOutline(YPolygonEdgeList& edges, const Points& points, int32_t count) {
  if (count <= 0) return;
  YPoint previous = points(count - 1);
  for (int32_t i = 0; i < count; ++i) {
    const YPoint current = points(i);
    if (previous.y < current.y) {
      edges.push_back({static_cast<int64_t>(previous.x) * 65536, previous.x, previous.y, current.x,
                       current.y, 1});
    } else if (previous.y > current.y) {
      edges.push_back({static_cast<int64_t>(current.x) * 65536, current.x, current.y, previous.x,
                       previous.y, -1});
    }
    previous = current;
  }
}

// A fractional coordinate as the fill's whole pixel: truncated toward zero, held inside the
// int32 range; false for a value that is not a number or infinite.
inline bool TruncatedCoordinate(double v, int32_t& out) {
  if (!std::isfinite(v)) return false;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  out = static_cast<int32_t>(std::trunc(std::clamp(v, lo, hi)));
  return true;
}

// The edge's x at a row it takes part in, from its two ends.
inline int64_t PositionAt(const YPolygonEdge& e, int64_t row) {
  const int64_t top = static_cast<int64_t>(e.xTop) * 65536;
  if (row <= e.yTop) return top;
  const __int128 along =
      static_cast<__int128>(static_cast<int64_t>(e.xBottom) - e.xTop) * (row - e.yTop) * 65536;
  return top + static_cast<int64_t>(along / (static_cast<int64_t>(e.yBottom) - e.yTop));
}

inline void SortByTop(YPolygonEdgeList& edges) {
  std::stable_sort(edges.begin(), edges.end(), [](const YPolygonEdge& a, const YPolygonEdge& b) {
    if (a.yTop != b.yTop) return a.yTop < b.yTop;
    if (a.x != b.x) return a.x < b.x;
    if (a.xBottom != b.xBottom) return a.xBottom < b.xBottom;
    return a.xTop < b.xTop;
  });
}

inline void SortByX(YPolygonEdgeList& edges) {
  std::stable_sort(edges.begin(), edges.end(),
                   [](const YPolygonEdge& a, const YPolygonEdge& b) { return a.x < b.x; });
}

// The last row the walk reaches: the rows of the edges joined without a gap from the first
// edge's top (the list sorted by top). Outlines below a row without edges are not drawn.
inline int64_t LastRowReached(const YPolygonEdgeList& edges) {
  int64_t last = edges.front().yBottom;
  for (const YPolygonEdge& e : edges) {
    if (e.yTop > last + 1) break;
    last = std::max<int64_t>(last, e.yBottom);
  }
  return last;
}

// The active edges of row y for a walk that starts there instead of at the first top, so that
// an outline reaching far above the clip costs nothing for its rows above it. The order is the
// one the row-by-row walk arrives at: by x, the edges already active before those starting on
// the row, then by x on the row before, then in list order.
inline std::size_t ActiveAt(const YPolygonEdgeList& edges, int64_t y, YPolygonEdgeList& active) {
  struct Keyed {
    int64_t x, before;
    bool starts;
    std::size_t index;
  };
  std::vector<Keyed> keys;
  std::size_t cursor = 0;
  for (; cursor < edges.size() && edges[cursor].yTop <= y; ++cursor) {
    const YPolygonEdge& e = edges[cursor];
    if (e.yBottom < y) continue;
    keys.push_back({PositionAt(e, y), e.yTop == y ? 0 : PositionAt(e, y - 1), e.yTop == y, cursor});
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.starts != b.starts) return b.starts;
    return a.before < b.before;
  });
  for (const Keyed& k : keys) {
    active.push_back(edges[k.index]);
    active.back().x = k.x;
  }
  return cursor;
}

template <typename Sink>
void PaintSpans(const YRect& clip, const YPolygonEdgeList& active, int32_t y, Sink& sink) {
  const auto weight = [y](const YPolygonEdge& e) {
    return (y == e.yTop || y == e.yBottom) ? e.direction : 2 * e.direction;
  };
  int64_t lowest = clip.left;
  const std::size_t n = active.size();
  std::size_t k = 0;
  while (k < n) {
    const int64_t start = std::max<int64_t>((active[k].x + 65535) >> 16, lowest);
    if (start > clip.right) return;
    std::size_t m = k;
    int32_t sum = weight(active[k]);
    while (sum != 0 && m + 1 < n) sum += weight(active[++m]);
    int64_t end = active[m].x >> 16;
    if (end < clip.left) {
      lowest = start;
    } else {
      end = std::max(std::min<int64_t>(end, clip.right), start);
      ysites::FullSpan(sink, start, end, y);
      lowest = end + 1;
    }
    k = m + 1;
  }
}

// Sorts the caller's edges by top (and leaves them so) and fills them.
template <typename Sink>
void FillEdges(const YRect& clip, YPolygonEdgeList& edges, Sink&& sink) {
  if (edges.empty()) return;
  SortByTop(edges);
  if (clip.IsEmpty()) return;
  YPolygonEdgeList active;
  int64_t y = edges.front().yTop;
  std::size_t cursor = 0;
  if (y < static_cast<int64_t>(clip.top) - 1) {
    const int64_t start = static_cast<int64_t>(clip.top) - 1;
    if (LastRowReached(edges) < start) return;
    y = start;
    cursor = ActiveAt(edges, y, active);
  } else {
    while (cursor < edges.size() && edges[cursor].yTop == y) active.push_back(edges[cursor++]);
  }
  do {
    if (y > clip.bottom) break;
    if (y >= clip.top) PaintSpans(clip, active, static_cast<int32_t>(y), sink);
    std::size_t kept = 0;
    for (YPolygonEdge& e : active) {
      if (e.yBottom <= y) continue;
      e.x = PositionAt(e, y + 1);
      active[kept++] = e;
    }
    active.resize(kept);
    while (cursor < edges.size() && edges[cursor].yTop == y + 1) active.push_back(edges[cursor++]);
    SortByX(active);
    ++y;
  } while (!active.empty());
}

}  // namespace ypolygons
