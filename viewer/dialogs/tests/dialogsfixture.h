#pragma once
// The dialogs' tests: a demo account set with the administrator logged in,
// the viewer's links wired as the viewer's modules wire them (the property
// string, the general-ledger view object of edition 0 and the chart-plan
// routines over the chart-plan store), and helpers to drive the forms.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "outside/common/appcontext.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "viewer/dialogs/viewerlinks.h"

namespace viewer::test {

using com::Variant;
using outside::test::Demo;
using outside::test::Find;

inline void WireLinks() {
    auto& l = Links();
    l.PropsString = [] { return Demo().AdminProps(); };
    l.GLView = [] { return Variant(com::CreateObject("TEVJOCGLView.GLView")); };
    l.GetChartPlan = [](int32_t rpt, int32_t type, const std::string& plan) -> Variant {
        try {
            Variant props = Demo().AdminProps(), r = rpt, t = type, p = plan;
            return com::Call(com::CreateObject("TEVMCaculateRpt.Profile"), "GetChartPlan", com::ByRef(props),
                             com::ByRef(r), com::ByRef(t), com::ByRef(p));
        } catch (const vb::Error&) {
            return Variant::Nothing();
        }
    };
    l.DelChartPlan = [](int32_t rpt, int32_t type, const std::string& plan) {
        try {
            Variant props = Demo().AdminProps(), r = rpt, t = type, p = plan;
            com::Call(com::CreateObject("TEVMCaculateRpt.Profile"), "DelChartPlan", com::ByRef(props), com::ByRef(r),
                      com::ByRef(t), com::ByRef(p));
        } catch (const vb::Error&) {
        }
    };
    l.GetPlanValue = [](const Variant& rs, const std::string& key, const Variant& def) -> Variant {
        try {
            auto set = com::QueryInterface<ado::Recordset>(rs);
            if (!set) vb::Raise(vb::errObjectRequired);
            set->SetFilter("FKey='" + key + "'");
            return set->Value("FValue");
        } catch (const vb::Error&) {
            return def;
        }
    };
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Demo();
        outside::AppContextHolder::Instance()->NewContext(Demo().AdminProps());
        WireLinks();
    }
    void TearDown() override { outside::test::NoContext(); }

    static int64_t Count(const std::string& sql, const std::vector<Variant>& values = {}) {
        auto cn = Demo().Open();
        return int64_t(ado::Query(*cn, sql, values)->Value(0).Dbl());
    }
    static void Exec(const std::string& sql, const std::vector<Variant>& values = {}) {
        auto cn = Demo().Open();
        ado::Exec(*cn, sql, values);
    }
    // A statement the T-SQL dialect has no form for (triggers that make a
    // write fail), run by the database itself.
    static void ExecNative(const std::string& sql) {
        auto cn = Demo().Open();
        char* error = nullptr;
        const int rc = sqlite3_exec(cn->Db(), sql.c_str(), nullptr, nullptr, &error);
        const std::string text = error ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }
    ui::test::Script script_;
};

// Picks the row whose first column is text in the stand-ins' list window.
inline void PickRow(ui::Form& f, const std::string& text) {
    auto& list = Find<ui::ListView>(f, "lvwRows");
    auto item = list.FindItem(text);
    ASSERT_TRUE(item) << text;
    list.SelectedItem(item);
    ui::test::Click(Find<ui::CommandButton>(f, "cmdOK"));
}

// The messages of the script's record whose title is t.
inline std::vector<std::string> Prompts(const std::string& title = "程序提示") {
    std::vector<std::string> r;
    for (const auto& m : ui::script::Messages())
        if (m.kind == "MsgBox" && m.title == title) r.push_back(m.text);
    return r;
}

}  // namespace viewer::test
