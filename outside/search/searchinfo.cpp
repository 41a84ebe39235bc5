// QELMSearchInfo: the keyword search of the console's search window.
// SearchKeyWord(props, text) finds the documents of the account set that the
// property string names: its stock bills and its fund bills. The demo account
// set keeps no ledger of its own; its fund bills (receipts, payments,
// expenses) are the money documents the ledger's vouchers are made from, so
// they are found as vouchers (class type 5000) and open in the voucher view.
//
// The text is split into words at blanks and "="; a document is found when
// every word occurs, without regard to letter case, in its number, kind,
// date, branch, warehouses, partner, note, biller or (for stock bills) the
// names and numbers of its goods. The words travel as bound parameters.
//
// The result is a client-side record set, newest documents first, with
// FSearchText (a readable description of the document, ending in
// "经手人：" and the biller when the bill has one) and Fkey
// ("System=..|ClassTypeID=..|BillID=..|BillTypeID=..").
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/common/acctdb.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/component.h"
#include "platform/vb/format.h"
#include "platform/vb/strings.h"

using com::Args;
using com::Variant;

namespace {

constexpr const char* kSource = "QELMSearchInfo.SearchInfo";
// The class type of the ledger's vouchers, which the search window opens in
// the voucher view.
constexpr int kVoucherClassType = 5000;

std::vector<std::string> Words(const std::string& text) {
    // Blanks (also the full-width one) and "=" separate the words.
    std::string s = vb::Replace(vb::Replace(text, "\xE3\x80\x80", " "), "=", " ");
    std::vector<std::string> words;
    vb::Array parts = vb::Split(s, " ");
    for (int32_t i = parts.LBound(); i <= parts.UBound(); ++i) {
        std::string w = parts[i].Str();
        if (!w.empty()) words.push_back(w);
    }
    return words;
}

// One condition per word on the haystack expression (and, for stock bills,
// on the goods of the bill's entries); every word must be found.
std::string WordConditions(size_t count, const std::string& haystack, bool withGoods) {
    std::string where;
    for (size_t i = 0; i < count; ++i) {
        if (i) where += " AND ";
        where += "(CHARINDEX(UPPER(?), UPPER(" + haystack + ")) > 0";
        if (withGoods)
            where += " OR EXISTS (SELECT 1 FROM t_cc_stockbillentry e INNER JOIN t_ICItem i ON i.FItemID = e.FItemID "
                     "WHERE e.FInterID = b.FInterID AND CHARINDEX(UPPER(?), UPPER(i.FName + ' ' + i.FNumber)) > 0)";
        where += ")";
    }
    return where;
}

std::vector<vb::Variant> WordParams(const std::vector<std::string>& words, int perWord) {
    std::vector<vb::Variant> params;
    for (const auto& w : words)
        for (int k = 0; k < perWord; ++k) params.emplace_back(w);
    return params;
}

struct Hit {
    std::string date;   // "YYYY-MM-DD HH:MM:SS", for the order
    int32_t id = 0;
    std::string text;
    std::string key;
};

std::string DateText(const vb::Variant& v) { return v.IsNull() ? std::string() : vb::Format(v, "yyyy-mm-dd"); }
std::string StampText(const vb::Variant& v) { return v.IsNull() ? std::string() : vb::Format(v, "yyyy-mm-dd hh:nn:ss"); }

// "，label：value" for a value that is not empty.
void Part(std::string& text, const char* label, const std::string& value) {
    if (!value.empty()) text += std::string("，") + label + "：" + value;
}

// A hit from the first six fields that both kinds of document select:
// id, number, class type, kind, date and branch.
Hit StartHit(const ado::Recordset& rs, const std::string& prefix, const char* unnamedKind) {
    Hit h;
    h.id = rs.Value(0).Lng();
    h.date = StampText(rs.Value(4));
    const std::string kind = rs.Value(3).Str();
    h.text = prefix + (kind.empty() ? std::string(unnamedKind) : kind) + " " + rs.Value(1).Str();
    Part(h.text, "日期", DateText(rs.Value(4)));
    Part(h.text, "分店", rs.Value(5).Str());
    return h;
}

const char* const kStockFrom =
    " FROM t_cc_stockbill b"
    " LEFT JOIN t_cc_BillType t ON t.FClassTypeID = b.FClassTypeID"
    " LEFT JOIN t_Stock br ON br.FItemID = b.FBranchID"
    " LEFT JOIN t_Stock s ON s.FItemID = b.FStockID"
    " LEFT JOIN t_Stock si ON si.FItemID = b.FInStockID"
    " LEFT JOIN t_Supplier sp ON sp.FItemID = b.FSupplyID"
    " LEFT JOIN t_Organization c ON c.FItemID = b.FCustID"
    " LEFT JOIN t_User u ON u.FUserID = b.FBillerID";

const char* const kStockHaystack =
    "b.FBillNo + ' ' + ISNULL(t.FName, '') + ' ' + CONVERT(varchar(10), b.FDate, 120) + ' ' + ISNULL(br.FName, '')"
    " + ' ' + ISNULL(s.FName, '') + ' ' + ISNULL(si.FName, '') + ' ' + ISNULL(sp.FName, '') + ' ' + ISNULL(c.FName, '')"
    " + ' ' + ISNULL(b.FNote, '') + ' ' + ISNULL(u.FName, '')";

void FindStockBills(ado::Connection& cn, const std::vector<std::string>& words, std::vector<Hit>& hits) {
    const std::string where = WordConditions(words.size(), kStockHaystack, true);
    const std::vector<vb::Variant> params = WordParams(words, 2);

    // The goods of the bills found, in entry order, each once per bill.
    std::map<int32_t, std::vector<std::string>> goods;
    auto rsGoods = ado::Query(cn,
                              "SELECT e.FInterID, i.FName FROM t_cc_stockbillentry e"
                              " INNER JOIN t_ICItem i ON i.FItemID = e.FItemID"
                              " WHERE e.FInterID IN (SELECT b.FInterID" + std::string(kStockFrom) + " WHERE " + where +
                                  ") ORDER BY e.FInterID, e.FEntryID",
                              params);
    for (; !rsGoods->Eof(); rsGoods->MoveNext()) {
        auto& list = goods[rsGoods->Value(0).Lng()];
        std::string name = rsGoods->Value(1).Str();
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
    }

    auto rs = ado::Query(cn,
                         "SELECT b.FInterID, b.FBillNo, b.FClassTypeID, ISNULL(t.FName, ''), b.FDate, ISNULL(br.FName, ''),"
                         " ISNULL(s.FName, ''), ISNULL(si.FName, ''), ISNULL(sp.FName, ''), ISNULL(c.FName, ''),"
                         " b.FAllAmount, ISNULL(b.FNote, ''), ISNULL(u.FName, '')" +
                             std::string(kStockFrom) + " WHERE " + where,
                         params);
    for (; !rs->Eof(); rs->MoveNext()) {
        Hit h = StartHit(*rs, "", "单据");
        const int32_t classType = rs->Value(2).Lng();
        Part(h.text, "仓库", rs->Value(6).Str());
        Part(h.text, "调入仓库", rs->Value(7).Str());
        Part(h.text, "供应商", rs->Value(8).Str());
        Part(h.text, "客户", rs->Value(9).Str());
        Part(h.text, "金额", vb::Format(rs->Value(10), "#,##0.00"));
        auto g = goods.find(h.id);
        if (g != goods.end()) {
            std::string names;
            for (const auto& n : g->second) names += (names.empty() ? "" : "、") + n;
            Part(h.text, "商品", names);
        }
        Part(h.text, "摘要", rs->Value(11).Str());
        Part(h.text, "经手人", rs->Value(12).Str());
        h.text += "。";
        h.key = "System=IC|ClassTypeID=" + std::to_string(classType) + "|BillID=" + std::to_string(h.id) +
                "|BillTypeID=" + std::to_string(classType);
        hits.push_back(std::move(h));
    }
}

void FindVouchers(ado::Connection& cn, const std::vector<std::string>& words, std::vector<Hit>& hits) {
    const char* const haystack =
        "b.FBillNo + ' ' + ISNULL(t.FName, '') + ' 凭证 ' + CONVERT(varchar(10), b.FDate, 120) + ' '"
        " + ISNULL(br.FName, '') + ' ' + ISNULL(sp.FName, '') + ' ' + ISNULL(c.FName, '') + ' ' + ISNULL(a.FName, '')"
        " + ' ' + ISNULL(b.FNote, '')";
    auto rs = ado::Query(cn,
                         "SELECT b.FInterID, b.FBillNo, b.FClassTypeID, ISNULL(t.FName, ''), b.FDate, ISNULL(br.FName, ''),"
                         " ISNULL(sp.FName, ''), ISNULL(c.FName, ''), ISNULL(a.FName, ''), b.FAmount, ISNULL(b.FNote, '')"
                         " FROM t_cc_fundbill b"
                         " LEFT JOIN t_cc_BillType t ON t.FClassTypeID = b.FClassTypeID"
                         " LEFT JOIN t_Stock br ON br.FItemID = b.FBranchID"
                         " LEFT JOIN t_Supplier sp ON sp.FItemID = b.FSupplyID"
                         " LEFT JOIN t_Organization c ON c.FItemID = b.FCustID"
                         " LEFT JOIN t_cc_Account a ON a.FAccountID = b.FAccountID"
                         " WHERE " + WordConditions(words.size(), haystack, false),
                         WordParams(words, 1));
    for (; !rs->Eof(); rs->MoveNext()) {
        Hit h = StartHit(*rs, "凭证 ", "资金单");
        const int32_t billType = rs->Value(2).Lng();
        Part(h.text, "供应商", rs->Value(6).Str());
        Part(h.text, "客户", rs->Value(7).Str());
        Part(h.text, "账户", rs->Value(8).Str());
        Part(h.text, "金额", vb::Format(rs->Value(9), "#,##0.00"));
        Part(h.text, "摘要", rs->Value(10).Str());
        h.text += "。";
        h.key = "System=GL|ClassTypeID=" + std::to_string(kVoucherClassType) + "|BillID=" + std::to_string(h.id) +
                "|BillTypeID=" + std::to_string(billType);
        hits.push_back(std::move(h));
    }
}

com::Ptr<ado::Recordset> SearchKeyWord(const std::string& props, const std::string& text) {
    auto result = com::New<ado::Recordset>();
    result->Fields()->Append("FSearchText", ado::adLongVarWChar);
    result->Fields()->Append("Fkey", ado::adVarWChar, 255);
    result->Open();
    const std::vector<std::string> words = Words(text);
    if (words.empty()) return result;

    auto cn = outside::ConnectionFor(props, kSource);
    std::vector<Hit> hits;
    FindStockBills(*cn, words, hits);
    FindVouchers(*cn, words, hits);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.date != b.date ? a.date > b.date : a.id > b.id; });
    for (const auto& h : hits) {
        result->AddNew();
        result->SetValue(0, h.text);
        result->SetValue(1, h.key);
        result->Update();
    }
    if (result->RecordCount() > 0) result->MoveFirst();
    return result;
}

class SearchInfo : public com::Object {
    COM_DECLARE_MEMBERS(SearchInfo)
};

const com::Members* SearchInfo::GetMembers() const {
    static const com::Members m = com::MakeMembers<SearchInfo>({
        // SearchKeyWord(props, text): the documents found, as a record set.
        {"SearchKeyWord", com::Method,
         [](SearchInfo&, Args& a) -> Variant {
             return Variant(static_cast<com::Object*>(SearchKeyWord(a[0].ToString(), a[1].ToString()).get()));
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELMSearchInfo", {"SearchInfo", com::Create<SearchInfo>})
