// The column builder and the filter-title builder.
#include <gtest/gtest.h>

#include <vector>

#include "report_framework/rptfunctions.h"
#include "report_framework/tests/fixtures.h"

namespace {

using com::Variant;
using rfwtest::PublishedEnvironment;
using rpt::DictPtr;
using rpt::VectorPtr;

// Keys are set in the order of the braces. The returned pointer shares the dictionary, so a
// builder that writes into the filter changes what the test sees afterwards.
DictPtr Filter(std::initializer_list<std::pair<const char*, Variant>> items) {
    DictPtr d = trellis::Dictionary::New();
    for (const auto& [k, v] : items) d->Set(k, v);
    return d;
}

// The captions of the lines, checking that FIndex counts 0, 1, 2 ... in order.
std::vector<std::string> Captions(const VectorPtr& lines) {
    std::vector<std::string> r;
    // The vector counts from 1 while FIndex counts from 0, hence i - 1. A line that the builder
    // leaves out must therefore leave no gap in the numbers.
    for (int i = 1; i <= lines->Count(); ++i) {
        DictPtr line = rpt::AsDict(lines->Item(i));
        EXPECT_EQ(line->Item("FIndex").ToLong(), i - 1);
        // FIndex and FCaption are the whole line; a further key fails here.
        EXPECT_EQ(line->Count(), 2);
        r.push_back(line->Item("FCaption").ToString());
    }
    return r;
}

// Runs the builder under a published environment that lasts for this one call. Don't call it while
// the test holds a PublishedEnvironment of its own: both use the property named by the process id,
// and the inner destructor would remove it.
std::vector<std::string> Header(const DictPtr& filter, int appType = 2) {
    PublishedEnvironment env;
    env->Set("AppType", appType);
    DictPtr prop;
    return Captions(rpt::BuildFilterHeader(filter, prop));
}

using Lines = std::vector<std::string>;

TEST(FilterHeader, RangeAllAndMissingEnd) {
    // The values are trimmed before they are written, so " 05 " gives [05].
    EXPECT_EQ(Header(Filter({{"BStockNumber", "01"}, {"EStockNumber", " 05 "}})), Lines{"仓库编码从[01]到[05]"});
    EXPECT_EQ(Header(Filter({{"BStockNumber", ""}, {"EStockNumber", "  "}})), Lines{"仓库编码[全部]"});
    EXPECT_EQ(Header(Filter({{"BStockNumber", "01"}})), Lines{});
    // One end given is still a range.
    EXPECT_EQ(Header(Filter({{"BCashier", ""}, {"eCASHIER", "9"}})), Lines{"收银员编码从[]到[9]"});
    EXPECT_EQ(Header(Filter({{"BCashier", ""}, {"ECashier", ""}})), Lines{"收银员编码[全部]"});
}

TEST(FilterHeader, AlternativeKeyNames) {
    EXPECT_EQ(Header(Filter({{"BStock", "01"}, {"eSTORE", "03"}})), Lines{"仓库编码从[01]到[03]"});
    // EStock is taken before eSTORE when both are present, so the range ends at 03 and not 09.
    EXPECT_EQ(Header(Filter({{"BStore", "01"}, {"EStock", "03"}, {"eSTORE", "09"}})), Lines{"仓库编码从[01]到[03]"});
    EXPECT_EQ(Header(Filter({{"BBranchShop", "1"}, {"EndBranchShop", "4"}})), Lines{"分支机构从[1]到[4]"});
    // The report id can change the caption for the same pair of keys: 10810 turns 分支机构 into 消费地.
    EXPECT_EQ(Header(Filter({{"RptID", 10810}, {"BBranchShop", ""}, {"eBRANCHSHOP", ""}})), Lines{"消费地[全部]"});
}

TEST(FilterHeader, CaptionsAndKeysByReport) {
    // One pair of keys under one report id. An empty line means that the pair must give no caption
    // for that report.
    struct Case { Variant id; const char* b; const char* e; std::string line; };
    const std::vector<Case> cases = {
        {0, "BTypeIn", "ETypeIn", "收入类别[全部]"},
        {10524, "BTypeIn", "ETypeIn", "支出类别[全部]"},
        {0, "BItemNumber", "EItemNumber", "商品编码[全部]"},
        {10506, "BItemNumber", "EItemNumber", "往来单位[全部]"},
        {12015, "BItemNo", "EItemNo", "商品编码[全部]"},
        {0, "BEmpNumber", "EEmpNumber", "业务员编码[全部]"},
        {10522, "BEmpNumber", "EEmpNumber", "经手人编码[全部]"},
        {10354, "BStockNo", "EStockNo", "仓库编码[全部]"},
        {10219, "BCustNumber", "ECustNumber", "供应商编码[全部]"},
        {10229, "BSupply", "ESupply", "供应商编码[全部]"},
        {0, "BSupplyNumber", "ESupplyNumber", "供应商编码[全部]"},
        {302, "BAuxNumber", "EAuxNumber", "辅助属性[全部]"},
        {0, "BAuxPropNumber", "EAuxPropNumber", "辅助属性[全部]"},
        {0, "BBatchNo", "EBatchNo", "批号[全部]"},
        {0, "BBillNumber", "EBillNumber", "订单编号[全部]"},
        {10354, "BBillNo", "EBillNo", "单据编号[全部]"},
        {10227, "BBillNo", "EBillNo", "订单编号[全部]"},
        {0, "BPos", "ePOS", "POS机编码[全部]"},
        {0, "BShift", "eSHIFT", "班次编码[全部]"},
        {0, "BMCNumber", "EMCNumber", "会员卡号[全部]"},
        {0, "BConsumeAmount", "EConsumeAmount", "消费金额[全部]"},
        {0, "BReceAmount", "eReceAmount", "实收金额[全部]"},
        {0, "BPoint", "EPoint", "积分调整[全部]"},
        {10807, "BPoint", "EPoint", "会员积分[全部]"},
        // Keys that belong to another report id give no line.
        {0, "BItemNo", "EItemNo", ""},
        {10219, "BSupplyNumber", "ESupplyNumber", ""},
        {10413, "BEmpNumber", "EEmpNumber", ""},
        {0, "BAuxNumber", "EAuxNumber", ""},
        {0, "BDate", "EDate", ""},
    };
    // Both ends are empty in every case, so a recognised pair always reads [全部] and the cases
    // differ just in keys, report id and caption.
    for (const Case& c : cases) {
        Lines want;
        if (!c.line.empty()) want.push_back(c.line);
        EXPECT_EQ(Header(Filter({{"RptID", c.id}, {c.b, ""}, {c.e, ""}})), want) << c.b << " " << c.id.ToString();
    }
}

TEST(FilterHeader, OrderAndBranchLine) {
    PublishedEnvironment env;
    // The filter's order is deliberately unlike the expected one: BStock is set before the item
    // numbers but comes out near the end, because the builder fixes the order. The date pair gives
    // no line, and SumBy " 商品 |FItemID" is cut at the bar and trimmed to 商品.
    DictPtr filter = Filter({{"SumBy", " 商品 |FItemID"}, {"BStock", "01"}, {"eStock", "02"}, {"EItemNumber", "9"},
                             {"BItemNumber", "1"}, {"BCashier", "a"}, {"ECashier", "b"}, {"BDate", "2024-01-01"},
                             {"EDate", "2024-01-31"}, {"BStockNumber", "03"}, {"EStockNumber", "04"}});
    // Here prop goes in already filled. The builder reads TitleBranchName from it as a line of its
    // own and writes ShowInPreview back into the same dictionary.
    DictPtr prop = trellis::Dictionary::New();
    prop->Set("TitleBranchName", "分店：总店");
    EXPECT_EQ(Captions(rpt::BuildFilterHeader(filter, prop)),
              (Lines{"商品编码从[1]到[9]", "分店：总店", "仓库编码从[03]到[04]", "收银员编码从[a]到[b]",
                     "仓库编码从[01]到[02]", "汇总依据[商品]"}));
    // The type is checked apart from the value, since ToLong would also give 1 for a Long.
    EXPECT_EQ(prop->Item("ShowInPreview").Type(), vb::vbInteger);
    EXPECT_EQ(prop->Item("ShowInPreview").ToLong(), 1);
}

TEST(FilterHeader, FirstEditionLeavesOutBranchesCardsAuxAndOrders) {
    DictPtr filter = Filter({{"BBranchShop", ""}, {"eBRANCHSHOP", ""}, {"BMCNumber", ""}, {"EMCNumber", ""},
                             {"BAuxPropNumber", ""}, {"EAuxPropNumber", ""}, {"BBillNumber", ""},
                             {"EBillNumber", ""}, {"BPos", ""}, {"ePOS", ""}});
    EXPECT_EQ(Header(filter, 1), Lines{"POS机编码[全部]"});
    // The same filter under AppType 4 brings back the four lines that AppType 1 drops.
    EXPECT_EQ(Header(filter, 4),
              (Lines{"辅助属性[全部]", "订单编号[全部]", "POS机编码[全部]", "分支机构[全部]", "会员卡号[全部]"}));
    filter->Set("RptID", 10354);   // "单据编号" (keys BBillNo/EBillNo) is written in the first edition too
    filter->Set("BBillNo", "");
    filter->Set("EBillNo", "");
    EXPECT_EQ(Header(filter, 1), (Lines{"单据编号[全部]", "POS机编码[全部]"}));
}

TEST(FilterHeader, Report10414EmptiesItsNumberRanges) {
    DictPtr filter = Filter({{"RptID", 10414}, {"BItemNumber", "1"}, {"EItemNumber", "2"}, {"BStockNumber", "3"},
                             {"EStockNumber", "4"}});
    // The ranges 1 to 2 and 3 to 4 read [全部] because the builder blanks these four values for
    // report 10414 before it writes the lines. It does so in the caller's own dictionary, which
    // the loop below confirms.
    EXPECT_EQ(Header(filter), (Lines{"商品编码[全部]", "仓库编码[全部]"}));
    for (const char* key : {"BItemNumber", "EItemNumber", "BStockNumber", "EStockNumber"})
        EXPECT_EQ(filter->Item(key).ToString(), "");
}

TEST(FilterHeader, UnreadableValuesLeaveTheirLineOut) {
    // A dictionary as a value can't be read as text, so the item line is dropped even though its
    // other end is "1". Null reads as empty text and keeps its line, and a blank SumBy gives no
    // 汇总依据 line.
    DictPtr filter = Filter({{"BItemNumber", Variant(trellis::Dictionary::New())}, {"EItemNumber", "1"},
                             {"BDeptNumber", Variant::Null()}, {"EDeptNumber", "7"}, {"SumBy", "  "}});
    EXPECT_EQ(Header(filter), Lines{"部门编码从[]到[7]"});
}

TEST(FilterHeader, WithoutEnvironmentTheEditionRowsAreLeftOut) {
    // No dictionary published: the steps that read AppType fail and are passed over.
    DictPtr prop;
    DictPtr filter = Filter({{"BStockNumber", "1"}, {"EStockNumber", "2"}, {"BPos", ""}, {"ePOS", ""},
                             {"BAuxPropNumber", ""}, {"EAuxPropNumber", ""}});
    EXPECT_EQ(Captions(rpt::BuildFilterHeader(filter, prop)), Lines{"仓库编码从[1]到[2]"});
    // The builder must create prop when it is passed in null. ASSERT stops the test here, because
    // the next line would go through a null pointer.
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->Item("ShowInPreview").ToLong(), 1);
}

TEST(FilterHeader, NoFilterGivesNoLines) {
    DictPtr prop;
    // Even with a null filter the result is an empty list rather than null, and prop is still
    // created and filled.
    EXPECT_EQ(rpt::BuildFilterHeader(nullptr, prop)->Count(), 0);
    EXPECT_EQ(prop->Item("ShowInPreview").ToLong(), 1);
}

TEST(FilterHeader, AddRangeCaptionSingleForm) {
    PublishedEnvironment env;
    VectorPtr lines = trellis::Vector::New();
    DictPtr filter = Filter({{"BPayWay", " 现金|1 "}, {"EPayWay", ""}, {"BEmpty", ""}});
    // With the false flag the begin value alone is used: " 现金|1 " is cut at the bar and trimmed to
    // 现金. The last argument is the edition mask, and 7 admits this edition.
    EXPECT_TRUE(rpt::AddRangeCaption(lines, filter, 5, "付款方式", {"BPayWay"}, {"EPayWay"}, false, 7));
    EXPECT_FALSE(rpt::AddRangeCaption(lines, filter, 6, "x", {"BNone"}, {"EPayWay"}, false, 7));
    EXPECT_FALSE(rpt::AddRangeCaption(lines, filter, 6, "x", {"BPayWay"}, {"EPayWay"}, false, 1));   // edition 2
    EXPECT_FALSE(rpt::AddRangeCaption(lines, filter, 6, "x", {"BEmpty"}, {"EPayWay"}, false, 7));  // nothing to split
    // The three refused calls must not have added a line.
    ASSERT_EQ(lines->Count(), 1);
    DictPtr line = rpt::AsDict(lines->Item(1));
    // FIndex is the number passed in, 5, not the position in the list.
    EXPECT_EQ(line->Item("FIndex").ToLong(), 5);
    EXPECT_EQ(line->Item("FCaption").ToString(), "付款方式[现金]");
}

TEST(Columns, RecordsInOrderWithTheEditionMask) {
    PublishedEnvironment env;
    // The mask is tested bit by bit against AppType. Mask 6 is 2 + 4, so 1 & 6 is 0 and the column
    // is forced hidden, while AppType 2 and 4 each find their bit. Mask 7 holds all three.
    struct Case { int appType; int16_t mask; bool forceHide; };
    for (const Case& c : {Case{1, 7, false}, Case{2, 7, false}, Case{4, 7, false}, Case{1, 6, true},
                          Case{2, 6, false}, Case{4, 6, false}}) {
        env->Set("AppType", c.appType);
        VectorPtr header = trellis::Vector::New();
        // AddColumn takes no list; it writes to the one set here. The list must be set before the
        // call and released after it, or later columns would land in this header.
        rpt::SetColumns(header);
        rpt::AddColumn("期初+|+|", "数量", "2", "FBegQty", false, c.mask);
        rpt::SetColumns(nullptr);
        // A column hidden by its mask is still recorded, with FForceHide set, so the count is 1 in
        // every case.
        ASSERT_EQ(header->Count(), 1);
        DictPtr col = rpt::AsDict(header->Item(1));
        std::vector<std::string> keys;
        for (int i = 1; i <= col->Count(); ++i) keys.push_back(col->Key(i));
        // Comparing the keys as a list checks their order as well as their names.
        EXPECT_EQ(keys, (std::vector<std::string>{"FColCaption", "FHeadSecond", "FColType", "FColName", "FVisible",
                                                  "FForceHide"}));
        EXPECT_EQ(col->Item("FColCaption").ToString(), "期初+|+|");
        EXPECT_EQ(col->Item("FHeadSecond").ToString(), "数量");
        EXPECT_EQ(col->Item("FColType").ToString(), "2");
        EXPECT_EQ(col->Item("FColName").ToString(), "FBegQty");
        EXPECT_EQ(col->Item("FVisible").Type(), vb::vbInteger);
        EXPECT_EQ(col->Item("FVisible").ToLong(), 0);
        EXPECT_EQ(col->Item("FForceHide").ToBool(), c.forceHide) << c.appType << " " << c.mask;
    }
}

TEST(Columns, WithoutAListTheColumnsReachNoReport) {
    PublishedEnvironment env;
    VectorPtr header = trellis::Vector::New();
    rpt::SetColumns(header);
    rpt::AddColumn("商品编码$", "", "1", "FNumber", true, 7);
    rpt::SetColumns(nullptr);
    // With the list released, this call must neither fail nor reach the earlier header, whose
    // count stays at 1.
    rpt::AddColumn("商品名称$", "", "1", "FName", true, 7);
    ASSERT_EQ(header->Count(), 1);
    // True is stored as 1, not as the -1 that Visual Basic uses for True.
    EXPECT_EQ(rpt::AsDict(header->Item(1))->Item("FVisible").ToLong(), 1);
    rpt::SetColumns(nullptr);
}

TEST(StartDateLimitedReports, ListedIds) {
    // Spaces around the id are ignored, as in " 10412 ", but a space inside it is not: "1041 2"
    // below gives 0, and so does an empty id.
    for (const char* id : {" 10412 ", "-1", "101", "10413", "100303", "10530"}) EXPECT_EQ(rpt::IsStartDateLimitedRpt(id), 1) << id;
    for (const char* id : {"10417", "10502", "10506", "10525", "10526", "10215", "10216", "10227", "10317", "10318",
                           "10333", "", "1041 2"})
        EXPECT_EQ(rpt::IsStartDateLimitedRpt(id), 0) << id;
}

}  // namespace
