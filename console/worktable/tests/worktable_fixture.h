#pragma once
// The work table under test: a demo account set of its own per test (a copy
// of one made once per test program), the administrator logged in through
// the application-context holder, a main window that records what the page
// asks of it, and a function runner that records the items it is given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "console/worktable/frmworktable.h"
#include "platform/ado/ado.h"
#include "platform/ui/mdi.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/tests/harness.h"

namespace console::worktable {

// The page's own operations, for the tests.
struct WorkTableProbe {
    frmWorkTable& page;
    void LoadTableItems(ui::frame::FramePanel* p) { page.LoadTableItems(p); }
    void StartBackWork() { page.StartBackWork(); }
    void MarkAlertViewed(const std::string& id) { page.MarkAlertViewed(id); }
    std::string GetHelpTopic() { return page.GetHelpTopic(); }
    bool CloseHelpWindow() { return page.CloseHelpWindow(); }
    bool SaveItemOrder() { return page.SaveItemOrder(); }
    void Notify(const com::Variant& source, const std::string& name, com::Variant& params) {
        page.INotifyEvent_NotifyEvent(source, name, params);
    }
    int32_t UserID() const { return page.m_lUserID; }
    const com::Variant& BackWork() const { return page.m_objBackWork; }
};

namespace test {

// An outside component as the page meets it: it answers the members it was
// given (any case), raises 438 for the others, and records each call as
// "Member" or "Member=value" for a property assignment.
class FakeComponent : public com::Object {
public:
    using Handler = std::function<com::Variant(com::Args&)>;
    FakeComponent& On(const std::string& member, Handler h);
    com::Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override;
    std::vector<std::string> calls;
private:
    std::vector<std::pair<std::string, Handler>> members_;
};

// The main window as the page meets it: the members it calls by name.
class RecordingMain : public ui::MDIForm {
public:
    RecordingMain();
    std::vector<std::string> calls;
    com::Object* toolBar = nullptr;
protected:
    const com::Members* GetMembers() const override;
};

struct Recorded {
    std::string caption;
    int32_t fid = 0;
};

class WorkTableTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // SQL on the test's own account set (a connection of its own).
    com::Ptr<ado::Recordset> Query(const std::string& sql);
    void Exec(const std::string& sql);
    std::string Scalar(const std::string& sql);

    ui::frame::FramePanel* Panel(const char* name) const;
    std::vector<std::string> Captions(const char* panel) const;
    ui::frame::ViewItem* ItemByCaption(const char* panel, const std::string& caption) const;
    // A left click on the item as the user makes it, on the frame's window.
    void ClickItem(ui::frame::FramePanel* panel, ui::frame::ViewItem* item);
    // The Desktop panel is filled by the notification "AddItem" with index 0.
    void LoadDesktop();
    // The panel's pop-up command of that name chosen by the user (a command
    // the panel does not offer arrives as well, as other components send it).
    void PopupCommand(ui::frame::FramePanel* panel, const std::string& name);

    WorkTableProbe Probe() { return WorkTableProbe{*page}; }

    std::string file;                       // the test's account set
    com::Ptr<RecordingMain> main;
    com::Ptr<frmWorkTable> page;
    std::vector<Recorded> runFuncItems;     // what reached RunFuncItem
    std::vector<Recorded> runTableItems;    // what reached RunTableItem
    bool runTableItemAnswer = true;
    std::vector<bool> noExitQuestion;
    com::Ptr<ado::Connection> own;
};

inline com::Variant Obj(com::Object* o) { return com::Variant(o); }

// Runs the check until it holds or ms milliseconds have passed.
bool WaitFor(const std::function<bool()>& check, int ms = -1);

}  // namespace test
}  // namespace console::worktable
