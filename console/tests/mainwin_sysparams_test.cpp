// The system parameters the main window copies from the account set's system
// profile into the environment dictionary, with their conversions and the
// defaults of missing rows, at load and again at a refresh.
#include <map>
#include <optional>
#include <utility>

#include "console/tests/mainwin_fixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/msgbox.h"

namespace console::test {
namespace {

namespace script = ui::script;
using com::Variant;

// Changes profile rows for one test and puts them back afterwards.
class SystemParameters : public MainWindowTest {
protected:
    // GoogleTest runs this even after a failed ASSERT in the test body, so changed rows do not
    // leak into later tests. The rows are rewritten only after the base fixture has finished its
    // own teardown.
    void TearDown() override {
        MainWindowTest::TearDown();
        for (const auto& [key, value] : saved_) Write(key.first, key.second, value);
        saved_.clear();
    }

    // Sets the stored value of a profile row; nullopt removes the row.
    void Profile(const std::string& category, const std::string& key, std::optional<std::string> value) {
        // Only the first change to a row records its original. When a test sets QuantityDigitCount
        // to 2.5 and then to 3.5, the second call finds the key and leaves the saved value alone;
        // otherwise TearDown would put back 2.5.
        const auto id = std::make_pair(category, key);
        if (!saved_.count(id)) {
            auto rs = ado::Query(*DemoDb(), "select FValue from t_SystemProfile where FCategory=? and FKey=?",
                                 {category, key});
            // A row that was absent is remembered as nullopt, so restoring deletes it again
            // instead of leaving an empty value behind.
            saved_[id] = rs->Eof() ? std::nullopt : std::optional<std::string>(rs->Value(0).Str());
        }
        Write(category, key, value);
        // Released after the write, so that objects obtained before the change are not carried
        // into the next load or refresh.
        SysObjects::ReleaseSysObjects();
    }

    // Deleting first lets one path serve a new, a changed and a removed row; with nullopt only the
    // delete happens. It saves nothing, so tests change rows through Profile.
    static void Write(const std::string& category, const std::string& key, const std::optional<std::string>& value) {
        auto cn = DemoDb();
        ado::Exec(*cn, "delete from t_SystemProfile where FCategory=? and FKey=?", {category, key});
        if (value)
            ado::Exec(*cn, "insert into t_SystemProfile (FCategory, FKey, FValue) values (?, ?, ?)",
                      {category, key, *value});
    }

    static Variant Env(const char* key) { return TEVPublic::GetShareValue(key); }

    // Keyed by category and key; nullopt means the row did not exist before the test.
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> saved_;
};

TEST_F(SystemParameters, TheDemoAccountSetsValuesWithTheirTypes) {
    ui::test::Script s;
    Open();
    struct Expected {
        const char* key;
        Variant value;
    };
    const Expected expected[] = {
        {"GLAndICUnite", true},   // stored 0, kept as its opposite
        {"RetailEnalbed", true},  {"InitClosed", true},      {"ICClosed", true},
        {"QuantityDecPlaces", 2}, {"PriceDecPlaces", 2},     {"RatioDecPlaces", 2},
        {"ISNetWork", true},      {"ISBranch", false},       {"OrganizationType", "1"},
        {"BranchNum", "01"},      {"BranchID", "101"},       {"DefStockID", "111"},
        {"DefStockNum", false},   {"AdjPriceCentralized", true}, {"UnifyBizModeMainSup", false},
        {"GLStatus", true},       {"SVCardShareType", true}, {"BranchNotShowInPrice", true},
        {"BranchNotShowTradPrice", false}, {"NeedAuthrize", true}, {"AuthrizeItemClassList", "46,49"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        const Variant v = Env(e.key);
        // The type is checked separately because the texts alone would not tell the number 2 from
        // the string "2".
        EXPECT_EQ(v.Type(), e.value.Type());
        EXPECT_EQ(v.ToString(), e.value.ToString());
    }
}

TEST_F(SystemParameters, MissingRowsStoreTheDefaults) {
    ui::test::Script s;
    // The rows must be gone before Open, because the window copies the values while it loads.
    for (const char* key : {"QuantityDigitCount", "PriceDigitCount", "OtherRateCount", "is_distributed", "g_branch_no",
                            "g_branch_id", "DefaultStockID", "DefaultStockNum", "RetailState"})
        Profile("IC", key, std::nullopt);
    Profile("General", "GLAndJXCUnite", std::nullopt);
    Open();
    for (const char* key : {"QuantityDecPlaces", "PriceDecPlaces", "RatioDecPlaces"}) EXPECT_EQ(Env(key).ToLong(), 4) << key;
    for (const char* key : {"OrganizationType", "BranchNum", "BranchID", "DefStockID"}) {
        // A numeric 0 would also read as "0", so the type check is what proves these defaults are
        // strings.
        EXPECT_EQ(Env(key).Type(), vb::vbString) << key;
        EXPECT_EQ(Env(key).ToString(), "0") << key;
    }
    EXPECT_FALSE(Env("DefStockNum").ToBool());
    EXPECT_FALSE(Env("RetailEnalbed").ToBool());
    // The flag is the opposite of the stored value, so a missing row acts like a stored 0 and
    // gives true.
    EXPECT_TRUE(Env("GLAndICUnite").ToBool());
}

TEST_F(SystemParameters, StoredTextsAreConvertedByTheirType) {
    struct Case {
        const char* category;
        const char* key;
        const char* stored;
        const char* envKey;
        Variant expected;
    };
    // 2.5 giving 2 and 3.5 giving 4 together rule out both rounding half up (3 and 4) and
    // truncation (2 and 3). Text without a leading number gives 0, not the missing-row default of
    // 4, and "007" keeps its zeros because it stays a string.
    const Case cases[] = {
        {"IC", "QuantityDigitCount", "2.5", "QuantityDecPlaces", 2},   // the even neighbour
        {"IC", "QuantityDigitCount", "3.5", "QuantityDecPlaces", 4},
        {"IC", "PriceDigitCount", "3abc", "PriceDecPlaces", 3},         // the leading number
        {"IC", "OtherRateCount", "abc", "RatioDecPlaces", 0},
        {"General", "GLAndJXCUnite", "1", "GLAndICUnite", false},
        {"IC", "is_branch", "1", "ISBranch", true},
        {"IC", "g_branch_no", "007", "BranchNum", "007"},
        {"VIP", "SVCardShareType", "0", "SVCardShareType", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        ui::test::Script s;
        Profile(c.category, c.key, c.stored);
        Open();
        EXPECT_EQ(Env(c.envKey).ToString(), c.expected.ToString());
        Close();
        // Prepares the fixture for the next case's Open. TearDown does not run between cases, so
        // rows changed by earlier cases stay changed, and saved_ keeps their originals until the
        // test ends.
        SetUp();
    }
}

TEST_F(SystemParameters, AValueThatCannotBeConvertedStopsTheCopyThere) {
    ui::test::Script s;
    // Row 9 of the copies cannot be read as a Boolean: rows 1 to 8 are
    // stored, rows 10 on keep what they held.
    TEVPublic::QuantityDecPlaces(9);
    // Both values differ from what the demo set would store (false and "01"), so finding them
    // unchanged afterwards shows that the copy never reached these rows.
    TEVPublic::ISBranch(true);
    TEVPublic::BranchNum("sentinel");
    Profile("IC", "is_network", "abc");
    script::OnMsgBox("", ui::vbOK);
    Open();
    // Fatal on purpose: the next line reads element 0, which must exist.
    ASSERT_EQ(script::Messages().size(), 1u);
    // Error 13 is Visual Basic's type mismatch, raised here by reading "abc" as a Boolean.
    EXPECT_NE(script::Messages()[0].text.find("错误号：13"), std::string::npos);
    EXPECT_FALSE(main_->Loaded());
    // The 9 set beforehand has become the profile's 2, so values copied before the failure are
    // kept rather than rolled back.
    EXPECT_EQ(Env("QuantityDecPlaces").ToLong(), 2);
    EXPECT_TRUE(Env("ISBranch").ToBool());
    EXPECT_EQ(Env("BranchNum").ToString(), "sentinel");
}

TEST_F(SystemParameters, ARefreshCopiesTheCurrentValuesAgain) {
    ui::test::Script s;
    Open();
    EXPECT_EQ(Env("BranchID").ToString(), "101");
    Profile("IC", "g_branch_id", "202");
    Profile("IC", "PriceDigitCount", "3");
    // Profile changes only the table; the dictionary follows when the window, still open, copies
    // the rows again.
    main_->RefreshEnvironment(false);
    EXPECT_EQ(Env("BranchID").ToString(), "202");
    EXPECT_EQ(Env("PriceDecPlaces").ToLong(), 3);
    EXPECT_TRUE(script::Messages().empty());
}

}  // namespace
}  // namespace console::test
