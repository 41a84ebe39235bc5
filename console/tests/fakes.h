#pragma once
// Recording stand-ins for the outside components the console creates by
// ProgID. A fake answers the members it was given (by name, any case),
// raises 438 for others, and records every call with its arguments, so a
// test can check what the console passed and in which order. Registered in
// the process's own class table, a fake takes the place of the component for
// the whole test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/com/object.h"
#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"

namespace console::test {

using com::Args;
using com::Variant;

struct Call {
    std::string member;
    std::vector<Variant> args;   // as they were when the call began
    std::vector<bool> byRef;
};

class FakeObject : public com::Object {
public:
    using Handler = std::function<Variant(Args&)>;

    explicit FakeObject(std::string typeName = "Fake") : typeName_(std::move(typeName)) {}

    FakeObject& On(std::string member, Handler h) {
        handlers_[com::FoldName(member)] = std::move(h);
        return *this;
    }
    FakeObject& Returns(std::string member, Variant v) {
        return On(std::move(member), [v](Args&) { return v; });
    }
    // A member reached by dispatch id (recorded as "#<id>").
    FakeObject& OnId(int dispid, Handler h) {
        idHandlers_[dispid] = std::move(h);
        return *this;
    }

    Variant Invoke(std::string_view name, com::CallType, Args& args) override {
        auto it = handlers_.find(com::FoldName(name));
        if (it == handlers_.end()) vb::Raise(vb::errNoSuchMember, typeName_);
        Call c{std::string(name), {}, {}};
        for (size_t i = 0; i < args.size(); ++i) {
            c.args.push_back(args[i]);
            c.byRef.push_back(args.IsByRef(i));
        }
        calls_.push_back(c);
        return it->second(args);
    }
    Variant InvokeId(int dispid, com::CallType, Args& args) override {
        auto it = idHandlers_.find(dispid);
        if (it == idHandlers_.end()) vb::Raise(vb::errNoSuchMember, typeName_);
        Call c;
        c.member = "#";
        c.member += std::to_string(dispid);
        calls_.push_back(std::move(c));
        return it->second(args);
    }
    std::string TypeName() const override { return typeName_; }

    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsOf(std::string_view member) const {
        std::vector<Call> r;
        for (const auto& c : calls_)
            if (com::SameName(c.member, member)) r.push_back(c);
        return r;
    }
    void Clear() { calls_.clear(); }

private:
    std::string typeName_;
    std::map<std::string, Handler> handlers_;
    std::map<int, Handler> idHandlers_;
    std::vector<Call> calls_;
};

// Serves one fake under a ProgID: every creation gives the same object, so
// the test sees every call the console made on any of "its" objects.
inline com::Ptr<FakeObject> Serve(const std::string& progid) {
    auto fake = com::New<FakeObject>(progid);
    com::RegisterClass(progid, [fake] { return com::Ptr<com::Object>(fake); });
    return fake;
}

// Makes a ProgID fail to create, as a component that is not installed.
inline void Uninstall(const std::string& progid) {
    com::RegisterClass(progid, [progid]() -> com::Ptr<com::Object> {
        vb::Raise(vb::errCantCreateObject, "", vb::ErrorText(vb::errCantCreateObject) + ": " + std::string(progid));
    });
}

// The keys of the call dictionary a function item gives, in their order.
inline const std::vector<std::string> kCallParamKeys = {
    "ClassObject", "LoginType", "FUNCID",        "FClassName",      "OTHERPARAM", "FFuncName",
    "FClassParam", "AcctID",    "UserName",      "CurrentFrameWnd", "FFuncType",  "FCanRunInInit",
    "FHelpTitle",  "FNoFilter", "ConnectString", "PropsString",     "AppType",    "ISRT"};

// Sets (or with nullptr unsets) an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The shared property manager of the process: values per process id and
// name, and the names in the order they were added.
struct SharedStore {
    com::Ptr<FakeObject> fake;
    std::map<std::string, Variant> values;   // folded name
    std::vector<std::string> added;          // names as added, in order
    std::string failOn;                      // addproperty of this name raises
    void Reset() {
        values.clear();
        added.clear();
        failOn.clear();
        fake->Clear();
    }
    Variant Get(const std::string& name) const {
        auto it = values.find(com::FoldName(name));
        return it == values.end() ? Variant() : it->second;
    }
};

inline SharedStore& ServeSharedProperties() {
    static SharedStore* store = [] {
        auto* s = new SharedStore;
        s->fake = Serve("QELPropsMgr.ShareProps");
        s->fake->On("addproperty", [s](Args& a) {
                   if (!s->failOn.empty() && com::SameName(a[1].ToString(), s->failOn))
                       vb::Raise(vb::errInvalidProcedureCall, "ShareProps", "refused");
                   s->values[com::FoldName(a[1].ToString())] = a[2];
                   s->added.push_back(a[1].ToString());
                   return Variant();
               })
            .On("GetProperty", [s](Args& a) { return s->Get(a[1].ToString()); })
            .On("delproperty", [s](Args& a) {
                auto it = s->values.find(com::FoldName(a[1].ToString()));
                if (it == s->values.end()) return Variant(false);
                if (!a.IsMissing(2)) a[2] = it->second;
                s->values.erase(it);
                return Variant(true);
            });
        return s;
    }();
    return *store;
}

}  // namespace console::test
