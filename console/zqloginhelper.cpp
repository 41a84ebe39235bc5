/*
 * Forwards task lock calls to a late-bound lock component. Each call packs its arguments into
 * local Variants and hands a lambda to WithMutex, which creates the component, reads the shared
 * property PropsString and runs the lambda with both. Nothing is kept between calls, so a changed
 * property string is picked up by the next one.
 */
#include "console/zqloginhelper.h"

#include "console/mdlmain.h"
#include "console/mmts.h"
#include "console/publics.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

namespace console {

using com::Args;
using com::ByRef;
using com::Variant;

namespace {

constexpr const char* kMutex = "QELNetControl.Mutex";

// Runs one call on the lock component; an error is shown and gives fallback.
template <class F>
Variant WithMutex(const Variant& fallback, F call) {
    Variant result = fallback;
    // Covers the creation, the property read and the call. The ToBool or ToLong on the returned
    // value runs in the calling method, outside this guard.
    vb::Error e = vb::TryRun([&] {
        Variant mutex(Publics::CreateObjectSafe(kMutex, true));
        Variant props = MMTS::GetShareProperty("PropsString");
        result = call(mutex, props);
    });
    if (Failed(e)) {
        ui::MessageHelper::ShowError(e);
        return fallback;
    }
    return result;
}

}  // namespace

bool ZQLoginHelper::CommitTask(int32_t lTaskID) {
    return WithMutex(false, [&](const Variant& mutex, Variant& props) {
               // ByRef needs a variable to refer to; what the component writes into it is dropped
               // with the local.
               Variant id = lTaskID;
               return com::Call(mutex, "CommitTask", ByRef(props), ByRef(id));
           }).ToBool();
}

bool ZQLoginHelper::KillTaskByUserID() {
    return WithMutex(false, [&](const Variant& mutex, Variant& props) {
               Variant computer = MdlMain::GetComputerNameUpper();
               Variant r = com::Call(mutex, "KillTaskByUserID", ByRef(props), ByRef(computer));
               // Logged even when r is False, but not when the call raised an error.
               Publics::WriteTransLog("SYS005", 5, "操作");
               return r;
           }).ToBool();
}

int32_t ZQLoginHelper::TaskExec(int32_t lSubSysID, const std::string& cFuncId, const std::string&, int16_t iLockType,
                                int16_t iYear, int16_t iPeriod, std::optional<Variant> lRowID) {
    return WithMutex(0, [&](const Variant& mutex, Variant& props) {
               Variant sub = lSubSysID, func = cFuncId, station = MdlMain::GetStationName();
               Variant lock = Variant::Integer(iLockType), year = Variant::Integer(iYear),
                       period = Variant::Integer(iPeriod);
               Args a;
               a.AddRef(props);
               a.AddRef(sub);
               a.AddRef(func);
               a.AddRef(station);
               a.AddRef(lock);
               a.AddRef(year);
               a.AddRef(period);
               // Declared outside the if because the argument list refers to it until Invoke.
               // Without a row id the component gets seven arguments, not eight.
               Variant row;
               if (lRowID) {
                   row = *lRowID;
                   a.AddRef(row);
               }
               return com::Invoke(mutex, "TaskExec", com::Method, a);
           }).ToLong();
}

const com::Members* ZQLoginHelper::GetMembers() const {
    static const com::Members m = com::MakeMembers<ZQLoginHelper>({
        {"CommitTask", com::Method,
         [](ZQLoginHelper& h, Args& a) -> Variant { return h.CommitTask(a[0].ToLong()); }},
        {"KillTaskByUserID", com::Method, [](ZQLoginHelper& h, Args&) -> Variant { return h.KillTaskByUserID(); }},
        {"TaskExec", com::Method,
         [](ZQLoginHelper& h, Args& a) -> Variant {
             std::optional<Variant> row;
             // An omitted seventh argument stays nullopt, so TaskExec leaves it out instead of
             // passing an empty value.
             if (!a.IsMissing(6)) row = a[6];
             return h.TaskExec(a[0].ToLong(), a[1].ToString(), a.Opt(2, "").ToString(), a[3].ToInteger(),
                               a.Opt(4, 0).ToInteger(), a.Opt(5, 0).ToInteger(), row);
         }},
    });
    return &m;
}

}  // namespace console
