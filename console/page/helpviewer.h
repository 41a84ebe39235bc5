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

}  // namespace console::page
