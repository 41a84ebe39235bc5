#pragma once
// Version information of the system's own programs and libraries. Their
// version numbers are compiled in (one table in fileversion.cpp); a file
// that is not one of them has no version information.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The fixed file version: the high and low words of the most significant
// and of the least significant double word.
struct FileVersion {
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

// The version of an existing file of the system, found by its module name
// (folder, "lib" prefix and ending such as .so, .dll, .ocx or .exe ignored,
// letter case too); nullopt when the file is missing or carries none.
std::optional<FileVersion> GetFileVersionInfo(std::string_view file);

// major.minor.revision, each word as a signed 16-bit number, as the about box
// shows a version (1.0.0.1218 gives "1.0.1218").
std::string FileVersionText(const FileVersion& v);

}  // namespace win
