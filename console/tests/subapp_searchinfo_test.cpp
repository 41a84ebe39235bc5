// The keyword search component over a demo account set, and the search
// window showing its real hits and opening them through recording stand-ins
// of the voucher view and the bill window.
#include <gtest/gtest.h>

#include "console/frmsearch.h"
#include "console/searchopen.h"
#include "console/tests/subapp_fixture.h"
#include "outside/tests/acctfixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/ui/comctl.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/strings.h"

using outside::test::Demo;
using subapp::test::CallsTo;
using subapp::test::Journal;

namespace {

struct Hit {
    std::string text, key;
};

// The component is created by ProgID on every call, so no state carries over from one search to
// the next. A missing record set is recorded as a failure here as well, because the empty list
// returned for it would otherwise satisfy the tests that expect no hits.
std::vector<Hit> Search(const std::string& text, const std::string& props = Demo().AdminProps()) {
    com::Variant search(com::CreateObject("QELMSearchInfo.SearchInfo"));
    auto rs = com::QueryInterface<ado::Recordset>(com::Call(search, "SearchKeyWord", props, text));
    EXPECT_TRUE(rs) << "no record set";
    std::vector<Hit> hits;
    if (!rs) return hits;
    for (; !rs->Eof(); rs->MoveNext()) hits.push_back({rs->Value("FSearchText").Str(), rs->Value("Fkey").Str()});
    return hits;
}

// A text field of the hit: "，日期：2024-03-05，" gives "2024-03-05".
std::string Part(const std::string& text, const std::string& label) {
    // vb::InStr counts characters from 1 and gives 0 for no match. In "，日期：2024-03-05，" the label
    // with its colon starts at 2, so the value starts at 2 + 2 + 1 = 5; the next "，" is then
    // character 11 of the rest, and the 10 characters before it are kept. A field at the end of
    // the text has no closing comma and is returned whole.
    const int32_t at = vb::InStr(text, label + "：");
    if (at == 0) return {};
    std::string rest = vb::Mid(text, at + vb::Len(label) + 1);
    const int32_t end = vb::InStr(rest, "，");
    return end ? vb::Left(rest, end - 1) : rest;
}

// The expected number, id and type are read from the demo data and not written into the test; only
// the class type 1020002 and its Chinese name are fixed.
TEST(SearchInfo, FindsAStockBillByItsNumberInAnyCase) {
    auto cn = Demo().Open();
    auto rs = ado::Query(*cn,
                         "SELECT TOP 1 b.FInterID, b.FBillNo, b.FClassTypeID, t.FName FROM t_cc_stockbill b "
                         "INNER JOIN t_cc_BillType t ON t.FClassTypeID = b.FClassTypeID "
                         "WHERE b.FClassTypeID = 1020002 ORDER BY b.FInterID",
                         {});
    ASSERT_FALSE(rs->Eof());
    const int32_t id = rs->Value(0).Lng();
    const std::string billNo = rs->Value(1).Str();
    const std::string type = std::to_string(rs->Value(2).Lng());
    // The stored number is searched in lower case, so a number with letters is found only if the
    // comparison ignores case.
    auto hits = Search(vb::LCase(billNo));
    // ASSERT, because hits[0] is read below.
    ASSERT_EQ(hits.size(), 1u) << billNo;
    // The class type stands in the key twice, as ClassTypeID and again as BillTypeID; for this
    // kind of bill both must be equal.
    EXPECT_EQ(hits[0].key, "System=IC|ClassTypeID=" + type + "|BillID=" + std::to_string(id) + "|BillTypeID=" + type);
    EXPECT_EQ(vb::Left(hits[0].text, vb::Len("采购入库单 " + billNo)), "采购入库单 " + billNo);
    EXPECT_FALSE(Part(hits[0].text, "供应商").empty()) << hits[0].text;
    EXPECT_FALSE(Part(hits[0].text, "商品").empty()) << hits[0].text;
    const console::ResultKey k = console::ParseResultKey(hits[0].key);
    EXPECT_EQ(k.ClassTypeID, 1020002);
    EXPECT_EQ(k.BillID, std::to_string(id));
}

// Ascending order with TOP 1 picks the goods item that occurs in the fewest bills, which keeps the
// number of expected hits small.
TEST(SearchInfo, FindsBillsByTheirGoods) {
    auto cn = Demo().Open();
    auto rs = ado::Query(*cn,
                         "SELECT TOP 1 i.FItemID, i.FName, COUNT(DISTINCT e.FInterID) FROM t_cc_stockbillentry e "
                         "INNER JOIN t_ICItem i ON i.FItemID = e.FItemID GROUP BY i.FItemID, i.FName "
                         "ORDER BY COUNT(DISTINCT e.FInterID)",
                         {});
    ASSERT_FALSE(rs->Eof());
    const std::string name = rs->Value(1).Str();
    const int32_t bills = rs->Value(2).Lng();
    auto hits = Search(name);
    // The count is a lower bound: the name may also be part of another item's name or occur in
    // other kinds of documents, and those hits are legitimate.
    EXPECT_GE(int32_t(hits.size()), bills) << name;
    for (const auto& h : hits) EXPECT_GT(vb::InStr(h.text, name), 0) << h.text;
}

// Uses receipts, which are reported as vouchers: a first search for the type name alone, then a
// narrower one with a second word taken from the first result.
TEST(SearchInfo, EveryWordMustOccurAndVouchersComeAsClass5000) {
    auto all = Search("收款单");
    ASSERT_FALSE(all.empty());
    for (const auto& h : all) {
        // Seven characters: two for "凭证", a blank, three for "收款单" and a blank.
        EXPECT_EQ(vb::Left(h.text, 7), "凭证 收款单 ") << h.text;
        const console::ResultKey k = console::ParseResultKey(h.key);
        EXPECT_EQ(k.ClassTypeID, console::kVoucherClassType);
        EXPECT_EQ(k.System, "GL");
        EXPECT_EQ(k.BillTypeID, 2010001);
    }
    // The branch comes from a hit already found, so at least that hit must survive when the branch
    // is added as a second word.
    const std::string branch = Part(all[0].text, "分店");
    ASSERT_FALSE(branch.empty());
    auto both = Search("收款单 " + branch);
    EXPECT_FALSE(both.empty());
    // A further word can only narrow the result, never add to it.
    EXPECT_LE(both.size(), all.size());
    for (const auto& h : both) EXPECT_GT(vb::InStr(h.text, branch), 0) << h.text;
    // "=" separates words as the blank does.
    EXPECT_EQ(Search("收款单=" + branch).size(), both.size());

    auto cn = Demo().Open();
    auto rs = ado::Query(*cn, "SELECT COUNT(*) FROM t_cc_fundbill WHERE FClassTypeID = ?", {2010001});
    // One hit per row of the table: the search neither cuts the list off nor returns a receipt
    // twice.
    EXPECT_EQ(int32_t(all.size()), rs->Value(0).Lng());
}

TEST(SearchInfo, NewestFirst) {
    auto hits = Search("单");
    // With an empty or very short list the loop below would prove little or nothing.
    ASSERT_GT(hits.size(), 10u);
    // The dates are compared as text. Written year first with leading zeros they sort as dates do:
    // "2024-03-05" is greater than "2024-02-28". Equal neighbours are allowed, and a hit without a
    // date, which gives an empty text, could only stand at the end.
    for (size_t i = 1; i < hits.size(); ++i)
        ASSERT_GE(Part(hits[i - 1].text, "日期"), Part(hits[i].text, "日期")) << i;
}

// Quotes, wildcards and SQL text must be looked up literally. Taken as a pattern, "%" would match
// every document; taken as a value, it matches none here.
TEST(SearchInfo, WordsTravelAsValues) {
    for (const char* text : {"O'Brien", "%", "_", "' OR 1=1 --", "'; DROP TABLE t_User; --", "没有这样的单据"})
        EXPECT_TRUE(Search(text).empty()) << text;
    // Input without any word gives no hits instead of all documents. The three bytes are the UTF-8
    // form of U+3000, the full-width blank, which has to count as a blank too.
    for (const char* text : {"", "   ", "\xE3\x80\x80"}) EXPECT_TRUE(Search(text).empty()) << "[" << text << "]";
    auto cn = Demo().Open();
    // The user table still exists and has rows, so the DROP text above was not executed.
    EXPECT_GT(ado::Query(*cn, "SELECT COUNT(*) FROM t_User", {})->Value(0).Lng(), 0);
}

// The string names a user but no account set. The component must raise an error under its own
// name; returning an empty list would not be enough.
TEST(SearchInfo, APropertyStringWithoutAnAccountSetIsRefused) {
    try {
        Search("单", "UserName=administrator;UserID=16394;");
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Source(), "QELMSearchInfo.SearchInfo");
    }
}

// ---------------------------------------------------------------- the window with real hits

class SearchDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal is shared by all recorders, so calls left by an earlier test would spoil the
        // exact counts below.
        Journal().clear();
        subapp::test::ServeRecorder("QELUDAGL.Application", [] {
            auto app = com::New<subapp::test::Recorder>("QELUDAGL.Application");
            // ShowForm answers with a second recorder, so that the calls made on the voucher view
            // land in the journal as well.
            app->returns.emplace_back("ShowForm",
                                      com::Variant(com::New<subapp::test::Recorder>("QELVoucherEditLib.VoucherEdit")));
            return app;
        });
        subapp::test::ServeRecorder("QELClassTpl.DataSrv");
        subapp::test::ServeRecorder("QELSingleClassBill.ClassInfoManager");
        // The window gets the same property string that Search() uses by default. Both therefore
        // look at the same account set, and their results can be compared.
        subapp::test::PublishPropsString(Demo().AdminProps());
        f = com::New<console::frmSearch>();
    }
    void TearDown() override {
        // A test may fail before it shows the form, so only a loaded one is unloaded.
        if (f->IsLoaded()) f->Unload();
        ui::test::Process();
    }
    com::Ptr<console::frmSearch> f;
};

// The component is asked directly first; the window must then show the same number of hits and
// carry the first hit's key in its first title.
TEST_F(SearchDemo, OpensAVoucherHit) {
    auto expected = Search("付款单");
    ASSERT_FALSE(expected.empty());
    f->SearchKeyWord("付款单");
    f->Show();
    ui::test::Process();
    EXPECT_EQ(f->ResultText(), console::ResultCountText(int32_t(expected.size())));
    // The Tag holds the key that the click is to open, so a wrong order or a shifted row shows up
    // here.
    EXPECT_EQ(f->txtTitle(0)->Tag(), expected[0].key);
    ui::test::Screenshot(*f, "vouchers");
    ui::test::Click(*f->txtTitle(0));
    ui::test::Process();
    EXPECT_TRUE(f->VoucherShown());
    auto loads = CallsTo("LoadVoucher");
    ASSERT_EQ(loads.size(), 1u);
    // The second argument of LoadVoucher is the id; it arrives as a number, while the parsed key
    // holds it as text.
    EXPECT_EQ(std::to_string(loads[0].args[1].Lng()), console::ParseResultKey(expected[0].key).BillID);
}

// The counterpart for a bill: the hit goes to the bill window, which is told the class type and
// then shown with the bill's id, and the voucher view stays closed.
TEST_F(SearchDemo, OpensABillHit) {
    auto cn = Demo().Open();
    auto rs = ado::Query(*cn, "SELECT TOP 1 FInterID, FBillNo, FClassTypeID FROM t_cc_stockbill WHERE FClassTypeID = ?",
                         {1040001});
    ASSERT_FALSE(rs->Eof());
    f->SearchKeyWord(rs->Value(1).Str());
    f->Show();
    ui::test::Process();
    EXPECT_EQ(f->ResultText(), "找到相关记录1条");
    ui::test::Click(*f->txtTitle(0));
    ui::test::Process();
    EXPECT_FALSE(f->VoucherShown());
    auto types = CallsTo("ClassTypeID");
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0].args[0].Lng(), 1040001);
    auto shows = CallsTo("Show");
    ASSERT_EQ(shows.size(), 1u);
    // Compared as text, so the id may be passed as a number or as a string.
    EXPECT_EQ(shows[0].args[0].ToString(), std::to_string(rs->Value(0).Lng()));
}

}  // namespace
