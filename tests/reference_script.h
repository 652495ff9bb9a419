#pragma once
// Reference values from independent implementations: the scripts in tests/reference run with
// Debian's /usr/bin/python3 (the interpreter that has numpy, scipy and the full standard
// library), and numbers pass to and from them as text that reads back exactly.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_files.h"

#ifndef OMBRIVOX_REFERENCE_DIR
#error "the build passes the folder of the reference scripts as OMBRIVOX_REFERENCE_DIR"
#endif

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

// A reference that could not be computed. Thrown rather than returned, so that the test
// asking for it stops there, with the command line in its failure message.
class ReferenceFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path of a script in tests/reference.
inline std::string ReferencePath(const std::string& name) {
  return std::string(OMBRIVOX_REFERENCE_DIR) + "/" + name;
}

// The standard output of `/usr/bin/python3 <path> args... < input`.
inline std::string RunPythonFile(const std::string& path, const std::vector<std::string>& args,
                                 const std::string& input = {}) {
  // -B: the scripts import shared modules of tests/reference, and the source tree stays clean.
  std::string command = "/usr/bin/python3 -B " + ShellQuote(path);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  TempFile in(input);
  if (!in.ok) throw ReferenceFailure("cannot write the input of " + command);
  bool ok = false;
  std::string output = RunCommand(command + " < " + ShellQuote(in.path), ok);
  if (!ok) throw ReferenceFailure(command + " failed; its output:\n" + output);
  return output;
}

// The standard output of the reference script `name` (in tests/reference) run on the
// arguments, with `input` as its standard input.
inline std::string RunReference(const std::string& name, const std::vector<std::string>& args = {},
                                const std::string& input = {}) {
  return RunPythonFile(ReferencePath(name), args, input);
}

// The same for a script that reads a text file named by its first argument: `text` goes
// into a temporary file, the other arguments follow its path.
inline std::string RunReferenceOnText(const std::string& name, const std::string& text,
                                      const std::vector<std::string>& args = {}) {
  const TempFile file(text);
  if (!file.ok) throw ReferenceFailure("cannot write the input of " + name);
  std::vector<std::string> all = {file.path};
  all.insert(all.end(), args.begin(), args.end());
  return RunReference(name, all);
}

// The same for a script that takes arrays as raw files: each input goes to a file of raw T
// values, whose paths are the first arguments, in order; `args` follow, and last the path of
// a file into which the script writes its results as raw float64, which come back.
template <typename T>
std::vector<double> RunReferenceOnArrays(const std::string& name,
                                         const std::vector<std::vector<T>>& inputs,
                                         const std::vector<std::string>& args = {}) {
  std::vector<TempFile> files(inputs.size());
  std::vector<std::string> all;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!files[i].Write(inputs[i])) throw ReferenceFailure("cannot write the input of " + name);
    all.push_back(files[i].path);
  }
  all.insert(all.end(), args.begin(), args.end());
  const TempFile output;
  all.push_back(output.path);
  RunReference(name, all);
  return output.Read<double>();
}

// The numbers of one line, separated by white space or commas; "nan", "inf" and "-inf" count.
inline std::vector<double> ParseNumbers(const std::string& line) {
  std::vector<double> values;
  const char* p = line.c_str();
  while (true) {
    while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p) break;
    values.push_back(v);
    p = end;
  }
  return values;
}

// The numbers of each line of a text, one row per line.
inline std::vector<std::vector<double>> ParseLines(const std::string& text) {
  std::vector<std::vector<double>> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(ParseNumbers(text.substr(at, end - at)));
    at = end + 1;
  }
  return lines;
}

// The reference's output as rows of numbers.
inline std::vector<std::vector<double>> ReferenceLines(const std::string& name,
                                                       const std::vector<std::string>& args = {},
                                                       const std::string& input = {}) {
  return ParseLines(RunReference(name, args, input));
}

// A number as text: 17 significant digits carry a double through text unchanged, 9 a float.
inline std::string Number(double v, int digits = 17) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.*g", digits, v);
  return buffer;
}

// Numbers as one text, `separator` between them.
template <typename T>
std::string Join(const std::vector<T>& values, const char* separator = " ", int digits = 17) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += Number(static_cast<double>(values[i]), digits);
  }
  return text;
}

}  // namespace testutil
