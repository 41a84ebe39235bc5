// QELNetControl: the multi-user task lock, kept in the account set's table
// t_TaskLock. A task is a sub-system, a function, a period and optionally a
// row; one user at one station holds it at a time. TaskExec takes (or with
// lock type 0 only tests) a task and gives a task number of this process,
// which CommitTask releases; KillTaskByUserID clears every task the user
// holds at a station (tasks left over after a crash).
#include <map>
#include <mutex>
#include <vector>

#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "QELNetControl.Mutex";

// Task numbers handed out by this process, and the task each stands for.
struct Tasks {
    std::mutex mu;
    int32_t last = 0;
    std::map<int32_t, std::string> keys;
};

Tasks& TheTasks() {
    static Tasks t;
    return t;
}

std::string TaskKey(Args& a) {
    std::string key = a[1].ToString() + "|" + a[2].ToString() + "|" + std::to_string(a.Opt(5, 0).ToLong()) + "|" +
                      std::to_string(a.Opt(6, 0).ToLong());
    if (!a.IsMissing(7)) key += "|" + a[7].ToString();
    return key;
}

// TaskExec(props, sub-system, function, station, lock type [, year] [, period] [, row])
int32_t TaskExec(Args& a) {
    const std::string props = a[0].ToString();
    const int32_t user = outside::PropsUserID(props);
    const std::string station = a[3].ToString();
    const std::string key = TaskKey(a);
    auto cn = outside::ConnectionFor(props, kSource);
    auto rs = ado::Query(*cn, "SELECT FUserID, FMachineName FROM t_TaskLock WHERE FTaskID = ?", {key});
    const bool held = !rs->Eof();
    if (held && (rs->Value(0).Lng() != user || rs->Value(1).Str() != station)) return 0;   // another holder
    if (a[4].ToLong() == 0) return 1;                                                        // only a test
    const int32_t pid = int32_t(win::GetCurrentProcessId());
    if (held) {
        ado::Exec(*cn, "UPDATE t_TaskLock SET FProcessID = ?, FLockTime = GETDATE() WHERE FTaskID = ?", {pid, key});
    } else {
        vb::Error e = vb::TryRun([&] {
            ado::Exec(*cn,
                      "INSERT INTO t_TaskLock (FTaskID, FUserID, FMachineName, FProcessID, FLockTime) "
                      "VALUES (?, ?, ?, ?, GETDATE())",
                      {key, user, station, pid});
        });
        if (e.Number() != 0) return 0;   // another station took it meanwhile
    }
    Tasks& t = TheTasks();
    std::lock_guard<std::mutex> g(t.mu);
    t.keys[++t.last] = key;
    return t.last;
}

class Mutex : public com::Object {
    COM_DECLARE_MEMBERS(Mutex)
};

const com::Members* Mutex::GetMembers() const {
    static const com::Members m = com::MakeMembers<Mutex>({
        {"TaskExec", com::Method, [](Mutex&, Args& a) -> Variant { return TaskExec(a); }},
        // CommitTask(props, task number): releases the task; False when this
        // process holds no such task.
        {"CommitTask", com::Method,
         [](Mutex&, Args& a) -> Variant {
             const std::string props = a[0].ToString();
             std::string key;
             {
                 Tasks& t = TheTasks();
                 std::lock_guard<std::mutex> g(t.mu);
                 auto it = t.keys.find(a[1].ToLong());
                 if (it == t.keys.end()) return false;
                 key = it->second;
                 t.keys.erase(it);
             }
             auto cn = outside::ConnectionFor(props, kSource);
             return ado::Exec(*cn, "DELETE FROM t_TaskLock WHERE FTaskID = ? AND FUserID = ?",
                              {key, outside::PropsUserID(props)}) > 0;
         }},
        // KillTaskByUserID(props, computer): clears the user's tasks at that
        // computer, also those taken in its remote sessions ("NAME[n]").
        {"KillTaskByUserID", com::Method,
         [](Mutex&, Args& a) -> Variant {
             const std::string props = a[0].ToString();
             const std::string computer = a[1].ToString();
             const int32_t user = outside::PropsUserID(props);
             auto cn = outside::ConnectionFor(props, kSource);
             auto rs = ado::Query(*cn, "SELECT FTaskID, FMachineName FROM t_TaskLock WHERE FUserID = ?", {user});
             std::vector<std::string> mine;
             for (; !rs->Eof(); rs->MoveNext()) {
                 const std::string station = rs->Value(1).Str();
                 if (station == computer || station.rfind(computer + "[", 0) == 0) mine.push_back(rs->Value(0).Str());
             }
             for (const auto& key : mine)
                 ado::Exec(*cn, "DELETE FROM t_TaskLock WHERE FTaskID = ? AND FUserID = ?", {key, user});
             return true;
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELNetControl", {"Mutex", com::Create<Mutex>})
