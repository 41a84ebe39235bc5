// The registry store: kinds of values, names without regard to case, files
// that survive a restart, damaged files, and concurrent writers.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qel-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ::setenv("QEL_CONFIG_DIR", (root_ / "config").c_str(), 1);
        ::setenv("QEL_CLASSES_DIR", (root_ / "classes").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the helper program; returns its standard output.
    static std::string Child(const QStringList& args, int* exitCode = nullptr) {
        QProcess p;
        p.start(REGSTORE_CHILD, args);
        EXPECT_TRUE(p.waitForFinished(-1));
        if (exitCode) *exitCode = p.exitCode();
        else EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput().trimmed().toStdString();
    }

    static std::string Slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
};

TEST_F(Registry, HivesLiveInTheirFolders) {
    EXPECT_EQ(HiveFile(Hive::ClassesRoot).rfind((root_ / "classes").string(), 0), 0u);
    EXPECT_EQ(HiveFile(Hive::LocalMachine).rfind((root_ / "config").string(), 0), 0u);
    EXPECT_EQ(HiveFile(Hive::CurrentUser).rfind((root_ / "config").string(), 0), 0u);
    EXPECT_NE(HiveFile(Hive::LocalMachine), HiveFile(Hive::CurrentUser));
    RegSetValue(Hive::LocalMachine, "SOFTWARE\\Orvane", "x", RegValue::Sz("m"));
    EXPECT_FALSE(RegQueryValue(Hive::CurrentUser, "SOFTWARE\\Orvane", "x"));
    EXPECT_TRUE(fs::exists(HiveFile(Hive::LocalMachine)));
    EXPECT_FALSE(fs::exists(HiveFile(Hive::ClassesRoot)));
}

TEST_F(Registry, ValuesOfEveryKindSurviveARestart) {
    // Written by one process, read by this one and by a third.
    const QString key = "SOFTWARE\\Orvane\\UDA\\ZQESC";
    Child({"set", "HKLM", key, "STRCMD", "sz", "123 -x"});
    Child({"set", "HKLM", key, "Count", "dword", "4294967295"});
    Child({"set", "HKLM", key, "Blob", "binary", "ab\x01"});
    Child({"set", "HKLM", key, "Path", "expand", "%HOME%/x"});
    Child({"set", "HKLM", key, "", "sz", "默认值"});

    EXPECT_EQ(RegQueryValue(Hive::LocalMachine, key.toStdString(), "STRCMD"), RegValue::Sz("123 -x"));
    EXPECT_EQ(RegQueryValue(Hive::LocalMachine, key.toStdString(), "count"), RegValue::Dword(4294967295u));
    EXPECT_EQ(RegQueryValue(Hive::LocalMachine, key.toStdString(), "Blob"),
              RegValue::Binary({'a', 'b', 1}));
    EXPECT_EQ(RegQueryValue(Hive::LocalMachine, key.toStdString(), "Path"), RegValue::ExpandSz("%HOME%/x"));
    EXPECT_EQ(RegQueryValue(Hive::LocalMachine, key.toStdString(), ""), RegValue::Sz("默认值"));

    RegSetValue(Hive::LocalMachine, key.toStdString(), "Setup", RegValue::Sz("0"));
    EXPECT_EQ(Child({"get", "HKLM", key, "setup"}), "1:0");
    EXPECT_EQ(Child({"get", "HKLM", key, "Count"}), "4:4294967295");
    EXPECT_EQ(Child({"get", "HKLM", key, "STRCMD"}), "1:123 -x");
    EXPECT_EQ(Child({"get", "HKLM", key, "nothing"}), "missing");
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegSetValue(Hive::CurrentUser, "Software\\Orvane\\UDA", "ViewFlag", RegValue::Sz("1"));
    RegSetValue(Hive::CurrentUser, "SOFTWARE\\ORVANE\\uda", "VIEWFLAG", RegValue::Sz("2"));
    EXPECT_EQ(RegEnumKeys(Hive::CurrentUser, ""), std::vector<std::string>{"Software"});
    EXPECT_EQ(RegEnumKeys(Hive::CurrentUser, "software"), std::vector<std::string>{"Orvane"});
    auto values = RegEnumValues(Hive::CurrentUser, "software\\orvane\\UDA");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "ViewFlag");
    EXPECT_EQ(values[0].second, RegValue::Sz("2"));
    EXPECT_TRUE(RegKeyExists(Hive::CurrentUser, "\\Software\\\\orvane\\"));
}

TEST_F(Registry, DeletingKeysAndValues) {
    RegSetValue(Hive::CurrentUser, "A\\B\\C", "v", RegValue::Dword(1));
    RegSetValue(Hive::CurrentUser, "A\\B", "w", RegValue::Dword(2));
    RegSetValue(Hive::CurrentUser, "A\\D", "", RegValue::Dword(3));
    RegCreateKey(Hive::CurrentUser, "A\\E");
    EXPECT_EQ(RegEnumKeys(Hive::CurrentUser, "a"), (std::vector<std::string>{"B", "D", "E"}));

    EXPECT_TRUE(RegDeleteValue(Hive::CurrentUser, "a\\b", "W"));
    EXPECT_FALSE(RegDeleteValue(Hive::CurrentUser, "a\\b", "W"));
    EXPECT_TRUE(RegKeyExists(Hive::CurrentUser, "A\\B\\C"));
    EXPECT_TRUE(RegDeleteKey(Hive::CurrentUser, "A\\b"));     // with its subkey C
    EXPECT_FALSE(RegKeyExists(Hive::CurrentUser, "A\\B\\C"));
    EXPECT_FALSE(RegDeleteKey(Hive::CurrentUser, "A\\B"));
    EXPECT_FALSE(RegDeleteKey(Hive::CurrentUser, ""));        // the hive's root stays
    EXPECT_EQ(RegEnumKeys(Hive::CurrentUser, "A"), (std::vector<std::string>{"D", "E"}));
    EXPECT_EQ(Child({"get", "HKCU", "A\\D", ""}), "4:3");
}

TEST_F(Registry, AnEditThatRaisesChangesNothing) {
    RegSetValue(Hive::CurrentUser, "K", "a", RegValue::Sz("1"));
    EXPECT_EQ(ErrorOf([] {
                  RegEdit(Hive::CurrentUser, [](RegNode& r) {
                      r.Create("K").SetValue("a", RegValue::Sz("2"));
                      vb::Raise(5);
                  });
              }),
              5);
    EXPECT_EQ(RegQueryValue(Hive::CurrentUser, "K", "a"), RegValue::Sz("1"));
    EXPECT_EQ(Child({"get", "HKCU", "K", "a"}), "1:1");
}

TEST_F(Registry, ADamagedFileRaisesAClearErrorAndIsKept) {
    RegSetValue(Hive::LocalMachine, "Other", "kept", RegValue::Sz("yes"));
    RegSetValue(Hive::CurrentUser, "Good", "v", RegValue::Sz("1"));
    const std::string file = HiveFile(Hive::CurrentUser);
    const std::string good = Slurp(file);
    const std::string damaged[] = {
        good.substr(0, good.size() / 2),                                    // cut short
        "\x01\x02 not a registry",                                          // garbage
        R"({"format":"something else","version":1,"root":{}})",             // another file
        R"({"format":"qel-registry","version":1,"root":{"values":[{"name":"v","type":"dword","data":"x"}]}})",
        R"({"format":"qel-registry","version":1,"root":{"keys":[{"values":[]}]}})",
        "",                                                                 // emptied
    };
    for (const std::string& content : damaged) {
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << content; }
        const std::string description = RaisedBy([] { RegQueryValue(Hive::CurrentUser, "Good", "v"); }).description;
        EXPECT_EQ(ErrorOf([] { RegQueryValue(Hive::CurrentUser, "Good", "v"); }), kErrRegistryDamaged) << content;
        EXPECT_NE(description.find(file), std::string::npos) << description;
        EXPECT_EQ(ErrorOf([] { RegSetValue(Hive::CurrentUser, "New", "v", RegValue::Sz("2")); }), kErrRegistryDamaged);
        EXPECT_EQ(Slurp(file), content);   // never overwritten
        int code = 0;
        Child({"get", "HKCU", "Good", "v"}, &code);
        EXPECT_EQ(code, 1);                // another process refuses it too, without crashing
        // The other hive goes on working.
        EXPECT_EQ(RegQueryValue(Hive::LocalMachine, "other", "KEPT"), RegValue::Sz("yes"));
    }
    // Once the file is repaired its keys are all there.
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << good; }
    EXPECT_EQ(RegQueryValue(Hive::CurrentUser, "Good", "v"), RegValue::Sz("1"));
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
    constexpr int kProcesses = 6, kKeys = 30;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(REGSTORE_CHILD, {"fill", "HKCR", QString("Comp%1").arg(p), QString::number(kKeys)});
    }
    // And this process writes at the same time.
    for (int i = 0; i < kKeys; ++i) RegSetValue(Hive::ClassesRoot, "Self\\" + std::to_string(i), "", RegValue::Dword(i));
    for (auto& c : children) {
        ASSERT_TRUE(c->waitForFinished(-1));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    for (int p = 0; p < kProcesses; ++p) {
        auto keys = RegEnumKeys(Hive::ClassesRoot, "Comp" + std::to_string(p));
        EXPECT_EQ(keys.size(), size_t(kKeys)) << p;
    }
    EXPECT_EQ(RegEnumKeys(Hive::ClassesRoot, "Self").size(), size_t(kKeys));
    EXPECT_EQ(RegQueryValue(Hive::ClassesRoot, "Comp3\\17", ""), RegValue::Dword(17));
    for (const auto& e : fs::directory_iterator(root_ / "classes"))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
}

TEST(RegistryPath, FullKeyPaths) {
    struct Case { const char* full; bool ok; Hive hive; const char* path; };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\UDA\\ZQESC", true, Hive::LocalMachine, "SOFTWARE\\Orvane\\UDA\\ZQESC"},
        {"hkey_current_user\\Software", true, Hive::CurrentUser, "Software"},
        {"HKCR\\Trellis.Dictionary", true, Hive::ClassesRoot, "Trellis.Dictionary"},
        {"HKLM", true, Hive::LocalMachine, ""},
        {"HKEY_USERS\\x", false, Hive::LocalMachine, ""},
        {"SOFTWARE\\Orvane", false, Hive::LocalMachine, ""},
    };
    for (const auto& c : cases) {
        Hive h = Hive::LocalMachine;
        std::string p;
        EXPECT_EQ(ParseRegPath(c.full, h, p), c.ok) << c.full;
        if (!c.ok) continue;
        EXPECT_EQ(h, c.hive) << c.full;
        EXPECT_EQ(p, c.path) << c.full;
    }
}

TEST(RegistryPath, FoldersFollowTheEnvironment) {
    ::setenv("QEL_CONFIG_DIR", "/tmp/qel-cfg-x", 1);
    ::setenv("QEL_CLASSES_DIR", "/tmp/qel-cls-x", 1);
    EXPECT_EQ(ConfigDir(), "/tmp/qel-cfg-x");
    EXPECT_EQ(ClassesDir(), "/tmp/qel-cls-x");
    ::unsetenv("QEL_CLASSES_DIR");
    EXPECT_EQ(ClassesDir(), PlatformLibDir() + "/registry");
    EXPECT_TRUE(fs::exists(PlatformLibDir() + "/libplatform.so"));
    EXPECT_TRUE(fs::exists(ProgramDir() + "/com_registry_test"));
}

}  // namespace
