#pragma once
// Package ZIPs written by the tests, hostile ones included.
#include <string>
#include <vector>

namespace importtest {

struct ZipItem { std::string name; std::string data; bool symlink = false; };

// Writes a ZIP with these entries, in this order (deflated, names as given;
// no entries: an empty archive).
// A symlink entry carries the unix mode S_IFLNK|0777 and the link target as
// its data. Throws std::runtime_error, failing the test, when libzip fails.
void WriteZip(const std::string& path, const std::vector<ZipItem>& items);

}  // namespace importtest
