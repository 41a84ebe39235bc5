// The stand-ins that keep no account-set data: shared properties, the client
// cache, the sub-application form object, the language and resource
// loaders, the timer service and the online update, each created by its
// ProgID from the build tree's class registry and called late-bound.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/com/tests/raised.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

namespace fs = std::filesystem;
using com::Args;
using com::Variant;

namespace {

// Each call creates a fresh object, so a test that asks twice for the same ProgID checks what
// separate objects share.
Variant New(const char* progid) { return Variant(com::CreateObject(progid)); }

// ---- shared properties ------------------------------------------------------

TEST(ShareProps, ValuesPerProcessIdAndName) {
    Variant pm = New("QELPropsMgr.ShareProps");
    // The id, the name and the out argument are Variants because com::ByRef needs variables to
    // refer to. The literals in later calls check that arguments passed by value work as well.
    Variant pid = 7001, name = "UserName", removed;
    com::Call(pm, "addproperty", com::ByRef(pid), "UserName", "administrator");
    EXPECT_EQ(com::Call(pm, "GetProperty", com::ByRef(pid), com::ByRef(name)).ToString(), "administrator");
    // Names match without regard to case; another process id sees nothing.
    EXPECT_EQ(com::Call(pm, "GetProperty", 7001, "username").ToString(), "administrator");
    // A miss gives Empty and raises nothing, so a caller has to test the result before using it.
    EXPECT_TRUE(com::Call(pm, "GetProperty", 7002, "UserName").IsEmpty());
    // A second add replaces the value.
    com::Call(pm, "addproperty", 7001, "UserName", "收银员01");
    EXPECT_EQ(com::Call(pm, "GetProperty", 7001, "UserName").ToString(), "收银员01");
    // delproperty hands the removed value back through its third argument.
    EXPECT_TRUE(com::Call(pm, "delproperty", com::ByRef(pid), "UserName", com::ByRef(removed)).ToBool());
    EXPECT_EQ(removed.ToString(), "收银员01");
    EXPECT_TRUE(com::Call(pm, "GetProperty", 7001, "UserName").IsEmpty());
    // With the property already gone, the return value False is the only sign that nothing was
    // deleted.
    EXPECT_FALSE(com::Call(pm, "delproperty", 7001, "UserName", com::ByRef(removed)).ToBool());
}

// The managers share one store, so this test uses process id 7100 to stay clear of the entries
// under 7001 above.
TEST(ShareProps, ObjectsByReferenceAndOneStoreForEveryProductLine) {
    auto helper = trellis::Dictionary::New();
    Variant qel = New("QELPropsMgr.ShareProps");
    com::Call(qel, "addproperty", 7100, "QELLogin", Variant(helper));
    // Another manager object, also of another product line, sees the same object.
    for (const char* progid : {"QELPropsMgr.ShareProps", "TEVPropsMgr.ShareProps", "PAZPropsMgr.ShareProps"}) {
        Variant got = com::Call(New(progid), "GetProperty", 7100, "QELLogin");
        // Same compares object identity, so a store that handed out copies would fail here even if
        // their contents were equal.
        EXPECT_TRUE(vb::Same(got, Variant(helper))) << progid;
    }
    // The key is written through the original pointer after the object was stored. Reading 1 back
    // through the manager proves that the store holds a reference.
    helper->Set("k", 1);
    EXPECT_EQ(com::Call(qel, "GetProperty", 7100, "QELLogin")("k").ToLong(), 1);
}

// ---- client cache -----------------------------------------------------------

TEST(CacheFacade, ItemsByCategoryKeyAndVersion) {
    // The arguments are category, key, value and version for Add, and category, key, default and
    // version for GetItem. The last two of GetItem may be left out.
    Variant c = New("ClientCacheService.CacheFacade");
    com::Call(c, "Add", "1234_Sys_PeriodStringList", "gl", "财务管理：2024年第3期", "v1");
    // Another facade object reaches the same store; names ignore case.
    Variant c2 = New("ClientCacheService.CacheFacade");
    EXPECT_EQ(com::Call(c2, "GetItem", "1234_SYS_periodstringlist", "GL", "", "v1").ToString(), "财务管理：2024年第3期");
    // Without a version the lookup still finds the item that was stored as "v1"; a version is
    // compared only when the caller gives one.
    EXPECT_EQ(com::Call(c2, "GetItem", "1234_Sys_PeriodStringList", "gl").ToString(), "财务管理：2024年第3期");
    // Another version is not this item: the default, or error 5 without one.
    EXPECT_EQ(com::Call(c2, "GetItem", "1234_Sys_PeriodStringList", "gl", "none", "v2").ToString(), "none");
    // The category exists but the key "cg" was never added. The error text has to name the key, so
    // that the failing lookup can be told from others.
    Raised r = RaisedBy([&] { com::Call(c2, "GetItem", "1234_Sys_PeriodStringList", "cg"); });
    EXPECT_EQ(r.number, 5);
    EXPECT_NE(r.description.find("cg"), std::string::npos);

    auto obj = trellis::Dictionary::New();
    com::Call(c, "Add", "1234_Objects", "dict", Variant(obj), "");
    // The default is Nothing, so a miss would come back quietly and fail the identity check
    // instead of raising error 5.
    EXPECT_TRUE(vb::Same(com::Call(c, "GetItem", "1234_Objects", "dict", Variant::Nothing(), ""), Variant(obj)));

    com::Call(c, "RemoveCategory", "1234_sys_periodstringlist");
    // Removing the category took its "gl" item along, so the lookup misses and gives the default
    // False instead of the cached text.
    EXPECT_EQ(com::Call(c, "GetItem", "1234_Sys_PeriodStringList", "gl", false).ToBool(), false);
    // Remove reports whether there was something to remove: the first call finds "dict" under
    // another case, the second finds nothing.
    EXPECT_TRUE(com::Call(c, "Remove", "1234_Objects", "DICT").ToBool());
    EXPECT_FALSE(com::Call(c, "Remove", "1234_Objects", "dict").ToBool());
}

// ---- sub-application form object ---------------------------------------------

TEST(ThisForm, EveryPublishedPropertyRaisesPropertyChanged) {
    Variant f = New("QELVBF.ThisForm");
    // The class id is compared as text, so the braces and the upper-case digits count too.
    EXPECT_EQ(com::ClassIdOf("QELVBF.ThisForm"), "{B46B2699-9105-4443-9646-AE6223145B8D}");
    std::vector<std::string> changed;
    // The handler is attached before the first assignment, because the list must hold every
    // change. The event's first argument is the name of the property.
    f.RawObject()->Advise([&](std::string_view ev, Args& a) {
        if (ev == "PropertyChanged") changed.push_back(a[0].ToString());
    });
    com::Let(f, "Caption", "调价单");
    com::Let(f, "StatusString", "共 3 条");
    auto bar = trellis::Dictionary::New();
    // Object properties are assigned with Set and plain values with Let, and both ways must raise
    // the event. Setting Icon to Nothing counts as a change as well.
    com::Set(f, "ToolBar", Variant(bar));
    com::Set(f, "Icon", Variant::Nothing());
    // The whole vector is compared, so a missing event, a doubled one or a different order fails
    // the test.
    EXPECT_EQ(changed, (std::vector<std::string>{"Caption", "StatusString", "ToolBar", "Icon"}));
    EXPECT_EQ(com::Get(f, "Caption").ToString(), "调价单");
    EXPECT_EQ(com::Get(f, "StatusString").ToString(), "共 3 条");
    EXPECT_TRUE(vb::Same(com::Get(f, "ToolBar"), Variant(bar)));
    EXPECT_TRUE(com::Get(f, "Icon").IsNothing());
    // Assigning text where an object is required raises 13, the Visual Basic type mismatch error.
    EXPECT_EQ(ErrorOf([&] { com::Set(f, "ToolBar", "not an object"); }), 13);
}

TEST(ThisForm, ToolClicksAndBandsGoBackToTheSubApplication) {
    Variant f = New("QELVBF.ZQF");
    std::string clicked, band;
    f.RawObject()->Advise([&](std::string_view ev, Args& a) {
        if (ev == "ToolBarClick") {
            clicked = com::Get(a[0], "Item", "Name").ToString();
            // The second event argument is passed by reference. Writing it here reaches the
            // caller's variable "use", which is checked after the call.
            a[1] = true;   // the sub-application used the tool
        }
        if (ev == "BandOpen") band = com::Get(a[0], "Item", "Name").ToString();
    });
    // A dictionary plays the part of the toolbar tool: the handler reads its name through
    // Item("Name"), which a dictionary answers by key.
    auto tool = trellis::Dictionary::New();
    tool->Set("Name", "tbSave");
    Variant toolV(tool), use = false;
    // The handler's answer comes back twice, as the return value and in "use". It starts as False,
    // so True can only come from the handler.
    EXPECT_TRUE(com::Call(f, "FireToolBarClick", com::ByRef(toolV), com::ByRef(use)).ToBool());
    EXPECT_EQ(clicked, "tbSave");
    EXPECT_TRUE(use.ToBool());
    // The main window calls the first operation by position with the band.
    auto b = trellis::Dictionary::New();
    b->Set("Name", "mnuFile");
    Variant bandV(b);
    Args args;
    // The band goes in by reference, as com::ByRef does for the named calls, because InvokeId
    // takes a ready-made argument list.
    args.AddRef(bandV);
    // Member id 1 is called without a name lookup, so the position of this operation among the
    // object's members is part of its contract and must not move.
    com::InvokeId(f, 1, com::Method, args);
    EXPECT_EQ(band, "mnuFile");
}

// ---- language and resources ----------------------------------------------------

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the directory name keeps test runs that overlap from deleting each
        // other's files.
        dir_ = fs::temp_directory_path() / ("qel-res-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a loader opens it. Each line holds the Chinese text, a tab and the
        // translation; the line starting with # is a comment.
        std::ofstream(dir_ / "M8Base.en.txt") << "# console texts\n信息提示\tPrompt\n主控台\tConsole\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Directory, base name and language together name the file: "M8Base" and "en" lead to
    // M8Base.en.txt in the test directory.
    Variant Loader(const char* language) {
        Variant l = New("M8ResLoader.Loader");
        com::Let(l, "ResDirectory", dir_.string());
        com::Let(l, "ResFileBaseName", "M8Base");
        com::Let(l, "LanguageID", language);
        return l;
    }
    fs::path dir_;
};

TEST_F(Resources, ChineseIsBuiltIn) {
    EXPECT_EQ(com::Get(New("QELLangInfo.LangInfo"), "CurrentLanguage").ToString(), "chs");
    // SetUp writes no file for "chs", so these lookups succeed only because Chinese needs none:
    // each text is its own result, even one that has no translation anywhere.
    Variant l = Loader("chs");
    EXPECT_EQ(com::Call(l, "LoadString", "信息提示").ToString(), "信息提示");
    EXPECT_EQ(com::Call(l, "LoadString2", "没有译文的文本").ToString(), "没有译文的文本");
}

TEST_F(Resources, OtherLanguagesFromTheResourceFile) {
    Variant l = Loader("en");
    EXPECT_EQ(com::Call(l, "LoadString", "信息提示").ToString(), "Prompt");
    EXPECT_EQ(com::Call(l, "LoadString2", "主控台").ToString(), "Console");
    // A text without translation raises, so the caller keeps its own.
    EXPECT_EQ(ErrorOf([&] { com::Call(l, "LoadString", "没有译文的文本"); }), 5);
    // A language without a resource file raises 53 naming the file.
    com::Let(l, "LanguageID", "cht");
    // The changed language takes effect on the same loader object, and the missing file is
    // reported by the lookup, not by the assignment above, which would otherwise end the test.
    Raised r = RaisedBy([&] { com::Call(l, "LoadString", "信息提示"); });
    EXPECT_EQ(r.number, 53);
    EXPECT_NE(r.description.find("M8Base.cht.txt"), std::string::npos);
    // After the failed load, Unload must still run without raising.
    com::Call(l, "Unload");
}

// A form as the loader sees it: a caption and, for the form, its controls.
class FakeControls : public com::Object {
public:
    std::vector<Variant> items;
    // The loader walks the controls by enumeration, so this override is all the collection has to
    // offer.
    std::vector<Variant> Enumerate() override { return items; }
};
// One class serves as form and as control. A control simply keeps its own empty Controls list.
class FakeWindow : public com::Object {
    COM_DECLARE_MEMBERS(FakeWindow)
public:
    explicit FakeWindow(std::string c) : caption(std::move(c)) {}
    std::string caption, font = "Sans";
    com::Ptr<FakeControls> controls = com::New<FakeControls>();
};
const com::Members* FakeWindow::GetMembers() const {
    // The table is built on the first call and shared by all windows, so its handlers get the
    // window as an argument and must not capture one.
    static const com::Members m = com::MakeMembers<FakeWindow>({
        {"Caption", com::PropGet | com::PropLet,
         [](FakeWindow& c, Args& a) -> Variant {
             // Reading and assigning share one handler: no arguments means a read, otherwise
             // Value() holds the assigned text.
             if (a.size() == 0) return c.caption;
             c.caption = a.Value().ToString();
             return Variant();
         }},
        {"Controls", com::PropGet, [](FakeWindow& f, Args&) -> Variant { return f.controls; }},
        {"FontName", com::PropGet | com::PropLet,
         [](FakeWindow& c, Args& a) -> Variant {
             if (a.size() == 0) return c.font;
             c.font = a.Value().ToString();
             return Variant();
         }},
    });
    return &m;
}

TEST_F(Resources, FormCaptionsInTheWantedLanguage) {
    auto form = com::New<FakeWindow>("信息提示");
    auto known = com::New<FakeWindow>("主控台");
    // This caption is missing from the resource file, which makes it the control that has to stay
    // unchanged.
    auto unknown = com::New<FakeWindow>("确定");
    form->controls->items = {Variant(known), Variant(unknown)};
    Variant loader = New("QELFrmRes.FrmResLoader");
    // Chinese: the form keeps its built-in captions and the list is empty.
    Variant list = com::Call(loader, "LoadFrmResStrings", Variant(form), "chs", dir_.string(), "M8Base",
                             Variant::Nothing());
    // An empty list has its upper bound one below its lower bound, so a loop from LBound to UBound
    // does not run.
    EXPECT_EQ(com::Get(list, "UBound").ToLong(), com::Get(list, "LBound").ToLong() - 1);
    EXPECT_EQ(form->caption, "信息提示");
    // English: what the resource file translates, the rest as it was.
    list = com::Call(New("TEVFrmRes.FrmResLoader"), "LoadFrmResStrings", Variant(form), "en", dir_.string(),
                     "M8Base", Variant::Nothing());
    EXPECT_EQ(form->caption, "Prompt");
    EXPECT_EQ(known->caption, "Console");
    EXPECT_EQ(unknown->caption, "确定");
    // Two of the three captions were translated, so the list runs from 0 to 1: the form's own
    // first, then the known control's. The untranslated one leaves no gap.
    ASSERT_EQ(com::Get(list, "UBound").ToLong(), 1);
    EXPECT_EQ(list(Variant(0)).ToString(), "Prompt");
    EXPECT_EQ(list(Variant(1)).ToString(), "Console");
    EXPECT_EQ(ErrorOf([&] { com::Call(loader, "LoadFrmResStrings", Variant(form), "cht", dir_.string(), "M8Base"); }),
              53);
    // The font the forms' Chinese texts are shown in.
    Variant font = com::Call(New("TEVFrmRes.FrmResLoader"), "GetM8FontProps", "chs");
    EXPECT_EQ(font("Font.Name").ToString(), "宋体");
    EXPECT_EQ(font("Font.Charset").ToLong(), 134);
    com::Call(New("TEVFrmRes.FrmResLoader"), "SetFrmFont", Variant(form), "chs");
    // The window started with "Sans", so this value shows that the call really assigned FontName.
    EXPECT_EQ(form->font, "宋体");
}

// ---- timer service and online update ---------------------------------------------

TEST(TimerSrv, RaisesItsTimerUntilStopped) {
    // QCoreApplication keeps references to argc and argv for its whole life, and it outlives this
    // test, so they have to be static.
    static int argc = 1;
    static char name[] = "outside_services_test";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is used. Without one there
    // is no event loop to deliver the ticks.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    Variant t = New("TEVTimerSrv.TimerSrv");
    std::vector<int> ticks;
    t.RawObject()->Advise([&](std::string_view ev, Args& a) {
        if (ev == "Timer") ticks.push_back(a[0].ToLong());
    });
    Variant id = com::Call(t, "StartTimer", 0.02);
    ASSERT_GT(id.ToLong(), 0);
    QElapsedTimer clock;
    clock.start();
    while (ticks.size() < 2) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_GE(ticks.size(), 2u);
    // The event carries the id that StartTimer returned, which lets a handler tell several timers
    // apart.
    EXPECT_EQ(ticks.front(), id.ToLong());
    EXPECT_TRUE(com::Call(t, "StopTimer", com::ByRef(id)).ToBool());
    // Stopping again gives False and raises nothing, since the timer is no longer running.
    EXPECT_FALSE(com::Call(t, "StopTimer", com::ByRef(id)).ToBool());
    const size_t seen = ticks.size();
    // Events are processed for another 100 ms, so that a timer still running would have the chance
    // to add ticks to the count taken above.
    clock.restart();
    while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ticks.size(), seen);
    // An interval of zero is refused with error 5 and starts no timer.
    EXPECT_EQ(ErrorOf([&] { com::Call(t, "StartTimer", 0); }), 5);
}

TEST(AutoUpdate, ReportsNoUpdate) {
    Variant u = New("TEVApAutoUpdate.Update");
    com::Let(u, "PropsString", "ProductID=R7R008R001;ProductVersion=4.2");
    EXPECT_EQ(com::Get(u, "PropsString").ToString(), "ProductID=R7R008R001;ProductVersion=4.2");
    EXPECT_FALSE(com::Call(u, "AppUpdate", "/opt/qel/QELMain.exe", "tev_retail_stan\\R7R008R001\\update.ini", false)
                     .ToBool());
}

// ---- property strings --------------------------------------------------------------

TEST(PropsString, ItemsInTheirOrder) {
    outside::LoginProps p;
    p.connection = "Provider=SQLite;Data Source=/data/demo.db";
    p.userName = "administrator";
    p.userID = 16394;
    p.acctType = "1";
    p.setupType = "0";
    p.uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::string s = outside::BuildPropsString(p);
    // The connection text contains ";", so it is written in braces. SubID and ProductID are not
    // set above and still appear, and DBMS Name is worked out from the provider.
    EXPECT_EQ(s,
              "ConnectString={Provider=SQLite;Data Source=/data/demo.db};UserName=administrator;UserID=16394;"
              "DBMS Name=SQLite;AcctType=1;SetupType=0;SubID=super;UUID=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0;"
              "ProductID=R7R008R001;");
    // Reading takes the braces off again, so the text comes back exactly as it was given.
    EXPECT_EQ(outside::ConnectionText(s), p.connection);
    EXPECT_EQ(outside::PropItem(s, "userid"), "16394");
    EXPECT_EQ(outside::PropItem(s, "DBMS Name"), "SQLite");
    EXPECT_EQ(outside::PropItem(s, "uuid"), p.uuid);
    EXPECT_EQ(outside::PropsUserID(s), 16394);
    // The context text is the same string without the ProductID item and without the closing ";".
    EXPECT_EQ(outside::ContextText(s),
              "ConnectString={Provider=SQLite;Data Source=/data/demo.db};UserName=administrator;UserID=16394;"
              "DBMS Name=SQLite;AcctType=1;SetupType=0;SubID=super;UUID=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // A value with ";" is braced; one that also holds "}" cannot be written.
    p.userName = "a;b";
    EXPECT_EQ(outside::PropItem(outside::BuildPropsString(p), "UserName"), "a;b");
    p.userName = "a;}b";
    // Braced, this value would read {a;}b} and seem to end at the first "}", so building the
    // string raises error 5 instead of writing something that reads back differently.
    EXPECT_EQ(ErrorOf([&] { outside::BuildPropsString(p); }), 5);
    // A user id that is not a number reads as 0.
    EXPECT_EQ(outside::PropsUserID("UserName=x;UserID=abc;"), 0);
    // The ";" inside the braces does not separate items. Otherwise B would end at "{x" and "y}"
    // would become an item of its own.
    EXPECT_EQ(outside::PropItem("A=1;B={x;y};C=3", "C"), "3");
    EXPECT_EQ(outside::PropItem("A=1;B={x;y};C=3", "B"), "x;y");
    // The first of a key given twice; an item without "=" and blanks around
    // keys and values are passed over; a key not there is empty.
    EXPECT_EQ(outside::PropItem("A=1;b= 2 ;B=3", "B"), "2");
    EXPECT_EQ(outside::PropItem("Lone; A = {x;y} ;C=3", "a"), "x;y");
    EXPECT_EQ(outside::PropItem("A=1;B={x;y};C=3", "D"), "");
    // "Lone" and "C" have no "=", and "=4" has no key, so two of the five items remain, in their
    // order and with blanks and braces removed.
    EXPECT_EQ(outside::ParseProps("Lone; A = 1 ;B={x;y};=4;C"),
              (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "x;y"}}));
}

// The DBMS Name is the one of the provider the connection text names, read
// as a connection reads the text (keys and values in any case, the provider
// anywhere in it); the user id stays directly before it.
TEST(PropsString, TheDbmsNameFollowsTheConnection) {
    struct Case {
        const char* connection;
        // This keeps the spelling of the connection text, while dbms below has one fixed spelling:
        // "postgresql" and "Postgres" both become "PostgreSQL". A text that names no provider
        // gives an empty one and counts as SQLite.
        const char* provider;   // as ado::ProviderOf reads it
        const char* dbms;
    };
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/data/demo.db", "SQLite", "SQLite"},
        {"Provider=PostgreSQL;Server=/tmp/pg,5432;Database=acct;User ID=qel", "PostgreSQL", "PostgreSQL"},
        {"provider=postgresql;server=db1;database=acct", "postgresql", "PostgreSQL"},
        {"PROVIDER = POSTGRESQL ;Server=db1;Database=acct", "POSTGRESQL", "PostgreSQL"},
        {"Provider=Postgres;Server=db1;Database=acct", "Postgres", "PostgreSQL"},
        {"Provider='PostgreSQL';Server=db1;Database=acct", "PostgreSQL", "PostgreSQL"},
        {"Server=db1;Database=acct;User ID=qel;Provider=PostgreSQL", "PostgreSQL", "PostgreSQL"},
        // Words in a value name no provider.
        {"Data Source=/data/provider=postgresql.db;Provider=SQLite", "SQLite", "SQLite"},
        {"Data Source=/data/demo.db", "", "SQLite"},
        {"/data/demo.db", "", "SQLite"},
    };
    for (const Case& c : cases) {
        // The trace adds the connection text to each failure, since all the cases share the same
        // check lines.
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(ado::ProviderOf(c.connection), c.provider);
        EXPECT_EQ(ado::OnServer(c.connection), std::string(c.dbms) == "PostgreSQL");
        outside::LoginProps p;
        p.connection = c.connection;
        p.userName = "收银员01";
        p.userID = 16395;
        const std::string s = outside::BuildPropsString(p);
        EXPECT_EQ(outside::PropItem(s, "DBMS Name"), c.dbms);
        // The search text starts and ends with ";", so it matches whole items only and proves that
        // nothing stands between the user id and the DBMS Name.
        EXPECT_NE(s.find(std::string(";UserID=16395;DBMS Name=") + c.dbms + ";"), std::string::npos) << s;
        // Quotes, blanks and key case must survive the round trip, also for a bare path without
        // any "=".
        EXPECT_EQ(outside::ConnectionText(s), c.connection);
    }
}

}  // namespace
