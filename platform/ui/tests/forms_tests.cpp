// Forms: the life of a modal form driven by a test, message boxes answered
// by the script, unanswered questions failing cleanly, QueryUnload, keys,
// late binding and the form's events reaching its sinks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QThread>
#include <QWidget>
#include <algorithm>

#include "platform/com/object.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/host.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"

using namespace ui;

namespace {

// A filter dialog shaped like the report forms: Form_Load fills the
// controls, OK keeps the values and unloads, Cancel only unloads.
class frmFilterTest : public Form {
public:
    frmFilterTest() : Form("frmFilterTest") {
        Caption("过滤条件");
        ClientSize(4800, 2400);
        txtItem = Add<TextBox>("txtItem");
        txtItem->Move(1200, 200, 2000, 300);
        chkStock = Add<CheckBox>("chkStock");
        chkStock->Move(1200, 600, 2000, 300);
        chkStock->Caption("即时库存");
        cboLevelBase = Add<ComboBox>("cboLevelBase");
        cboLevelBase->Move(1200, 1000, 2000, 300);
        cboLevelBase->Style(vbComboDropdownList);
        cmdOK = Add<CommandButton>("cmdOK");
        cmdOK->Move(2400, 1900, 1080, 315);
        cmdOK->Caption("确定(&O)");
        cmdOK->Default(true);
        cmdCancel = Add<CommandButton>("cmdCancel");
        cmdCancel->Move(3600, 1900, 1080, 315);
        cmdCancel->Caption("取消(&C)");
        cmdCancel->Cancel(true);
        cmdOK->Click = [this] { cmdOK_Click(); };
        cmdCancel->Click = [this] { Unload(); };
        chkStock->Click = [this] { log.push_back("chkStock_Click"); };
    }
    com::Ptr<TextBox> txtItem;
    com::Ptr<CheckBox> chkStock;
    com::Ptr<ComboBox> cboLevelBase;
    com::Ptr<CommandButton> cmdOK, cmdCancel;
    std::vector<std::string> log;
    bool OK = false;
    std::string item;
    int stock = -1;
    int levelBase = -1;
    int RptID = 0;
    bool allowClose = true;

protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<frmFilterTest>({
            {"RptID", com::PropGet, [](frmFilterTest& f, com::Args&) -> com::Variant { return f.RptID; }},
            {"RptID", com::PropLet, [](frmFilterTest& f, com::Args& a) -> com::Variant { f.RptID = a.Value().ToLong(); return {}; }},
        }, BaseMembers());
        return &m;
    }

private:
    void Form_Load() override {
        log.push_back("Load");
        cboLevelBase->AddItem("分店");
        cboLevelBase->ItemData(cboLevelBase->NewIndex(), 5);
        cboLevelBase->AddItem("商品类别");
        cboLevelBase->ItemData(cboLevelBase->NewIndex(), 1);
        cboLevelBase->ListIndex(0);
        chkStock->Value(vbChecked);
    }
    void Form_Activate() override { log.push_back("Activate"); }
    void Form_QueryUnload(int& Cancel, int& UnloadMode) override {
        log.push_back("QueryUnload " + std::to_string(UnloadMode));
        if (!allowClose) Cancel = 1;
    }
    void Form_Unload(int&) override { log.push_back("Unload"); }
    void cmdOK_Click() {
        OK = true;
        item = txtItem->Text();
        stock = chkStock->Value();
        levelBase = cboLevelBase->ItemData(cboLevelBase->ListIndex());
        Unload();
    }
};

bool IsLoadedForm(Form* f) {
    auto forms = Forms();
    return std::any_of(forms.begin(), forms.end(), [f](const FormPtr& p) { return p.get() == f; });
}

TEST(ModalForm, DrivenByTheTestFromLoadToUnload) {
    test::Script script;
    auto f = com::New<frmFilterTest>();
    bool ran = false;
    script::OnModalAs<frmFilterTest>("frmFilterTest", [&](frmFilterTest& form) {
        ran = true;
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(form.IsModal());
        EXPECT_TRUE(IsLoadedForm(&form));
        test::Type(*form.txtItem, "A001");
        test::Click(*form.chkStock);
        form.cboLevelBase->ListIndex(1);
        test::Screenshot(form, "filled");
        test::Click(*form.cmdOK);
    });
    f->Show(vbModal);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(f->OK);
    EXPECT_EQ(f->item, "A001");
    EXPECT_EQ(f->stock, vbUnchecked);
    EXPECT_EQ(f->levelBase, 1);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(IsLoadedForm(f.get()));
    // The check box ticked by Form_Load raises Click before the form is active.
    std::vector<std::string> expected = {"Load", "chkStock_Click", "Activate", "chkStock_Click", "QueryUnload 1", "Unload"};
    EXPECT_EQ(f->log, expected);
    ASSERT_FALSE(script::Messages().empty());
    EXPECT_EQ(script::Messages().back().kind, "Modal");
    EXPECT_TRUE(script::Messages().back().scripted);
}

TEST(ModalForm, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    test::Script script;
    auto f = com::New<frmFilterTest>();
    script::OnModalAs<frmFilterTest>("frmFilterTest", [](frmFilterTest& form) {
        test::Type(*form.txtItem, "B2{ENTER}");
    });
    f->Show(vbModal);
    EXPECT_TRUE(f->OK);
    EXPECT_EQ(f->item, "B2");

    auto g = com::New<frmFilterTest>();
    script::OnModalAs<frmFilterTest>("frmFilterTest", [](frmFilterTest& form) {
        test::Type(*form.txtItem, "C3{ESC}");
    });
    g->Show(vbModal);
    EXPECT_FALSE(g->OK);
    EXPECT_FALSE(g->IsLoaded());
}

// A window whose work runs in its activation and which closes itself, as
// the progress window does: no script is needed and nothing fails.
class frmBusy : public Form {
public:
    frmBusy() : Form("frmBusy") {}
    int steps = 0;
private:
    void Form_Activate() override {
        steps = 3;
        DoEvents();
        Unload();
    }
};

TEST(ModalForm, AFormThatClosesItselfInActivateNeedsNoScript) {
    test::Script script;
    test::CaptureFailures failures;
    auto f = com::New<frmBusy>();
    f->Show(vbModal);
    EXPECT_EQ(f->steps, 3);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_TRUE(failures.Failures().empty());
}

// A progress window whose work in its activation takes long (a big report
// on a busy machine) and keeps the events flowing meanwhile: however long it
// takes, the form is not taken for one the test left unanswered.
class frmLongBusy : public Form {
public:
    frmLongBusy() : Form("frmLongBusy") {}
    int rounds = 0;
private:
    void Form_Activate() override {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1500) {
            ++rounds;
            DoEvents();
            QThread::msleep(5);
        }
        Unload();
    }
};

TEST(ModalForm, AFormWhoseActivationTakesLongIsNotTakenForAnUnansweredOne) {
    test::Script script;
    test::CaptureFailures failures;
    auto f = com::New<frmLongBusy>();
    f->Show(vbModal);
    EXPECT_GT(f->rounds, 0);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_TRUE(failures.Failures().empty()) << failures.Failures().front();
}

TEST(ModalForm, UnansweredModalFormFailsWithItsNameAndDoesNotHang) {
    test::CaptureFailures failures;
    auto f = com::New<frmFilterTest>();
    f->Show(vbModal);
    ASSERT_EQ(failures.Failures().size(), 1u);
    EXPECT_NE(failures.Failures()[0].find("frmFilterTest"), std::string::npos);
    EXPECT_FALSE(f->Visible());
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->Unload());
}

TEST(ModalForm, ScriptThatLeavesTheFormOpenFails) {
    test::CaptureFailures failures;
    auto f = com::New<frmFilterTest>();
    script::OnModal("frmFilterTest", [](Form&) {});
    f->Show(vbModal);
    ASSERT_EQ(failures.Failures().size(), 1u);
    EXPECT_NE(failures.Failures()[0].find("still open"), std::string::npos);
    f->Unload();
    script::Reset();
}

TEST(ModalForm, ShowingAVisibleFormModallyRaises400) {
    auto f = com::New<frmFilterTest>();
    f->Show();
    try {
        f->Show(vbModal);
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 400);
    }
    f->Unload();
}

// ---------------------------------------------------------------- message boxes

struct MsgCase {
    const char* text;
    int flags;
    int answer;
};

TEST(MessageBox, AnsweredByTheScript) {
    const MsgCase cases[] = {
        {"是否确认退出系统？", vbYesNo | vbQuestion, vbNo},
        {"是否确认退出系统？", vbYesNo | vbQuestion, vbYes},
        {"设置成功，点击确定立即重新登录。", vbOKCancel | vbInformation, vbCancel},
        {"保存修改吗？", vbYesNoCancel, vbCancel},
        {"无法连接服务器", vbRetryCancel | vbCritical, vbRetry},
        {"该功能在启用账套后才可使用。", vbOKOnly, vbOK},
    };
    for (const MsgCase& c : cases) {
        test::Script script;
        script::OnMsgBox(c.text, c.answer);
        EXPECT_EQ(MsgBox(c.text, c.flags, "信息提示"), c.answer) << c.text;
        ASSERT_EQ(script::Messages().size(), 1u);
        const ShownMessage& m = script::Messages()[0];
        EXPECT_EQ(m.kind, "MsgBox");
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.title, "信息提示");
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_TRUE(m.scripted);
    }
}

TEST(MessageBox, MatchesPartOfTheTextAndCountsUses) {
    test::Script script;
    script::OnMsgBox("从工作台中删除", vbYes, 2);
    EXPECT_EQ(MsgBox("是否确认将【凭证录入】从工作台中删除？", vbYesNo + vbQuestion, "Orvane提示"), vbYes);
    EXPECT_EQ(MsgBox("是否确认将【报表】从工作台中删除？", vbYesNo + vbQuestion, "Orvane提示"), vbYes);
    EXPECT_TRUE(script::Unused().empty());
}

TEST(MessageBox, UnansweredMessageBoxFailsWithItsTextAndAnswersLikeACancel) {
    struct Case {
        int flags;
        int answer;
    } cases[] = {{vbYesNo, vbNo}, {vbOKCancel, vbCancel}, {vbYesNoCancel, vbCancel}, {vbOKOnly, vbOK},
                 {vbAbortRetryIgnore, vbAbort}};
    for (const Case& c : cases) {
        test::CaptureFailures failures;
        EXPECT_EQ(MsgBox("日志记录太多将影响操作性能。", c.flags, "信息提示"), c.answer);
        ASSERT_EQ(failures.Failures().size(), 1u);
        EXPECT_NE(failures.Failures()[0].find("日志记录太多将影响操作性能。"), std::string::npos);
    }
}

TEST(MessageBox, AnAnswerThatIsNoButtonOfTheBoxFails) {
    test::CaptureFailures failures;
    script::OnMsgBox("继续", vbYes);
    EXPECT_EQ(MsgBox("继续吗", vbOKCancel), vbCancel);
    EXPECT_EQ(failures.Failures().size(), 1u);
    script::Reset();
}

TEST(MessageBox, TitleDefaultsToTheApplicationTitle) {
    test::Script script;
    App::Title("零售管理");
    script::OnMsgBox("完成", vbOK);
    MsgBox("完成");
    EXPECT_EQ(script::Messages().at(0).title, "零售管理");
    App::Title("");
}

TEST(MessageHelper, ShowsTextsAsksAndShowsErrors) {
    test::Script script;
    script::OnMsgBox("对不起，您没有相应的权限！", vbOK);
    script::OnMsgBox("是否确认退出", vbYes);
    script::OnMsgBox("是否确认退出", vbNo);
    script::OnMsgBox("组件类型错误", vbOK);
    MessageHelper::ShowText("对不起，您没有相应的权限！");
    EXPECT_TRUE(MessageHelper::AskYesNo("是否确认退出零售管理？"));
    EXPECT_FALSE(MessageHelper::AskYesNo("是否确认退出零售管理？"));
    MessageHelper::ShowError(vb::Error(5, "ZQMain.CallFunc", "组件类型错误,请确认是否支持IBizConsole接口."));
    const auto& m = script::Messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[1].flags, vbYesNo | vbQuestion);
    EXPECT_NE(m[3].text.find("组件类型错误,请确认是否支持IBizConsole接口."), std::string::npos);
    EXPECT_NE(m[3].text.find("5"), std::string::npos);
    EXPECT_NE(m[3].text.find("ZQMain.CallFunc"), std::string::npos);
    EXPECT_EQ(m[3].flags & 0x70, vbCritical);
}

// The data-access objects' English texts and a missing component's class
// are not what a user reads: the error box says in Chinese what failed, and
// a Chinese text of the same number passes as it is.
TEST(MessageHelper, ErrorsAreToldInChineseWithoutClassNames) {
    const struct {
        vb::Error error;
        const char* text;
        const char* source;
    } cases[] = {
        {vb::Error(3704, "CreateSubItem", "Operation is not allowed when the object is closed."),
         "账套连接或记录集已经关闭，不能执行该操作。", "CreateSubItem"},
        {vb::Error(3021, "ADODB.Recordset",
                   "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires "
                   "a current record."),
         "没有当前记录：已在记录集的开头或末尾，或当前记录已被删除。", "数据访问"},
        {vb::Error(3265, "ADODB.Fields",
                   "Item cannot be found in the collection corresponding to the requested name or ordinal."),
         "在集合中找不到与所要求的名称或序号对应的项目。", "数据访问"},
        {vb::Error(3001, "ADODB.Recordset",
                   "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another (Sort)."),
         "参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。", "数据访问"},
        {vb::Error(429, "QELBaseSys.Application", "ActiveX 部件不能创建对象: QELBaseSys.Application (class not registered)"),
         "无法创建该功能所需的部件：该部件没有安装或不可用。", ""},
        {vb::Error(3704, "frmMainConsole", "账套连接已断开。"), "账套连接已断开。", "frmMainConsole"},
        {vb::Error(429, "QELMain", "ActiveX 部件不能创建对象"), "ActiveX 部件不能创建对象", "QELMain"},
    };
    for (const auto& c : cases) {
        const auto [text, source] = MessageHelper::ErrorWords(c.error);
        EXPECT_EQ(text, c.text) << c.error.Description();
        EXPECT_EQ(source, c.source) << c.error.Description();
    }
    test::Script script;
    script::OnMsgBox("已经关闭", vbOK);
    MessageHelper::ShowError(cases[0].error);
    ASSERT_EQ(script::Messages().size(), 1u);
    EXPECT_EQ(script::Messages()[0].text, "账套连接或记录集已经关闭，不能执行该操作。\r\n\r\n错误号：3704\r\n来源：CreateSubItem");
}

TEST(MessageHelper, FileExistsAcceptsBackslashes) {
    std::string dir = App::Path();
    std::string exe = App::EXEName();
    EXPECT_TRUE(MessageHelper::FileExists(dir + "\\" + exe));
    EXPECT_FALSE(MessageHelper::FileExists(dir + "\\Graphics\\SkinFile\\tev.jpg"));
    EXPECT_FALSE(MessageHelper::FileExists(dir));   // a folder is no file
}

TEST(InputBox, AnsweredOrCancelledByTheScript) {
    test::Script script;
    script::OnInputBox("方案名", std::string("方案1"));
    script::OnInputBox("方案名", std::nullopt);
    EXPECT_EQ(InputBox("请输入方案名：", "图表"), "方案1");
    EXPECT_EQ(InputBox("请输入方案名：", "图表", "默认"), "");
}

// ---------------------------------------------------------------- QueryUnload

TEST(QueryUnload, CancelKeepsTheFormOpenWhateverCloseIt) {
    auto f = com::New<frmFilterTest>();
    f->allowClose = false;
    f->Show();
    test::Process();
    EXPECT_FALSE(f->widget()->close());   // the close box
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(f->Unload());            // Unload by code
    EXPECT_TRUE(f->IsLoaded());
    f->allowClose = true;
    EXPECT_TRUE(f->widget()->close());
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_FALSE(f->Visible());
    std::vector<std::string> tail(f->log.end() - 4, f->log.end());
    std::vector<std::string> expected = {"QueryUnload 0", "QueryUnload 1", "QueryUnload 0", "Unload"};
    EXPECT_EQ(tail, expected);
}

TEST(QueryUnload, ReachesTheFormsSinksWithCancelByReference) {
    auto f = com::New<frmFilterTest>();
    std::vector<std::string> events;
    int cookie = f->Advise([&](std::string_view ev, com::Args& a) {
        events.emplace_back(ev);
        if (ev == "QueryUnload") a[0] = com::Variant(1);   // a holder "with events" refuses
    });
    f->Show();
    EXPECT_FALSE(f->Unload());
    EXPECT_TRUE(f->IsLoaded());
    f->Unadvise(cookie);
    EXPECT_TRUE(f->Unload());
    EXPECT_NE(std::find(events.begin(), events.end(), "Load"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "QueryUnload"), events.end());
}

// ---------------------------------------------------------------- keys

// Key preview as the filter switch uses it: Enter moves to the next field,
// an apostrophe never reaches a text box.
class frmKeys : public Form {
public:
    frmKeys() : Form("frmKeys") {
        KeyPreview(true);
        ClientSize(4000, 1500);
        txt1 = Add<TextBox>("txt1");
        txt1->Move(100, 100, 2000, 300);
        txt2 = Add<TextBox>("txt2");
        txt2->Move(100, 500, 2000, 300);
        txt1->KeyDown = [this](int& KeyCode, int&) { controlKeys.push_back(KeyCode); };
    }
    com::Ptr<TextBox> txt1, txt2;
    std::vector<int> formKeys, controlKeys;
private:
    void Form_KeyDown(int& KeyCode, int&) override {
        formKeys.push_back(KeyCode);
        if (KeyCode == 13) SendKeys("{TAB}");
        if (KeyCode == 112) KeyCode = 0;   // F1 stays with the form
    }
    void Form_KeyPress(int& KeyAscii) override {
        if (KeyAscii == 13 || KeyAscii == 39) KeyAscii = 0;
    }
};

TEST(Keys, FormSeesKeysFirstAndCanSwallowThem) {
    auto f = com::New<frmKeys>();
    f->Show();
    test::Process();
    test::Type(*f->txt1, "a'b");
    EXPECT_EQ(f->txt1->Text(), "ab");
    SendKeys("{F1}", true);
    ASSERT_FALSE(f->formKeys.empty());
    EXPECT_EQ(f->formKeys.back(), 112);
    EXPECT_EQ(std::count(f->controlKeys.begin(), f->controlKeys.end(), 112), 0);
    SendKeys("{ENTER}", true);
    test::Process();
    EXPECT_EQ(f->ActiveControl(), f->txt2.get());
    f->Unload();
}

TEST(Keys, SendKeysHomeShiftEndSelectsTheWholeText) {
    auto f = com::New<frmKeys>();
    f->Show();
    test::Process();
    f->txt2->Text("1234567");
    f->txt2->SetFocus();
    test::Process();
    f->txt2->SelStart(3);
    SendKeys("{HOME}+{END}", true);
    EXPECT_EQ(f->txt2->SelStart(), 0);
    EXPECT_EQ(f->txt2->SelLength(), 7);
    EXPECT_EQ(f->txt2->SelText(), "1234567");
    f->Unload();
}

TEST(Keys, UnknownKeyNameRaises5) {
    try {
        SendKeys("{NOSUCHKEY}");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 5);
    }
}

// ---------------------------------------------------------------- late binding

TEST(LateBinding, FormMembersAndControlsByName) {
    auto f = com::New<frmFilterTest>();
    com::Variant v(static_cast<com::Object*>(f.get()));
    com::Let(v, "RptID", 302);
    EXPECT_EQ(f->RptID, 302);
    EXPECT_EQ(com::Get(v, "rptid").ToLong(), 302);
    com::Let(v, "Caption", "库存查询");
    EXPECT_EQ(f->Caption(), "库存查询");
    com::Variant chk = com::Get(v, "chkStock");
    ASSERT_TRUE(chk.IsObject());
    com::Let(chk, "Value", 1);
    EXPECT_EQ(f->chkStock->Value(), 1);
    EXPECT_EQ(com::Get(chk, "Name").ToString(), "chkStock");
    EXPECT_EQ(com::Get(chk, "").ToLong(), 1);   // Value is the default member
    try {
        com::Get(chk, "Index");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 343);
    }
    try {
        com::Get(v, "NoSuchMember");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 438);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- hiding, activation, errors

// A dialog that only hides itself, as the frozen-column dialog does: the
// caller reads its values and unloads it.
class frmHides : public Form {
public:
    frmHides() : Form("frmHides") {
        cmdOK = Add<CommandButton>("cmdOK");
        cmdOK->Click = [this] {
            lColumnNumber = 3;
            Hide();
        };
    }
    com::Ptr<CommandButton> cmdOK;
    int lColumnNumber = -1;
    int activations = 0;
private:
    void Form_Activate() override { ++activations; }
};

TEST(ModalForm, HideEndsTheModalShowAndKeepsTheFormLoaded) {
    test::Script script;
    auto f = com::New<frmHides>();
    script::OnModalAs<frmHides>("frmHides", [](frmHides& form) { test::Click(*form.cmdOK); });
    f->Show(vbModal);
    EXPECT_EQ(f->lColumnNumber, 3);
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(f->activations, 1);
    f->Unload();
}

TEST(Activation, ShowingAFormActivatesItAndDeactivatesThePrevious) {
    auto a = com::New<frmHides>();
    auto b = com::New<frmFilterTest>();
    a->Show();
    test::Process();
    EXPECT_EQ(a->activations, 1);
    EXPECT_EQ(ActiveForm(), a.get());
    b->Show();
    test::Process();
    EXPECT_EQ(ActiveForm(), b.get());
    EXPECT_EQ(std::count(b->log.begin(), b->log.end(), "Activate"), 1);
    b->Unload();
    a->SetFocus();
    test::Process();
    EXPECT_EQ(a->activations, 2);
    a->Unload();
}

TEST(Errors, AnErrorInAHandlerTheUserStartedIsReported) {
    test::CaptureFailures failures;
    auto f = com::New<frmHides>();
    f->cmdOK->Click = [] { vb::Raise(-7000, "QELMRetailRpt.ReportData.GetRptData", "日期范围有误"); };
    f->Show();
    test::Process();
    test::Click(*f->cmdOK);
    ASSERT_EQ(failures.Failures().size(), 1u);
    EXPECT_NE(failures.Failures()[0].find("日期范围有误"), std::string::npos);
    // Raised by code, the same error reaches the code that raised the event.
    EXPECT_THROW(f->cmdOK->Value(true), vb::Error);
    f->Unload();
}

// ---------------------------------------------------------------- global helpers

TEST(Helpers, MousePointerClipboardAndColours) {
    Screen::MousePointer(vbHourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(Screen::MousePointer(), vbHourglass);
    Screen::MousePointer(vbDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Clipboard::SetText("&[FTitle1]|&[FTitle2]");
    EXPECT_EQ(Clipboard::GetText(), "&[FTitle1]|&[FTitle2]");
    Clipboard::Clear();
    EXPECT_EQ(Clipboard::GetText(), "");

    EXPECT_EQ(RGB(194, 199, 206), 0xCEC7C2);
    EXPECT_EQ(RGB(300, -1, 0), 0x0000FF);
    EXPECT_EQ(QBColor(12), 0x0000FF);
    EXPECT_THROW(QBColor(16), vb::Error);
    EXPECT_FALSE(App::Path().empty());
    EXPECT_EQ(App::EXEName(), "ui_tests");
}

// ---------------------------------------------------------------- controls added at run time

class Greeter : public virtual com::Object, public Hostable {
public:
    QWidget* CreateHostWidget(QWidget* parent) override { return new QLabel("子系统", parent); }
    std::string TypeName() const override { return "Greeter"; }
    int shows = 0;
protected:
    const com::Members* GetMembers() const override {
        static const com::Members m = com::MakeMembers<Greeter>({
            {"Show", com::Method, [](Greeter& g, com::Args&) -> com::Variant { ++g.shows; return true; }},
        });
        return &m;
    }
};

TEST(HostedControls, AddedByTheFormStartInvisibleAndForwardTheirMembers) {
    auto f = com::New<frmHides>();
    auto g = com::Ptr<Greeter>(new Greeter());
    com::Ptr<HostedControl> c = f->AddHosted(g, "Control");
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(f->FindControl("control"), c.get());
    com::Variant ext(static_cast<com::Object*>(c.get()));
    com::Let(ext, "Visible", true);
    EXPECT_TRUE(c->Visible());
    com::Call(ext, "Move", 0, 0, 3000, 2000);
    EXPECT_EQ(c->Width(), 3000);
    EXPECT_TRUE(com::Call(com::Get(ext, "Object"), "Show").ToBool());
    EXPECT_TRUE(com::Call(ext, "Show").ToBool());   // a name the container lacks reaches the object
    EXPECT_EQ(g->shows, 2);
    f->RemoveControl("Control");
    EXPECT_EQ(f->FindControl("Control"), nullptr);
    try {
        f->RemoveControl("cmdOK");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 730);
    }
    auto plain = com::Ptr<com::Object>(new frmHides());
    EXPECT_THROW(f->AddHosted(plain, "Other"), vb::Error);
    EXPECT_EQ(f->FindControl("Other"), nullptr);
}

}  // namespace

namespace {

class frmBadLoad : public Form {
public:
    frmBadLoad() : Form("frmBadLoad") {}
private:
    void Form_Load() override { vb::Raise(429, "frmSub", vb::ErrorText(429) + ": " + std::string("QELVBF.ZQF")); }
};

TEST(Load, AnErrorInFormLoadReachesTheCallerAndLeavesNoLoadedForm) {
    auto f = com::New<frmBadLoad>();
    try {
        f->Show();
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 429);
    }
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_FALSE(f->Visible());
    EXPECT_FALSE(IsLoadedForm(f.get()));
}

}  // namespace

// Qt's stock dialogs stand for the system's common dialogs, which speak the
// system's (Chinese) language like every other text of the program.
TEST(StockDialogs, SpeakChinese) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* name = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(name, nullptr);
    EXPECT_NE(name->text(), QStringLiteral("File &name:"));
    EXPECT_TRUE(name->text().contains(QStringLiteral("文件"))) << name->text().toStdString();
    EXPECT_TRUE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview").contains(QStringLiteral("打印")));
}
