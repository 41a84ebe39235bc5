#pragma once
// The dialogs' tests: a demo account set with the administrator logged in,
// the viewer's module-wide values of a report shown in the edition-0 product,
// and helpers to drive the forms.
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
#include "viewer/core/mrpt.h"
#include "viewer/core/viewerstate.h"
#include "viewer/dialogs/dlgcommon.h"

namespace viewer::test {

using com::Variant;
using outside::test::Demo;
using outside::test::Find;

// The viewer's module-wide values as its entry class sets them for a report
// of the demo account set in the edition-0 product.
inline void ShowReportValues() {
    SetPropsStr(Demo().AdminProps());
    SetEditionIndex(0);
    MRpt::ReleaseObjects();
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Demo();
        outside::AppContextHolder::Instance()->NewContext(Demo().AdminProps());
        ShowReportValues();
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
