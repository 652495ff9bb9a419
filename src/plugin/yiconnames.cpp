/*
 * Holds the ordered icon names and serves one lookup table built from them, which FindIconName
 * searches to turn a name into its position.
 */
#include "plugin/yiconnames.h"

namespace {

// The order is the data: a name inserted before "close" would move it from 26 to 27 and shift each
// later icon too. One name more than kIconNameCount fails to compile, but one too few compiles and
// leaves a null pointer in the last entry.
const char* const kIconNames[kIconNameCount] = {
    "left", "right", "up", "down", "leftthin", "rightthin", "upthin", "downthin", "righttriangle",
    "lefttriangle", "uptriangle", "downtriangle", "add", "delete", "duplicate", "report", "list",
    "eye", "rotate-left", "rotate-right", "reorder", "sort", "sortdown", "minus", "mul", "div",
    "close", "maximize", "unmaximize", "minimize", "help", "collapse", "collapseh", "fullscreen",
    "showpopup", "load", "save", "saveas", "download", "upload", "export", "import", "directory",
    "directoryup", "drive", "ok", "cancel", "enable", "pencil", "selector", "eraser", "hand", "aim",
    "arrow", "undo", "redo", "snaphorizontal", "snapvertical", "grid", "fadeout", "fadein", "lock",
    "unlock", "clipboardcopy", "clipboardpaste", "play", "mute", "pause", "record", "start", "stop",
    "repeat", "rewindleft", "rewindright", "nextsong", "prevsong", "input", "sidechain", "output",
    "invertphase", "panic", "sound", "zoomin", "zoomout", "zoomdefault", "parallel", "serial",
    "swap", "feedback", "bullet1", "bullet2", "bullet3", "checkboxoff", "checkboxon",
    "checkboxgrayed", "www", "mail", "message", "phone", "video", "audio", "midi", "facebook",
    "twitter", "youtube", "thumbup", "thumbdown", "starfull", "starempty", "heartfull",
    "heartempty", "presets", "randomize", "process", "settings", "menu", "reset", "meters",
    "metervu", "analyse", "normalize", "search", "dragndrop", "keyboard", "tap", "eq", "graph",
    "clock", "layout", "morphing", "network", "link", "bypass", "user", "signal", "pin", "bell",
    "stepsequencer"};

}  // namespace

YKeywordTable<kIconNameCount>& GetIconNames() {
  // Built on the first call, so it can be used during the static initialization of other files;
  // callers share this one instance.
  static YKeywordTable<kIconNameCount> table(kIconNames);
  return table;
}
