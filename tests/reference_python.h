#pragma once
// Runs a Python script given as text with Debian's /usr/bin/python3. New tests keep their
// scripts in tests/reference and use reference_script.h.
#include <string>
#include <vector>

#include "reference_script.h"

namespace testutil {

// The standard output of `/usr/bin/python3 <script> args...`, the script given as text.
inline std::string RunPython(const std::string& script, const std::vector<std::string>& args,
                             bool& ok) {
  ok = false;
  TempFile file(script);
  if (!file.ok) return {};
  std::string command = "/usr/bin/python3 " + ShellQuote(file.path);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  return RunCommand(command, ok);
}

}  // namespace testutil
