#pragma once
// Helpers of the tests of the sub-application windows: recording stand-ins
// served in process under the ProgIDs the windows create, and the login
// property string published as the process's shared property.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/factory.h"
#include "platform/com/object.h"
#include "platform/win/process.h"

namespace subapp::test {

// One call a recorder received.
struct Recorded {
    std::string object;   // the ProgID the recorder stands for
    std::string member;
    com::CallType type;
    std::vector<com::Variant> args;
    std::vector<bool> byRef, missing;
};

// The calls of every recorder, in order.
inline std::vector<Recorded>& Journal() {
    static std::vector<Recorded> j;
    return j;
}

// An object that answers every member and writes the call into the
// journal. A method named in `returns` gives that value; a property get
// gives what a let or set stored.
class Recorder : public com::Object {
public:
    explicit Recorder(std::string progid) : progid_(std::move(progid)) {}
    std::string TypeName() const override { return progid_; }
    std::vector<std::pair<std::string, com::Variant>> returns;
    std::function<void(const Recorded&)> onCall;

    com::Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override {
        Recorded r{progid_, std::string(name), type, {}, {}, {}};
        for (size_t i = 0; i < args.size(); ++i) {
            r.missing.push_back(args.IsMissing(i));
            r.args.push_back(args.IsMissing(i) ? com::Variant() : args[i]);
            r.byRef.push_back(args.IsByRef(i));
        }
        Journal().push_back(r);
        if (onCall) onCall(r);
        if (type == com::PropLet || type == com::PropSet) {
            props_[std::string(name)] = args.Value();
            return {};
        }
        if (type == com::PropGet) {
            auto it = props_.find(std::string(name));
            if (it != props_.end()) return it->second;
        }
        for (const auto& [member, value] : returns)
            if (member == name) return value;
        return {};
    }

private:
    std::string progid_;
    std::map<std::string, com::Variant> props_;
};

// Serves the ProgID by recorders made by make (in process, before the
// class registry).
inline void ServeRecorder(const std::string& progid,
                          std::function<com::Ptr<Recorder>()> make = {}) {
    com::RegisterClass(progid, [progid, make]() -> com::Ptr<com::Object> {
        if (make) return make();
        return com::New<Recorder>(progid);
    });
}

// The calls in the journal made to one member.
inline std::vector<Recorded> CallsTo(const std::string& member) {
    std::vector<Recorded> out;
    for (const auto& r : Journal())
        if (r.member == member) out.push_back(r);
    return out;
}

// Publishes the login property string as the process's shared property,
// where the console's readers find it.
inline void PublishPropsString(const std::string& props) {
    com::Variant mgr(com::CreateObject("QELPropsMgr.ShareProps"));
    com::Variant pid(int32_t(win::GetCurrentProcessId()));
    com::Variant removed;
    com::Call(mgr, "delproperty", com::ByRef(pid), "PropsString", com::ByRef(removed));
    com::Variant value(props);
    com::Call(mgr, "addproperty", com::ByRef(pid), "PropsString", com::ByRef(value));
}

}  // namespace subapp::test
