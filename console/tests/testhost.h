#pragma once
// A small sub-application host window for the service object's tests: it
// creates the control by ProgID, puts it on itself and remembers what the
// service object told it.
#include <string>
#include <vector>

#include "console/subhost.h"
#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"

namespace console::test {

class TestHost : public ui::Form, public SubHostWindow {
public:
    TestHost() : Form("frmSub") { Created().push_back(this); }

    ui::Form& HostForm() override { return *this; }
    void SystemName(const std::string& name) override { systemName = name; }
    void G_helpFile(const std::string& topic) override { helpFile = topic; }
    bool LoadSubApp(const std::string& progid, const std::string& title, bool refresh,
                    const com::Variant&) override {
        this->progid = progid;
        this->title = title;
        this->refresh = refresh;
        if (refuse) return false;
        object = com::Variant(com::CreateObject(progid));
        if (com::QueryInterface<ui::Hostable>(object)) AddHosted(object.RawObject().get(), "ctlSub");
        Caption(title);
        Visible(true);
        return true;
    }
    com::Variant HostedObject() override { return object; }

    std::string systemName, helpFile, progid, title;
    bool refresh = false;
    bool refuse = false;
    com::Variant object;

    // Every host window made, in order (the test clears it).
    static std::vector<TestHost*>& Created() {
        static std::vector<TestHost*> list;
        return list;
    }
};

inline void InstallTestHost(bool refuse = false) {
    TestHost::Created().clear();
    SetSubHostMaker([refuse] {
        auto h = com::New<TestHost>();
        h->refuse = refuse;
        return com::Ptr<ui::Form>(h);
    });
}

}  // namespace console::test
