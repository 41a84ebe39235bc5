// QELJOCGLView (and its TEV form): the ledger data of the current account set. GLData gives the
// system profile (read once and kept until refreshed), the user's rights and
// the data-rights settings; it works on the current application context, so
// it needs a login first.
#include <vector>

#include "outside/common/acctdb.h"
#include "outside/common/appcontext.h"
#include "platform/ado/ado.h"
#include "platform/com/component.h"
#include "platform/com/names.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"

#ifndef GLVIEW_COMPONENT
#define GLVIEW_COMPONENT "QELJOCGLView"
#endif

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = GLVIEW_COMPONENT ".GLData";

com::Ptr<outside::AppContext> LoggedIn() {
    auto ctx = outside::AppContextHolder::Instance()->Current();
    if (!ctx->Initialised()) vb::Raise(vb::errObjectVariableNotSet, kSource, "尚未登录账套，无法读取账套数据。");
    return ctx;
}

// The system profile of the account set, as read at creation or the last Refresh.
class SysProfile : public com::Object {
    COM_DECLARE_MEMBERS(SysProfile)
public:
    SysProfile() { Refresh(); }
    void Refresh() { rows_ = outside::ReadProfile(*LoggedIn()->Connection()); }
    // The stored value, or def when the row is missing or holds nothing.
    Variant Get(std::string_view category, std::string_view key, const Variant& def) const {
        for (const auto& r : rows_)
            if (com::SameName(r.category, category) && com::SameName(r.key, key))
                return r.value.IsNull() || r.value.IsEmpty() ? def : r.value;
        return def;
    }
private:
    std::vector<outside::ProfileRow> rows_;
};

const com::Members* SysProfile::GetMembers() const {
    static const com::Members m = com::MakeMembers<SysProfile>({
        {"GetSystemProfile", com::Method,
         [](SysProfile& p, Args& a) -> Variant { return p.Get(a[0].ToString(), a[1].ToString(), a.Opt(2)); }},
        {"CompanyName", com::PropGet,
         [](SysProfile& p, Args&) -> Variant { return p.Get("General", "CompanyName", "").Str(); }},
        {"glGetCurrentYear", com::Method,
         [](SysProfile& p, Args&) -> Variant { return p.Get("GL", "CurrentYear", 0).ToLong(); }},
        {"glGetCurrentPeriod", com::Method,
         [](SysProfile& p, Args&) -> Variant { return p.Get("GL", "CurrentPeriod", 0).ToLong(); }},
        // GLGetPeriodDate(year, period): the first day of a fiscal period; the
        // account set's periods are the calendar months.
        {"GLGetPeriodDate", com::Method,
         [](SysProfile&, Args& a) -> Variant {
             const int32_t year = a[0].ToLong(), period = a[1].ToLong();
             if (year < 100 || period < 1 || period > 12)
                 vb::Raise(vb::errInvalidProcedureCall, kSource, "会计期间不正确。");
             return Variant(vb::DateSerial(year, period, 1));
         }},
        {"Refresh", com::Method,
         [](SysProfile& p, Args&) -> Variant {
             p.Refresh();
             return Variant();
         }},
    });
    return &m;
}

class GLData : public com::Object {
    COM_DECLARE_MEMBERS(GLData)
public:
    com::Ptr<SysProfile> Profile() {
        if (!profile_) profile_ = com::New<SysProfile>();
        return profile_;
    }
    void Refresh() {
        if (profile_) profile_->Refresh();
    }
private:
    com::Ptr<SysProfile> profile_;
};

const com::Members* GLData::GetMembers() const {
    static const com::Members m = com::MakeMembers<GLData>({
        {"SystemProfile", com::PropGet, [](GLData& g, Args&) -> Variant { return g.Profile(); }},
        // Whether data rights on item classes are in force for the account set.
        {"GetNeedAuthority", com::Method,
         [](GLData& g, Args&) -> Variant { return g.Profile()->Get("IC", "NeedAuthority", false).ToBool(); }},
        // The item classes whose rows are restricted by user.
        {"GetAuthItemClassList", com::Method,
         [](GLData& g, Args&) -> Variant { return g.Profile()->Get("IC", "AuthItemClassList", "").Str(); }},
        // AccessCheck(object type, object id, mask): the logged-in user's right.
        {"AccessCheck", com::Method,
         [](GLData&, Args& a) -> Variant {
             auto ctx = LoggedIn();
             return outside::AccessCheck(*ctx->Connection(), ctx->User()->UserID, a[0].ToLong(), a[1].ToLong(),
                                         a[2].ToLong());
         }},
        {"Refresh", com::Method,
         [](GLData& g, Args&) -> Variant {
             g.Refresh();
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

namespace outside {
com::Object* NewGLView();   // the look-ups, glview_lookup.cpp
}

QEL_COMPONENT(GLVIEW_COMPONENT, {"GLData", com::Create<GLData>}, {"GLView", outside::NewGLView})
