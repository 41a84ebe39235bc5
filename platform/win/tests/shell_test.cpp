#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"
#include "platform/win/shell.h"
#include "util.h"

using namespace wintest;

namespace {

// A program that writes its arguments, one a line, to a log file.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        log_ = dir_.filePath("args.log");
        recorder_ = dir_.filePath("recorder");
        WriteBytes(recorder_, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log_.toUtf8() + "'\n");
        QFile::setPermissions(recorder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The recorded lines once the started program has written them.
    QStringList Recorded(int lines) {
        WaitFor([&] { return QString::fromUtf8(ReadBytes(log_)).split('\n', Qt::SkipEmptyParts).size() >= lines; });
        return QString::fromUtf8(ReadBytes(log_)).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir dir_;
    QString log_, recorder_;
};

int ShellError(const std::string& line) {
    return ErrorOf([&] { win::Shell(line, 1); });
}

TEST_F(ShellTest, ShellExecuteOpensAddressesAndDocumentsWithTheOpener) {
    EnvGuard opener("QEL_OPEN_COMMAND", S(recorder_));
    EXPECT_GT(win::ShellExecute(0, "", "https://www.example.com/", "", "", 1), 32);
    EXPECT_EQ(Recorded(1), QStringList{"https://www.example.com/"});

    WriteBytes(dir_.filePath("说明.txt"), "x");
    EXPECT_GT(win::ShellExecute(0, "open", "说明.txt", "", S(dir_.path()), 1), 32);
    EXPECT_EQ(Recorded(2).value(1), dir_.filePath("说明.txt"));
}

TEST_F(ShellTest, ShellExecuteFailureCodes) {
    EnvGuard opener("QEL_OPEN_COMMAND", S(recorder_));
    struct Case { const char* verb; std::string file; std::string dir; intptr_t code; };
    const Case cases[] = {
        {"", S(dir_.filePath("missing.doc")), "", win::SE_ERR_FNF},
        {"", "", "", win::SE_ERR_FNF},
        {"", "x.doc", S(dir_.filePath("no-such-folder")), win::SE_ERR_PNF},
        {"print", "https://www.example.com/", "", win::SE_ERR_NOASSOC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::ShellExecute(0, c.verb, c.file, "", c.dir, 1), c.code) << c.verb << " " << c.file;

    EnvGuard none("QEL_OPEN_COMMAND", S(dir_.filePath("no-opener")));
    EXPECT_EQ(win::ShellExecute(0, "", "https://www.example.com/", "", "", 1), win::SE_ERR_NOASSOC);
}

TEST_F(ShellTest, ShellStartsAProgramWithItsArguments) {
    // Named the Windows way, with ".exe" and backslashes; quotes group words.
    const std::string line = S(QString(dir_.path()).replace(QChar(u'/'), QChar(u'\\'))) + "\\recorder.exe one \"two words\" 三";
    const double pid = win::Shell(line, 1);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(Recorded(3), (QStringList{"one", "two words", "三"}));
}

TEST_F(ShellTest, ShellOfAMissingProgramRaises53) {
    EXPECT_EQ(ShellError(S(dir_.filePath("QELDesign.exe"))), vb::errFileNotFound);
    EXPECT_EQ(ShellError("no-such-program-anywhere-3f9a.exe /x"), vb::errFileNotFound);
    EXPECT_EQ(ShellError("   "), vb::errInvalidProcedureCall);
    WriteBytes(dir_.filePath("readme.txt"), "x");
    EXPECT_EQ(ShellError(S(dir_.filePath("readme.txt"))), vb::errInvalidProcedureCall);
}

TEST_F(ShellTest, HelpViewerGoesToTheHelpCommand) {
    EnvGuard help("QEL_HELP_COMMAND", S(recorder_) + " --file %f --topic %t");
    const std::string programDir = S(QString(dir_.path()).replace(QChar(u'/'), QChar(u'\\')));
    win::Shell("hh.exe " + programDir + "\\TEVRetail.chm::/凭证录入.htm", 1);
    EXPECT_EQ(Recorded(4), (QStringList{"--file", dir_.filePath("TEVRetail.chm"), "--topic", "/凭证录入.htm"}));
}

TEST_F(ShellTest, HelpViewerDefaultsToTheOpenerWithTheFile) {
    EnvGuard help("QEL_HELP_COMMAND", nullptr);
    EnvGuard opener("QEL_OPEN_COMMAND", S(recorder_));
    win::Shell("HH.EXE " + S(dir_.path()) + "/TEVRetailB.chm::我的工作台.htm", 1);
    EXPECT_EQ(Recorded(1), QStringList{dir_.filePath("TEVRetailB.chm")});
}

}  // namespace
