// Late binding, member tables, arguments and events of com::Object.
#include <gtest/gtest.h>

#include <map>

#include "platform/com/object.h"
#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

// A keyed bag whose default member is Item(key).
class Bag : public com::Object {
    COM_DECLARE_MEMBERS(Bag)
public:
    std::map<std::string, Variant> items;
};

const com::Members* Bag::GetMembers() const {
    static const com::Members m = com::MakeMembers<Bag>({
        {"Item", com::PropGet | com::PropLet | com::Default,
         [](Bag& b, Args& a) -> Variant {
             if (a.size() == 2) { b.items[a[0].ToString()] = a[1]; return Variant(); }
             return b.items[a[0].ToString()];
         }},
    });
    return &m;
}

class Counter : public com::Object {
    COM_DECLARE_MEMBERS(Counter)
public:
    com::Ptr<Bag> bag = com::New<Bag>();
    int value = 0;
    Variant held;         // set by Set-only "Target"
    std::string label;    // let-only "Label"
    static int alive;
    Counter() { ++alive; }
    ~Counter() override { --alive; }
};
int Counter::alive = 0;

const com::Members* Counter::GetMembers() const {
    static const com::Members m = com::MakeMembers<Counter>({
        {"Value", com::PropGet | com::PropLet | com::Default,
         [](Counter& c, Args& a) -> Variant {
             if (a.size() >= 1) { c.value = a.Value().ToLong(); return Variant(); }
             return c.value;
         }},
        {"Bump", com::Method,
         [](Counter& c, Args& a) -> Variant {
             c.value += a.Opt(0, 1).ToLong();
             return c.value;
         }},
        {"Swap", com::Method,   // writes both by-reference arguments
         [](Counter&, Args& a) -> Variant {
             Variant t = a[0];
             a[0] = a[1];
             a[1] = t;
             return Variant();
         }},
        {"Fail", com::Method,
         [](Counter&, Args&) -> Variant { vb::Raise(5, "Counter.Fail", "inner failure"); }},
        {"Target", com::PropSet, [](Counter& c, Args& a) -> Variant { c.held = a.Value(); return Variant(); }},
        {"Target", com::PropGet, [](Counter& c, Args&) -> Variant { return c.held; }},
        {"Bag", com::PropGet | com::NoArgs, [](Counter& c, Args&) -> Variant { return c.bag; }},
        {"Text", com::Method, [](Counter& c, Args& a) -> Variant { return c.label + a.Opt(0, "").ToString(); },
         0x60030079},
        {"Label", com::PropLet, [](Counter& c, Args& a) -> Variant { c.label = a.Value().ToString(); return Variant(); }},
        {"Fire", com::Method,
         [](Counter& c, Args&) -> Variant {
             Variant cancel = false;
             c.RaiseEvent("BeforeBump", com::ByRef(cancel));
             if (!cancel.ToBool()) ++c.value;
             return cancel;
         }},
    });
    return &m;
}

// A derived class extends its base table.
class Named : public Counter {
    COM_DECLARE_MEMBERS(Named)
};
const com::Members* Named::GetMembers() const {
    static const com::Members m = com::MakeMembers<Named>(
        {{"Name", com::PropGet, [](Named&, Args&) -> Variant { return "named"; }}}, Counter::GetMembers());
    return &m;
}

TEST(ComObject, ReleaseDeletesAtZeroAndIdentityHolds) {
    {
        com::Ptr<Counter> p = com::New<Counter>();
        EXPECT_EQ(Counter::alive, 1);
        Variant a = p, b = a;
        EXPECT_TRUE(vb::Same(a, b));
        EXPECT_EQ(a.RawObject().get(), p.get());
        EXPECT_EQ(p->RefCount(), 3);
    }
    EXPECT_EQ(Counter::alive, 0);
}

TEST(ComObject, LateBoundCallsIgnoreCase) {
    Variant o = com::New<Counter>();
    com::Let(o, "vAlUe", 41);
    EXPECT_EQ(com::Call(o, "BUMP").ToLong(), 42);
    EXPECT_EQ(com::Get(o, "value").ToLong(), 42);
    EXPECT_EQ(com::Call(o, "bump", 8).ToLong(), 50);
    // A method call may read a property, as VB's late-bound calls do.
    EXPECT_EQ(com::Call(o, "Value").ToLong(), 50);
}

TEST(ComObject, MissingArgumentTakesTheDefault) {
    Variant o = com::New<Counter>();
    EXPECT_EQ(com::Call(o, "Bump", Variant::Missing()).ToLong(), 1);
    Args a = Args::Of(Variant::Missing(), 3);
    EXPECT_TRUE(a.IsMissing(0));
    EXPECT_FALSE(a.IsMissing(1));
    EXPECT_TRUE(a.IsMissing(2));
    EXPECT_EQ(a.Opt(2, "d").ToString(), "d");
    EXPECT_EQ(ErrorOf([&] { (void)a[2]; }), vb::errArgNotOptional);
}

TEST(ComObject, ByReferenceArgumentsWriteBack) {
    Variant o = com::New<Counter>();
    Variant x = 1, y = "two";
    com::Call(o, "Swap", com::ByRef(x), com::ByRef(y));
    EXPECT_EQ(x.ToString(), "two");
    EXPECT_EQ(y.ToLong(), 1);
    // By value: the caller's variables stay.
    com::Call(o, "Swap", x, y);
    EXPECT_EQ(x.ToString(), "two");
}

TEST(ComObject, DefaultMember) {
    Variant o = com::New<Counter>();
    Args let = Args::Of(7);
    com::Invoke(o, "", com::PropLet, let);
    Args get;
    EXPECT_EQ(com::Invoke(o, "", com::PropGet, get).ToLong(), 7);
}

TEST(ComObject, MissingMemberIs438AndInnerErrorsPassUnchanged) {
    Variant o = com::New<Counter>();
    try {
        com::Call(o, "NoSuchThing");
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 438);
        EXPECT_EQ(e.Source(), "Counter");
        EXPECT_EQ(e.Description(), "对象不支持该属性或方法");
    }
    try {
        com::Call(o, "Fail");
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 5);
        EXPECT_EQ(e.Source(), "Counter.Fail");
        EXPECT_EQ(e.Description(), "inner failure");
    }
    EXPECT_TRUE(o.RawObject()->HasMember("fail"));
    EXPECT_FALSE(o.RawObject()->HasMember("NoSuchThing"));
    EXPECT_EQ(ErrorOf([&] { o.RawObject()->Enumerate(); }), 438);
}

TEST(ComObject, LetAndSetMatchAsVbDoes) {
    auto c = com::New<Counter>();
    Variant o = c;
    Variant other = com::New<Counter>();
    struct Case { const char* member; bool set; Variant value; int error; };
    const Case cases[] = {
        {"Target", true, other, 0},        // Set on a Set property
        {"Target", false, other, 0},       // object without Set reaches the Set-only property
        {"Target", false, 5, 438},         // a plain value never does
        {"Label", false, "x", 0},
        {"Label", true, other, 0},         // Set on a Let-only property takes the object
        {"Name", false, 1, 438},
    };
    for (const auto& k : cases) {
        int err = ErrorOf([&] { k.set ? com::Set(o, k.member, k.value) : com::Let(o, k.member, k.value); });
        EXPECT_EQ(err, k.error) << k.member << (k.set ? " set" : " let");
    }
    EXPECT_TRUE(vb::Same(c->held, other));
}

TEST(ComObject, ArgumentsOfAnArgumentlessPropertyGoToItsDefaultMember) {
    auto c = com::New<Counter>();
    Variant o = c;
    Args let = Args::Of("Name", "stock");
    com::Invoke(o, "bag", com::PropLet, let);          // o.Bag("Name") = "stock"
    EXPECT_EQ(c->bag->items["Name"].ToString(), "stock");
    EXPECT_EQ(com::Get(o, "Bag", "Name").ToString(), "stock");
    EXPECT_TRUE(vb::Same(com::Get(o, "Bag"), Variant(c->bag)));
}

TEST(ComObject, CallsByDispatchId) {
    auto c = com::New<Counter>();
    Variant o = c;
    com::Let(o, "Label", "scheme");
    Args a = Args::Of(0);
    EXPECT_EQ(com::InvokeId(o, 0x60030079, com::Method, a).ToString(), "scheme0");
    Args none;
    EXPECT_EQ(ErrorOf([&] { com::InvokeId(o, 0x60030077, com::PropGet, none); }), 438);
    c->value = 9;
    EXPECT_EQ(com::InvokeId(o, 0, com::PropGet, none).ToLong(), 9);   // id 0: the default member
}

TEST(ComObject, BaseTableIsSearched) {
    Variant o = com::New<Named>();
    EXPECT_EQ(com::Get(o, "NAME").ToString(), "named");
    EXPECT_EQ(com::Call(o, "bump").ToLong(), 1);
    EXPECT_EQ(o.RawObject()->TypeName(), "Named");
}

TEST(ComObject, NothingAndNonObjects) {
    EXPECT_EQ(ErrorOf([] { com::Call(Variant::Nothing(), "X"); }), vb::errObjectVariableNotSet);
    EXPECT_EQ(ErrorOf([] { com::Call(Variant(3), "X"); }), vb::errObjectRequired);
    EXPECT_EQ(ErrorOf([] { com::Let(Variant(), "X", 1); }), vb::errObjectRequired);
}

TEST(ComObject, EventHandlerSetsCancel) {
    auto c = com::New<Counter>();
    Variant o = c;
    int calls = 0;
    int cookie = c->Advise([&](std::string_view ev, Args& a) {
        ++calls;
        if (ev == "BeforeBump") a[0] = true;
    });
    EXPECT_TRUE(com::Call(o, "Fire").ToBool());
    EXPECT_EQ(c->value, 0);
    c->Unadvise(cookie);
    EXPECT_FALSE(com::Call(o, "Fire").ToBool());
    EXPECT_EQ(c->value, 1);
    EXPECT_EQ(calls, 1);
}

TEST(ComObject, SinkMayUnadviseDuringEvent) {
    auto c = com::New<Counter>();
    int first = 0, second = 0;
    int c2 = 0;
    int c1 = c->Advise([&](std::string_view, Args&) { ++first; c->Unadvise(c2); c->Unadvise(c2 - 1); });
    c2 = c->Advise([&](std::string_view, Args&) { ++second; });
    (void)c1;
    c->RaiseEvent("E");
    c->RaiseEvent("E");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

}  // namespace
