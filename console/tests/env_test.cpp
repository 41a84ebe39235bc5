// The environment dictionary: its publication on the desktop window, the
// typed accessors with their defaults, and the product settings that fill
// it from the base-scheme INI file of the program folder and the registry.
// This test program has a program folder of its own, for its INI files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <set>

#include "console/tests/fakes.h"
#include "console/tevpublic.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/app.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/station.h"
#include "platform/win/winprops.h"

namespace console::test {
namespace {

namespace E = TEVPublic;

std::string IniPath() { return ui::App::Path() + "/" + E::kBaseSchemeIni; }

// The program folder's INI file for one test; removed afterwards.
class IniFile {
public:
    // Opened without text mode, so the bytes are written as given and a test chooses its own line
    // endings.
    explicit IniFile(const std::string& text) {
        QFile f(QString::fromStdString(IniPath()));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(text));
    }
    ~IniFile() { QFile::remove(QString::fromStdString(IniPath())); }
};

// Each test starts without an INI file and ends without an environment. TearDown also runs after a
// test that has already released it, or never started it, so ReleaseAppEnvironment must bear being
// called with nothing to release.
class EnvTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(QString::fromStdString(IniPath())); }
    void TearDown() override { E::ReleaseAppEnvironment(); }
};

// The property is named by the process id in decimal, and its value is the address of the
// dictionary.
TEST_F(EnvTest, PublishedOnTheDesktopWindowByProcessId) {
    E::InitAppEnvironment(0);
    const std::string name = std::to_string(win::GetCurrentProcessId());
    const intptr_t address = win::GetProp(win::GetDesktopWindow(), name);
    ASSERT_NE(address, 0);
    // The property holds a bare address, which means something only inside this process and takes
    // no reference on the object.
    auto* dict = reinterpret_cast<trellis::Dictionary*>(address);
    EXPECT_EQ(dict->Item("AppName").ToString(), "TEV零售版");
    E::SetShareValue("BranchNum", "0101");
    // The new value shows through the old address, so the dictionary is shared and not a copy.
    EXPECT_EQ(dict->Item("BranchNum").ToString(), "0101");

    E::ReleaseAppEnvironment();
    EXPECT_EQ(win::GetProp(win::GetDesktopWindow(), name), 0);
    EXPECT_EQ(dict->Count(), 0);   // emptied, though still alive
    // After the release both reading and writing raise, instead of falling back to a default.
    EXPECT_EQ(RaisedBy([] { E::ISBranch(); }).number, vb::errObjectVariableNotSet);
    EXPECT_EQ(RaisedBy([] { E::ICClosed(true); }).number, vb::errObjectVariableNotSet);
}

// The defaults are not all false: GLAndICUnite, RetailEnalbed, InitClosed and ICClosed read as
// true when their key is missing. The type 9 given here is out of range and reads as 2.
TEST_F(EnvTest, ReadersGiveTheirDefaultsForMissingKeys) {
    E::InitAppEnvironment(9);   // writes none of AppPath and AppType
    EXPECT_EQ(E::AppPath(), ui::App::Path());
    EXPECT_EQ(E::AppType(), 2);
    EXPECT_FALSE(E::ISRT());
    EXPECT_FALSE(E::ISBranch());
    EXPECT_FALSE(E::SVCardShareType());
    EXPECT_TRUE(E::GLAndICUnite());
    EXPECT_TRUE(E::RetailEnalbed());
    EXPECT_EQ(E::BranchType(), "");
    EXPECT_TRUE(E::InitClosed());
    EXPECT_TRUE(E::ICClosed());
    EXPECT_EQ(E::AppName(), "TEV零售版");

    // Written values come back in their types.
    E::ISBranch(true);
    E::GLAndICUnite(false);
    E::ICClosed(false);
    E::BranchType("1");
    E::QuantityDecPlaces(3);
    EXPECT_TRUE(E::ISBranch());
    EXPECT_FALSE(E::GLAndICUnite());
    EXPECT_FALSE(E::ICClosed());
    EXPECT_EQ(E::BranchType(), "1");
    EXPECT_EQ(E::GetShareValue("QuantityDecPlaces").Type(), vb::vbLong);
    EXPECT_EQ(E::GetShareValue("AuthrizeItemClassList").Type(), vb::vbEmpty);
}

// The counterpart of the default above: a start with 0 stores the path with a closing backslash,
// while the fallback gives it without one.
TEST_F(EnvTest, AfterStartAppPathEndsInABackslash) {
    E::InitAppEnvironment(0);
    EXPECT_EQ(E::AppPath(), ui::App::Path() + "\\");
}

// A missing key gives Empty, the given value or the very same object. A key that exists ignores
// the default.
TEST_F(EnvTest, GetShareValueDefaults) {
    E::InitAppEnvironment(0);
    EXPECT_TRUE(E::GetShareValue("NoSuchKey").IsEmpty());
    EXPECT_EQ(E::GetShareValue("NoSuchKey", 5).ToLong(), 5);
    auto obj = trellis::Dictionary::New();
    const Variant got = E::GetShareValue("NoSuchKey", Variant(obj));
    EXPECT_EQ(got.RawObject().get(), obj.get());
    EXPECT_EQ(E::GetShareValue("AppName", "x").ToString(), "TEV零售版");
}

struct AppTypeCase {
    const char* ini;     // the INI's text, nullptr for no file
    int32_t expected;
};

void PrintTo(const AppTypeCase& c, std::ostream* os) { *os << (c.ini ? c.ini : "(no file)"); }

// EnvTest already derives from the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring that base in a second time.
class AppTypeFromIni : public EnvTest, public ::testing::WithParamInterface<AppTypeCase> {};

TEST_P(AppTypeFromIni, ZeroAndAboveFourBecomeTwo) {
    // Optional, so that the case without a file creates none. The file has to exist before
    // InitAppEnvironment reads it, and it is deleted when the test body ends.
    std::optional<IniFile> ini;
    if (GetParam().ini) ini.emplace(GetParam().ini);
    E::InitAppEnvironment(0);
    EXPECT_EQ(E::AppType(), GetParam().expected);
}

// A missing file, a missing key, text that is no number, 0 and 5 all give 2, while 1, 3 and 4 are
// kept. The last case shows that section and key names ignore letter case.
INSTANTIATE_TEST_SUITE_P(Cases, AppTypeFromIni,
                         ::testing::Values(AppTypeCase{nullptr, 2}, AppTypeCase{"[Version]\nAppName=x\n", 2},
                                           AppTypeCase{"[Version]\nAppType=0\n", 2},
                                           AppTypeCase{"[Version]\nAppType=5\n", 2},
                                           AppTypeCase{"[Version]\nAppType=abc\n", 2},
                                           AppTypeCase{"[Version]\nAppType=1\n", 1},
                                           AppTypeCase{"[Version]\nAppType=4\n", 4},
                                           AppTypeCase{"[version]\napptype=3\n", 3}));

// The limit works on one side only: 7 reads back as 2 but -1 stays -1. A type passed to
// InitAppEnvironment follows the same upper limit, so 6 gives 2 and 3 stays 3.
TEST_F(EnvTest, TheAppTypeWriterKeepsNegativeValues) {
    E::InitAppEnvironment(0);
    E::AppType(-1);
    EXPECT_EQ(E::AppType(), -1);
    E::AppType(7);
    EXPECT_EQ(E::AppType(), 2);
    E::InitAppEnvironment(6);
    EXPECT_EQ(E::AppType(), 2);
    E::InitAppEnvironment(3);
    EXPECT_EQ(E::AppType(), 3);
}

// The start value 0 leaves the type to the file. ISRetail and OEM are read back through ISRT and
// AppOEM, and both "1" and "True" count as true.
TEST_F(EnvTest, ProductSettingsFromTheIniFile) {
    IniFile ini("[Version]\r\nAppType=4\r\nISRetail=1\r\nOEM=True\r\nAppName=OrvaneTEV零售版\r\n");
    E::InitAppEnvironment(0);
    EXPECT_EQ(E::AppType(), 4);
    EXPECT_TRUE(E::ISRT());
    EXPECT_TRUE(E::GetShareValue("AppOEM").ToBool());
    EXPECT_EQ(E::AppName(), "OrvaneTEV零售版");
}

// The empty name is stored as it is; the edition title is put in only when AppName reads it.
TEST_F(EnvTest, AnEmptyAppNameReadsAsTheEditionTitle) {
    IniFile ini("[Version]\nAppName=\n");
    E::InitAppEnvironment(0);
    EXPECT_EQ(E::GetShareValue("AppName").ToString(), "");
    EXPECT_EQ(E::AppName(), "TEV零售版");
    // The length 14 is 9 letters, the NUL and 4 more letters; without it the string would end at
    // the NUL before the call. Reading back stops at the NUL.
    E::AppName(std::string("OrvaneTEV\0junk", 14));
    EXPECT_EQ(E::AppName(), "OrvaneTEV");
}

TEST_F(EnvTest, AnIsRetailThatIsNoBooleanFailsTheStart) {
    IniFile ini("[Version]\nISRetail=perhaps\n");
    EXPECT_EQ(RaisedBy([] { E::InitAppEnvironment(0); }).number, vb::errTypeMismatch);
}

// Type 4 has two keys, one for each value of ISRT, which makes five editions out of four types.
TEST_F(EnvTest, EditionKeysAreDistinct) {
    E::InitAppEnvironment(0);
    std::set<std::string> keys;
    for (auto [type, rt] : std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {4, true}, {4, false}, {3, false}}) {
        E::AppType(type);
        E::ISRT(rt);
        const std::string key = E::GetRegKeyPath();
        EXPECT_TRUE(key.starts_with("SOFTWARE\\Orvane\\Retail\\")) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 5u);
    // A negative type, which the writer keeps, shares the key of type 3.
    E::AppType(-3);
    E::ISRT(false);
    const std::string other = E::GetRegKeyPath();
    E::AppType(3);
    EXPECT_EQ(E::GetRegKeyPath(), other);
}

// Kinds 0 and 4 have no path, 1 builds on the common program folder, and 3 takes the Path value
// from the registry.
TEST_F(EnvTest, InstallPathsAndRegistryStrings) {
    E::InitAppEnvironment(0);
    EXPECT_EQ(E::GetInstallPath(0), "");
    EXPECT_EQ(E::GetInstallPath(4), "");
    {
        // The inner block limits the changed variable to this one check; the guard restores the
        // old value at its end.
        EnvGuard common("CommonProgramFiles", "C:\\Common");
        EXPECT_EQ(E::GetInstallPath(1), "C:\\Common\\Orvane\\");
    }
    EXPECT_EQ(E::RegReadString(E::GetRegKeyPath(), "NoSuchValue"), "");
    // The spaces around the path are there to be trimmed on reading, and the install path then
    // adds the backslash.
    win::RegSetValue(win::Hive::LocalMachine, E::GetRegKeyPath(), "Path", win::RegValue::Sz("  /opt/tev  "));
    EXPECT_EQ(E::RegReadString(E::GetRegKeyPath(), "Path"), "/opt/tev");
    EXPECT_EQ(E::GetInstallPath(3), "/opt/tev\\");
    // The value would outlast the test, and a later start of the same edition would take this
    // folder for its own.
    win::RegDeleteValue(win::Hive::LocalMachine, E::GetRegKeyPath(), "Path");
}

TEST_F(EnvTest, AnInstalledEditionReadsTheIniOfItsFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The block closes the file, so its text is on disk before the environment reads it.
        QFile f(dir.path() + "/" + E::kBaseSchemeIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Version]\nAppType=1\nAppName=安装版\n");
    }
    // This first start serves only to work out the registry key: type and ISRT are set to the
    // edition that the second start is given.
    E::InitAppEnvironment(0);
    E::AppType(2);
    E::ISRT(false);
    const std::string key = E::GetRegKeyPath();
    win::RegSetValue(win::Hive::LocalMachine, key, "Path", win::RegValue::Sz(dir.path().toStdString()));
    E::InitAppEnvironment(2);
    EXPECT_EQ(E::AppType(), 2);   // given, not read
    EXPECT_EQ(E::AppPath(), dir.path().toStdString() + "\\");
    EXPECT_EQ(E::AppName(), "安装版");
    win::RegDeleteValue(win::Hive::LocalMachine, key, "Path");
}

// Needs no started environment. The factor falls as the resolution rises: 96 dots per inch give
// 1.0 and 192 give 0.5.
TEST_F(EnvTest, DpiFactor) {
    const double f = E::GetDpiFactor(0, true);
    EXPECT_GT(f, 0);
    EXPECT_DOUBLE_EQ(f, 96.0 / win::LogicalDpi(true));
}

}  // namespace
}  // namespace console::test
