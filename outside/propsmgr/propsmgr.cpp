// The property manager ShareProps: named values per process id that every
// component of a process reaches with its own process id. Built once per
// product line (QELPropsMgr, TEVPropsMgr, PAZPropsMgr); all three keep their
// values in the same process-wide store.
#include "outside/common/shared.h"
#include "platform/com/component.h"

#ifndef PROPSMGR_COMPONENT
#define PROPSMGR_COMPONENT "QELPropsMgr"
#endif

using com::Args;
using com::Variant;

namespace {

class ShareProps : public com::Object {
    COM_DECLARE_MEMBERS(ShareProps)
};

// The process id as the callers pass it (a Long, or a number in text).
int64_t Pid(const Variant& v) { return int64_t(v.ToDouble()); }

const com::Members* ShareProps::GetMembers() const {
    static const com::Members m = com::MakeMembers<ShareProps>({
        // GetProperty(pid, name): the value, Empty when never added.
        {"GetProperty", com::Method | com::PropGet,
         [](ShareProps&, Args& a) -> Variant { return outside::SharedProperties::Get(Pid(a[0]), a[1].ToString()); }},
        // addproperty(pid, name, value): adds or replaces.
        {"addproperty", com::Method,
         [](ShareProps&, Args& a) -> Variant {
             outside::SharedProperties::Add(Pid(a[0]), a[1].ToString(), a[2]);
             return Variant();
         }},
        // delproperty(pid, name, removed): the removed value goes to the
        // third argument; True when the name was there.
        {"delproperty", com::Method,
         [](ShareProps&, Args& a) -> Variant {
             Variant removed;
             bool had = outside::SharedProperties::Remove(Pid(a[0]), a[1].ToString(), &removed);
             if (!a.IsMissing(2)) a[2] = removed;
             return had;
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT(PROPSMGR_COMPONENT, {"ShareProps", com::Create<ShareProps>})
