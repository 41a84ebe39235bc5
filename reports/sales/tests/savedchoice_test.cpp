// A saved choice that a filter form's list does not offer (a scheme saved
// at head office loaded at a branch, or one an older list held): the list is
// left without an entry selected, the scheme's other values come back, and
// the next save writes what the form's save handler writes without it: the
// other keys, the keys before it, or nothing, its error reaching the
// filter-scheme control.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/ui/comctl.h"
#include "platform/ui/filterscheme/reportfilter.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "reports/member/memberreports.h"
#include "reports/member/tests/fixture.h"
#include "reports/purchase/purchasereports.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/tests/saleshelpers.h"

using com::Variant;
using rpt::FilterForm;
using stocktest::Entries;
using stocktest::Keys;
using stocktest::Strings;

namespace {

enum class Place { HeadOffice, Branch };

// What the save handler does at the key of a list without a selection.
enum class Save {
    Skip,     // writes the other keys
    Stop,     // writes the keys before it
    Refuse,   // the error reaches the filter-scheme control; nothing is confirmed
};

struct Case {
    com::Variant (*newApp)();
    int id;
    Place place;
    const char* combo;
    const char* key;       // the list's key, as the scheme holds it
    Entries scheme;        // the value the list lacks first, then one the form restores after it
    Save save;
    const char* afterCheck = nullptr;   // the check box that shows the second value, where it is not saved
};

const auto kVip = stocktest::NewAppOf<viprpt::kVipRpt>;
const auto kPurchase = stocktest::NewAppOf<purchaserpt::kPurchaseRpt>;
const auto kRetail = stocktest::NewAppOf<retailrpt::kRetailRpt>;
const auto kSales = stocktest::NewAppOf<salesrpt::kSaleRpt>;

class SavedChoices : public membertest::SessionTest {
protected:
    void SetUp() override {
        retailtest::ForgetSchemes({10902, 10904, 10905, 10501, 10503, 10601, 10805, 10809});
        Sharing(false);
    }
};

TEST_F(SavedChoices, AChoiceTheListLacksLeavesItUnselectedAndTheSaveGoesAsTheFormSays) {
    const Case cases[] = {
        // 会员积分兑换表 at a branch: "消费分店" is offered at head office only.
        {kVip, 10904, Place::Branch, "cboGroup", "GroupBy", {{"GroupBy", 2}, {"SumOnly", 1}}, Save::Skip},
        // 会员充值明细表 at a branch: "分店" likewise.
        {kVip, 10905, Place::Branch, "cboGroup", "GroupBy", {{"GroupBy", 1}, {"SumOnly", 1}}, Save::Skip},
        // 会员消费表 without shared cards: no grouping by consumption branch.
        {kVip, 10902, Place::HeadOffice, "cboGroup", "GroupBy", {{"GroupBy", 1}, {"SumOnly", 1}}, Save::Stop,
         "chkShowSumOnly"},
        {kPurchase, 10501, Place::HeadOffice, "cboLevelBase", "LevelBase", {{"LevelBase", 5}, {"BBranchNum", "01"}},
         Save::Skip},
        {kSales, 10503, Place::HeadOffice, "cboLevelBase", "LevelBase", {{"LevelBase", 2}, {"DisSumOnly", 0}},
         Save::Skip},
        {kRetail, 10805, Place::HeadOffice, "cboGroup", "GroupBy", {{"GroupBy", 2}, {"DisSumOnly", 1}}, Save::Skip},
        {kRetail, 10601, Place::HeadOffice, "cboGroup", "disstatus", {{"disstatus", 3}, {"BItemNumber", "01"}},
         Save::Refuse},
        {kRetail, 10809, Place::HeadOffice, "cboGroup", "GroupBy", {{"GroupBy", 0}, {"SumOnly", 0}}, Save::Refuse},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.id);
        if (c.place == Place::Branch) session.AtBranch("02", session.BranchID("02"));
        else session.Environment().Set("ISBranch", false);
        const std::string after = c.scheme[1].first;
        std::pair<int, std::string> refused;   // the error of the failed confirmation
        int32_t first = 0;                 // the item data of the list's first entry
        Variant app = stocktest::ShowFilterOf<FilterForm>(c.newApp, c.id, [&](FilterForm& f) {
            ui::ComboBox& list = *f.Combo(c.combo);
            ASSERT_GT(list.ListCount(), 0) << what;
            first = list.ItemData(0);
            list.ListIndex(0);
            f.RptFilter->LoadScheme(*stocktest::Dict(c.scheme));
            EXPECT_EQ(list.ListIndex(), -1) << what << ": no entry selected";
            if (c.afterCheck) EXPECT_EQ(f.Check(c.afterCheck)->Value(), c.scheme[1].second.ToLong()) << what;
            if (c.save == Save::Refuse) {
                // Confirming fails at the list: the error reaches the
                // filter-scheme control (which shows it to the user), nothing
                // is confirmed and the form stays open.
                refused = retailtest::ErrorOf([&] { f.RptFilter->OK(); });
                EXPECT_TRUE(f.Visible()) << what;
                EXPECT_FALSE(f.Result()("OK").ToBool()) << what;
                EXPECT_EQ(list.ListIndex(), -1) << what;
                // The user picks an entry; then the whole filter is written.
                list.ListIndex(0);
            }
            retailtest::Press(f, "OK");
        });
        if (c.place == Place::Branch) session.Environment().Set("ISBranch", false);
        const Variant filter = com::Get(app, "Filter");
        ASSERT_TRUE(filter.IsObject()) << what;
        const Strings keys = Keys(filter);
        auto has = [&](const std::string& k) {
            for (const std::string& x : keys)
                if (vb::UCase(x) == vb::UCase(k)) return true;
            return false;
        };
        switch (c.save) {
        case Save::Skip:
            EXPECT_FALSE(has(c.key)) << what << ": the list's key stays unwritten";
            EXPECT_TRUE(has(after)) << what << ": the keys after it are written";
            EXPECT_EQ(filter(after).Str(), c.scheme[1].second.Str()) << what;
            break;
        case Save::Stop:
            EXPECT_FALSE(has(c.key)) << what;
            EXPECT_FALSE(has(after)) << what << ": the save ends at the list";
            EXPECT_TRUE(has("BDate")) << what << ": the keys before it are written";
            break;
        case Save::Refuse:
            EXPECT_EQ(refused.first, vb::errInvalidProcedureCall) << what;
            EXPECT_TRUE(has(c.key)) << what;
            EXPECT_EQ(filter(c.key).ToLong(), first) << what;
            EXPECT_EQ(filter(after).Str(), c.scheme[1].second.Str()) << what;
            break;
        }
    }
}

}  // namespace
