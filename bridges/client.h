#pragma once
// The client bridge VOSKClient.Application: the business component the
// console runs for a custom report's function row.
#include <string>

#include "interfaces/ibizconsole.h"

namespace bridge {

class ClientApplication : public IBizConsole {
    COM_DECLARE_MEMBERS(ClientApplication)
public:
    std::string SubID() override { return "super"; }
    std::string GetPeriodString() override { return {}; }
    void OneTimeAlert() override {}
    void CallFunc(const com::Ptr<trellis::Dictionary>& dctPara, const com::Ptr<com::Object>& oZQMain) override;
};

}  // namespace bridge
