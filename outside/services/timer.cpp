// TEVTimerSrv: the timer service. StartTimer(seconds) starts a timer that
// raises Timer(TimerID) every interval on the thread's event loop and gives
// its id; StopTimer(id) stops it. The timers end with the service object.
#include <QTimer>

#include <map>
#include <memory>

#include "platform/com/component.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

class TimerSrv : public com::Object {
    COM_DECLARE_MEMBERS(TimerSrv)
public:
    int32_t Start(double seconds) {
        if (!(seconds > 0) || seconds > 86400)
            vb::Raise(vb::errInvalidProcedureCall, "TEVTimerSrv.TimerSrv", "计时间隔无效（1 至 86400 秒）");
        const int32_t id = ++lastID_;
        auto t = std::make_unique<QTimer>();
        t->setInterval(int(seconds * 1000));
        t->callOnTimeout([this, id] { RaiseEvent("Timer", id); });
        t->start();
        timers_[id] = std::move(t);
        return id;
    }
    bool Stop(int32_t id) { return timers_.erase(id) > 0; }

private:
    int32_t lastID_ = 0;
    std::map<int32_t, std::unique_ptr<QTimer>> timers_;
};

const com::Members* TimerSrv::GetMembers() const {
    static const com::Members m = com::MakeMembers<TimerSrv>({
        {"StartTimer", com::Method, [](TimerSrv& t, Args& a) -> Variant { return t.Start(a.Opt(0, 1).ToDouble()); }},
        // True when a running timer of that id was stopped.
        {"StopTimer", com::Method, [](TimerSrv& t, Args& a) -> Variant { return t.Stop(a[0].ToLong()); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVTimerSrv", {"TimerSrv", com::Create<TimerSrv>})
