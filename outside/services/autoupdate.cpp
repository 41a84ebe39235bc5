// TEVApAutoUpdate: the online update. There is no update service for this
// installation, so AppUpdate answers False: no update takes over and the
// program goes on as it is.
#include "platform/com/component.h"

using com::Args;
using com::Variant;

namespace {

class Update : public com::Object {
    COM_DECLARE_MEMBERS(Update)
public:
    std::string propsString;
};

const com::Members* Update::GetMembers() const {
    static const com::Members m = com::MakeMembers<Update>({
        {"PropsString", com::PropGet | com::PropLet,
         [](Update& u, Args& a) -> Variant {
             if (a.size() == 0) return u.propsString;
             u.propsString = a.Value().ToString();
             return Variant();
         }},
        // AppUpdate(program path, update INI path, ask): False, no update.
        {"AppUpdate", com::Method, [](Update&, Args&) -> Variant { return false; }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("TEVApAutoUpdate", {"Update", com::Create<Update>})
