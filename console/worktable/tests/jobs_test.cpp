// The work table's background job, notifications, alerts, help and the
// online upgrade.
#include "console/worktable/tests/worktable_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"

namespace console::worktable::test {

using com::Variant;
using ui::frame::FramePanel;
using ui::frame::ViewItem;

namespace {

// Sets an environment variable for the life of the guard.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~EnvGuard() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// The help viewer as the test sees it: a program that writes its arguments
// to a log, one per line.
class HelpRecorder {
public:
    HelpRecorder() {
        log_ = dir_.filePath("help.log");
        const QString program = dir_.filePath("helpviewer");
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        f.write(("#!/bin/sh\nprintf '[%s]\\n' \"$@\" >> '" + log_ + "'\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env_ = std::make_unique<EnvGuard>("QEL_HELP_COMMAND", (program + " --file %f --topic %t").toUtf8());
        // The help file is installed in the program folder.
        QFile help(QString::fromStdString(ui::App::Path() + "/TEVRetail.chm"));
        if (!help.exists()) help.open(QIODevice::WriteOnly);
    }
    // The arguments of the viewer's starts so far.
    QStringList Lines() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        for (QString& l : lines) l = l.mid(1, l.size() - 2);
        return lines;
    }
    // Waits for the n-th start and gives its file and topic.
    std::pair<std::string, std::string> Start(int n) const {
        WaitFor([&] { return Lines().size() >= 4 * n; });
        const QStringList l = Lines();
        if (l.size() < 4 * n) return {"<not started>", ""};
        return {l[4 * (n - 1) + 1].toStdString(), l[4 * (n - 1) + 3].toStdString()};
    }
private:
    QTemporaryDir dir_;
    QString log_;
    std::unique_ptr<EnvGuard> env_;
};

// Components the page creates by ProgID, registered in the process's own
// class table; a missing one fails to be created as an absent component does.
struct Fakes {
    bool jobMissing = false, updateMissing = false;
    bool updateAnswer = false;
    com::Ptr<FakeComponent> job, update;
    std::vector<int> jobTypes;   // VarType of JobType and Interval as set
};
Fakes* g_fakes = nullptr;

void RegisterFakes() {
    com::RegisterClass("TEVApJob.BackWork", []() -> com::Ptr<com::Object> {
        if (!g_fakes || g_fakes->jobMissing) vb::Raise(vb::errCantCreateObject, "", "ActiveX 部件不能创建对象: TEVApJob.BackWork");
        auto f = com::New<FakeComponent>();
        auto none = [](com::Args&) { return Variant(); };
        auto typed = [](com::Args& a) {
            g_fakes->jobTypes.push_back(vb::VarType(a.Value()));
            return Variant();
        };
        f->On("PropsString", none).On("OnlyOnce", none).On("JobType", typed).On("Interval", typed);
        g_fakes->job = f;
        return f;
    });
    com::RegisterClass("TEVApAutoUpdate.Update", []() -> com::Ptr<com::Object> {
        if (!g_fakes || g_fakes->updateMissing) vb::Raise(vb::errCantCreateObject, "", "ActiveX 部件不能创建对象: TEVApAutoUpdate.Update");
        auto f = com::New<FakeComponent>();
        f->On("PropsString", [](com::Args&) { return Variant(); });
        f->On("AppUpdate", [f = f.get()](com::Args& a) {
            f->calls.push_back(a[0].ToString() + "|" + a[1].ToString() + "|" + a[2].ToString());
            return Variant(g_fakes->updateAnswer);
        });
        g_fakes->update = f;
        return f;
    });
}

}  // namespace

class WorkTableJobs : public WorkTableTest {
protected:
    void SetUp() override {
        WorkTableTest::SetUp();
        g_fakes = &fakes;
        RegisterFakes();
    }
    void TearDown() override {
        WorkTableTest::TearDown();
        g_fakes = nullptr;
    }
    // A notification from source, as the sink receives it.
    void Raise(com::Object& source, const std::string& name, std::vector<Variant> params) {
        Variant array(vb::Array(std::move(params)));
        com::Args args;
        args.Add(Obj(&source));
        args.Add(name);
        args.AddRef(array);
        source.RaiseEvent("NotifyEvent", args);
    }
    Fakes fakes;
};

TEST_F(WorkTableJobs, F1OpensTheWorkTableTopicAfterClosingOlderHelpWindows) {
    HelpRecorder help;
    // The key as the user presses it on the page.
    page->SetFocus();
    ui::test::Process();
    ui::SendKeys("{F1}", true);
    EXPECT_EQ(help.Start(1), std::make_pair(ui::App::Path() + "/TEVRetail.chm", std::string("/我的工作台.htm")));

    // Help windows of the product carry AppName 联机帮助 in their titles;
    // the comparison keeps to letter case.
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const char* title : {"TEV零售版联机帮助 - 商品档案", "帮助：TEV零售版联机帮助", "tev零售版联机帮助", "其他窗口"}) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->setWindowTitle(QString::fromUtf8(title));
        windows.back()->show();
    }
    int key = 112, shift = 0;
    page->RaiseKeyDown(key, shift);
    EXPECT_EQ(key, 0);   // F1 is consumed
    EXPECT_EQ(help.Start(2), std::make_pair(ui::App::Path() + "/TEVRetail.chm", std::string("/我的工作台.htm")));
    EXPECT_FALSE(windows[0]->isVisible());
    EXPECT_FALSE(windows[1]->isVisible());
    EXPECT_TRUE(windows[2]->isVisible());
    EXPECT_TRUE(windows[3]->isVisible());
}

TEST_F(WorkTableJobs, TheHelpTopicOfAnItemIsItsHelpFileAndItsTitleJoined) {
    HelpRecorder help;
    EXPECT_EQ(Probe().GetHelpTopic(), "TEVRetail.chm::/我的工作台.htm");
    // An item under the pointer or selected is the help item.
    ItemByCaption("SeqBook", "批发销售单序时簿")->Active(true);
    EXPECT_EQ(Probe().GetHelpTopic(), "TEVRetail.chm::/批发销售单序时簿.htm");
    ItemByCaption("BaseInfo", "仓库")->Selected(true);
    EXPECT_EQ(Probe().GetHelpTopic(), "TEVRetail.chm::/仓库.htm");   // BaseInfo comes before SeqBook

    auto button = com::New<ui::frame::TitleButton>("TableHelp");
    page->dfTable->RaiseEvent("TitleButtonClick", Obj(Panel("Report")), Obj(button.get()));
    EXPECT_EQ(help.Start(1), std::make_pair(ui::App::Path() + "/TEVRetail.chm", std::string("/仓库.htm")));

    // mnuHelp: the current item's topic; nothing without a current item.
    FramePanel* report = Panel("Report");
    report->View()->Items()->CurrentItem(nullptr);
    PopupCommand(report, "mnuHelp");
    report->View()->Items()->CurrentItem(ItemByCaption("Report", "零售汇总表"));
    PopupCommand(report, "mnuHelp");
    EXPECT_EQ(help.Start(2), std::make_pair(ui::App::Path() + "/TEVRetail.chm", std::string("/零售汇总表.htm")));
    ui::test::Process(200);
    EXPECT_EQ(help.Lines().size(), 8);
}

TEST_F(WorkTableJobs, MarkingAlertsViewedTakesTheTypeAsANumber) {
    Probe().MarkAlertViewed("2");
    auto viewed = [&] {
        std::string r;
        for (auto rs = Query("SELECT FTypeID, FIsView FROM t_AlertInfo ORDER BY FTypeID"); !rs->Eof(); rs->MoveNext())
            r += rs->Value(0).ToString() + (rs->Value(1).ToBool() ? "+" : "-");
        return r;
    };
    EXPECT_EQ(viewed(), "1-2+3-");
    Probe().MarkAlertViewed(" 3 ");
    EXPECT_EQ(viewed(), "1-2+3+");
    for (const char* bad : {"1 OR 1=1", "1; UPDATE t_AlertInfo SET FIsView=1", "2.5", ""}) {
        SCOPED_TRACE(bad);
        try {
            Probe().MarkAlertViewed(bad);
            ADD_FAILURE() << "accepted";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), vb::errTypeMismatch);
        }
    }
    EXPECT_EQ(viewed(), "1-2+3+");
}

TEST_F(WorkTableJobs, NotificationsReloadPanelsAndRefreshItems) {
    auto source = com::New<FakeComponent>();
    std::string name = "Report";
    source->On("Name", [&](com::Args&) { return Variant(name); });
    page->SetNotifySource(source);

    // The table changed behind the page: SaveTableSet reloads the three panels.
    Exec("DELETE FROM t_MF_TableItem WHERE FID IN (1007, 1044)");
    Raise(*source, "SaveTableSet", {});
    EXPECT_EQ(Captions("BaseInfo"), (std::vector<std::string>{"商品档案", "供应商", "客户"}));
    EXPECT_EQ(Captions("Report").size(), 3u);

    // AddItem names the panel by its index.
    EXPECT_EQ(Panel("Desktop")->View()->Items()->Count(), 0);
    Raise(*source, "AddItem", {Variant(0)});
    EXPECT_EQ(Captions("Desktop"), (std::vector<std::string>{"采购订单", "批发销售", "零售日结"}));
    Exec("DELETE FROM t_MF_TableItem WHERE FID=1026");
    Raise(*source, "AddItem", {Variant(2)});
    EXPECT_EQ(Captions("SeqBook").size(), 2u);

    // RefreshItem clears the refresh flag of the item in the source's panel.
    ViewItem* item = Panel("Report")->View()->Items()->Item(2);
    item->RefreshFlag(true);
    Raise(*source, "RefreshItem", {Variant(2)});
    EXPECT_FALSE(item->RefreshFlag());
    ViewItem* byKey = Panel("Report")->View()->Items()->Item("1067");
    byKey->RefreshFlag(true);
    Raise(*source, "RefreshItem", {Variant("1067")});
    EXPECT_FALSE(byKey->RefreshFlag());
    Raise(*source, "SomethingElse", {Variant(1)});

    // Errors are shown: an index out of range, a source without a Name.
    ui::test::Script script;
    ui::script::OnMsgBox("", ui::vbOK, 2);
    Raise(*source, "AddItem", {Variant(4)});
    auto nameless = com::New<FakeComponent>();
    page->SetNotifySource(nameless);
    Raise(*nameless, "RefreshItem", {Variant(1)});
    Raise(*source, "AddItem", {Variant(4)});   // no longer listened to
    EXPECT_EQ(ui::script::Messages().size(), 2u);
}

TEST_F(WorkTableJobs, TheBackgroundJobGetsItsFourProperties) {
    // Without the component the page goes on without a job and says nothing.
    {
        ui::test::Script script;
        fakes.jobMissing = true;
        Probe().StartBackWork();
        EXPECT_TRUE(Probe().BackWork().IsEmpty());
        EXPECT_TRUE(ui::script::Messages().empty());
        fakes.jobMissing = false;
    }
    Probe().StartBackWork();
    ASSERT_TRUE(fakes.job);
    EXPECT_EQ(Probe().BackWork().RawObject().get(), fakes.job.get());
    const std::string context =
        com::Get(com::Get(Variant(com::CreateObject("QELAppContext.Holder")), "CurrentContext"), "ContextText").ToString();
    EXPECT_FALSE(context.empty());
    EXPECT_EQ(fakes.job->calls,
              (std::vector<std::string>{"PropsString=" + context + ";ProductID=R7R008R001;ProductVersion=4.2",
                                        "OnlyOnce=True", "JobType=1", "Interval=5000"}));
    EXPECT_EQ(fakes.jobTypes, (std::vector<int>{vb::vbInteger, vb::vbInteger}));
}

TEST_F(WorkTableJobs, AnUpgradeThatDoesNotTakeOverLeavesTheConsoleRunning) {
    PopupCommand(Panel("Warning"), "OnlineUpgrade");
    ASSERT_TRUE(fakes.update);
    ASSERT_EQ(fakes.update->calls.size(), 3u);
    EXPECT_EQ(fakes.update->calls[0], "PropsString=ConnectString={" + own->ConnectionString() +
                                          "};UserID=16394;ProductID=R7R008R001;ProductVersion=4.2");
    EXPECT_EQ(fakes.update->calls[2],
              ui::App::Path() + "\\QELMain.exe|tev_retail_stan\\R7R008R001\\update.ini|True");
    EXPECT_TRUE(noExitQuestion.empty());
    EXPECT_TRUE(main->IsLoaded());

    // A component that cannot be created is shown; the console goes on.
    ui::test::Script script;
    ui::script::OnMsgBox("TEVApAutoUpdate.Update", ui::vbOK);
    fakes.updateMissing = true;
    PopupCommand(Panel("Warning"), "OnlineUpgrade");
    EXPECT_TRUE(main->IsLoaded());
}

TEST_F(WorkTableJobs, AnUpgradeThatTakesOverClosesTheMainWindowWithoutItsQuestion) {
    fakes.updateAnswer = true;
    Exec("UPDATE t_MF_TableItem SET FOrderIndex=FOrderIndex*10");
    PopupCommand(Panel("Report"), "OnlineUpgrade");
    EXPECT_EQ(noExitQuestion, std::vector<bool>{true});
    EXPECT_FALSE(main->IsLoaded());
    EXPECT_FALSE(page->IsLoaded());
    // The page closed as ever: its item order is saved.
    EXPECT_EQ(Scalar("SELECT FOrderIndex FROM t_MF_TableItem WHERE FID=1044"), "3");
}

}  // namespace console::worktable::test
