#pragma once
// A drawer that writes down every call made of it, one line per call ("FillRectangle({0,0,9,9},
// 0xff808080,1)"), and passes drawing on to an inner drawer when it has one, so a test sees
// both what was asked and what was drawn. Without an inner drawer it reports the size it is
// given and keeps its own clip rectangle.
#include <string>
#include <vector>

#include "gui/draw/ydraweroperations.h"

class YRecordingDrawer : public YDrawer {
 public:
  YRecordingDrawer() = default;
  explicit YRecordingDrawer(YDrawer* innerDrawer) : inner(innerDrawer) {}
  YRecordingDrawer(int32_t surfaceWidth, int32_t surfaceHeight)
      : width(surfaceWidth), height(surfaceHeight) {
    clip = {0, 0, surfaceWidth - 1, surfaceHeight - 1};
  }
  ~YRecordingDrawer() override;

#define YRECORDING_DECLARE_Size(result, name, params, args, moved) result name params override;
#define YRECORDING_DECLARE_Look(result, name, params, args, moved) result name params override;
#define YRECORDING_DECLARE_Clip(result, name, params, args, moved) result name params override;
#define YRECORDING_DECLARE_Draw(result, name, params, args, moved) result name params override;
#define YRECORDING_DECLARE_Base(result, name, params, args, moved)
#define YRECORDING_DECLARE(kind, result, name, params, args, moved) \
  YRECORDING_DECLARE_##kind(result, name, params, args, moved)
  YDRAWER_OPERATIONS(YRECORDING_DECLARE)
#undef YRECORDING_DECLARE
  YDRAWER_BLEND_MODE_FORMS;

  // The calls so far; Clear starts over.
  const std::vector<std::string>& GetLog() const { return log; }
  void Clear() { log.clear(); }
  // How many logged calls begin with the operation's name followed by '('.
  int32_t Count(const char* operation) const;

  // Drawing also goes here when set; not owned.
  YDrawer* inner = nullptr;
  // Whether the size and style questions are logged too (drawing and clips always are).
  bool logQuestions = false;

 private:
  void Record(const char* name, std::string arguments);

  int32_t width = 0;
  int32_t height = 0;
  YRect clip;
  std::vector<std::string> log;
};
