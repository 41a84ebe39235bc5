#include "page_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#ifndef QEL_TEST_SERVER_SET
#include <sqlite3.h>

#include <filesystem>
#endif

#include "accountset/accountset.h"
#include "console/callfunc.h"
#include "console/page/pictures.h"
#include "platform/vb/error.h"
#include "platform/win/process.h"
#include "platform/win/winprops.h"

namespace pagetest {

using com::Variant;

namespace {

void QueryIcons(ado::Connection& cn, const char* sql, std::vector<console::page::IconName>* out) {
    for (auto rs = cn.Execute(sql); !rs->Eof(); rs->MoveNext())
        out->push_back({rs->Value(0).Str(""), rs->Value(1).Str(""), rs->Value(2).ToLong()});
}

#ifdef QEL_TEST_SERVER_SET
const qel::test::PgServer& Server() {
    static const qel::test::PgServer server = [] {
        qel::test::PgServer s;
        std::string why;
        if (!qel::test::TestPgServer(s, why)) throw std::runtime_error(why);
        return s;
    }();
    return server;
}

// The scripts' tables in a database of the cluster, copied for each test;
// dropped when the program ends.
const qel::test::PgDatabase& TemplateDb() {
    static const std::unique_ptr<qel::test::PgDatabase> db = [] {
        auto d = std::make_unique<qel::test::PgDatabase>(Server(), "pagetpl");
        auto cn = com::New<ado::Connection>();
        cn->Open(d->ConnectionText());
        cn->BeginTrans();
        accountset::RunScripts(*cn);
        cn->CommitTrans();
        cn->Close();
        return d;
    }();
    return *db;
}

std::string TemplateConnection() { return TemplateDb().ConnectionText(); }
#else
const std::string& Template() {
    static const std::string path = [] {
        const std::string p = TempDir() + "/template.db";
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        // A scratch file: no journal, no waiting for the disk.
        sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        accountset::RunScripts(db);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

std::string TemplateConnection() { return accountset::ConnectionText(Template()); }
#endif

// The main window's menu bar: Alt+F10 arrives here.
class Bar : public com::Object {
    COM_DECLARE_MEMBERS(Bar)
public:
    std::vector<std::string>* calls = nullptr;
};

const com::Members* Bar::GetMembers() const {
    static const com::Members m = com::MakeMembers<Bar>({
        {"OnKeyUp", com::Method, [](Bar& b, com::Args& a) -> Variant {
             b.calls->push_back("Bar.OnKeyUp:" + a[0].ToString() + "," + a[1].ToString() +
                                (a.IsByRef(0) && a.IsByRef(1) ? " byref" : ""));
             return {};
         }},
    });
    return &m;
}

}  // namespace

const std::string& TempDir() {
    static QTemporaryDir dir;
    static const std::string path = dir.path().toStdString();
    return path;
}

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        const std::string f = TempDir() + "/prog";
        std::vector<console::page::IconName> modules, functions;
        {
            auto cn = com::New<ado::Connection>();
            cn->Open(TemplateConnection());
            QueryIcons(*cn, "SELECT FIconName, FCaption, FModuleID FROM t_MF_SubModule WHERE isnull(FIconName,'')<>''",
                       &modules);
            QueryIcons(*cn,
                       "SELECT f.FImage, f.FCaption, isnull((SELECT min(m.FModuleID) FROM t_MF_ModuleFunc m "
                       "WHERE m.FFuncID=f.FFuncID), 0) FROM t_MF_FuncInfo f WHERE isnull(f.FImage,'')<>''",
                       &functions);
            cn->Close();
        }
        console::page::WritePictureFiles(f, modules, functions);
        return f;
    }();
    return folder;
}

TestAccountSet NewAccountSet() {
    TestAccountSet set;
#ifdef QEL_TEST_SERVER_SET
    set.database = std::make_unique<qel::test::PgDatabase>(Server(), "page", TemplateDb().Name());
    set.connection = set.database->ConnectionText();
#else
    static int n = 0;
    set.file = TempDir() + "/acct" + std::to_string(++n) + ".db";
    std::filesystem::copy_file(Template(), set.file);
    set.connection = accountset::ConnectionText(set.file);
#endif
    return set;
}

trellis::Dictionary& Environment() {
    static com::Ptr<trellis::Dictionary> published = [] {
        auto d = trellis::Dictionary::New();
        win::SetProp(win::GetDesktopWindow(), std::to_string(win::GetCurrentProcessId()),
                     reinterpret_cast<intptr_t>(d.get()));
        return d;
    }();
    return *published;
}

TestMain::TestMain() : MDIForm("MDIMain") {
    Caption("主界面");
    auto bar = com::New<Bar>();
    bar->calls = &calls;
    bar_ = bar;
}

const com::Members* TestMain::GetMembers() const {
    static const com::Members m = com::MakeMembers<TestMain>({
        {"SetToolBar", com::Method, [](TestMain& f, com::Args& a) -> Variant {
             f.calls.push_back(std::string("SetToolBar:") + (a[0].IsNothing() ? "Nothing" : "object"));
             return {};
         }},
        {"SetModuleAndPeriod", com::Method, [](TestMain& f, com::Args& a) -> Variant {
             f.calls.push_back("SetModuleAndPeriod:" + a[0].ToString() + "|" + a[1].ToString() + "|" + a[2].ToString());
             return {};
         }},
        {"Bar", com::PropGet, [](TestMain& f, com::Args&) -> Variant { return Variant(f.bar_.get()); }},
    }, MDIForm::MDIMembers());
    return &m;
}

void PageTest::SetUp() {
    set = NewAccountSet();
    cn = com::New<ado::Connection>();
    cn->Open(connection);

    env = &Environment();
    env->RemoveAll();
    env->Set("AppType", 2);
    env->Set("AppName", "TEV零售版测试");
    env->Set("ISBranch", false);
    env->Set("SVCardShareType", false);
    env->Set("ICClosed", true);
    env->Set("InitClosed", false);

    periods = {{"cg", "采购期间：2024年第3期"}, {"xs", "销售期间：2024年第3期"}, {"cc", "仓存期间：2024年第3期"},
               {"arap", "结算期间：2024年第3期"}, {"gl", "总账期间：2024年第3期"}, {"csh", "初始化期间"},
               {"jc", "基础资料"}, {"ls", "零售期间：2024年第3期"}, {"mc", "会员期间：2024年第3期"}};

    console::page::ConsoleLink link;
    link.closeHelpWindows = [](const std::string& part) { console::CallFunc::CloseHelpWindows(part); };
    link.programFolder = [] { return ProgramFolder(); };
    link.session = [this] {
        console::page::Session s;
        s.connection = cn;
        s.userId = sessionUser;
        s.contextText = "ConnectString={" + connection + "};UserID=" + std::to_string(sessionUser);
        return s;
    };
    link.runFuncItem = [this](ui::frame::ViewItem& item) {
        RunCall call{item.Key(), item.Caption(), {}, {}};
        trellis::Dictionary* d = item.Data();
        for (int i = 1; i <= d->Count(); ++i) call.data[d->Key(i)] = d->ItemAt(i).Str("<Null>");
        call.lastSendTime = Scalar("select FValue from t_SystemProfile where FCategory='IC' and FKey='LastSendTime'");
        runs.push_back(call);
        if (runnerFailures > 0) {
            --runnerFailures;
            vb::Raise(429, "CallFunc", "无法创建组件：" + call.data["FClassName"]);
        }
    };
    link.cachedItem = [this](const std::string& category, const std::string& key) -> Variant {
        auto it = periods.find(key);
        if (category != "Sys_PeriodStringList" || it == periods.end())
            vb::Raise(5, "ZqMain.CacheWrapper", "Could not find cached item \"" + key + "\"!");
        return it->second;
    };
    link.searchKeyWord = [this](const std::string& text) { searches.push_back(text); };
    console::page::SetConsoleLink(link);

    main = com::New<TestMain>();
    main->Move(0, 0, ui::PixelsToTwipsX(1280), ui::PixelsToTwipsY(800));
}

void PageTest::TearDown() {
    if (main && main->IsLoaded()) main->Unload();
    ui::test::Process();
    page = nullptr;
    main = nullptr;
    console::page::SetConsoleLink({});
    if (cn) cn->Close();
    set = TestAccountSet();
}

void PageTest::ShowPage(int userId) {
    sessionUser = userId;
    page = com::New<console::frmMainConsole>();
    page->Show();
    ui::test::Process(20);
}

void PageTest::Exec(const std::string& sql) { cn->Execute(sql); }

std::string PageTest::Scalar(const std::string& sql) {
    com::Ptr<ado::Recordset> rs = cn->Execute(sql);
    if (!rs || rs->State() == 0 || rs->Eof()) return "<no row>";
    return rs->Value(0).Str("<Null>");
}

ui::frame::FramePanel& PageTest::Panel(const char* key) const {
    ui::frame::FramePanel* p = page->dfConsole->Item(key);
    if (!p) throw std::runtime_error(std::string("no panel ") + key);
    return *p;
}

ui::frame::ViewItem& PageTest::ModuleItem(const std::string& caption) const {
    for (const auto& it : Panel("MainFunction").View()->Items()->items())
        if (it->Caption() == caption) return *it;
    throw std::runtime_error("no module " + caption);
}

std::vector<std::string> PageTest::Captions(const char* panel) const {
    std::vector<std::string> v;
    for (const auto& it : Panel(panel).View()->Items()->items()) v.push_back(it->Caption());
    return v;
}

std::vector<std::string> PageTest::Keys(const char* panel) const {
    std::vector<std::string> v;
    for (const auto& it : Panel(panel).View()->Items()->items()) v.push_back(it->Key());
    return v;
}

void PageTest::ClickItem(const char* panel, ui::frame::ViewItem& item) {
    QWidget* w = page->dfConsole->widget();
    ui::frame::FramePanel& p = Panel(panel);
    // Where the item shows: a panel may be scrolled, and a click lands only
    // on what can be seen.
    const int middle = (item.RectTop() + item.RectBottom()) / 2 - p.ScrollTop();
    const int centre = (item.RectLeft() + item.RectRight()) / 2 - p.ScrollLeft();
    ASSERT_TRUE(middle > ui::frame::FramePanel::kTitleHeight && middle < p.ViewHeight()) << item.Caption() << " is not in view";
    ASSERT_TRUE(centre >= 0 && centre < p.ViewWidth()) << item.Caption() << " is not in view";
    const QPoint at(p.ContentLeft() - w->x() + centre, p.ContentTop() - w->y() + middle);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    ui::test::Process();
}

}  // namespace pagetest
