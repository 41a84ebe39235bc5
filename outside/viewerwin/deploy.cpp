// ZQRSDeployClient.RptDeploy: the report publishing client. This
// installation has no publishing service, so a deployment never succeeds:
// the answer says so, and the report window shows it.
#include "platform/com/component.h"

namespace {

constexpr const char* kNoService = "本系统没有安装报表发布服务，报表未发布。";

class RptDeploy : public com::Object {
    COM_DECLARE_MEMBERS(RptDeploy)
public:
    com::Variant RptCtrl = com::Variant::Nothing();
};

const com::Members* RptDeploy::GetMembers() const {
    static const com::Members m = com::MakeMembers<RptDeploy>({
        {"RptCtrl", com::PropGet, [](RptDeploy& d, com::Args&) -> com::Variant { return d.RptCtrl; }},
        {"RptCtrl", com::PropSet | com::PropLet,
         [](RptDeploy& d, com::Args& a) -> com::Variant {
             d.RptCtrl = a.Value();
             return {};
         }},
        // (props, subsystem id, report name, options, kind, show): the result text.
        {"Deploy", com::Method, [](RptDeploy&, com::Args&) -> com::Variant { return std::string(kNoService); }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("ZQRSDeployClient", {"RptDeploy", com::Create<RptDeploy>})
