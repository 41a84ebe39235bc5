// The entry class VOSKClientReport.Application: its property string, the
// design flag, and how ShowReport drives the report window.
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/ui/form.h"
#include "platform/vb/error.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "viewer/core/application.h"
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"

namespace {

using com::Variant;

std::vector<std::string> g_calls;

// A report window that records what the entry class asks of it.
class RecordingWindow : public ui::Form {
public:
    RecordingWindow() : Form("frmReportData") {}
    Variant Invoke(std::string_view name, com::CallType type, com::Args& a) override {
        if (com::SameName(name, "ShowReport")) {
            g_calls.push_back("ShowReport " + com::Get(a[0], "Name").Str() + " " +
                              std::to_string(viewer::EditionIndex()) + (IsLoaded() ? " loaded" : ""));
            return {};
        }
        return Form::Invoke(name, type, a);
    }
    void Form_Load() override { g_calls.push_back("Load"); }
};

class NamedReport : public com::Object {
public:
    Variant Invoke(std::string_view name, com::CallType, com::Args&) override {
        if (com::SameName(name, "Name")) return "库存查询";
        vb::Raise(vb::errNoSuchMember);
    }
};

TEST(ViewerApplication, ShowReportWithoutAWindowRaisesAClearError) {
    viewer::SetReportWindowFactory(nullptr);
    auto app = com::New<viewer::Application>();
    const Variant obj(app);
    com::Let(obj, "PropsString", "ProductID=R7R005R002;UserID=3");
    EXPECT_EQ(com::Get(obj, "PropsString").Str(), "ProductID=R7R005R002;UserID=3");
    try {
        com::Call(obj, "ShowReport", "UserID=3;", Variant(com::New<NamedReport>()));
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), vb::errCantCreateObject);
        EXPECT_NE(e.Description().find("frmReportData"), std::string::npos);
    }
    EXPECT_EQ(viewer::PropsStr(), "UserID=3;");
}

TEST(ViewerApplication, TheDesignFlagIsSharedByEveryInstance) {
    auto a = com::New<viewer::Application>(), b = com::New<viewer::Application>();
    EXPECT_FALSE(a->IsDesign());
    com::Let(Variant(a), "IsDesign", true);
    EXPECT_TRUE(com::Get(Variant(b), "IsDesign").ToBool());
    b->IsDesign(false);
    EXPECT_FALSE(a->IsDesign());
}

TEST(ViewerApplication, ShowReportLoadsAndShowsTheWindowThenHandsItTheReport) {
    g_calls.clear();
    viewer::SetReportWindowFactory([] { return com::Ptr<ui::Form>(new RecordingWindow()); });
    auto app = com::New<viewer::Application>();
    app->PropsString("ProductID=R7R005R002;UserID=3");
    EXPECT_FALSE(com::Call(Variant(app), "ShowReport", "X=1", Variant(com::New<NamedReport>())).ToBool());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Load", "ShowReport 库存查询 1 loaded"}));
    EXPECT_EQ(viewer::PropsStr(), "X=1");
    // The edition comes from the PropsString property, not the argument.
    app->PropsString("ProductID=none");
    app->ShowReport("ProductID=R7R008R001", Variant(com::New<NamedReport>()));
    EXPECT_EQ(g_calls.back(), "ShowReport 库存查询 -1 loaded");
    for (const auto& f : ui::Forms()) f->Unload();
    viewer::SetReportWindowFactory(nullptr);
}

TEST(ViewerApplication, InDesignTheWindowGetsTheReportFirstAndShowsModal) {
    ui::test::Script script;
    g_calls.clear();
    viewer::SetReportWindowFactory([] { return com::Ptr<ui::Form>(new RecordingWindow()); });
    viewer::SetEditionIndex(2);
    ui::script::OnModal("frmReportData", [](ui::Form& f) {
        g_calls.push_back("modal");
        f.Unload();
    });
    auto app = com::New<viewer::Application>();
    app->PropsString("ProductID=R7R002R001");
    app->IsDesign(true);
    EXPECT_FALSE(app->ShowReport("P=1", Variant(com::New<NamedReport>())));
    app->IsDesign(false);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ShowReport 库存查询 2", "Load", "modal"}));
    EXPECT_TRUE(ui::Forms().empty());
    viewer::SetReportWindowFactory(nullptr);
}

TEST(ViewerApplication, LedgerObjectsOfTheEdition) {
    for (int16_t edition : {0, 1, 2}) {
        viewer::SetEditionIndex(edition);
        viewer::MRpt::ReleaseObjects();
        const Variant view = viewer::MRpt::GLView();
        ASSERT_TRUE(view.IsObject() && !view.IsNothing()) << edition;
        EXPECT_TRUE(view.RawObject()->HasMember("itemlookup"));
        EXPECT_TRUE(vb::Same(view, viewer::MRpt::GLView()));   // kept for later calls
        viewer::MRpt::ReleaseObjects();
        EXPECT_FALSE(vb::Same(view, viewer::MRpt::GLView()));
    }
    viewer::SetEditionIndex(-1);
    viewer::MRpt::ReleaseObjects();
    EXPECT_TRUE(viewer::MRpt::GLView().IsNothing());
}

TEST(ViewerApplication, ServedByItsProgID) {
    Variant app = com::Variant(com::CreateObject("VOSKClientReport.Application"));
    com::Let(app, "PropsString", "UserID=5");
    EXPECT_EQ(com::Get(app, "PropsString").Str(), "UserID=5");
    EXPECT_FALSE(com::Get(app, "IsDesign").ToBool());
    EXPECT_TRUE(app.RawObject()->HasMember("ShowReport"));
}

}  // namespace
