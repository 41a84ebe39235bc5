#pragma once
// What the report and filter-form tests of the report components share: a
// session on the demo account set with the offscreen script, the schemes of
// earlier runs forgotten, and a form shown through a component's Application
// with the test's action as the user.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/com/object.h"
#include "platform/ui/form.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "report_framework/application.h"
#include "reports/stock/tests/helpers.h"
#include "stock_data/tests/stockfixture.h"

namespace stocktest {

// Forgets the schemes earlier runs confirmed for the reports.
void ForgetSchemes(std::initializer_list<int> ids);

// A new Application of a component.
template <const rpt::ComponentSpec& Spec>
com::Variant NewAppOf() {
    return com::Variant(rpt::CreateApplication<Spec>());
}

// Shows the report's filter form through a new Application (made by newApp),
// with the action as the user.
template <class Form>
com::Variant ShowFilterOf(com::Variant (*newApp)(), int id, std::function<void(Form&)> action,
                          bool showFilter = true) {
    ui::script::OnModalAs<Form>("frmFilter" + std::to_string(id), std::move(action));
    com::Variant app = newApp();
    com::Let(app, "RptID", id);
    com::Call(app, "ShowFilter", showFilter);
    return app;
}

// A report or filter-form test on the demo account set.
class SessionTest : public ::testing::Test {
protected:
    std::string BranchID(const std::string& number) { return session.BranchID(number); }
    void Grant(int userID, int objectID) { session.Grant(userID, objectID); }
    void Revoke(int userID) { session.Revoke(userID); }
    void ExpectNothingLoaded() {
        for (const auto& f : ui::Forms()) ADD_FAILURE() << "still loaded: " << f->Name();
    }
    Session session;
    ui::test::Script script;
};

}  // namespace stocktest
