// QELVBF: the sub-application form object. A hosted control publishes its
// caption, icon, status text and toolbar on it; each change raises
// PropertyChanged with the property's name, which the host window mirrors
// into itself and the main window. The host hands tool clicks and band
// openings of the merged toolbar back through it as events.
#include "platform/com/component.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

class ThisForm : public com::Object {
    COM_DECLARE_MEMBERS(ThisForm)
public:
    std::string caption, statusString;
    Variant icon = Variant::Nothing();
    Variant toolBar = Variant::Nothing();

    // Stores a property and tells the host which one changed.
    Variant Change(Args& a, Variant& field, const char* name, bool object) {
        if (a.size() == 0) return field;
        const Variant& v = a.Value();
        if (object && !v.IsObject() && !v.IsEmpty())
            vb::Raise(vb::errTypeMismatch, "QELVBF.ThisForm", std::string(name) + " 需要对象");
        field = v.IsEmpty() ? Variant::Nothing() : v;
        RaiseEvent("PropertyChanged", std::string(name));
        return Variant();
    }
};

const com::Members* ThisForm::GetMembers() const {
    static const com::Members m = com::MakeMembers<ThisForm>({
        // A band of the merged toolbar opens; the sub-application may adjust it.
        {"BandOpen", com::Method,
         [](ThisForm& f, Args& a) -> Variant {
             Args ev;
             ev.AddRef(a[0]);
             f.RaiseEvent("BandOpen", ev);
             return Variant();
         },
         1},
        {"Caption", com::PropGet | com::PropLet | com::Default,
         [](ThisForm& f, Args& a) -> Variant {
             if (a.size() == 0) return f.caption;
             f.caption = a.Value().ToString();
             f.RaiseEvent("PropertyChanged", std::string("Caption"));
             return Variant();
         },
         2},
        {"Icon", com::PropGet | com::PropSet | com::PropLet,
         [](ThisForm& f, Args& a) -> Variant { return f.Change(a, f.icon, "Icon", true); }, 3},
        {"StatusString", com::PropGet | com::PropLet,
         [](ThisForm& f, Args& a) -> Variant {
             if (a.size() == 0) return f.statusString;
             f.statusString = a.Value().ToString();
             f.RaiseEvent("PropertyChanged", std::string("StatusString"));
             return Variant();
         },
         4},
        {"ToolBar", com::PropGet | com::PropSet | com::PropLet,
         [](ThisForm& f, Args& a) -> Variant { return f.Change(a, f.toolBar, "ToolBar", true); }, 5},
        // The host hands a tool of the merged toolbar back: ToolBarClick(Tool,
        // bUse); the result is bUse as the handlers left it.
        {"FireToolBarClick", com::Method,
         [](ThisForm& f, Args& a) -> Variant {
             Variant use = a.Opt(1, false);
             Args ev;
             ev.AddRef(a[0]);
             ev.AddRef(use);
             f.RaiseEvent("ToolBarClick", ev);
             if (!a.IsMissing(1)) a[1] = use;
             return use;
         },
         6},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELVBF",
    {"ThisForm", com::Create<ThisForm>, "{B46B2699-9105-4443-9646-AE6223145B8D}"},
    {"ZQF", com::Create<ThisForm>})
