#pragma once
// Starting programs, documents and addresses the way the system asks Windows
// to: ShellExecute opens a document or address with the desktop's default
// handler (xdg-open), Shell starts a program with its arguments, and the
// help viewer "hh.exe" stands for a configurable help command.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// ShellExecute's codes at or below 32 mean failure.
enum : intptr_t {
    SE_ERR_FNF = 2,        // file not found
    SE_ERR_PNF = 3,        // path (working folder) not found
    SE_ERR_ACCESSDENIED = 5,
    SE_ERR_NOASSOC = 31,   // nothing to open it with
    SE_OK = 42,            // started
};

// ShellExecute: opens file (a document, a folder, an address such as
// https://... or www....) with the default handler, or starts it when it is a
// program (with parameters). Verbs: "", "open" and "explore". Relative names
// are taken from directory. Returns a value above 32 when it started.
intptr_t ShellExecute(HWND parent, std::string_view verb, std::string_view file,
                      std::string_view parameters, std::string_view directory, int showCmd);

// VB's Shell: starts a program given as a command line (the program, then its
// arguments; quotes group). A program named with ".exe" is also found
// without it; a bare name is looked for in the program folder, the current
// folder and the PATH. "hh.exe file::topic" opens help through HelpCommand.
// Returns the started process's id. Raises 53 when the program is missing,
// 5 for an empty line or a file that is no program.
double Shell(std::string_view commandLine, int windowStyle = 1);

// The command that opens documents and addresses: $QEL_OPEN_COMMAND, else
// "xdg-open".
std::string OpenCommand();
// The help viewer's command line: $QEL_HELP_COMMAND, in which %f stands for
// the help file and %t for the topic (the file is appended when there is no
// %f); else the open command with the file.
std::string HelpCommand();

}  // namespace win
