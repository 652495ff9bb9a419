// The clipboard against xclip on a real X display. Needs an X display and xclip: ctest runs it
// under xvfb-run (X11UnderXvfb); elsewhere it skips.
#include "x11/clipboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

// The connection stays open for the process, as the window system's does.
Display* Connection() {
  static Display* const display =
      std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
  return display;
}

bool HaveXclip() { return access("/usr/bin/xclip", X_OK) == 0; }

// Runs a shell command with the given input, serving the clipboard's events until the command
// ends, and returns its output. The command's end is what the loop waits for, not a time.
std::string RunServing(platform::x11::Clipboard& clipboard, const std::string& command,
                       const std::string& input) {
  int toChild[2], fromChild[2];
  // Close-on-exec, so only the dup2 copies reach the command and a background xclip does not
  // hold the output pipe open.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return "<pipe failed>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  if (spawned != 0) return "<spawn failed>";
  if (!input.empty() && write(toChild[1], input.data(), input.size()) < 0) return "<write failed>";
  close(toChild[1]);
  Display* display = Connection();
  std::string output;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      clipboard.HandleEvent(&event);
    }
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[0].revents != 0) {
      char buffer[256];
      const ssize_t got = read(fromChild[0], buffer, sizeof buffer);
      if (got <= 0) break;
      output.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fromChild[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return output;
}

TEST(X11Clipboard, ServesItsTextToAnotherClient) {
  if (Connection() == nullptr || !HaveXclip())
    GTEST_SKIP() << "No X display or no xclip (ctest runs this under xvfb-run).";
  platform::x11::Clipboard clipboard(Connection());
  ASSERT_TRUE(clipboard.SetText(u"h\u00e9llo"));
  EXPECT_EQ(RunServing(clipboard, "xclip -selection clipboard -o", ""), "h\xc3\xa9llo");
  EXPECT_EQ(RunServing(clipboard, "xclip -selection clipboard -o -t STRING", ""), "h\xe9llo");
  EXPECT_EQ(RunServing(clipboard, "xclip -selection clipboard -o -t TARGETS", ""),
            "TARGETS\nUTF8_STRING\nSTRING\n");
  std::u16string own;
  ASSERT_TRUE(clipboard.GetText(own));
  EXPECT_EQ(own, u"h\u00e9llo");
}

TEST(X11Clipboard, ReadsAnotherClientsTextWithItsLineEndsMadeLineFeeds) {
  if (Connection() == nullptr || !HaveXclip())
    GTEST_SKIP() << "No X display or no xclip (ctest runs this under xvfb-run).";
  platform::x11::Clipboard clipboard(Connection());
  // xclip stays in the background as the owner; its output ends when it has taken the
  // selection and closed the pipe.
  RunServing(clipboard, "xclip -selection clipboard -i >/dev/null 2>&1; echo", "a\r\nb");
  // xclip asks for the selection just before it goes to the background, and its request may
  // reach the server after its first process has ended: wait for the new owner, without a
  // bound on how long the machine takes beyond a generous one.
  Display* display = Connection();
  const Atom selection = XInternAtom(display, "CLIPBOARD", False);
  for (int i = 0; i < 3000 && (XGetSelectionOwner(display, selection) == 0 ||
                               XGetSelectionOwner(display, selection) == clipboard.GetWindow());
       ++i)
    usleep(10000);
  std::u16string text;
  ASSERT_TRUE(clipboard.GetText(text, 10000));
  EXPECT_EQ(text, u"a\nb");
  EXPECT_FALSE(clipboard.OwnsSelection());
  // Taking the selection back ends the background xclip.
  ASSERT_TRUE(clipboard.SetText(u"done"));
  XSync(Connection(), False);
}

}  // namespace
