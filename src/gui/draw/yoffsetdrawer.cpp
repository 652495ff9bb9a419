/*
 * Translates between a caller's coordinates and the inner drawer's: positions going in gain the
 * origin, and the clip rectangle coming back loses it. Size and clip are written by hand; the
 * style and drawing bodies are generated from one operation list.
 */
#include "gui/draw/yoffsetdrawer.h"

YOffsetDrawer::YOffsetDrawer(YDrawer* innerDrawer, int32_t dx, int32_t dy, int32_t width,
                             int32_t height)
    : inner(innerDrawer) {
  origin = {dx, dy};
  sizeWidth = width;
  sizeHeight = height;
}

YOffsetDrawer::~YOffsetDrawer() = default;

int32_t YOffsetDrawer::GetWidth() {
  if (sizeWidth != 0) return sizeWidth;
  // With an inner width of 200 and an origin x of 30 this gives 170.
  return inner != nullptr ? inner->GetWidth() - origin.x : 0;
}

int32_t YOffsetDrawer::GetHeight() {
  if (sizeHeight != 0) return sizeHeight;
  return inner != nullptr ? inner->GetHeight() - origin.y : 0;
}

YRect YOffsetDrawer::GetClipRect() {
  if (inner == nullptr) return YRect{};
  YRect r = inner->GetClipRect();
  // The inverse of M, so a clip read here and passed back to SetClipRect names the same inner
  // rectangle.
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

void YOffsetDrawer::SetClipRect(YRect clip) {
  if (inner != nullptr) inner->SetClipRect(M(clip));
}

// Style questions: the inner drawer answers them, or the base without one.
#define YOFFSET_LOOK_Look(result, name, params, args, moved) \
  result YOffsetDrawer::name params { return inner != nullptr ? inner->name args : YDrawer::name args; }
#define YOFFSET_DRAW_Draw(result, name, params, args, moved) \
  result YOffsetDrawer::name params {                        \
    if (inner != nullptr) inner->name moved;                 \
  }
// Each operation expands a LOOK and a DRAW macro for its kind, and the empty ones drop the half
// that does not apply.
#define YOFFSET_LOOK_Size(...)
#define YOFFSET_LOOK_Clip(...)
#define YOFFSET_LOOK_Draw(...)
#define YOFFSET_LOOK_Base(...)
#define YOFFSET_DRAW_Size(...)
#define YOFFSET_DRAW_Look(...)
#define YOFFSET_DRAW_Clip(...)
#define YOFFSET_DRAW_Base(...)
#define YOFFSET_DEFINE(kind, result, name, params, args, moved) \
  YOFFSET_LOOK_##kind(result, name, params, args, moved) YOFFSET_DRAW_##kind(result, name, params, args, moved)
YDRAWER_OPERATIONS(YOFFSET_DEFINE)
#undef YOFFSET_DEFINE
