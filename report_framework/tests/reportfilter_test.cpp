// The filter switch: the filter form of a report id, shown modally, and its
// outcome; the keys a filter form refuses.
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/reportfilter.h"
#include "report_framework/tests/testcomponent.h"

namespace {

using com::Variant;
using rfwtest::frmFilterTest;

// Drives the filter switch through whole runs with nobody at the keyboard. A test scripts what
// happens while the modal form is up, makes a switch here, calls Init and then reads Result and
// Filter. The script has to be in place before Init, because Init shows the form and goes on only
// when it is hidden. Apart from the outcome, the tests watch how many forms stay loaded, since a
// confirmed form goes at once and a cancelled one lives as long as its switch.
com::Ptr<rpt::ReportFilter> Switch(int16_t id, bool showFilter = false) {
    auto s = com::New<rpt::ReportFilter>(rfwtest::kTestRpt);
    s->RptID(id);
    s->ShowFilter(showFilter);
    return s;
}

class ReportFilterTest : public ::testing::Test {
protected:
    // The log is one list for the whole process; the test that reads its front entry needs it
    // empty at the start.
    void SetUp() override { rfwtest::Log().clear(); }
    ui::test::Script script;
};

TEST_F(ReportFilterTest, ConfirmedFilterIsTheFormsOwnDictionary) {
    Variant formResult;
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [&](frmFilterTest& f) {
        f.txtBStock->Text("01");
        ui::test::Click(*f.cmdOK);
        // Taken after the click, because the OK handler puts a new dictionary in the place of the
        // one made at load.
        formResult = f.Result;
    });
    auto s = Switch(302, true);
    s->Init();
    // The load entry already shows 302 and 1, so the switch must set both properties before the
    // form loads.
    EXPECT_EQ(rfwtest::Log().front(), "frmFilter302 Load RptID=302 ShowFilter=1");
    EXPECT_TRUE(s->Result()->Item("OK").ToBool());
    EXPECT_EQ(s->Result()->Item("Error").ToString(), "");
    EXPECT_TRUE(s->Result()->Item("OpenNew").ToBool());
    ASSERT_TRUE(s->Filter());
    EXPECT_TRUE(vb::Same(Variant(s->Filter()), formResult));
    EXPECT_TRUE(s->Filter()->Item("OK").ToBool());
    // The switch unloads the confirmed form.
    EXPECT_TRUE(ui::Forms().empty());
}

TEST_F(ReportFilterTest, CancelledFormStaysUntilTheSwitchGoes) {
    // Cancel only hides the form. Its Result is still the dictionary from loading, with OK false,
    // so the switch reports no filter.
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [](frmFilterTest& f) { ui::test::Click(*f.cmdCancel); });
    {
        auto s = Switch(302);
        // An old text is planted so that the emptying checked further down can be seen.
        s->Result()->Set("Error", "old");
        s->Init();
        EXPECT_FALSE(s->Result()->Item("OK").ToBool());
        EXPECT_FALSE(s->Filter());
        EXPECT_FALSE(s->Result()->Exists("OpenNew"));
        EXPECT_EQ(ui::Forms().size(), 1u);
        // Unloading the form (as the switch's end does) empties "Error".
        com::Ptr<rpt::ReportFilter> keep = s;
        ui::Forms().front()->Unload();
        EXPECT_EQ(s->Result()->Item("Error").ToString(), "");
    }
    EXPECT_TRUE(ui::Forms().empty());
    // The second round leaves the unloading to the switch: one form while s lives, none once its
    // scope ends.
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [](frmFilterTest& f) { ui::test::Click(*f.cmdCancel); });
    {
        auto s = Switch(302);
        s->Init();
        EXPECT_EQ(ui::Forms().size(), 1u);
    }
    EXPECT_TRUE(ui::Forms().empty());
}

TEST_F(ReportFilterTest, FormWithoutAResult) {
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [](frmFilterTest& f) {
        // No Result at all is told apart from a cancelled one: here the switch also sets an error
        // text.
        f.Result = Variant::Nothing();
        f.Hide();
    });
    auto s = Switch(302);
    s->Init();
    EXPECT_FALSE(s->Result()->Item("OK").ToBool());
    EXPECT_EQ(s->Result()->Item("Error").ToString(), "过滤条件有误，请重新过滤！");
    EXPECT_FALSE(s->Filter());
}

TEST_F(ReportFilterTest, IdWithoutAForm) {
    // The test component's report table has no entry for 10417; the switch ends with OK false and
    // shows no message.
    auto s = Switch(10417);
    s->Init();
    EXPECT_FALSE(s->Result()->Item("OK").ToBool());
    EXPECT_FALSE(s->Filter());
    EXPECT_TRUE(ui::script::Messages().empty());
}

TEST_F(ReportFilterTest, EnterMovesOnAndApostrophesNeverArrive) {
    std::string typed, focused;
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [&](frmFilterTest& f) {
        ui::test::Type(*f.txtBStock, "0'1");
        typed = f.txtBStock->Text();
        ui::SendKeys("{ENTER}", true);
        // Lets the pending input run before the active control is read, so that the focus has
        // moved by then.
        ui::test::Process();
        ui::Control* active = f.ActiveControl();
        focused = active ? active->Name() : "";
        // Something has to hide the form, or the modal call inside Init would not return.
        ui::test::Click(*f.cmdCancel);
    });
    auto s = Switch(302);
    s->Init();
    EXPECT_EQ(typed, "01");
    EXPECT_EQ(focused, "txtEStock");
}

TEST_F(ReportFilterTest, AnErrorIsShownAndEndsTheStep) {
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [](frmFilterTest& f) {
        f.Result = Variant(trellis::Vector::New());   // an object, but not a filter
        f.Hide();
    });
    // The answer is laid down beforehand, as the failing step shows a message box that would
    // otherwise have nobody to close it.
    ui::script::OnMsgBox("", ui::vbOK);
    auto s = Switch(302);
    s->Init();
    EXPECT_FALSE(s->Result()->Item("OK").ToBool());
    EXPECT_FALSE(s->Filter());
    ASSERT_FALSE(ui::script::Messages().empty());
    EXPECT_EQ(ui::script::Messages().back().kind, "MsgBox");
    // After an error the form is unloaded while the switch still lives, unlike after Cancel.
    EXPECT_TRUE(ui::Forms().empty());
}

TEST_F(ReportFilterTest, CalledByMemberName) {
    ui::script::OnModalAs<frmFilterTest>("frmFilter302", [](frmFilterTest& f) { ui::test::Click(*f.cmdOK); });
    // Made with id 0, so the form can only be found through the id that is set by name below.
    Variant s(Switch(0));
    com::Let(s, "RptID", 302);
    com::Let(s, "ShowFilter", true);
    // The int 302 comes back as a 16-bit Integer, the type the switch keeps its id in.
    EXPECT_EQ(com::Get(s, "RptID").Type(), vb::vbInteger);
    EXPECT_TRUE(com::Get(s, "ShowFilter").ToBool());
    com::Call(s, "Init");
    EXPECT_TRUE(com::Get(s, "Result", "OK").ToBool());
    EXPECT_TRUE(com::Get(s, "Filter", "OK").ToBool());
}

}  // namespace
