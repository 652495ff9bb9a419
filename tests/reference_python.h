#pragma once
// Runs Debian's /usr/bin/python3 (the interpreter with the full standard library) for
// reference values computed by an independent implementation.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testutil {

// Quotes one argument for /bin/sh.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The standard output of a shell command line; ok tells whether it ran and exited with 0.
inline std::string RunCommand(const std::string& command, bool& ok) {
  ok = false;
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) output.append(chunk, n);
    ok = pclose(pipe) == 0;
  }
  return output;
}

// The standard output of `/usr/bin/python3 <script> args...`, the script given as text.
inline std::string RunPython(const std::string& script, const std::vector<std::string>& args,
                             bool& ok) {
  ok = false;
  char path[] = "/tmp/ombrivox_ref_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const bool written =
      write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(fd);
  std::string output;
  if (written) {
    std::string command = "/usr/bin/python3 " + ShellQuote(path);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    output = RunCommand(command, ok);
  }
  unlink(path);
  return output;
}

}  // namespace testutil
