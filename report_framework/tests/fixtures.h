#pragma once
// What a report component finds around it in the console's process, set up
// by a test: the environment dictionary published on the desktop window and
// the shared properties of the process.
#include <map>
#include <string>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace rfwtest {

// Publishes a fresh environment dictionary for the life of the object, as the
// console does: the property named by the process id holds its address.
class PublishedEnvironment {
public:
    PublishedEnvironment() : dict_(trellis::Dictionary::New()) {
        win::SetProp(win::GetDesktopWindow(), Name(), reinterpret_cast<intptr_t>(static_cast<com::Object*>(dict_.get())));
    }
    ~PublishedEnvironment() { win::RemoveProp(win::GetDesktopWindow(), Name()); }
    trellis::Dictionary& operator*() { return *dict_; }
    trellis::Dictionary* operator->() { return dict_.get(); }
    static std::string Name() { return std::to_string(win::GetCurrentProcessId()); }
private:
    com::Ptr<trellis::Dictionary> dict_;
};

// The shared properties of this process, served under QELPropsMgr.ShareProps
// from the test's own table (the property manager lies outside the system).
class SharedProps : public com::Object {
public:
    static std::map<std::string, com::Variant>& Values() {
        static std::map<std::string, com::Variant> v;
        return v;
    }
    static void Serve() {
        com::RegisterClass("QELPropsMgr.ShareProps", [] { return com::Ptr<com::Object>(new SharedProps()); });
    }
    com::Variant Invoke(std::string_view name, com::CallType, com::Args& args) override {
        if (name != "GetProperty") vb::Raise(vb::errNoSuchMember);
        if (args[0].ToLong() != int32_t(win::GetCurrentProcessId())) return {};
        auto it = Values().find(args[1].ToString());
        return it == Values().end() ? com::Variant() : it->second;
    }
};

}  // namespace rfwtest
