#pragma once
// Processes of the station, read from /proc. The system ends helper programs
// by name at shut-down; it only ever touches processes of the current user,
// never another user's, whatever their name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct ProcessInfo {
    uint32_t pid = 0;
    std::string name;        // the program's file name as it was started
    uint32_t uid[4] = {};    // real, effective, saved and file-system user ids
};

uint32_t GetCurrentProcessId();

// Every process of the station whose program name matches (letter case and a
// ".exe" ending ignored on both sides), of any user.
std::vector<ProcessInfo> ProcessesByName(std::string_view name);

// Whether this process may end the other: it runs wholly as user `self`
// (all four ids) and is not the caller itself.
bool MayTerminate(const ProcessInfo& p, uint32_t self, uint32_t selfPid);

// Ends every process of the current user whose program name matches; others'
// processes are passed over. Returns how many were ended.
int TerminateProcessesByName(std::string_view name);

}  // namespace win
