#pragma once
// The console's own help viewers: the help command starts the viewer as a
// program of its own, and closing "the open help windows" acts only on what
// the console itself opened (its viewer programs still running and its own
// windows with the help caption), never on other programs' windows.
#include <string>
#include <string_view>

namespace console::page {

// Starts the help viewer ("hh.exe <file>::<topic>") and keeps it as one of
// the console's own. Raises as win::Shell does.
void StartHelpViewer(const std::string& commandLine);

// Closes the console's help viewers that still run, and the console's own
// top-level windows whose caption contains captionPart; lets pending
// events run. Returns how many were closed.
int CloseHelpViewers(std::string_view captionPart);

}  // namespace console::page
