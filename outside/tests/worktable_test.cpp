// The work-table page's outside components: the background job keeps the
// settings the page gives it, and the item chooser adds the functions the
// user ticks to that panel of the user's work table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/common/appcontext.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/tests/harness.h"

using com::Variant;
using outside::test::Demo;
using outside::test::Find;
namespace script = ui::script;

namespace {

Variant New(const char* progid) { return Variant(com::CreateObject(progid)); }

TEST(BackWork, GivesBackTheSettingsThePageSets) {
    Variant job = New("TEVApJob.BackWork");
    const std::string props = "ConnectString={Data Source=x};UserID=16394;ProductID=R7R008R001;ProductVersion=4.2";
    com::Let(job, "PropsString", props);
    com::Let(job, "OnlyOnce", true);
    com::Let(job, "JobType", Variant::Integer(1));
    com::Let(job, "Interval", Variant::Integer(5000));
    EXPECT_EQ(com::Get(job, "PropsString").ToString(), props);
    EXPECT_TRUE(com::Get(job, "OnlyOnce").ToBool());
    EXPECT_EQ(com::Get(job, "JobType").Type(), vb::vbInteger);
    EXPECT_EQ(com::Get(job, "JobType").ToLong(), 1);
    EXPECT_EQ(com::Get(job, "Interval").ToLong(), 5000);
    // A 16-bit setting takes no larger value.
    EXPECT_EQ(ErrorOf([&] { com::Let(job, "Interval", 70000); }), vb::errOverflow);
    EXPECT_EQ(com::Get(job, "Interval").ToLong(), 5000);
    // A job runs nothing: it has no such member.
    EXPECT_FALSE(job.RawObject()->HasMember("Run"));
}

constexpr int32_t kAdmin = 16394;

class AppSelect : public ::testing::Test {
protected:
    void SetUp() override {
        outside::AppContextHolder::Instance()->NewContext(Demo().AdminProps());
        frame_->FrameTypeID(2);
        frame_->Initialize();
    }
    // The work-table panel of a name, as the page passes it.
    Variant Panel(const char* name) {
        ui::frame::FramePanel* p = frame_->Item(name);
        EXPECT_TRUE(p) << name;
        return Variant(static_cast<com::Object*>(p));
    }
    bool Show(Variant panel) {
        return com::Call(New("QELAppSetting.CAppSelect"), "ShowAppSelect", com::ByRef(panel)).ToBool();
    }
    // The user's work-table rows: "FID:FOrderIndex".
    std::vector<std::string> Rows(int32_t user) {
        std::vector<std::string> rows;
        auto rs = ado::Query(*cn_, "SELECT FID, FOrderIndex FROM t_MF_TableItem WHERE FUserID = ? ORDER BY FID",
                             {user});
        for (; !rs->Eof(); rs->MoveNext()) rows.push_back(rs->Value(0).ToString() + ":" + rs->Value(1).ToString());
        return rows;
    }
    com::Ptr<ado::Connection> cn_ = Demo().Open();
    com::Ptr<ui::frame::PlatFrame> frame_ = com::New<ui::frame::PlatFrame>();
    ui::test::Script script_;
};

// Keys of the listed functions.
std::vector<std::string> Listed(ui::Form& f) {
    auto& list = Find<ui::ListView>(f, "lvwFuncs");
    std::vector<std::string> keys;
    for (int i = 1; i <= list.ItemCount(); ++i) keys.push_back(list.Item(i)->Key());
    return keys;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(AppSelect, OKAddsTheCheckedFunctionsToThePanel) {
    const auto before = Rows(kAdmin);
    script::OnModal("frmAppSelect", [](ui::Form& f) {
        const auto keys = Listed(f);
        // Base data functions not yet on the table; those on it and the
        // function the panel never shows are left out.
        EXPECT_TRUE(Has(keys, "F1001"));
        EXPECT_TRUE(Has(keys, "F1016"));
        for (const char* on : {"F1000", "F1004", "F1007", "F1005", "F39", "F1019"}) EXPECT_FALSE(Has(keys, on)) << on;
        auto& list = Find<ui::ListView>(f, "lvwFuncs");
        list.Item("F1001")->Checked(true);
        list.Item("F1016")->Checked(true);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    EXPECT_TRUE(Show(Panel("BaseInfo")));
    auto after = Rows(kAdmin);
    ASSERT_EQ(after.size(), before.size() + 2);
    // They follow the panel's four items, in the list's order.
    EXPECT_TRUE(Has(after, "1001:5"));
    EXPECT_TRUE(Has(after, "1016:6"));
    // The other user's table is not touched.
    EXPECT_TRUE(Rows(accountset::kCashierUserId).empty());

    // A second opening no longer offers them.
    script::OnModal("frmAppSelect", [](ui::Form& f) {
        const auto keys = Listed(f);
        EXPECT_FALSE(Has(keys, "F1001"));
        EXPECT_FALSE(Has(keys, "F1016"));
        EXPECT_TRUE(Has(keys, "F1017"));
        ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
    });
    // OK with nothing ticked changes nothing.
    EXPECT_FALSE(Show(Panel("BaseInfo")));
    EXPECT_EQ(Rows(kAdmin), after);
    ado::Exec(*cn_, "DELETE FROM t_MF_TableItem WHERE FUserID = ? AND FID IN (1001, 1016)", {kAdmin});
}

TEST_F(AppSelect, EachPanelOffersItsOwnFunctions) {
    // The sequence books: 1019 is on the table, 1020 is not; no base data.
    script::OnModal("frmAppSelect", [](ui::Form& f) {
        const auto keys = Listed(f);
        EXPECT_FALSE(Has(keys, "F1019"));
        EXPECT_TRUE(Has(keys, "F1020"));
        EXPECT_FALSE(Has(keys, "F1001"));
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    EXPECT_FALSE(Show(Panel("SeqBook")));
}

TEST_F(AppSelect, CancelWritesNothing) {
    const auto before = Rows(kAdmin);
    script::OnModal("frmAppSelect", [](ui::Form& f) {
        auto& list = Find<ui::ListView>(f, "lvwFuncs");
        ASSERT_GT(list.ItemCount(), 0);
        for (int i = 1; i <= list.ItemCount(); ++i) list.Item(i)->Checked(true);
        ui::test::Click(Find<ui::CommandButton>(f, "cmdCancel"));
    });
    EXPECT_FALSE(Show(Panel("Report")));
    EXPECT_EQ(Rows(kAdmin), before);
}

TEST_F(AppSelect, WithoutLoginOrPanelItSaysSo) {
    // A panel the work table does not fill, or no panel at all.
    EXPECT_EQ(ErrorOf([&] { Show(Panel("PendingRemind")); }), vb::errInvalidProcedureCall);
    EXPECT_EQ(ErrorOf([&] { Show(Variant::Nothing()); }), vb::errInvalidProcedureCall);
    outside::test::NoContext();
    const Raised r = RaisedBy([&] { Show(Panel("BaseInfo")); });
    EXPECT_EQ(r.number, vb::errObjectVariableNotSet);
    EXPECT_EQ(r.source, "QELAppSetting.CAppSelect");
    EXPECT_NE(r.description.find("尚未登录"), std::string::npos) << r.description;
}

}  // namespace
