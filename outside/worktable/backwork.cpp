// TEVApJob.BackWork: the work table's background job. The page hands it its
// property string and the job's settings (OnlyOnce, JobType, Interval); this
// installation runs no background jobs, so the job keeps the settings and
// gives them back, and does nothing else.
#include <string>

#include "platform/com/component.h"

using com::Args;
using com::Variant;

namespace {

class BackWork : public com::Object {
    COM_DECLARE_MEMBERS(BackWork)
public:
    std::string props;
    bool onlyOnce = false;
    int16_t jobType = 0;
    int16_t interval = 0;
};

const com::Members* BackWork::GetMembers() const {
    static const com::Members m = com::MakeMembers<BackWork>({
        {"PropsString", com::PropGet, [](BackWork& b, Args&) -> Variant { return b.props; }},
        {"PropsString", com::PropLet, [](BackWork& b, Args& a) -> Variant { b.props = a.Value().ToString(); return {}; }},
        {"OnlyOnce", com::PropGet, [](BackWork& b, Args&) -> Variant { return b.onlyOnce; }},
        {"OnlyOnce", com::PropLet, [](BackWork& b, Args& a) -> Variant { b.onlyOnce = a.Value().ToBool(); return {}; }},
        // 16-bit values: a value out of range raises an overflow.
        {"JobType", com::PropGet, [](BackWork& b, Args&) -> Variant { return Variant::Integer(b.jobType); }},
        {"JobType", com::PropLet, [](BackWork& b, Args& a) -> Variant { b.jobType = a.Value().ToInteger(); return {}; }},
        {"Interval", com::PropGet, [](BackWork& b, Args&) -> Variant { return Variant::Integer(b.interval); }},
        {"Interval", com::PropLet, [](BackWork& b, Args& a) -> Variant { b.interval = a.Value().ToInteger(); return {}; }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVApJob", {"BackWork", com::Create<BackWork>})
