/*
 * Receives files dragged from other clients over XDND, keeping the state of one drag at a time.
 * HandleEvent follows the protocol's order: an enter records the source, the window and whether
 * files are offered, each position is answered, and an accepted drop starts a selection request.
 * The list itself arrives later as a SelectionNotify, and only then are paths returned with
 * dropped set. After that the caller must call Finish, which answers the source and clears the
 * state.
 */
#include "x11/dnd.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

constexpr long kVersion = 5;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of one URI, or empty when it names no local file.
std::string LocalPath(const std::string& uri) {
  const std::string scheme = "file:";
  if (uri.compare(0, scheme.size(), scheme) != 0) return {};
  std::string rest = uri.substr(scheme.size());
  if (rest.compare(0, 2, "//") == 0) {
    const size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return {};
    const std::string host = rest.substr(2, slash - 2);
    if (!host.empty() && host != "localhost") return {};
    rest = rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return {};
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // The second digit is looked at only after a valid first one, and both must lie inside the
    // string. "%41" becomes 'A' (4 * 16 + 1 = 65), while "%zz", or "%4" at the end, is kept as
    // written.
    const int high = rest[i] == '%' && i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    if (low < 0) {
      path.push_back(rest[i]);
      continue;
    }
    const char decoded = static_cast<char>(high * 16 + low);
    // A NUL would end the path early wherever it is handed on.
    if (decoded == 0) return {};
    path.push_back(decoded);
    i += 2;
  }
  return path;
}

// The property's items of that format as Xlib hands them over (longs for 32 bits); nothing
// when it is missing or of another format.
void ReadProperty(Display* d, Window window, Atom property, Atom type, bool remove, int format,
                  std::string& bytes) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length of 0x1000000 32-bit units admits 64 MiB. A missing property gives null data and
  // leaves bytes as the caller had them.
  if (XGetWindowProperty(d, window, property, 0, 0x1000000, remove ? True : False, type,
                         &actualType, &actualFormat, &count, &after, &data) != Success ||
      data == nullptr) {
    return;
  }
  const size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<size_t>(actualFormat / 8);
  if (actualFormat == format) bytes.assign(reinterpret_cast<const char*>(data), count * unit);
  XFree(data);
}

}  // namespace

std::vector<std::string> LocalPathsOfUriList(const std::string& list) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    // Splitting at LF and dropping one CR here takes lists with either line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string path = LocalPath(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

DropTarget::DropTarget(void* display) : display_(display) {
  Display* d = static_cast<Display*>(display);
  aware_ = XInternAtom(d, "XdndAware", False);
  enter_ = XInternAtom(d, "XdndEnter", False);
  position_ = XInternAtom(d, "XdndPosition", False);
  status_ = XInternAtom(d, "XdndStatus", False);
  leave_ = XInternAtom(d, "XdndLeave", False);
  drop_ = XInternAtom(d, "XdndDrop", False);
  finished_ = XInternAtom(d, "XdndFinished", False);
  selection_ = XInternAtom(d, "XdndSelection", False);
  uriList_ = XInternAtom(d, "text/uri-list", False);
  copy_ = XInternAtom(d, "XdndActionCopy", False);
  typeList_ = XInternAtom(d, "XdndTypeList", False);
}

void DropTarget::MarkAware(unsigned long window) {
  const Atom version = kVersion;
  XChangeProperty(static_cast<Display*>(display_), window, aware_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

void DropTarget::Reset() {
  source_ = 0;
  target_ = 0;
  offersFiles_ = false;
  accepted_ = false;
}

void DropTarget::SendToSource(unsigned long type, long l1, long l2, long l3, long l4) {
  // Without a drag there is no one to tell, which also makes a second Finish harmless.
  if (source_ == 0) return;
  Display* d = static_cast<Display*>(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = source_;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(target_);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(d, source_, False, NoEventMask, &event);
  XFlush(d);
}

DropTarget::Result DropTarget::HandleEvent(void* anyEvent, bool accepts) {
  XEvent& event = *static_cast<XEvent*>(anyEvent);
  Display* d = static_cast<Display*>(display_);
  Result result;
  if (event.type == SelectionNotify) {
    const XSelectionEvent& notify = event.xselection;
    // Notifications for another selection, such as the clipboard's, stay unhandled so that the
    // caller can pass them elsewhere.
    if (notify.selection != selection_ || notify.requestor != target_ || source_ == 0)
      return result;
    result.handled = true;
    if (notify.property == None) {
      Finish(false);
      return result;
    }
    std::string list;
    ReadProperty(d, target_, notify.property, AnyPropertyType, true, 8, list);
    result.paths = LocalPathsOfUriList(list);
    if (result.paths.empty()) {
      Finish(false);
      return result;
    }
    result.dropped = true;
    return result;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) return result;
  const XClientMessageEvent& message = event.xclient;
  const auto type = message.message_type;
  const auto source = static_cast<unsigned long>(message.data.l[0]);
  if (type == enter_) {
    result.handled = true;
    // A new enter replaces whatever drag was recorded, so one that ended without a leave cannot
    // linger.
    Reset();
    // Older sources than version 3 name their types differently; they are not served.
    if ((static_cast<unsigned long>(message.data.l[1]) >> 24) < 3) return result;
    // The source is recorded only past the version check, so later messages of a refused source
    // fail the comparison below and stay unhandled. The version is the top byte: 0x05000000 gives
    // 5.
    source_ = source;
    target_ = message.window;
    if ((message.data.l[1] & 1) == 0) {
      for (int i = 2; i < 5; ++i)
        offersFiles_ = offersFiles_ || static_cast<unsigned long>(message.data.l[i]) == uriList_;
      return result;
    }
    // More than three types: the source's list says them all.
    std::string bytes;
    ReadProperty(d, source_, typeList_, XA_ATOM, false, 32, bytes);
    // Xlib hands 32-bit items over as longs.
    for (size_t at = 0; at + sizeof(unsigned long) <= bytes.size(); at += sizeof(unsigned long)) {
      unsigned long atom = 0;
      bytes.copy(reinterpret_cast<char*>(&atom), sizeof atom, at);
      offersFiles_ = offersFiles_ || atom == uriList_;
    }
    return result;
  }
  // source_ is 0 between drags, so a message naming 0 must be ruled out separately, or it would
  // match.
  if (source == 0 || source != source_) return result;
  result.handled = true;
  if (type == position_) {
    // This is decided anew at each position, so a drop goes by the last answer the source was
    // given.
    accepted_ = offersFiles_ && accepts;
    SendToSource(status_, accepted_ ? 1 : 0, 0, 0,
                 accepted_ ? static_cast<long>(copy_) : static_cast<long>(None));
  } else if (type == leave_) {
    Reset();
  } else if (type == drop_) {
    if (!accepted_) {
      Finish(false);
      return result;
    }
    // The data come only with the SelectionNotify handled above, in a property of the target
    // window named like the selection. source_ and target_ must therefore outlive this call.
    XConvertSelection(d, selection_, uriList_, selection_, target_,
                      static_cast<Time>(message.data.l[2]));
    XFlush(d);
  } else {
    result.handled = false;
  }
  return result;
}

void DropTarget::Finish(bool accepted) {
  // The message goes first, because Reset clears the source and target it is built from.
  SendToSource(finished_, accepted ? 1 : 0, accepted ? static_cast<long>(copy_) : 0, 0, 0);
  Reset();
}

}  // namespace platform::x11
