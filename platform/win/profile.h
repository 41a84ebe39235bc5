#pragma once
// Private-profile (INI) files as the system reads and writes them: sections
// and keys ignore letter case, a missing file, section or key gives the
// default, a write creates the file and the section and leaves every other
// line of the file as it was. Files are UTF-8 text; CRLF line ends are read
// and kept. A file that is not UTF-8 is read as code page 936 (GBK), one with
// a UTF-16 byte-order mark as UTF-16; either is written back as UTF-8. A file
// name without a folder lies in the Windows folder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// GetPrivateProfileString: the key's value (blanks around it and one pair of
// enclosing quotes removed) or the default (its trailing blanks removed);
// at most size - 1 characters, as a buffer of that size holds.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string_view file,
                                    size_t size = 65536);

// GetPrivateProfileInt: the leading whole number of the key's value (0 when
// it has none), or the default when the key is missing.
int32_t GetPrivateProfileInt(std::string_view section, std::string_view key, int32_t def,
                             std::string_view file);

// WritePrivateProfileString: sets the key; a missing value (nullopt) deletes
// the key, a missing key deletes the whole section. A read-only file of ours
// is made writable first. Writers of one file, in any process, take turns
// (a lock file "<file>.lock" beside it) and the file is replaced whole. False
// when the file cannot be written, or when the section or key name holds a
// line break or a bracket.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file);

// The keys of a section with their values, in file order.
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(std::string_view section,
                                                                          std::string_view file);
// The section names of a file, in file order.
std::vector<std::string> GetPrivateProfileSectionNames(std::string_view file);

// The local path a profile name stands for: backslashes become slashes and
// a name without a folder lies in the Windows folder (made by the first
// write into it); "" for an empty name.
std::string ProfilePath(std::string_view file);

// A text made usable as a file name: characters that no file name may hold
// (\ / : * ? " < > | and control characters) become "_", trailing dots and
// blanks are dropped; other characters, Chinese among them, stay.
std::string SafeFileName(std::string_view name);

}  // namespace win
