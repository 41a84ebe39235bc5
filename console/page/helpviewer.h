#pragma once
// The help viewers the console page started: the help command starts the
// viewer as a program of its own, and closing the open help windows ends
// only these, never other programs.
#include <string>

namespace console::page {

// Starts the help viewer ("hh.exe <file>::<topic>") and keeps it as one of
// the console's own. Raises as win::Shell does.
void StartHelpViewer(const std::string& commandLine);

// Ends the help viewers started here that still run; returns how many.
int CloseHelpViewers();

// A help file and a topic as the viewer takes them: the file, "::/" and the
// topic (a topic given with its own "::" or "::/" keeps one); the file
// alone when there is no topic.
std::string JoinHelpTopic(const std::string& file, const std::string& topic);

// Whether the help file (its part before "::") is installed; when it is
// not, the user is told that the manual is not available here.
bool HelpFileInstalled(const std::string& fileAndTopic);

// Opens the help file at its topic in one of the console's own viewers; a
// missing file or a viewer that cannot start is said.
void OpenHelp(const std::string& fileAndTopic);

// Opens a web address; when no browser opens it, raises "无法打开网址：…"
// from source.
void OpenAddress(const std::string& address, const char* source);

}  // namespace console::page
