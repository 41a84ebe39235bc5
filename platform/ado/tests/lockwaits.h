#pragma once
// The naps SQLite takes while a connection waits for another's lock, counted.
// The default file-system layer is wrapped (once, for the rest of the
// program) so that its sleep is seen; connections opened after that nap
// through it. A test that holds a lock waits for the waiting side's first
// nap before it lets the lock go, and so knows the wait was taken however
// slowly either side ran.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace adotest {

class LockWaits {
public:
    // Counts from now on; connections opened from now on are seen.
    LockWaits() {
        static const bool wrapped = [] {
            sqlite3_initialize();
            Base() = sqlite3_vfs_find(nullptr);
            static sqlite3_vfs vfs = *Base();
            vfs.zName = "qel-lockwaits";
            vfs.xSleep = [](sqlite3_vfs*, int microseconds) {
                ++Naps();
                return Base()->xSleep(Base(), microseconds);
            };
            return sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
        }();
        (void)wrapped;
        Naps() = 0;
    }
    int Count() const { return Naps(); }
    void Reset() { Naps() = 0; }
    // Waits until some connection has napped for a lock, however busy the
    // machine (the test command's limit bounds a wait that never ends).
    bool WaitForFirst() const {
        while (Naps() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Naps() > 0;
    }

private:
    static std::atomic<int>& Naps() {
        static std::atomic<int> naps{0};
        return naps;
    }
    static sqlite3_vfs*& Base() {
        static sqlite3_vfs* base = nullptr;
        return base;
    }
};

}  // namespace adotest
