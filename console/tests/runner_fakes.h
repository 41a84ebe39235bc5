#pragma once
// Stand-ins of the runner's tests: business components that implement
// IBizConsole and record what they received, and a main window that offers
// the members the runner and the service object reach by name.
#include <map>
#include <string>
#include <vector>

#include "console/tests/fakes.h"
#include "interfaces/ibizconsole.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/mdi.h"

namespace console::test {

// What the components of one ProgID received.
struct BizLog {
    std::string subID = "abc";
    std::vector<std::string> calls;          // "SubID", "OneTimeAlert", "CallFunc"
    com::Ptr<trellis::Dictionary> params;    // the last call dictionary
    com::Ptr<com::Object> service;           // the last service object
    std::string raiseInCallFunc;             // CallFunc raises this, when set
    void Reset() {
        calls.clear();
        params = nullptr;
        service = nullptr;
        raiseInCallFunc.clear();
    }
};

class TestBiz : public IBizConsole {
public:
    explicit TestBiz(BizLog* log) : log_(log) {}
    std::string SubID() override {
        log_->calls.push_back("SubID");
        return log_->subID;
    }
    std::string GetPeriodString() override { return {}; }
    void CallFunc(const com::Ptr<trellis::Dictionary>& dctPara, const com::Ptr<com::Object>& oZQMain) override {
        log_->calls.push_back("CallFunc");
        log_->params = dctPara;
        log_->service = oZQMain;
        if (!log_->raiseInCallFunc.empty()) vb::Raise(5, "Test.Biz", log_->raiseInCallFunc);
    }
    void OneTimeAlert() override { log_->calls.push_back("OneTimeAlert"); }
    std::string TypeName() const override { return "TestBiz"; }

private:
    BizLog* log_;
};

// Serves a business component under a ProgID; its log lives for the program.
inline BizLog& ServeBiz(const std::string& progid, const std::string& subID) {
    static std::map<std::string, BizLog> logs;
    BizLog& log = logs[progid];
    log.subID = subID;
    log.Reset();
    com::RegisterClass(progid, [&log] { return com::Ptr<com::Object>(com::New<TestBiz>(&log)); });
    return log;
}

// The main window as the runner and the service object reach it: its menu
// bar, status bar, tool click and environment refresh.
class TestMain : public ui::MDIForm {
public:
    TestMain() : MDIForm("MDIMain") {
        bar = com::New<FakeObject>("Bar");
        tool = com::New<FakeObject>("Tool");
        band = com::New<FakeObject>("Band");
        statusBar = com::New<FakeObject>("StatusBar");
        bar->On("Tools", [this](Args&) { return Variant(tool); });
        bar->On("Bands", [this](Args&) { return Variant(band); });
        band->Returns("PopupMenu", Variant());
    }
    com::Ptr<FakeObject> bar, tool, band, statusBar;
    std::vector<Variant> toolClicks;
    std::vector<bool> refreshes;

protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<TestMain>(
            {
                {"Bar", com::PropGet | com::NoArgs, [](TestMain& f, Args&) { return Variant(f.bar); }},
                {"sb", com::PropGet | com::NoArgs, [](TestMain& f, Args&) { return Variant(f.statusBar); }},
                {"Bar_ToolClick", com::Method,
                 [](TestMain& f, Args& a) {
                     f.toolClicks.push_back(a[0]);
                     return Variant();
                 }},
                {"RefreshEnvironment", com::Method,
                 [](TestMain& f, Args& a) {
                     f.refreshes.push_back(a.Opt(0, false).ToBool());
                     return Variant();
                 }},
            },
            ui::MDIForm::MDIMembers());
        return &m;
    }
};

}  // namespace console::test
