// The application module's cloud view on the console page: it lists the
// account set's apps (reports the app store registered in module 16) and an
// app opens through the page's function road, as a report item does.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QKeyEvent>

#include "accountset/accountset.h"
#include "page_fixture.h"
#include "platform/ui/interaction.h"
#include "platform/ui/small/smallcontrols.h"
#include "report_import/editions.h"
#include "report_import/modbasic.h"

using namespace pagetest;

namespace {

class CloudViewTest : public PageTest {
protected:
    // Registers a report of the app store under an app code, as an import
    // with that code does.
    void RegisterApp(const std::string& appCode, const std::string& caption) {
        report_import::ImportState& s = report_import::State();
        s = report_import::ImportState();
        s.edition = 2;
        s.connText = "ConnectString={" + connection + "};UserName=administrator;UserID=16394";
        s.cn = report_import::modBasic::OpenAccountConnection();
        s.appCode = appCode;
        report_import::ClsRetail().AddRptToModule("", "16", caption, true, appCode);
        report_import::modBasic::CloseConnection(s.cn);
        s = report_import::ImportState();
    }

    QListWidget& List() const {
        auto* list = page->CloudView->widget()->findChild<QListWidget*>();
        if (!list) throw std::runtime_error("the cloud view has no list");
        return *list;
    }
    QLabel& Label() const {
        auto* label = page->CloudView->widget()->findChild<QLabel*>();
        if (!label) throw std::runtime_error("the cloud view has no text");
        return *label;
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> v;
        for (int i = 0; i < List().count(); ++i) v.push_back(List().item(i)->text().toStdString());
        return v;
    }
    // A left click on an app of the list, as the user makes it.
    void ClickApp(int row) {
        QWidget* port = List().viewport();
        const QPoint at = List().visualItemRect(List().item(row)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        }
        ui::test::Process();
    }
};

TEST_F(CloudViewTest, WithoutAppsTheAppCentreSaysSo) {
    ShowPage();
    ClickModule("应用中心");
    ASSERT_TRUE(page->CloudView->CloudShown());
    EXPECT_EQ(page->CloudView->AppCount(), 0);
    EXPECT_EQ(page->CloudView->Text(), "尚未安装应用");
    EXPECT_TRUE(Label().isVisible());
    EXPECT_EQ(Label().text().toStdString(), "尚未安装应用");
    EXPECT_FALSE(List().isVisible());
    ui::test::Screenshot(*main, "app-centre-empty");
}

TEST_F(CloudViewTest, TheAppCentreListsTheRegisteredAppsAndOpensThemThroughTheFunctionRunner) {
    // Rows of module 16 that the page would not show: another application
    // type, and a row placed in no area.
    Exec("insert into t_MF_FuncInfo(FFuncID,FName,FCaption,FClassName,FClassParam,FFuncName) values "
         "(990001,'OTHER','其他版本应用','VOSKClient.Application','VOSKReportLyr.Rpt/OTHER','其他版本应用'),"
         "(990002,'NOAREA','无区域应用','VOSKClient.Application','VOSKReportLyr.Rpt/NOAREA','无区域应用')");
    Exec("insert into t_MF_ModuleFunc(FID,FAppType,FModuleID,FIndex,FFuncID,FShowArea) values "
         "(990001,0,16,1,990001,4),(990002,2,16,2,990002,0)");
    ShowPage();
    ClickModule("应用中心");
    EXPECT_EQ(page->CloudView->Text(), "尚未安装应用");

    // Apps installed while the page is open show the next time the view shows.
    RegisterApp("APPV1", "门店云报表");
    RegisterApp("APPV2", "会员云报表");
    ClickModule("零售管理");
    EXPECT_FALSE(page->CloudView->widget()->isVisible());
    ClickModule("应用中心");
    EXPECT_TRUE(page->CloudView->widget()->isVisible());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"门店云报表", "会员云报表"}));
    EXPECT_TRUE(List().isVisible());
    EXPECT_FALSE(Label().isVisible());
    EXPECT_EQ(page->CloudView->Text(), "");
    // The view lies over the diagram area, right of the module list.
    const QRect area = page->CloudView->widget()->geometry();
    EXPECT_GE(area.left(), Panel("SubFunction").ContentLeft() - 1);
    EXPECT_GT(area.width(), 300);
    // Above the frame the title bar shows through; the apps lie over the frame.
    EXPECT_LT(area.top(), page->dfConsole->widget()->y());
    EXPECT_GE(List().mapTo(page->widget(), QPoint(0, 0)).y(), page->dfConsole->widget()->y());
    ui::test::Screenshot(*main, "app-centre");

    // A click runs the app's function as the page runs a report item: its
    // row goes to the function runner, guarded against a second click.
    ClickApp(0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].key, "APPV1");
    EXPECT_EQ(runs[0].caption, "门店云报表");
    EXPECT_EQ(runs[0].data["FClassName"], "VOSKClient.Application");
    EXPECT_EQ(runs[0].data["FClassParam"], "VOSKReportLyr.Rpt/APPV1");
    EXPECT_EQ(runs[0].data["FFuncName"], "门店云报表");
    EXPECT_EQ(runs[0].data["FModuleID"], "16");
    EXPECT_EQ(runs[0].data["FDetailFuncID"], Scalar("select FDetailFuncID from t_MF_FuncInfo where FName='APPV1'"));
    EXPECT_TRUE(page->tmrOperation->Enabled());
    ClickApp(1);
    EXPECT_EQ(runs.size(), 1u);

    // Enter on the current app opens it too, once the guard has passed.
    ASSERT_TRUE(GuardOver());
    List().setCurrentRow(1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&List(), &enter);
    ui::test::Process();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].key, "APPV2");
    EXPECT_EQ(runs[1].data["FClassParam"], "VOSKReportLyr.Rpt/APPV2");
}

TEST_F(CloudViewTest, AFailingRunIsShownByThePage) {
    RegisterApp("APPV3", "失败云报表");
    runnerFailures = 1;
    ui::test::Script script;
    ui::script::OnMsgBox("无法创建组件：VOSKClient.Application", ui::vbOK);
    ShowPage();
    ClickModule("应用中心");
    ASSERT_EQ(Listed(), std::vector<std::string>{"失败云报表"});
    ClickApp(0);
    EXPECT_EQ(runs.size(), 1u);
}

}  // namespace
