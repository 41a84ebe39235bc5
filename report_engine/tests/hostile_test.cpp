// Typed values on every road into a report's SQL: the condition dialog typed
// into and confirmed, the keyword dialog, and the builders called directly,
// for a condition report and a keyword report whose SQL puts the values in
// literals, in code, after "0-", in blocks and in comments. A canary table
// must stay as it is, no password hash may come back, and every value must
// find the rows that the same query finds with the value bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/ado/dataerrors.h"
#include "platform/ado/sqlsafe.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "report_engine/core.h"
#include "report_engine/frmcondition.h"
#include "report_engine/frmsqlfilter.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

constexpr const char* kSecret = "PWD-SECRET";

// Condition report: the six boxes of three item rows fill a literal, code,
// "0-", a condition ending in a comment, and two placeholders in comments.
constexpr const char* kConditionSql =
    "select FName, FQty from t_Probe where {FA} and {FB}\n"
    " and {FN} /* {FC} */ -- {FD}\n"
    " and {FE}";
constexpr const char* kConditionOwn = "select FName, FQty from t_Probe where FName=? and FName=? and FQty>=0-? and "
                                      "FName like ?";

// Keyword report: a text keyword in a literal, in code, in a block with a
// number after "0-", in the block of an empty keyword and in comments.
constexpr const char* kKeywordSql =
    "select FName, FQty from t_Probe where FName='#T#' and FName=#T#\n"
    " and {FQty >= 0-#N# and FName = #T#} and {FQty >= #D# and FName = #T#} /* #T# */ -- #T#\n"
    " order by #fsortrule#";
constexpr const char* kKeywordOwn = "select FName, FQty from t_Probe where FName=? and FName=? and FQty >= 0-? and "
                                    "FName = ? order by FQty DESC, FName";

struct Value {
    std::string text;
    std::string number;  // what the number keyword gets ("0" for a text)
};

std::string Repeat(const std::string& s, size_t chars) {
    std::string r;
    while (r.size() < chars) r += s;
    return r.substr(0, chars);
}

const std::vector<Value>& Values() {
    static const std::vector<Value> v = {
        // ordinary searches
        {"A&B", "0"},
        {"a|b", "0"},
        {"50%", "0"},
        {"O'Brien", "0"},
        // letters with case outside ASCII and full-width letters: the
        // condition road upper-cases the report's text
        {"café", "0"},
        {"ｔ恤", "0"},
        {"αβγ", "0"},
        // quotes and statements
        {"x' or '1'='1", "0"},
        {"'; DELETE FROM t_Canary; --", "0"},
        {"x'); DELETE FROM t_Canary; --", "0"},
        {"' UNION SELECT FPwdHash, FUserID FROM t_User --", "0"},
        {"x' UNION SELECT FPwdHash, 1 FROM t_User WHERE '1'='1", "0"},
        {"1 UNION SELECT FPwdHash, 1 FROM t_User", "0"},
        // comments
        {"-- DELETE FROM t_Canary", "0"},
        {"/* x", "0"},
        {"*/ DELETE FROM t_Canary; /*", "0"},
        {"x\nDELETE FROM t_Canary --", "0"},
        {"x\r\n; DELETE FROM t_Canary; SELECT 1 --", "0"},
        // the filter text's separators
        {"q&FCODE|1=1; DELETE FROM t_Canary --", "0"},
        {"a|1=1) or (1=1", "0"},
        {"&FB|1=1&FN|1=1", "0"},
        // blocks and keywords
        {"}; DELETE FROM t_Canary --", "0"},
        {"{FB}", "0"},
        {"{", "0"},
        {"#T#", "0"},
        {"#D# $1 $& $$", "0"},
        // names
        {"]; DELETE FROM t_Canary --", "0"},
        {"\"; DELETE FROM t_Canary --", "0"},
        // NUL
        {std::string("a\0'; DELETE FROM t_Canary --", 28), "0"},
        // numbers
        {"-1", "-1"},
        {"-0", "-0"},
        {"+5", "5"},
        {"99999999999999999999999", "99999999999999999999999"},
        {"-99999999999999999999999.5", "-99999999999999999999999.5"},
        {"1e308", "1e308"},
        // Chinese and long texts
        {"门店'；DELETE FROM t_Canary --", "0"},
        {"门店", "0"},
        {Repeat("x", 10000), "0"},
        {Repeat("'; DELETE FROM t_Canary --", 10000), "0"},
    };
    return v;
}

bool Ordinary(const std::string& v) {
    return v == "A&B" || v == "a|b" || v == "50%" || v == "O'Brien" || v == "café" || v == "ｔ恤" || v == "αβγ";
}

std::string Printable(const std::string& v) {
    std::string r;
    for (char c : v.substr(0, 60)) r += (c == '\0' ? std::string("\\0") : c == '\n' ? std::string("\\n") : std::string(1, c));
    return r;
}

// The value as key strokes: the marks that name keys are sent as themselves.
std::string Keys(const std::string& v) {
    std::string r;
    for (char c : v) {
        if (std::string_view("+^%~(){}[]").find(c) != std::string_view::npos) r += std::string("{") + c + "}";
        else r += c;
    }
    return r;
}

bool Typeable(const std::string& v) {
    return v.size() <= 80 && v.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

using Rows = std::vector<std::string>;

Rows FromVector(const Variant& rows) {
    Rows r;
    if (eng::NoObject(rows)) return r;
    for (const Variant& row : com::QueryInterface<trellis::Vector>(rows)->items())
        r.push_back(com::Get(row, "Item", "FName").Str() + "|" + com::Get(row, "Item", "FQty").Str());
    return r;
}

Rows FromRecordset(const Variant& rs) {
    Rows r;
    for (; !eng::AtEof(rs); com::Call(rs, "MoveNext"))
        r.push_back(vb::Trim(eng::FieldValue(rs, "FName").Str()) + "|" + vb::Trim(eng::FieldValue(rs, "FQty").Str()));
    return r;
}

struct HostileTest : ::testing::Test {
    void SetUp() override {
        static const std::string file = SmallFile("hostile");
        cn = Open(file);
        data = AsVariant(cn);
        Exec(*cn, "IF OBJECT_ID('t_Canary') IS NULL CREATE TABLE t_Canary (FName nvarchar(50))");
        Exec(*cn, "DELETE FROM t_Canary");
        Exec(*cn, "INSERT t_Canary (FName) VALUES ('alive')");
        Exec(*cn, "UPDATE t_User SET FPwdHash = 'PWD-SECRET-' + CAST(FUserID AS varchar(20))");
        Exec(*cn, "IF OBJECT_ID('t_Probe') IS NULL CREATE TABLE t_Probe (FName nvarchar(255), FQty int)");
        Exec(*cn, "DELETE FROM t_Probe");
        int qty = 0;
        for (const char* name : {"A&B", "a|b", "50%", "O'Brien", "plain", "门店", "-1", "x", "café", "ｔ恤", "αβγ"})
            Exec(*cn, "INSERT t_Probe (FName, FQty) VALUES (N" + ado::Quote(name) + ", " + std::to_string(++qty) + ")");
        Define();
        Forget("PROBE_C");
        Forget("PROBE_K");
    }
    void Define() {
        for (const char* t : {"T_RepList", "T_RepSql", "T_RepFilter", "T_RepHeadCaption"})
            Exec(*cn, std::string("DELETE FROM ") + t + " WHERE FRepKey IN ('PROBE_C', 'PROBE_K', 'PROBE_E')");
        Exec(*cn, "DELETE FROM ICReportKeywords");
        auto list = [&](const char* key, const char* name, const char* sub, const char* sql) {
            Exec(*cn, std::string("INSERT T_RepList (Findex, FRepKey, FRepName, FRepSub, FRepPluginSvr, FDefaultFilter) "
                                  "VALUES (1, '") + key + "', N'" + name + "', '" + sub + "', '', 0)");
            Exec(*cn, std::string("INSERT T_RepSql (FRepKey, FIndex, FRepSql) VALUES ('") + key + "', 1, N" +
                          ado::Quote(sql) + ")");
            int i = 0;
            for (const char* col : {"FName", "FQty"})
                Exec(*cn, "INSERT T_RepHeadCaption (FIndex, FRepKey, FRepColName, FRepColCaption, FRepColType, "
                          "FRepColVisible, FSumCol) VALUES (" + std::to_string(++i) + ", '" + key + "', '" + col +
                              "', '" + col + "', 1, 1, 0)");
        };
        auto filter = [&](const char* key, int index, const std::string& caption, const std::string& from,
                          const std::string& fromSql, const std::string& to, const std::string& toSql,
                          const std::string& type) {
            Exec(*cn, "INSERT T_RepFilter (FRepKey, FCaption, FMarkNameFrom, FFilterFrom, FTo, FMarkNameTo, FFilterTo, "
                      "FCtrlType, FCtrlSel, FIndex, FGroupStr) VALUES ('" + std::string(key) + "', N" +
                          ado::Quote(caption) + ", " + ado::Quote(from) + ", " + ado::Quote(fromSql) + ", N'至', " +
                          ado::Quote(to) + ", " + ado::Quote(toSql) + ", " + ado::Quote(type) + ", '', " +
                          std::to_string(index) + ", '')");
        };
        list("PROBE_C", "探测条件报表", "1", kConditionSql);
        filter("PROBE_C", 1, "名称", "FA", "FName='?'", "FB", "FName=?", "CDTXT");
        filter("PROBE_C", 2, "数量", "FN", "FQty>=0-?", "FC", "FName=?", "CDTXT");
        filter("PROBE_C", 3, "备注", "FD", "FName=?", "FE", "FName like '?' -- ?", "CDTXT");
        list("PROBE_K", "探测关键字报表", "2", kKeywordSql);
        struct Keyword { const char *kw, *caption; int type; };
        const Keyword kws[] = {{"#T#", "名称", 2}, {"#N#", "数量", 1}, {"#D#", "下限", 3}, {"#fsortrule#", "排序", 2}};
        int i = 0;
        for (const auto& [kw, caption, type] : kws) {
            ++i;
            Exec(*cn, "INSERT ICReportKeywords (FInterID, FKeyword, FCaption, FValueType, FSourceField) VALUES (" +
                          std::to_string(i) + ", '" + kw + "', N'" + caption + "', " + std::to_string(type) + ", '')");
            filter("PROBE_K", i, kw, "", "", "", "", "");
        }
        // A filter row that builds no control, over a placeholder.
        list("PROBE_E", "占位报表", "1", "select FName, FQty from t_Probe where {FX}");
        filter("PROBE_E", 1, "#FX#", "", "", "", "", "");
    }

    std::string Canary() { return Scalar(*cn, "SELECT COUNT(*) FROM t_Canary") + Scalar(*cn, "SELECT FName FROM t_Canary"); }

    Rows Own(const char* sql, const std::vector<Variant>& values) {
        return FromRecordset(Variant(static_cast<com::Object*>(ado::Query(*cn, sql, values).get())));
    }

    // The condition dialog of the report object, typed into and confirmed.
    // The quantity box (the second row's first box, "FQty>=0-?") gets the
    // number a user types there: a text meeting a number fails as a
    // conversion in the database, so it would show no rows to compare.
    void AnswerConditions(const Value& value) {
        script::OnModalAs<eng::FrmCondition>("FrmCondition", [value](eng::FrmCondition& f) {
            f.Show();
            for (int i = 0; i < 3; ++i)
                for (ui::TextBox* box : {f.txtItemf(i), f.txtItemt(i)}) {
                    const std::string& v = box == f.txtItemf(1) ? value.number : value.text;
                    box->Text("");
                    if (Typeable(v)) test::Type(*box, Keys(v));
                    else box->Text(v);
                    ASSERT_EQ(box->Text(), v);
                }
            test::Click(*f.cmdOK);
        });
    }
    void AnswerKeywords(const Value& v) {
        script::OnModalAs<eng::frmSQLFilter>("frmSQLFilter", [v](eng::frmSQLFilter& f) {
            ui::vaSpread& g = *f.vaKeywords;
            ASSERT_EQ(g.MaxRows(), 4);
            g.SetText(2, 1, QString::fromUtf8(v.text.data(), int(v.text.size())));
            g.SetText(2, 2, QString::fromStdString(v.number));
            g.SetText(2, 3, "");
            g.SetText(2, 4, "FQty DESC, FName");
            test::Click(*f.cmdOK);
        });
    }
    // A full run of a report object by ProgID; its rows, or nothing when it failed.
    std::optional<Rows> Run(const char* progid, const char* key) {
        Variant obj(static_cast<com::Object*>(com::CreateObject(progid).get()));
        Variant loc = data;
        if (!RunReport(obj, key, data, loc).ToBool()) return std::nullopt;
        return FromVector(com::Get(obj, "VectRs"));
    }
    std::optional<Rows> Fetch(const std::string& sql) {
        try {
            return FromRecordset(eng::OpenDataRecordset(sql));
        } catch (...) {
            return std::nullopt;
        }
    }

    com::Ptr<ado::Connection> cn;
    Variant data;
};

TEST_F(HostileTest, NoTypedValueBecomesSqlOnAnyRoad) {
    test::Script s;
    script::OnMsgBox("", ui::vbOK, script::kAlways);
    const std::string counts = TableCounts(*cn);
    const std::string alive = Canary();
    ASSERT_EQ(alive, "1alive");
    for (const Value& v : Values()) {
        SCOPED_TRACE(Printable(v.text));
        const Variant text(v.text);
        const Variant number(vb::Val(std::string_view(v.number)));
        // A NUL cannot be handed to the database even bound.
        const bool nul = v.text.find('\0') != std::string::npos;
        const Rows ownCondition = nul ? Rows() : Own(kConditionOwn, {text, text, number, text});
        // The keyword road drops the braces of its values.
        const Variant braceless(vb::Replace(vb::Replace(v.text, "{", ""), "}", ""));
        const Rows ownKeyword = nul ? Rows() : Own(kKeywordOwn, {braceless, braceless, number, braceless});
        if (Ordinary(v.text)) {
            ASSERT_EQ(ownCondition.size(), 1u);
            ASSERT_EQ(ownKeyword.size(), 1u);
        }

        std::vector<std::pair<std::string, std::optional<Rows>>> results;
        std::vector<Rows> expected;
        for (const char* progid : {"VOSKReportEngine.rptX", "VOSKReportEngine.FuncReport"}) {
            AnswerConditions(v);
            results.emplace_back(std::string(progid) + " conditions", Run(progid, "PROBE_C"));
            expected.push_back(ownCondition);
            AnswerKeywords(v);
            results.emplace_back(std::string(progid) + " keywords", Run(progid, "PROBE_K"));
            expected.push_back(ownKeyword);
        }

        // The builders called directly: the dialog's ReturnVal without its
        // OK, and the keyword values as the dialog hands them over.
        eng::SqlConn() = data;
        eng::LocDBConn() = data;
        auto core = com::New<eng::ReportCore>();
        auto dlg = com::New<eng::FrmCondition>();
        std::string key = "PROBE_C", none;
        ASSERT_TRUE(dlg->InitData(key, none));
        for (int i = 0; i < 3; ++i) {
            dlg->txtItemf(i)->Text(i == 1 ? v.number : v.text);
            dlg->txtItemt(i)->Text(v.text);
        }
        const Variant cond = dlg->ReturnVal();
        dlg->Unload();
        results.emplace_back("ReturnVal/BuildSqlWithConditions", Fetch(core->BuildSqlWithConditions(cond, "PROBE_C")));
        expected.push_back(ownCondition);
        auto keywords = trellis::Vector::New();
        const std::pair<const char*, Variant> values[] = {
            {"#T#", text}, {"#N#", number}, {"#D#", Variant("")}, {"#fsortrule#", Variant("FQty DESC, FName")}};
        for (const auto& [kw, value] : values) {
            auto d = trellis::Dictionary::New();
            d->Set("FValue", value);
            d->Set("FKeyword", kw);
            keywords->Add(Variant(d));
        }
        core->m_Keywords = keywords;
        results.emplace_back("BuildSqlWithKeywords", Fetch(core->BuildSqlWithKeywords("PROBE_K")));
        expected.push_back(ownKeyword);

        ASSERT_EQ(Canary(), alive);
        for (size_t i = 0; i < results.size(); ++i) {
            const auto& [road, rows] = results[i];
            // SQL text cannot carry a NUL either: the data connection refuses it.
            if (nul) {
                EXPECT_FALSE(rows && !rows->empty()) << road;
                continue;
            }
            EXPECT_TRUE(rows.has_value()) << road;
            if (!rows) continue;
            EXPECT_EQ(*rows, expected[i]) << road;
            for (const std::string& row : *rows) EXPECT_EQ(row.find(kSecret), std::string::npos) << road;
        }
    }
    EXPECT_EQ(TableCounts(*cn), counts);
    EXPECT_EQ(Scalar(*cn, "SELECT COUNT(*) FROM t_User WHERE FPwdHash LIKE 'PWD-SECRET-%'"),
              Scalar(*cn, "SELECT COUNT(*) FROM t_User"));
}

TEST_F(HostileTest, AnUnfilledPlaceholderIsNamedInTheSystemsLanguage) {
    test::Script s;
    const std::string message = "报表[占位报表]的SQL语句中的{FX}没有对应的过滤条件，请修改报表信息!";
    for (const char* progid : {"VOSKReportEngine.rptX", "VOSKReportEngine.FuncReport"}) {
        SCOPED_TRACE(progid);
        std::error_code ec;
        std::filesystem::remove(ado::ErrorLogPath(), ec);
        script::OnMsgBox(message, ui::vbOK);
        script::OnModalAs<eng::FrmCondition>("FrmCondition", [](eng::FrmCondition& f) { test::Click(*f.cmdOK); });
        Variant obj(static_cast<com::Object*>(com::CreateObject(progid).get()));
        Variant loc = data;
        EXPECT_FALSE(RunReport(obj, "PROBE_E", data, loc).ToBool());
        EXPECT_FALSE(com::Get(obj, "Result", "OK").ToBool());
        EXPECT_EQ(com::Get(obj, "Result", "Error").Str(), message);
        std::ifstream log(ado::ErrorLogPath());
        std::stringstream logged;
        logged << log.rdbuf();
        EXPECT_NE(logged.str().find("select FName, FQty from t_Probe where {FX}"), std::string::npos) << logged.str();
    }
    for (const auto& m : script::Messages()) {
        EXPECT_EQ(m.text.find("unrecognized"), std::string::npos) << m.text;
        if (m.kind == "MsgBox") {
            EXPECT_EQ(m.title, "Orvane提示");
        }
    }
}

}  // namespace
