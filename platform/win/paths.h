#pragma once
// The folders the system keeps its files in.
#include <string>

namespace win {

// The per-user config folder: $QEL_CONFIG_DIR, else ~/.config/qel. It holds
// the HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER registry files and the other
// per-user settings. Not created here.
std::string ConfigDir();
// The per-user data folder: $QEL_DATA_DIR, else $XDG_DATA_HOME/qel, else
// ~/.local/share/qel. It holds what a user's sessions write (the demo
// account set, layout files, the error log), never the program folder.
// Not created here.
std::string DataDir();
// The class registry's folder (HKEY_CLASSES_ROOT): $QEL_CLASSES_DIR, else the
// folder "registry" beside libplatform, so every program and component of one
// installation (or build tree) shares one class registry.
std::string ClassesDir();
// The folder of the running program.
std::string ProgramDir();
// The folder libplatform was loaded from.
std::string PlatformLibDir();

// Creates a folder and its parents; raises vb::Error 75 (path/file access
// error) naming the folder when that fails.
void EnsureDir(const std::string& dir);

}  // namespace win
