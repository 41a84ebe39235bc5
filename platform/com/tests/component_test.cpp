// A real component library (QelTestComp), registered into the build tree's
// class registry by regsvr, created by ProgID and used late-bound and through
// its interfaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>

#include "platform/com/component.h"
#include "platform/com/factory.h"
#include "platform/com/library.h"
#include "platform/com/tests/raised.h"
#include "platform/com/tests/testcomp.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"
#include "platform/win/registry.h"

namespace fs = std::filesystem;
using com::Args;
using com::Variant;

namespace {

Variant Widget() { return Variant(com::CreateObject("QelTestComp.Widget")); }

TEST(Component, CreatedThroughTheClassRegistry) {
    const std::string clsid = com::ClassIdOf("QelTestComp.Widget");
    ASSERT_FALSE(clsid.empty());
    auto server = win::RegQueryValue(win::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "");
    ASSERT_TRUE(server);
    EXPECT_EQ(fs::canonical(server->ToString()), fs::canonical(TESTCOMP_LIBRARY));
    // A fixed class id is registered as given.
    EXPECT_EQ(com::ClassIdOf("qeltestcomp.PART"), "{0B6A5D2E-6C1F-4E7B-9D3A-1F2E3D4C5B6A}");

    Variant w = Widget();
    EXPECT_EQ(w.RawObject()->TypeName(), "Widget");
    Variant w2 = com::CreateObject("qeltestcomp.widget");   // ProgIDs ignore case
    EXPECT_FALSE(vb::Same(w, w2));
}

TEST(Component, IdentityAcrossCalls) {
    Variant w = Widget();
    Variant a = com::Get(w, "Part"), b = com::Get(w, "part");
    EXPECT_TRUE(vb::Same(a, b));
    com::Let(a, "Label", "changed");
    EXPECT_EQ(com::Get(b, "Label").ToString(), "changed");
    // Set stores the object itself, not a copy.
    com::Set(w, "Target", a);
    EXPECT_TRUE(vb::Same(com::Get(w, "Target"), a));
}

TEST(Component, QueryInterface) {
    Variant w = Widget();
    auto greeter = com::QueryInterface<ITestGreeter>(w);
    ASSERT_TRUE(greeter);
    EXPECT_EQ(greeter->Greet("shop"), "hello shop");
    EXPECT_EQ(static_cast<com::Object*>(greeter.get()), w.RawObject().get());
    EXPECT_FALSE(com::QueryInterface<ITestUnrelated>(w));
    EXPECT_FALSE(com::QueryInterface<ITestGreeter>(com::Get(w, "Part")));
    EXPECT_FALSE(com::QueryInterface<ITestGreeter>(Variant("text")));
}

TEST(Component, LateBoundGetLetSetAndMethods) {
    Variant w = Widget();
    com::Let(w, "VALUE", 5);
    EXPECT_EQ(com::Get(w, "value").ToLong(), 5);
    EXPECT_EQ(com::Call(w, "greet", "x").ToString(), "hello x");
    // Missing: the step defaults to 1, given or omitted alike.
    EXPECT_EQ(com::Call(w, "Bump").ToLong(), 6);
    EXPECT_EQ(com::Call(w, "Bump", Variant::Missing()).ToLong(), 7);
    EXPECT_EQ(com::Call(w, "Bump", 10).ToLong(), 17);
    // The default member, read and written without a name.
    Args none;
    EXPECT_EQ(com::Invoke(w, "", com::PropGet, none).ToLong(), 17);
    Args let = Args::Of(3);
    com::Invoke(w, "", com::PropLet, let);
    EXPECT_EQ(com::Get(w, "Value").ToLong(), 3);
}

TEST(Component, ByReferenceArgumentsWriteBack) {
    Variant w = Widget();
    Variant n = 21, count = 0;
    com::Call(w, "Twice", com::ByRef(n), com::ByRef(count));
    EXPECT_EQ(n.ToLong(), 42);
    EXPECT_EQ(count.ToLong(), 1);
    com::Call(w, "Twice", n);   // by value: the caller's variable stays
    EXPECT_EQ(n.ToLong(), 42);

    // The callee replaces the caller's dictionary; the old object is untouched.
    auto old = trellis::Dictionary::New();
    old->Set("Old", 1);
    Variant d = old;
    com::Call(w, "Refill", com::ByRef(d));
    ASSERT_TRUE(d.IsObject());
    EXPECT_FALSE(vb::Same(d, Variant(old)));
    EXPECT_TRUE(d(Variant("filled")).ToBool());
    EXPECT_TRUE(old->Exists("old"));
    EXPECT_FALSE(old->Exists("Filled"));
}

TEST(Component, ArgumentsOfPropertyReachItsDictionary) {
    Variant w = Widget();
    Args let = Args::Of("Name", "库存余额表");
    com::Invoke(w, "Property", com::PropLet, let);
    EXPECT_EQ(com::Get(w, "property", "NAME").ToString(), "库存余额表");
    EXPECT_EQ(com::Call(com::Get(w, "Property"), "GetValue", "ShowChart", 0).ToLong(), 0);
}

TEST(Component, MissingMemberIs438AndInnerErrorsStayTheirOwn) {
    Variant w = Widget();
    Raised missing = RaisedBy([&] { com::Call(w, "PackMenuInfo"); });
    EXPECT_EQ(missing.number, 438);
    EXPECT_EQ(missing.source, "Widget");
    Raised inner = RaisedBy([&] { com::Call(w, "Fail"); });
    EXPECT_EQ(inner.number, 1004);
    EXPECT_EQ(inner.source, "QelTestComp.Widget");
    EXPECT_EQ(inner.description, "the widget failed inside");
    // A guarded optional call can tell the two apart.
    EXPECT_TRUE(w.RawObject()->HasMember("FAIL"));
    EXPECT_FALSE(w.RawObject()->HasMember("PackMenuInfo"));
}

TEST(Component, EventHandlerCancels) {
    Variant w = Widget();
    std::vector<long> seen;
    const int cookie = w.RawObject()->Advise([&](std::string_view ev, Args& a) {
        if (ev != "BeforeChange") return;
        seen.push_back(a[0].ToLong());
        if (a[0].ToLong() < 0) a[1] = true;   // Cancel
    });
    EXPECT_TRUE(com::Call(w, "Change", 8).ToBool());
    EXPECT_FALSE(com::Call(w, "Change", -1).ToBool());
    EXPECT_EQ(com::Get(w, "Value").ToLong(), 8);
    w.RawObject()->Unadvise(cookie);
    EXPECT_TRUE(com::Call(w, "Change", -2).ToBool());
    EXPECT_EQ(com::Get(w, "Value").ToLong(), -2);
    EXPECT_EQ(seen, (std::vector<long>{8, -1}));
}

TEST(Component, CreationFailuresRaise429NamingTheProgID) {
    struct Case { const char* progid; const char* detail; };
    const Case cases[] = {
        {"QelTestComp.Nope", "not registered"},
        {"QelTestComp.Broken", "no memory for the broken class"},
        {"", ""},
    };
    for (const auto& c : cases) {
        Raised e = RaisedBy([&] { com::CreateObject(c.progid); });
        EXPECT_EQ(e.number, 429) << c.progid;
        EXPECT_NE(e.description.find(c.progid), std::string::npos) << e.description;
        EXPECT_NE(e.description.find(c.detail), std::string::npos) << e.description;
    }
}

TEST(Component, ServersOtherThanThisComputerAreRefused) {
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    for (const char* here : {"", ".", "localhost", "LOCALHOST", static_cast<const char*>(host)})
        EXPECT_TRUE(com::CreateObject("QelTestComp.Widget", here)) << here;
    Raised e = RaisedBy([] { com::CreateObject("QelTestComp.Widget", "hq-server-01"); });
    EXPECT_EQ(e.number, 462);
    EXPECT_NE(e.description.find("hq-server-01"), std::string::npos);

    // The same through the object factory and the global object, late-bound.
    Variant f = com::ObjectFactory(), g = com::GlobalObject();
    EXPECT_TRUE(vb::Same(f, Variant(com::ObjectFactory())));
    EXPECT_EQ(com::Call(com::Call(f, "CreateObject", "QelTestComp.Widget"), "Greet", "a").ToString(), "hello a");
    EXPECT_EQ(ErrorOf([&] { com::Call(f, "CreateObject", "QelTestComp.Widget", "elsewhere"); }), 462);
    EXPECT_TRUE(com::Call(g, "CreateObject", "QelTestComp.Widget", "", true).IsObject());
    EXPECT_EQ(ErrorOf([&] { com::Call(g, "CreateObject", "QelTestComp.Nope", "", true); }), 429);
    EXPECT_TRUE(com::Call(g, "CreateObject", "QelTestComp.Nope", "", false).IsNothing());
}

TEST(Component, FoundationClassesAreServedInProcess) {
    Variant d = com::CreateObject("Trellis.Dictionary");
    Variant v = com::CreateObject("trellis.vector");
    com::Call(v, "Add", d);
    EXPECT_TRUE(vb::Same(v(Variant(1)), d));
}

// Registration into a class registry of its own, by regsvr and regsvr /u.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qel-classes-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ::setenv("QEL_CLASSES_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QEL_CLASSES_DIR");
        fs::remove_all(dir_);
    }
    int Regsvr(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QEL_CLASSES_DIR", QString::fromStdString(dir_));
        p.setProcessEnvironment(env);
        p.start(REGSVR, args);
        EXPECT_TRUE(p.waitForFinished(-1));
        return p.exitCode();
    }
    std::string dir_;
};

TEST_F(Registration, RegsvrRegistersAndUnregisters) {
    EXPECT_TRUE(com::ClassIdOf("QelTestComp.Widget").empty());
    ASSERT_EQ(Regsvr({TESTCOMP_LIBRARY}), 0);
    const std::string clsid = com::ClassIdOf("QelTestComp.Widget");
    EXPECT_FALSE(clsid.empty());
    EXPECT_EQ(win::RegQueryValue(win::Hive::ClassesRoot, "CLSID\\" + clsid + "\\ProgID", ""),
              win::RegValue::Sz("QelTestComp.Widget"));
    EXPECT_TRUE(com::CreateObject("QelTestComp.Widget"));

    // Another library now serves Part: unregistering this one leaves it.
    win::RegSetValue(win::Hive::ClassesRoot, "CLSID\\" + com::ClassIdOf("QelTestComp.Part") + "\\InprocServer32", "",
                     win::RegValue::Sz("/opt/other/libpart.so"));
    ASSERT_EQ(Regsvr({"/u", TESTCOMP_LIBRARY}), 0);
    EXPECT_TRUE(com::ClassIdOf("QelTestComp.Widget").empty());
    EXPECT_FALSE(win::RegKeyExists(win::Hive::ClassesRoot, "CLSID\\" + clsid));
    EXPECT_FALSE(com::ClassIdOf("QelTestComp.Part").empty());

    EXPECT_NE(Regsvr({"/nonexistent/libnothing.so"}), 0);
    EXPECT_NE(Regsvr({}), 0);
}

TEST_F(Registration, ATruncatedLibraryRaises429NamingTheFile) {
    ASSERT_EQ(Regsvr({TESTCOMP_LIBRARY}), 0);
    const std::string clsid = com::ClassIdOf("QelTestComp.Widget");
    const auto whole = fs::file_size(TESTCOMP_LIBRARY);
    for (const uintmax_t size : {uintmax_t(1000), whole / 4, whole / 2}) {
        const std::string cut = dir_ + "/libcut" + std::to_string(size) + ".so";
        fs::copy_file(TESTCOMP_LIBRARY, cut);
        fs::resize_file(cut, size);
        win::RegSetValue(win::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "", win::RegValue::Sz(cut));
        Raised e = RaisedBy([] { com::CreateObject("QelTestComp.Widget"); });
        EXPECT_EQ(e.number, 429) << size;
        EXPECT_NE(e.description.find(cut), std::string::npos) << e.description;
        EXPECT_NE(com::LibraryFault(cut), "") << size;
    }
    EXPECT_EQ(com::LibraryFault(TESTCOMP_LIBRARY), "");
    EXPECT_NE(Regsvr({QString::fromStdString(dir_ + "/libcut1000.so")}), 0);
}

TEST_F(Registration, RegistrationsAlongsideOtherWritersAllSurvive) {
    std::vector<std::unique_ptr<QProcess>> runs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QEL_CLASSES_DIR", QString::fromStdString(dir_));
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env);
        runs.back()->start(REGSVR, {TESTCOMP_LIBRARY});
    }
    for (int i = 0; i < 40; ++i)
        win::RegSetValue(win::Hive::ClassesRoot, "Other.Class" + std::to_string(i) + "\\CLSID", "", win::RegValue::Sz("{x}"));
    for (auto& r : runs) {
        ASSERT_TRUE(r->waitForFinished(-1));
        EXPECT_EQ(r->exitCode(), 0);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(com::ClassIdOf("Other.Class" + std::to_string(i)), "{x}") << i;
    for (const char* progid : {"QelTestComp.Widget", "QelTestComp.Part", "QelTestComp.Broken"})
        EXPECT_FALSE(com::ClassIdOf(progid).empty()) << progid;
}

TEST_F(Registration, TheClassTableComesFirstAndMissingLibrariesRaise429) {
    win::RegSetValue(win::Hive::ClassesRoot, "Local.Thing\\CLSID", "", win::RegValue::Sz("{11111111-2222-3333-4444-555555555555}"));
    win::RegSetValue(win::Hive::ClassesRoot, "CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "",
                     win::RegValue::Sz(dir_ + "/libgone.so"));
    Raised e = RaisedBy([] { com::CreateObject("Local.Thing"); });
    EXPECT_EQ(e.number, 429);
    EXPECT_NE(e.description.find("Local.Thing"), std::string::npos);

    com::RegisterClass("Local.Thing", [] { return com::Ptr<com::Object>(trellis::Dictionary::New()); });
    EXPECT_EQ(com::CreateObject("local.thing")->TypeName(), "Dictionary");
}

}  // namespace
