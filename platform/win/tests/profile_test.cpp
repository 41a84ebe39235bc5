#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/win/profile.h"
#include "platform/win/station.h"
#include "util.h"

using namespace wintest;

namespace {

// A printer-settings file as users leave it: CRLF line ends, a comment,
// blank lines, padded keys, quotes, Chinese text and a repeated section.
const QByteArray kFixture =
    "; \xE6\x89\x93\xE5\x8D\xB0\xE8\xAE\xBE\xE7\xBD\xAE\r\n"      // ; 打印设置
    "[ReportView]\r\n"
    "PageTopMargin = 10 \r\n"
    "PageLeftMargin=\"  5 \"\r\n"
    "CenterHorz=1\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key=\xE4\xB8\xAD\xE6\x96\x87\xE5\x80\xBC\r\n"                 // 中文值
    " [Spaced Section] \r\n"
    "  Padded Key  =  padded value  \r\n"
    "[reportview]\r\n"
    "PageTopMargin=99\r\n";

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath("print.ini");
        WriteBytes(file_, kFixture);
    }
    std::string File() const { return S(file_); }
    QTemporaryDir dir_;
    QString file_;
};

struct ReadCase {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
    const ReadCase cases[] = {
        {"ReportView", "PageTopMargin", "d", "10"},          // blanks around the value go
        {"REPORTVIEW", "pagetopmargin", "d", "10"},          // letter case ignored
        {"ReportView", "PageLeftMargin", "d", "  5 "},       // quotes go, what they enclose stays
        {"Other", "Key", "", "中文值"},
        {"Spaced Section", "padded key", "", "padded value"},
        {"ReportView", "Missing", "dflt  ", "dflt"},         // the default loses trailing blanks
        {"NoSuchSection", "Key", "x", "x"},
        {"ReportView", "CenterHorz", "", "1"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, c.def, File()), c.expected)
            << c.section << "/" << c.key;
}

TEST_F(ProfileTest, MissingFileOrEmptyNameGivesTheDefault) {
    EXPECT_EQ(win::GetPrivateProfileString("Version", "AppType", "2", S(dir_.filePath("none.ini"))), "2");
    EXPECT_EQ(win::GetPrivateProfileString("Version", "AppName", "TEV零售版", ""), "TEV零售版");
    EXPECT_EQ(win::GetPrivateProfileInt("Version", "AppType", 2, ""), 2);
    EXPECT_FALSE(win::WritePrivateProfileString("Version", "AppType", "1", ""));
}

TEST_F(ProfileTest, BufferSizeCutsTheText) {
    // ReadIniString's buffer of 255 holds 254 characters; characters, not bytes.
    EXPECT_EQ(win::GetPrivateProfileString("Other", "Key", "", File(), 3), "中文");
    EXPECT_EQ(win::GetPrivateProfileString("Other", "Key", "", File(), 1), "");
    const std::string longValue(400, 'x');
    ASSERT_TRUE(win::WritePrivateProfileString("Long", "V", longValue, File()));
    EXPECT_EQ(win::GetPrivateProfileString("Long", "V", "", File(), 255).size(), 254u);
}

TEST_F(ProfileTest, IntegerReadsTheLeadingNumber) {
    const QByteArray text = "[N]\nA=12abc\nB=-7\nC=abc\nD=\nE= 42 \n";
    WriteBytes(file_, text);
    const std::pair<const char*, int> cases[] = {{"A", 12}, {"B", -7}, {"C", 0}, {"D", 0}, {"E", 42}, {"Z", 5}};
    for (auto [key, expected] : cases)
        EXPECT_EQ(win::GetPrivateProfileInt("N", key, 5, File()), expected) << key;
}

TEST_F(ProfileTest, UpdatingAKeyKeepsEveryOtherByte) {
    ASSERT_TRUE(win::WritePrivateProfileString("reportVIEW", "pagetopmargin", "12.5", File()));
    QByteArray expected = kFixture;
    expected.replace("PageTopMargin = 10 \r\n", "PageTopMargin =12.5\r\n");
    EXPECT_EQ(ReadBytes(file_), expected);
    EXPECT_EQ(win::GetPrivateProfileString("ReportView", "PageTopMargin", "", File()), "12.5");
}

TEST_F(ProfileTest, NewKeyGoesAfterTheSectionsLastLine) {
    ASSERT_TRUE(win::WritePrivateProfileString("ReportView", "PageMode", "1", File()));
    QByteArray expected = kFixture;
    expected.replace("CenterHorz=1\r\n\r\n", "CenterHorz=1\r\nPageMode=1\r\n\r\n");
    EXPECT_EQ(ReadBytes(file_), expected);
}

TEST_F(ProfileTest, NewSectionIsAppendedWithTheFilesLineEnds) {
    ASSERT_TRUE(win::WritePrivateProfileString("Init", "Init", "NONE", File()));
    EXPECT_EQ(ReadBytes(file_), kFixture + "[Init]\r\nInit=NONE\r\n");
}

TEST_F(ProfileTest, WriteToAFileWithoutFinalLineEnd) {
    WriteBytes(file_, "[A]\nx=1");
    ASSERT_TRUE(win::WritePrivateProfileString("A", "y", "2", File()));
    ASSERT_TRUE(win::WritePrivateProfileString("B", "z", "3", File()));
    EXPECT_EQ(ReadBytes(file_), QByteArray("[A]\nx=1\ny=2\n[B]\nz=3\n"));
}

TEST_F(ProfileTest, MissingValueDeletesTheKeyMissingKeyTheSection) {
    ASSERT_TRUE(win::WritePrivateProfileString("Other", "KEY", std::nullopt, File()));
    QByteArray expected = kFixture;
    expected.replace("Key=\xE4\xB8\xAD\xE6\x96\x87\xE5\x80\xBC\r\n", "");
    EXPECT_EQ(ReadBytes(file_), expected);

    ASSERT_TRUE(win::WritePrivateProfileString("spaced section", std::nullopt, std::nullopt, File()));
    expected.replace(" [Spaced Section] \r\n  Padded Key  =  padded value  \r\n", "");
    EXPECT_EQ(ReadBytes(file_), expected);
    // Deleting what is not there changes nothing and is no failure.
    EXPECT_TRUE(win::WritePrivateProfileString("Nowhere", "x", std::nullopt, File()));
    EXPECT_EQ(ReadBytes(file_), expected);
}

TEST_F(ProfileTest, WritingCreatesTheFileButNoFolders) {
    const QString fresh = dir_.filePath("fresh.ini");
    ASSERT_TRUE(win::WritePrivateProfileString("Version", "AppType", "3", S(fresh)));
    EXPECT_EQ(ReadBytes(fresh), QByteArray("[Version]\nAppType=3\n"));
    EXPECT_FALSE(win::WritePrivateProfileString("Version", "AppType", "3", S(dir_.filePath("no/such/dir.ini"))));
}

TEST_F(ProfileTest, ValueLineBreaksCannotMakeNewLines) {
    ASSERT_TRUE(win::WritePrivateProfileString("Other", "Key", "a\r\n[Evil]\nb", File()));
    EXPECT_EQ(win::GetPrivateProfileString("Other", "Key", "", File()), "a  [Evil] b");
    EXPECT_EQ(win::GetPrivateProfileSectionNames(File()),
              (std::vector<std::string>{"ReportView", "Other", "Spaced Section", "reportview"}));
}

TEST_F(ProfileTest, NamesThatWouldMakeLinesOrSectionsAreRefused) {
    struct Case {
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {"Other\r\n[Evil]", "Key"}, {"Other", "Key\nEvil=1"}, {"Ev]il", "Key"},
        {"[Evil", "Key"},           {"Other", "[Evil]"},       {"Other", "a\rb"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(win::WritePrivateProfileString(c.section, c.key, "v", File())) << c.section << "/" << c.key;
        EXPECT_EQ(ReadBytes(file_), kFixture) << c.section << "/" << c.key;
    }
    EXPECT_FALSE(win::WritePrivateProfileString("Evil]\n[x", std::nullopt, std::nullopt, File()));
    EXPECT_EQ(ReadBytes(file_), kFixture);
}

TEST_F(ProfileTest, WritersInManyProcessesLoseNothing) {
    constexpr int kWriters = 6, kKeys = 30;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
                ok &= win::WritePrivateProfileString("Many", key, std::to_string(w * 100 + k), File());
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto keys = win::GetPrivateProfileSection("Many", File());
    EXPECT_EQ(keys.size(), size_t(kWriters * kKeys));
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(win::GetPrivateProfileInt("Many", "w" + std::to_string(w) + "k" + std::to_string(k), -1, File()),
                      w * 100 + k);
    // The rest of the file came through every write.
    EXPECT_EQ(win::GetPrivateProfileString("Other", "Key", "", File()), "中文值");
}

TEST_F(ProfileTest, FilesInTheAnsiCodePageAndUtf16AreRead) {
    // [打印] 标题=中文值 其他=1, as code page 936 writes it.
    WriteBytes(file_, "\x5B\xB4\xF2\xD3\xA1\x5D\x0D\x0A\xB1\xEA\xCC\xE2\x3D\xD6\xD0\xCE\xC4\xD6\xB5\x0D\x0A"
                      "\xC6\xE4\xCB\xFB\x3D\x31\x0D\x0A");
    EXPECT_EQ(win::GetPrivateProfileString("打印", "标题", "", File()), "中文值");
    EXPECT_EQ(win::GetPrivateProfileSectionNames(File()), std::vector<std::string>{"打印"});
    // A write keeps what was there, now as UTF-8.
    ASSERT_TRUE(win::WritePrivateProfileString("打印", "其他", "2", File()));
    EXPECT_EQ(ReadBytes(file_), QByteArray("[打印]\r\n标题=中文值\r\n其他=2\r\n"));

    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("[打印]\r\n标题=中文值\r\n");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    WriteBytes(file_, utf16);
    EXPECT_EQ(win::GetPrivateProfileString("打印", "标题", "", File()), "中文值");
}

TEST_F(ProfileTest, ReadOnlyFileIsMadeWritableForAWrite) {
    ASSERT_EQ(::chmod(file_.toLocal8Bit().constData(), 0444), 0);
    ASSERT_TRUE(win::WritePrivateProfileString("ReportView", "CenterHorz", "0", File()));
    EXPECT_EQ(win::GetPrivateProfileString("ReportView", "CenterHorz", "", File()), "0");
    EXPECT_TRUE(QFileInfo(file_).permissions() & QFileDevice::WriteOwner);
}

TEST_F(ProfileTest, BackslashPathsAreLocalPaths) {
    const std::string winStyle = S(dir_.path()) + "\\sub.ini";
    ASSERT_TRUE(win::WritePrivateProfileString("S", "K", "v", winStyle));
    EXPECT_TRUE(QFile::exists(dir_.filePath("sub.ini")));
    EXPECT_EQ(win::GetPrivateProfileString("S", "K", "", winStyle), "v");
}

TEST_F(ProfileTest, ListsSectionsAndKeys) {
    EXPECT_EQ(win::GetPrivateProfileSectionNames(File()),
              (std::vector<std::string>{"ReportView", "Other", "Spaced Section", "reportview"}));
    const auto keys = win::GetPrivateProfileSection("reportview", File());
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"PageTopMargin", "10"}));
    EXPECT_EQ(keys[1], (std::pair<std::string, std::string>{"PageLeftMargin", "  5 "}));
    EXPECT_EQ(keys[2], (std::pair<std::string, std::string>{"CenterHorz", "1"}));
    EXPECT_TRUE(win::GetPrivateProfileSection("Nowhere", File()).empty());
}

TEST(ProfileWindowsFolder, NameWithoutFolderLiesInTheWindowsFolder) {
    QTemporaryDir config;
    EnvGuard env("QEL_CONFIG_DIR", S(config.path()));
    ASSERT_TRUE(win::WritePrivateProfileString("ReportView", "PageMode", "1", "库存查询.ini"));
    const QString expected = QString::fromStdString(win::WindowsDir()) + "/库存查询.ini";
    EXPECT_TRUE(expected.startsWith(config.path()));
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(win::ProfilePath("库存查询.ini"), S(expected));
    EXPECT_EQ(win::GetPrivateProfileString("ReportView", "PageMode", "", "库存查询.ini"), "1");
}

TEST(ProfileWindowsFolder, ReadsLeaveTheFolderAloneAndTheFirstWriteMakesIt) {
    QTemporaryDir config;
    EnvGuard env("QEL_CONFIG_DIR", S(config.path()));
    const QString folder = config.path() + "/Windows";
    EXPECT_EQ(win::GetPrivateProfileInt("ReportView", "PageMode", 7, "报表.ini"), 7);
    EXPECT_EQ(win::GetPrivateProfileString("ReportView", "Name", "无", "报表.ini"), "无");
    EXPECT_TRUE(win::GetPrivateProfileSectionNames("报表.ini").empty());
    EXPECT_EQ(win::ProfilePath("报表.ini"), S(folder + "/报表.ini"));
    EXPECT_FALSE(QFileInfo::exists(folder));

    ASSERT_TRUE(win::WritePrivateProfileString("ReportView", "PageMode", "2", "报表.ini"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(win::GetPrivateProfileInt("ReportView", "PageMode", 7, "报表.ini"), 2);

    // A file of its own folder is written only where that folder is.
    EXPECT_FALSE(win::WritePrivateProfileString("A", "B", "C", S(config.path() + "/missing/x.ini")));
    EXPECT_FALSE(QFileInfo::exists(config.path() + "/missing"));
}

// A folder where the file should be reads as no file.
TEST(ProfileWindowsFolder, AFolderReadsAsNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.ini"));
    EXPECT_EQ(win::GetPrivateProfileInt("A", "B", 5, S(dir.path() + "/x.ini")), 5);
    EXPECT_TRUE(win::GetPrivateProfileSectionNames(S(dir.path() + "/x.ini")).empty());
}

TEST(ProfileWindowsFolder, ReportTitlesBecomeSafeFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"滞销/呆滞商品分析", "滞销_呆滞商品分析"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"库存查询", "库存查询"},
        {"报表. ", "报表"},
        {"", "_"},
    };
    for (auto [title, safe] : cases)
        EXPECT_EQ(win::SafeFileName(title), safe) << title;

    QTemporaryDir config;
    EnvGuard env("QEL_CONFIG_DIR", S(config.path()));
    const std::string name = win::SafeFileName("滞销/呆滞商品分析") + ".ini";
    ASSERT_TRUE(win::WritePrivateProfileString("ReportView", "PageLeftMargin", "20", name));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(win::WindowsDir()) + "/滞销_呆滞商品分析.ini"));
    EXPECT_EQ(win::GetPrivateProfileInt("ReportView", "PageLeftMargin", 0, name), 20);
}

}  // namespace
