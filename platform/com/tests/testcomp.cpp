// QelTestComp: a component library built for the tests, registered by regsvr
// and created by ProgID.
#include "platform/com/component.h"
#include "platform/com/factory.h"
#include "platform/com/tests/testcomp.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

class Part : public com::Object {
    COM_DECLARE_MEMBERS(Part)
public:
    std::string label = "part";
};

const com::Members* Part::GetMembers() const {
    static const com::Members m = com::MakeMembers<Part>({
        {"Label", com::PropGet | com::PropLet | com::Default,
         [](Part& p, Args& a) -> Variant {
             if (a.size() == 1) { p.label = a.Value().ToString(); return Variant(); }
             return p.label;
         }},
    });
    return &m;
}

class Widget : public ITestGreeter {
    COM_DECLARE_MEMBERS(Widget)
public:
    std::string Greet(const std::string& who) override { return "hello " + who; }

    Variant value = 0;
    Variant target;                  // object property (Set)
    com::Ptr<Part> part = com::New<Part>();
    com::Ptr<trellis::Dictionary> props = trellis::Dictionary::New();
};

const com::Members* Widget::GetMembers() const {
    static const com::Members m = com::MakeMembers<Widget>({
        {"Value", com::PropGet | com::PropLet | com::Default,
         [](Widget& w, Args& a) -> Variant {
             if (a.size() == 1) { w.value = a.Value(); return Variant(); }
             return w.value;
         }},
        // The same part object on every read.
        {"Part", com::PropGet, [](Widget& w, Args&) -> Variant { return w.part; }},
        {"Property", com::PropGet | com::NoArgs, [](Widget& w, Args&) -> Variant { return w.props; }},
        {"Target", com::PropGet | com::PropSet,
         [](Widget& w, Args& a) -> Variant {
             if (a.size() == 1) { w.target = a.Value(); return Variant(); }
             return w.target;
         }},
        {"Greet", com::Method, [](Widget& w, Args& a) -> Variant { return w.Greet(a[0].ToString()); }},
        // Adds the optional step (1 when omitted) and reports it.
        {"Bump", com::Method,
         [](Widget& w, Args& a) -> Variant {
             w.value = w.value.ToLong() + a.Opt(0, 1).ToLong();
             return w.value;
         }},
        // Doubles its by-reference argument and counts into the second.
        {"Twice", com::Method,
         [](Widget&, Args& a) -> Variant {
             a[0] = a[0].ToLong() * 2;
             if (!a.IsMissing(1)) a[1] = a[1].ToLong() + 1;
             return Variant();
         }},
        // Replaces the caller's dictionary with a new one holding "Filled".
        {"Refill", com::Method,
         [](Widget&, Args& a) -> Variant {
             auto d = com::CreateObject("Trellis.Dictionary");
             Args set = Args::Of("Filled", true);
             d->Invoke("", com::PropLet, set);
             a[0] = Variant(d);
             return Variant();
         }},
        {"Fail", com::Method,
         [](Widget&, Args&) -> Variant { vb::Raise(1004, "QelTestComp.Widget", "the widget failed inside"); }},
        // Raises BeforeChange(NewValue, Cancel); a handler may cancel the change.
        {"Change", com::Method,
         [](Widget& w, Args& a) -> Variant {
             Variant cancel = false;
             Variant proposed = a[0];
             w.RaiseEvent("BeforeChange", proposed, com::ByRef(cancel));
             if (cancel.ToBool()) return false;
             w.value = proposed;
             return true;
         }},
    });
    return &m;
}

class Broken : public com::Object {
public:
    Broken() { vb::Raise(7, "QelTestComp.Broken", "no memory for the broken class"); }
};

}  // namespace

QEL_COMPONENT("QelTestComp",
              {"Widget", com::Create<Widget>},
              {"Part", com::Create<Part>, "{0B6A5D2E-6C1F-4E7B-9D3A-1F2E3D4C5B6A}"},
              {"Broken", com::Create<Broken>})
