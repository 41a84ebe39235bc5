#include "platform/ado/linkpool.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/tsql/sqlite/file.h"
#include "platform/tsql/tsql.h"

namespace ado::detail {

Link::Link(Link&& o) noexcept { *this = std::move(o); }

Link& Link::operator=(Link&& o) noexcept {
    if (this != &o) {
        Close();
        session = std::move(o.session);
        db = std::exchange(o.db, nullptr);
        file = std::move(o.file);
        path = std::move(o.path);
        readOnly = std::move(o.readOnly);
        identity = o.identity;
        server = std::move(o.server);
    }
    return *this;
}

Link::~Link() { Close(); }

void Link::Close() {
    session.reset();
    if (db) tsql::file::Close(db);
    db = nullptr;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
    std::string key;
    std::unique_ptr<Link> link;
    Clock::time_point since;
};

// The processes made by fork() in this one's line: a child counts one more
// than its parent did when it was made (see InChild). Counted rather than
// asked of the system on every take and keep of a link.
std::atomic<unsigned> forks{0};

void InChild() { forks.fetch_add(1, std::memory_order_relaxed); }

// Never destroyed: connections held by other statics close after it at
// exit. Its links are closed at exit by Closer.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Kept> kept;   // oldest first
    bool reaping = false;     // the thread that closes idle links runs
    bool shut = false;        // the program is ending: links are closed, not kept
    unsigned line = 0;        // forks as the pool's process counts them: a child made by fork() uses none of its parent's links
    // When the thread that closes idle links looks at them next: max() while
    // it waits for a link to be kept, min() while it is not waiting. A link
    // kept before then has it plan again; one kept after it is seen anyway.
    Clock::time_point reapAt = Clock::time_point::min();
    Clock::duration idle = std::chrono::seconds(kLinkIdleSeconds);
};

Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

// In a child made by fork(), the parent's links are left as they are (a
// server's link shares its socket with the parent; a file's handle may not
// cross a fork): forgotten, never used nor closed. (The mutex is held.)
void ForgetParents(Pool& pool) {
    const unsigned line = forks.load(std::memory_order_relaxed);
    if (pool.line == line) return;
    for (Kept& k : pool.kept) {
        Link* left = k.link.release();
        left->session.release();
        left->db = nullptr;
    }
    pool.kept.clear();
    pool.reaping = false;   // the parent's thread is not in the child
    pool.reapAt = Clock::time_point::min();
    pool.line = line;
}

// Closes links once they have waited their idle time; sleeps while none is
// kept.
void Reap() {
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    const unsigned line = pool.line;
    while (pool.line == line && !pool.shut) {
        if (pool.kept.empty()) {
            pool.reapAt = Clock::time_point::max();
            pool.wake.wait(lock);
            continue;
        }
        const Clock::time_point due = pool.kept.front().since + pool.idle;
        if (Clock::now() < due) {
            pool.reapAt = due;
            pool.wake.wait_until(lock, due);
            continue;
        }
        std::unique_ptr<Link> old = std::move(pool.kept.front().link);
        pool.kept.erase(pool.kept.begin());
        lock.unlock();
        old.reset();
        lock.lock();
    }
}

// Closes every kept link when the program ends, before the libraries' own
// statics go.
struct Closer {
    ~Closer() {
        Pool& pool = ThePool();
        std::vector<Kept> closing;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            ForgetParents(pool);
            pool.shut = true;
            closing.swap(pool.kept);
        }
        pool.wake.notify_all();
        closing.clear();
    }
};

// Before a fork(), the kept file links are closed: SQLite's own record of
// the files a process holds open would pass to the child, and a connection
// the child opens on the same file would take the parent's locks for its
// own. (A server's link is left to the parent: see ForgetParents.)
void CloseFileLinksBeforeFork() {
    Pool& pool = ThePool();
    std::vector<Kept> closing;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.line != forks.load(std::memory_order_relaxed)) return;
        for (size_t i = pool.kept.size(); i-- > 0;)
            if (pool.kept[i].link->db) {
                closing.push_back(std::move(pool.kept[i]));
                pool.kept.erase(pool.kept.begin() + std::ptrdiff_t(i));
            }
    }
}

uint64_t Salt() {
    static const uint64_t salt = [] {
        std::random_device r;
        return (uint64_t(r()) << 32) ^ r();
    }();
    return salt;
}

}  // namespace

std::string LinkKey(const std::string& textWithoutSecrets, const std::string& user, const std::string& secrets) {
    std::string key = textWithoutSecrets;
    key += '\x1f';
    key += user;
    key += '\x1f';
    if (!secrets.empty()) {
        // A salted digest of the process's own: the secrets themselves are
        // kept nowhere.
        uint64_t h = 1469598103934665603ULL ^ Salt();
        for (unsigned char c : secrets) h = (h ^ c) * 1099511628211ULL;
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
        key += digest;
    }
    return key;
}

void KeepLink(const std::string& key, Link link) {
    static Closer closer;
    static const int atFork = pthread_atfork(CloseFileLinksBeforeFork, nullptr, InChild);
    (void)atFork;
    Pool& pool = ThePool();
    auto kept = std::make_unique<Link>(std::move(link));
    std::unique_lock<std::mutex> lock(pool.mutex);
    ForgetParents(pool);
    if (pool.shut) return;   // closed as it goes out of scope, after the lock
    const Clock::time_point now = Clock::now();
    pool.kept.push_back({key, std::move(kept), now});
    if (!pool.reaping) {
        pool.reaping = true;
        std::thread(Reap).detach();
    } else if (pool.reapAt > now + pool.idle) {
        // The thread would look too late for this link (or never): it
        // plans again. Otherwise it is left asleep.
        pool.wake.notify_one();
    }
}

std::unique_ptr<Link> TakeLink(const std::string& key) {
    Pool& pool = ThePool();
    std::vector<std::unique_ptr<Link>> idle;
    std::unique_ptr<Link> found;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        ForgetParents(pool);
        const Clock::time_point now = Clock::now();
        while (!pool.kept.empty() && now - pool.kept.front().since >= pool.idle) {
            idle.push_back(std::move(pool.kept.front().link));
            pool.kept.erase(pool.kept.begin());
        }
        for (size_t i = pool.kept.size(); i-- > 0;)
            if (pool.kept[i].key == key) {
                found = std::move(pool.kept[i].link);
                pool.kept.erase(pool.kept.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    return found;   // (the idle ones close here, outside the lock)
}

void CloseLinksOf(const std::string& textWithoutSecrets) {
    Pool& pool = ThePool();
    std::vector<Kept> closing;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        ForgetParents(pool);
        const std::string prefix = textWithoutSecrets + '\x1f';
        for (size_t i = pool.kept.size(); i-- > 0;)
            if (pool.kept[i].key.compare(0, prefix.size(), prefix) == 0) {
                closing.push_back(std::move(pool.kept[i]));
                pool.kept.erase(pool.kept.begin() + std::ptrdiff_t(i));
            }
    }
}

void SetLinkIdle(std::chrono::milliseconds idle) {
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.idle = idle;
    }
    pool.wake.notify_all();
}

size_t KeptLinks() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    ForgetParents(pool);
    return pool.kept.size();
}

}  // namespace ado::detail
