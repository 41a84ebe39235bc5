// The engine's two item look-ups against a look-up component that hands
// back other connections or none (a program of its own: the component it
// serves replaces the real look-up for the whole process).
#include <gtest/gtest.h>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/tests/harness.h"
#include "report_engine/frmsqlfilter.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Args;
using com::Variant;

// Serves a scripted look-up in place of the real one and checks which of the engine's connections
// its callers take back from it. LookUpItem passes the item and two connections and stores both;
// GetItemData passes the item and one, and stores just SqlConn. An argument set to Nothing leaves
// the engine's connection as it was.
TEST(LookUp, ConnectionsHandedBackReplaceTheEnginesAndNoneLeavesThem) {
    ui::test::Script s;
    auto a = com::New<ado::Connection>(), b = com::New<ado::Connection>();
    auto look = com::New<Plugin>();
    Variant handBack = Variant::Nothing();
    std::vector<size_t> counts;
    look->On("ShowForm", [&](Args& args) {
        counts.push_back(args.size());
        EXPECT_EQ(args[0].Str(), "46");
        // Overwrites the connection arguments and spares args[0], the item. handBack is captured
        // by reference, so changing it later changes what this handler returns.
        for (size_t i = 1; i < args.size(); ++i) args[i] = handBack;
        return Variant();
    });
    look->On("ReturnValue", [](Args&) { return Variant("02"); });
    Serve("VOSKSelect.clsItemLook", look);

    auto reset = [&] {
        eng::LocDBConn() = AsVariant(a);
        eng::SqlConn() = AsVariant(a);
    };
    reset();
    EXPECT_EQ(eng::LookUpItem("46"), "02");
    EXPECT_TRUE(vb::Same(eng::LocDBConn(), AsVariant(a)));
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(a)));
    auto dialog = com::New<eng::frmSQLFilter>();
    EXPECT_EQ(dialog->GetItemData("46"), "02");
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(a)));

    handBack = AsVariant(b);
    EXPECT_EQ(eng::LookUpItem("46"), "02");
    EXPECT_TRUE(vb::Same(eng::LocDBConn(), AsVariant(b)));
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(b)));
    // Puts both back to a, since LookUpItem has just stored b; otherwise the dialog's own effect
    // could not be seen.
    reset();
    EXPECT_EQ(dialog->GetItemData("46"), "02");
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(b)));
    EXPECT_TRUE(vb::Same(eng::LocDBConn(), AsVariant(a)));
    // Argument counts in call order: LookUpItem with 3, the dialog with 2, then both again.
    EXPECT_EQ(counts, (std::vector<size_t>{3, 2, 3, 2}));
}

}  // namespace
