// One kind of price reduction has one name in every report: 会员消费明细表
// (10903) and 零售流水 (10801) name each FDiscountType that the member till
// lines hold alike, and a line with a reduction never shows an empty kind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "reports/member/memberreports.h"
#include "reports/retail/retailreports.h"
#include "reports/retail/tests/helpers.h"
#include "reports/sales/tests/saleshelpers.h"

using com::Variant;
using retailtest::Field;

namespace {

using Line = std::pair<std::string, std::string>;   // receipt and goods number

// The kind each report shows for the lines of receipts that sold a goods
// item once, by the FDiscountType the line holds.
using Names = std::map<int, std::set<std::string>>;

Names NamesShown(const Variant& app, const std::map<Line, int>& types, int& rows) {
    Names names;
    const Variant rs = com::Get(app, "rs");
    EXPECT_TRUE(com::Get(app, "Result")("OK").ToBool()) << com::Get(app, "Result")("Error").Str();
    for (com::Call(rs, "MoveFirst"); !com::Get(rs, "EOF").ToBool(); com::Call(rs, "MoveNext")) {
        const auto it = types.find({Field(rs, "FID").Str(), Field(rs, "FNumber").Str()});
        if (it == types.end()) continue;
        ++rows;
        names[it->second].insert(Field(rs, "FDiscountType").Str());
    }
    return names;
}

class DiscountKinds : public stocktest::SessionTest {};

TEST_F(DiscountKinds, TheMemberDetailAndTheRetailFlowNameEachKindAlike) {
    // The member till lines of the last thirty days, by receipt and goods,
    // where the pair names one line.
    std::map<Line, int> types;
    std::set<Line> twice;
    const std::string from = retailtest::Day(-30) + " 00:00:00", until = retailtest::Day() + " 23:59:59";
    for (auto rs = ado::Query(*session.Db(),
                              "SELECT s.FFlowNo, i.FNumber, s.FDiscountType FROM t_POS_Salelist s JOIN t_ICItem i ON "
                              "i.FItemID = s.FItemID WHERE ISNULL(s.FVipCardNo, '') <> '' AND s.FOperDate >= ? AND "
                              "s.FOperDate <= ?",
                              {from, until});
         !rs->Eof(); rs->MoveNext()) {
        const Line line{rs->Value(0).Str(), rs->Value(1).Str()};
        if (!types.emplace(line, int(rs->Value(2).ToLong())).second) twice.insert(line);
    }
    for (const Line& l : twice) types.erase(l);
    std::set<int> held;
    for (const auto& [line, type] : types) held.insert(type);
    // The data hold the member's discount, promotions and the cashier's reductions.
    for (int type : {1, 3}) EXPECT_TRUE(held.count(type)) << type;

    const stocktest::Entries range = {{"BDate", from}, {"EDate", until}};
    int memberRows = 0, flowRows = 0;
    const Names member =
        NamesShown(stocktest::RunOn(stocktest::NewAppOf<viprpt::kVipRpt>(), 10903, range), types, memberRows);
    const Names flow =
        NamesShown(stocktest::RunOn(stocktest::NewAppOf<retailrpt::kRetailRpt>(), 10801, range), types, flowRows);
    EXPECT_EQ(memberRows, int(types.size()));
    EXPECT_EQ(flowRows, int(types.size()));
    for (int type : held) {
        ASSERT_EQ(member.at(type).size(), 1u) << "10903, FDiscountType " << type;
        EXPECT_EQ(member.at(type), flow.at(type)) << "FDiscountType " << type;
        if (type != 0) EXPECT_FALSE(member.at(type).begin()->empty()) << "FDiscountType " << type;
    }
    EXPECT_EQ(*member.at(3).begin(), "收银员让利");
}

}  // namespace
