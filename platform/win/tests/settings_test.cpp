#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/com/tests/raised.h"
#include "platform/vb/error.h"
#include "platform/win/registry.h"
#include "platform/win/settings.h"
#include "util.h"

using namespace wintest;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
    EnvGuard env_{"QEL_CONFIG_DIR", S(dir_.path())};
};

TEST_F(SettingsTest, SavedWhereVbKeptThem) {
    win::SaveSetting("UDA", "QELLogin", "RegVoke", "1");
    const auto v = win::RegQueryValue(win::Hive::CurrentUser,
                                      "Software\\VB and VBA Program Settings\\UDA\\QELLogin", "RegVoke");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type, win::REG_SZ);
    EXPECT_EQ(v->text, "1");
}

TEST_F(SettingsTest, GetSettingTable) {
    win::SaveSetting("TEVReportCenter", "R001", "关键字", "ABC|1");
    win::SaveSetting("UDA", "ToolBar", "ViewFlag", "1");
    struct Case { const char* app; const char* section; const char* key; const char* def; const char* expected; };
    const Case cases[] = {
        {"TEVReportCenter", "R001", "关键字", "", "ABC|1"},
        {"tevreportcenter", "r001", "关键字", "", "ABC|1"},   // names ignore case, as registry keys do
        {"UDA", "ToolBar", "ViewFlag", "0", "1"},
        {"UDA", "ToolBar", "Missing", "dflt", "dflt"},
        {"UDA", "NoSection", "ViewFlag", "", ""},
        {"NoApp", "ToolBar", "ViewFlag", "x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::GetSetting(c.app, c.section, c.key, c.def), c.expected) << c.app << "/" << c.section << "/" << c.key;
}

TEST_F(SettingsTest, GetAllSettingsIsATwoColumnArray) {
    EXPECT_TRUE(win::GetAllSettings("UDA", "Filter").IsEmpty());
    win::SaveSetting("UDA", "Filter", "Date1", "2024-03-01");
    win::SaveSetting("UDA", "Filter", "Branch", "总店");
    win::SaveSetting("UDA", "Filter", "date1", "2024-03-05");   // same key, first spelling kept
    const vb::Variant all = win::GetAllSettings("UDA", "Filter");
    ASSERT_TRUE(all.IsArray());
    const vb::Array& a = all.RawArray();
    ASSERT_EQ(a.Dims(), 2);
    EXPECT_EQ(a.LBound(1), 0);
    EXPECT_EQ(a.UBound(1), 1);
    EXPECT_EQ(a.LBound(2), 0);
    EXPECT_EQ(a.UBound(2), 1);
    EXPECT_EQ(a.At({0, 0}).Str(), "Date1");
    EXPECT_EQ(a.At({0, 1}).Str(), "2024-03-05");
    EXPECT_EQ(a.At({1, 0}).Str(), "Branch");
    EXPECT_EQ(a.At({1, 1}).Str(), "总店");
}

TEST_F(SettingsTest, DeleteSettingByKeyAndBySection) {
    win::SaveSetting("UDA", "Filter", "A", "1");
    win::SaveSetting("UDA", "Filter", "B", "2");
    win::SaveSetting("UDA", "Other", "C", "3");
    win::DeleteSetting("UDA", "Filter", "A");
    EXPECT_EQ(win::GetSetting("UDA", "Filter", "A", "gone"), "gone");
    EXPECT_EQ(win::GetSetting("UDA", "Filter", "B"), "2");
    win::DeleteSetting("UDA", "Filter");
    EXPECT_TRUE(win::GetAllSettings("UDA", "Filter").IsEmpty());
    EXPECT_EQ(win::GetSetting("UDA", "Other", "C"), "3");
}

TEST_F(SettingsTest, InvalidCallsRaiseFive) {
    const std::function<void()> calls[] = {
        [] { win::SaveSetting("", "S", "K", "v"); },
        [] { win::SaveSetting("A", "", "K", "v"); },
        [] { win::SaveSetting("A", "S", "", "v"); },
        [] { win::DeleteSetting("UDA", "NoSuchSection"); },
        [] { win::DeleteSetting("UDA", "NoSuchSection", "K"); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorOf(call), vb::errInvalidProcedureCall);
}

TEST_F(SettingsTest, SettingsOfOneUserFolderAreNotAnothers) {
    win::SaveSetting("UDA", "ToolBar", "ViewFlag", "1");
    QTemporaryDir other;
    EnvGuard env("QEL_CONFIG_DIR", S(other.path()));
    EXPECT_EQ(win::GetSetting("UDA", "ToolBar", "ViewFlag", "none"), "none");
}

}  // namespace
