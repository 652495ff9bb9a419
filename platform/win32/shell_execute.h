#pragma once
// Stand-in for ShellExecuteExW with the verb "open": the desktop's opener, xdg-open, gets
// the text as its one argument and opens it with the program the desktop associates with
// it (a document, a folder, a web or mail address). No shell reads the text, and the text
// is never started as a program of its own.
//
// The opener runs on while the caller goes on, as the shell's program does on Windows. It
// inherits no descriptor beyond standard input, output and error, and starts with the
// default signal dispositions and an empty signal mask, whatever the host's threads use.
// Openers that have finished are collected at the next call.
namespace platform {

// The text is UTF-8 and NUL-terminated. 0 when the opener was started, else the system
// error number (the opener was not found or could not be started); errno is set to it.
int ShellOpen(const char* text);

}  // namespace platform
