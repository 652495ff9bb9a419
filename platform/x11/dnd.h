#pragma once
// The target side of XDND, the desktop's drag-and-drop protocol, for files: a window that
// says it is aware (XdndAware) hears XdndEnter, XdndPosition, XdndLeave and XdndDrop from the
// source, answers each position with XdndStatus, fetches the dropped text/uri-list through
// the XdndSelection selection and ends the drop with XdndFinished.
#include <string>
#include <vector>

namespace platform::x11 {

// The local paths of a text/uri-list (UTF-8): file URIs of no host or of "localhost", their
// percent escapes decoded; comments, other schemes and other hosts' files are left out.
std::vector<std::string> LocalPathsOfUriList(const std::string& list);

class DropTarget {
 public:
  explicit DropTarget(void* display);
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  // Says the window takes drops (XdndAware, protocol version 5).
  void MarkAware(unsigned long window);

  struct Result {
    // The event was the protocol's.
    bool handled = false;
    // The dropped files arrived: the caller hands them on and calls Finish.
    bool dropped = false;
    std::vector<std::string> paths;
  };
  // One event for one of our windows; accepts says whether that window takes files now.
  Result HandleEvent(void* event, bool accepts);
  // Tells the source whether the drop was taken.
  void Finish(bool accepted);

 private:
  void SendToSource(unsigned long type, long l1, long l2, long l3, long l4);
  void Reset();

  void* display_;
  unsigned long aware_;
  unsigned long enter_;
  unsigned long position_;
  unsigned long status_;
  unsigned long leave_;
  unsigned long drop_;
  unsigned long finished_;
  unsigned long selection_;
  unsigned long uriList_;
  unsigned long copy_;
  unsigned long typeList_;
  // The drag under way: its source, the window it is over, whether it offers files.
  unsigned long source_ = 0;
  unsigned long target_ = 0;
  bool offersFiles_ = false;
  bool accepted_ = false;
};

}  // namespace platform::x11
