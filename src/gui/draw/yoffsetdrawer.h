#pragma once
// A drawer that draws through another one with every position moved by its origin, and
// reports a size of its own: a control paints in its own coordinates into its window's
// drawer, a graph in its editor's coordinates into a child's drawer. Style questions go to
// the inner drawer unchanged. It owns nothing and lives as long as one paint call.
#include "gui/draw/ydraweroperations.h"

class YOffsetDrawer : public YDrawer {
 public:
  YOffsetDrawer() = default;
  // Drawing goes to inner (not owned) moved by (dx, dy); a width or height of 0 reports the
  // inner drawer's minus the offset.
  YOffsetDrawer(YDrawer* inner, int32_t dx, int32_t dy, int32_t width = 0, int32_t height = 0);
  ~YOffsetDrawer() override;

#define YOFFSET_DECLARE_Size(result, name, params, args, moved) result name params override;
#define YOFFSET_DECLARE_Look(result, name, params, args, moved) result name params override;
#define YOFFSET_DECLARE_Clip(result, name, params, args, moved) result name params override;
#define YOFFSET_DECLARE_Draw(result, name, params, args, moved) result name params override;
#define YOFFSET_DECLARE_Base(result, name, params, args, moved)
#define YOFFSET_DECLARE(kind, result, name, params, args, moved) \
  YOFFSET_DECLARE_##kind(result, name, params, args, moved)
  YDRAWER_OPERATIONS(YOFFSET_DECLARE)
#undef YOFFSET_DECLARE
  // The base forms of the point blits and of the fractional stretch map onto the forms above,
  // which move them: the offset is added once.
  YDRAWER_BLEND_MODE_FORMS;

  // Where drawing goes; not owned. Null draws nothing.
  YDrawer* inner = nullptr;

 protected:
  YRect M(YRect r) const { return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y}; }
  YRectF M(YRectF r) const {
    return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  }
  YPoint M(YPoint p) const { return {p.x + origin.x, p.y + origin.y}; }
  YPointF M(YPointF p) const { return {p.x + origin.x, p.y + origin.y}; }
};
