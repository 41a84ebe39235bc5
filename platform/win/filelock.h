#pragma once
// The cross-process lock of a file that is read, changed and written back
// whole: writers of the same file take turns instead of losing each other's
// changes.
#include <string>

namespace win {

// Holds an exclusive lock on "<file>.lock" (made when missing) for its life
// time, waiting for another holder. Held() is false when the lock file cannot
// be made or locked; errno then tells why.
class FileLock {
public:
    explicit FileLock(const std::string& file);
    ~FileLock();
    bool Held() const { return fd_ >= 0; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
private:
    int fd_ = -1;
};

}  // namespace win
