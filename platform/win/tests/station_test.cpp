#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/win/fileversion.h"
#include "platform/win/paths.h"
#include "platform/win/station.h"
#include "util.h"

using namespace wintest;

namespace {

TEST(Station, ComputerNameIsTheShortHostNameInUpperCase) {
    const QString host = QSysInfo::machineHostName();
    const std::string name = win::GetComputerName();
    EXPECT_EQ(name, S(host.left(host.indexOf('.') < 0 ? host.size() : host.indexOf('.')).toUpper()));
    EXPECT_EQ(QString::fromStdString(name), QString::fromStdString(name).toUpper());
}

TEST(Station, RemoteSessionUnderSsh) {
    {
        EnvGuard a("SSH_CONNECTION", nullptr);
        EnvGuard b("SSH_CLIENT", nullptr);
        EXPECT_FALSE(win::IsRemoteSession());
    }
    {
        EnvGuard a("SSH_CONNECTION", "10.0.0.5 51000 10.0.0.1 22");
        EnvGuard b("SSH_CLIENT", nullptr);
        EXPECT_TRUE(win::IsRemoteSession());
    }
    {
        EnvGuard a("SSH_CONNECTION", nullptr);
        EnvGuard b("SSH_CLIENT", "10.0.0.5 51000 22");
        EXPECT_TRUE(win::IsRemoteSession());
    }
}

TEST(Station, CodePageFollowsTheSystemLanguage) {
    struct Case { const char* lang; const char* lcAll; const char* lcCtype; int acp; };
    const Case cases[] = {
        {"zh_CN.UTF-8", "C.UTF-8", nullptr, 936},    // a session's LC_ALL does not change the language
        {"zh_CN.GB18030", nullptr, nullptr, 936},
        {"en_US.UTF-8", nullptr, nullptr, 1252},
        {"C", "en_US.UTF-8", nullptr, 936},          // no language of its own: the system's, Chinese
        {"POSIX", nullptr, nullptr, 936},
        {"C.UTF-8", nullptr, nullptr, 936},
        {nullptr, "zh_CN.UTF-8", nullptr, 936},
        {nullptr, nullptr, "zh_CN.UTF-8", 936},
        {nullptr, nullptr, nullptr, 936},
        {nullptr, "C", "en_US.UTF-8", 936},
        {"zh_TW.UTF-8", nullptr, nullptr, 1252},
    };
    for (const Case& c : cases) {
        EnvGuard a("LANG", c.lang);
        EnvGuard b("LC_ALL", c.lcAll);
        EnvGuard d("LC_CTYPE", c.lcCtype);
        EXPECT_EQ(win::GetACP(), c.acp) << (c.lang ? c.lang : "-") << " " << (c.lcAll ? c.lcAll : "-");
    }
}

TEST(Station, SessionIdIsTheLoginsSession) {
    QFile f("/proc/self/sessionid");
    uint32_t expected = 0;
    if (f.open(QIODevice::ReadOnly)) {
        const qulonglong id = f.readAll().trimmed().toULongLong();
        expected = id >= 0xFFFFFFFFull ? 0 : uint32_t(id);
    }
    EXPECT_EQ(win::GetSessionId(), expected);
}

TEST(Station, FoldersAndUser) {
    QTemporaryDir config;
    EnvGuard env("QEL_CONFIG_DIR", S(config.path()));
    EXPECT_EQ(win::WindowsDir(), S(config.path()) + "/Windows");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(win::WindowsDir())).isDir());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(win::SystemDir()) + "/sh").isExecutable());
    EXPECT_FALSE(win::GetUserName().empty());
}

TEST(Station, LocalPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\prog\\\\PAZBaseScheme.ini", "C:/prog/PAZBaseScheme.ini"},
        {"/opt/qel\\Graphics\\SkinFile\\", "/opt/qel/Graphics/SkinFile/"},
        {"plain.ini", "plain.ini"},
        {"/a//b", "/a/b"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(win::LocalPath(in), out) << in;
}

TEST(Station, DisplayScaleWithoutADisplayIsOne) {
    EXPECT_DOUBLE_EQ(win::LogicalDpi(true), 96.0);
    EXPECT_DOUBLE_EQ(win::DisplayScale(), 1.0);
}

TEST(FileVersion, SystemFilesCarryTheirCompiledInVersion) {
    QTemporaryDir dir;
    for (const char* name : {"libQELAboutLib.so", "TEV_QOLF.ocx", "QELMain", "other.dll"})
        WriteBytes(dir.filePath(name), "x");
    const auto about = win::GetFileVersionInfo(S(dir.filePath("libQELAboutLib.so")));
    ASSERT_TRUE(about.has_value());
    EXPECT_EQ(win::FileVersionText(*about), "4.2.1");
    const auto frame = win::GetFileVersionInfo(S(dir.path()) + "\\TEV_QOLF.ocx");   // named the Windows way
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(win::FileVersionText(*frame), "1.0.1218");
    EXPECT_TRUE(win::GetFileVersionInfo(S(dir.filePath("QELMain"))).has_value());
    EXPECT_FALSE(win::GetFileVersionInfo(S(dir.filePath("other.dll"))).has_value());    // no version
    EXPECT_FALSE(win::GetFileVersionInfo(S(dir.filePath("QELVipRpt.dll"))).has_value()); // no file
}

TEST(FileVersion, WordsAreShownAsSigned16BitNumbers) {
    EXPECT_EQ(win::FileVersionText({1, 0, 0, 1218}), "1.0.1218");
    EXPECT_EQ(win::FileVersionText({1, 65535, 7, 40000}), "1.-1.-25536");
}

}  // namespace

TEST(Station, TheDataFolderIsTheUsersOwn) {
    {
        EnvGuard a("QEL_DATA_DIR", "/srv/qel-data");
        EnvGuard b("XDG_DATA_HOME", "/home/u/.data");
        EXPECT_EQ(win::DataDir(), "/srv/qel-data");
    }
    {
        EnvGuard a("QEL_DATA_DIR", nullptr);
        EnvGuard b("XDG_DATA_HOME", "/home/u/.data");
        EXPECT_EQ(win::DataDir(), "/home/u/.data/qel");
    }
    {
        EnvGuard a("QEL_DATA_DIR", nullptr);
        EnvGuard b("XDG_DATA_HOME", nullptr);
        EnvGuard c("HOME", "/home/u");
        EXPECT_EQ(win::DataDir(), "/home/u/.local/share/qel");
    }
}
