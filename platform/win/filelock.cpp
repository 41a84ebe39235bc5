#include "platform/win/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win {

FileLock::FileLock(const std::string& file) {
    const std::string lock = file + ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    if (!LockExclusive(fd_)) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        errno = e;
    }
}

// Closing releases the lock.
FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool LockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool StillNamed(int fd, const std::string& path, bool followLink) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
           (followLink ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

void RemoveIfUnheld(const std::string& path, bool followLink, const std::function<void()>& alsoRemove) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // A maker at work holds its lock; a killed one holds none.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path, followLink)) {
        if (alsoRemove) alsoRemove();
        ::unlink(path.c_str());
    }
    ::close(fd);
}

}  // namespace win
