#pragma once
// The cross-process lock of a file that is read, changed and written back
// whole: writers of the same file take turns instead of losing each other's
// changes. Also the pieces of files held by their maker for its life time,
// whose leftovers (the maker was killed) are told apart by holding no lock.
#include <functional>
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

// Locks the open file fd exclusively until it is closed, waiting for another
// holder. False (errno tells why) when it cannot be locked.
bool LockExclusive(int fd);

// Whether path still names the open file fd (same device and inode, and not
// removed): a cleaner may have taken the file for a leftover between its
// making and its locking. followLink: a symbolic link at path is taken for
// the file it points to, else for itself.
bool StillNamed(int fd, const std::string& path, bool followLink);

// Removes the file at path (never followed when a link) when nobody holds a
// lock on it and the name is still that file's; alsoRemove runs first, while
// the lock keeps others out.
void RemoveIfUnheld(const std::string& path, bool followLink, const std::function<void()>& alsoRemove = {});

}  // namespace win
