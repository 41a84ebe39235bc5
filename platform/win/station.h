#pragma once
// Facts of the work station the system runs on: its name, the login session,
// the code page, the user, the folders that stand for Windows' own, and the
// display's scale.
#include <cstdint>
#include <string>
#include <string_view>

namespace win {

// The computer name in upper case (the host name up to its first dot);
// "" when it cannot be read.
std::string GetComputerName();
// The login session of this process (the kernel's session of the login);
// 0 when there is none.
uint32_t GetSessionId();
// True when the user works from another machine (an SSH login).
bool IsRemoteSession();
// The ANSI code page of the system's language: 936 under a Chinese
// (zh_CN) locale and under the C or POSIX locale (or none), 1252 otherwise. The system language is LANG; LC_ALL and
// LC_CTYPE count only when LANG is unset, as a session may override them
// for its number formats without changing its language.
int GetACP();
// Text as UTF-8: bytes that are valid UTF-8 stay as they are; others are read
// as the Chinese ANSI code page (936), as files and archives from Windows
// tools hold them.
std::string AnsiToUtf8(std::string_view bytes);
// The login name of the current user.
std::string GetUserName();

// The folder of the system's own programs (Windows' system folder): where
// the station's standard tools are found. No trailing separator.
std::string SystemDir();
// The "Windows folder": the user's own folder for the system's settings
// files, beside the registry; created on first use. No trailing separator.
std::string WindowsDir();
// The Windows folder's path, without making the folder (for readers, who
// find nothing in a folder that is not there).
std::string WindowsDirPath();

// The local form of a path the system writes the Windows way: backslashes
// become slashes (a "\\" run collapses to one slash).
std::string LocalPath(std::string_view path);

// The display's logical dots per inch (96 when no display is open;
// $QEL_LOGICAL_DPI when set).
double LogicalDpi(bool horizontal = true);
// The display's scale: logical dots per inch / 96.
double DisplayScale();

}  // namespace win
