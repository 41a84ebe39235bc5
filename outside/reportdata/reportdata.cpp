/*
 * Builds a report's SQL from a filter dictionary and returns its rows as a recordset.
 * GLData::GetRptData finds the report by number, checks the filter's row-rights condition, lets
 * the report's build function write the statement through Query, then opens it. Query gathers text
 * and bound values side by side, so pieces must be added in the order they stand in the statement.
 * A right is taken as held unless an earlier answer denied it; the statement checks it itself, and
 * an empty result has it asked and, if refused, the query rewritten. A mutex-guarded map keeps the
 * last answers between calls.
 */
#include "outside/reportdata/reportdata.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "outside/common/acctdb.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/tsql/tsql.h"
#include "platform/com/names.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/convert.h"
#include "platform/vb/dates.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

namespace reportdata {

using com::Args;
using com::Variant;

namespace {

// Raises the VB invalid-procedure-call error under the given source. Being noreturn, it lets
// callers go on below a failed check as if the check had passed.
[[noreturn]] void Refuse(std::string_view source, const std::string& text) {
    vb::Raise(vb::errInvalidProcedureCall, std::string(source), text);
}

// "yyyy-mm-dd hh:mm:ss", its figures put in place (a report writes two on
// every call; a format string would be read anew each time).
std::string Stamp(const vb::DateParts& p) {
    std::string s = "0000-00-00 00:00:00";
    const auto put = [&s](size_t at, size_t width, int value) {
        // Fills the field from its last figure back, so short numbers keep their leading zeros:
        // month 3 at position 5 gives "03". Figures beyond the width are dropped.
        for (size_t i = at + width; i-- > at; value /= 10) s[i] = char('0' + value % 10);
    };
    put(0, 4, p.year);
    put(5, 2, p.month);
    put(8, 2, p.day);
    put(11, 2, p.hour);
    put(14, 2, p.minute);
    put(17, 2, p.second);
    return s;
}

// A colon is what tells a typed time of day from a bare date: "2024-03-05 08:00" has one,
// "2024-03-05" has none.
bool HasTime(std::string_view text) { return text.find(':') != std::string_view::npos; }

// A cursor over the rights condition's text.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}
    void Blanks() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool End() {
        Blanks();
        return i_ >= s_.size();
    }
    // A word or sign, ignoring letter case.
    bool Take(std::string_view word) {
        Blanks();
        // i_ does not pass the end of the text, so this subtraction cannot wrap, and the loop
        // below stays inside the text.
        if (s_.size() - i_ < word.size()) return false;
        for (size_t k = 0; k < word.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(s_[i_ + k])) != std::tolower(static_cast<unsigned char>(word[k])))
                return false;
        // The cursor moves past the word once all of it has matched; after a mismatch just the
        // leading blanks are gone, so another word can be tried at the same place.
        i_ += word.size();
        return true;
    }
    // Characters of a class, at least one.
    std::string Run(bool (*member)(char)) {
        // Blanks are not skipped here, and no match gives an empty string. The caller must test
        // for that, and must call Blanks first where blanks are allowed.
        size_t from = i_;
        while (i_ < s_.size() && member(s_[i_])) ++i_;
        return std::string(s_.substr(from, i_ - from));
    }

private:
    // A view, not a copy: the text must outlive the cursor. Run hands out strings of its own, so
    // parsed results do not depend on it.
    std::string_view s_;
    size_t i_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Letters, figures and underscore are all an alias may hold, so no quote, bracket or blank can get
// into it.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Returns a pointer into reports, good as long as that list is not changed, or null for a number
// the area does not have.
const ReportQuery* Area::Find(int32_t rptID) const {
    for (const ReportQuery& r : reports)
        if (r.rptID == rptID) return &r;
    return nullptr;
}

// Reads terms joined by And and keeps just their user and aliases; the text itself does not go
// into the SQL. "CharIndex('12',b.FRightUserID)>0 And CharIndex('12',s.FRightUserID)>0" gives user
// 12 and aliases b and s. Blank text gives no aliases; anything outside this form is refused.
RightsCondition ParseDataRightWhere(std::string_view text, std::string_view source) {
    RightsCondition c;
    Cursor in(text);
    if (in.End()) return c;
    const std::string refused = "数据权限条件无效，请重新过滤！";
    for (;;) {
        if (!in.Take("CharIndex") || !in.Take("(") || !in.Take("'")) Refuse(source, refused);
        const std::string user = in.Run(IsDigit);
        // At most nine figures, so that stoi below cannot overflow: 999999999 still fits an
        // int32_t.
        if (user.empty() || user.size() > 9 || !in.Take("'") || !in.Take(",")) Refuse(source, refused);
        in.Blanks();
        const std::string alias = in.Run(IsNameChar);
        if (alias.empty() || !in.Take(".") || !in.Take("FRightUserID") || !in.Take(")") || !in.Take(">") ||
            !in.Take("0"))
            Refuse(source, refused);
        const int32_t id = std::stoi(user);
        // All terms must name the same user. The first term has nothing to be compared with, hence
        // the test for aliases already read.
        if (!c.aliases.empty() && id != c.userID) Refuse(source, refused);
        c.userID = id;
        c.aliases.push_back(alias);
        if (in.End()) return c;
        if (!in.Take("And")) Refuse(source, refused);
    }
}

// Turns a filter's date into text for comparison, and for an end date without a time of day moves
// it to 23:59:59 so that the whole day counts. Text and date values differ at midnight: the text
// "2024-03-05 00:00:00" names a time and stays as it is, while a date value at midnight becomes
// "2024-03-05 23:59:59".
std::string DateTimeText(const Variant& value, bool endOfDay, std::string_view key, std::string_view source) {
    vb::DateTime d;
    bool timeGiven = false;
    if (value.Type() == vb::vbDate) {
        // A date picker's value at midnight carries no time of day: a day.
        d = value.RawDate();
        const vb::DateParts t = vb::SplitDate(d);
        timeGiven = t.hour != 0 || t.minute != 0 || t.second != 0;
    } else {
        const std::string text = vb::Trim(value.IsNull() ? std::string() : value.ToString());
        if (!vb::ParseDate(text, d))
            Refuse(source, "过滤条件“" + std::string(key) + "”的日期“" + text + "”无效，请重新过滤！");
        timeGiven = HasTime(text);
    }
    vb::DateParts p = vb::SplitDate(d);
    if (!timeGiven && endOfDay) {
        p.hour = 23;
        p.minute = 59;
        p.second = 59;
    }
    return Stamp(p);
}

// Widens the filter's range to full days with an open upper end: an end of 2024-02-28 15:30 gives
// until "2024-02-29 00:00:00", which AndDays compares with "<". A missing bound leaves its side
// empty, and AndDays then adds no condition for it.
DayRange WholeDays(const Query& q, std::string_view beginKey, std::string_view endKey) {
    DayRange r;
    const std::string b = q.Date(beginKey, false), e = q.Date(endKey, true);
    if (!b.empty()) r.from = b.substr(0, 10) + " 00:00:00";
    if (!e.empty()) {
        vb::DateTime d;
        vb::ParseDate(e.substr(0, 10), d);
        // Adding 1 to the date serial moves one day on, so month ends and leap years need no care
        // here.
        vb::DateParts p = vb::SplitDate(vb::DateTime{d.serial + 1});
        p.hour = p.minute = p.second = 0;
        r.until = Stamp(p);
    }
    return r;
}

// ---------------------------------------------------------------- Query

namespace {

// Each right of a login as it was when last asked, by account set (the
// connection's text): one not held is asked before the next query is
// written; one held, or never asked, is taken as held and the query checks it.
using RightKey = std::tuple<std::string, int32_t, int32_t, int32_t, int32_t>;
// Guards the map below, which all queries of the process share. LastAnswers takes no lock itself,
// so its callers must hold this one while they use the reference.
std::mutex lastAnswersMutex;
std::map<RightKey, bool>& LastAnswers() {
    static std::map<RightKey, bool> answers;
    return answers;
}

// The connection's text is part of the key, so the same user number in two account sets does not
// share answers.
RightKey KeyOf(ado::Connection& cn, int32_t user, const std::array<int32_t, 3>& right) {
    return {cn.ConnectionString(), user, right[0], right[1], right[2]};
}

// True just for a remembered refusal. A right with no entry gives false, which makes Query::Right
// take it as held.
bool NotHeldLastTime(const RightKey& key) {
    std::lock_guard<std::mutex> lock(lastAnswersMutex);
    const auto at = LastAnswers().find(key);
    return at != LastAnswers().end() && !at->second;
}

void NoteAnswer(const RightKey& key, bool held) {
    std::lock_guard<std::mutex> lock(lastAnswersMutex);
    LastAnswers()[key] = held;
}

}  // namespace

Query::Query(ado::Connection& cn, trellis::Dictionary& filter, int32_t userID, const ReportQuery& report,
             std::string_view source)
    : cn_(cn), filter_(filter), userID_(userID), report_(report), source_(source) {}

// A missing, Null or blank filter entry comes back as the same empty string, which the And...
// methods read as "no condition".
std::string Query::Text(std::string_view key) const {
    const Variant v = filter_.Item(std::string(key));
    if (v.IsEmpty() || v.IsNull()) return {};
    return vb::Trim(v.ToString());
}

int32_t Query::Number(std::string_view key, int32_t def) const {
    // A Boolean is a number as VB reads it: True is -1.
    const Variant given = filter_.Item(std::string(key));
    if (given.Type() == vb::vbBoolean) return given.ToBool() ? -1 : 0;
    const std::string t = Text(key);
    if (t.empty()) return def;
    // Plain figures, as a filter form writes them, read at once; any other
    // text as VB reads it.
    int32_t plain = 0;
    // The whole text must be used up: "12" is read here, while "12.5" stops at the point and goes
    // on to the VB conversion, as does a number too large for int32_t.
    if (const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), plain);
        ec == std::errc() && end == t.data() + t.size())
        return plain;
    const Variant v(t);
    if (!vb::IsNumeric(v)) Refuse(source_, "过滤条件“" + std::string(key) + "”的值“" + t + "”不是数字，请重新过滤！");
    return v.ToLong();
}

// An absent or blank date gives an empty string, meaning no bound on that side; a value that is
// given but cannot be read is refused in DateTimeText.
std::string Query::Date(std::string_view key, bool endOfDay) const {
    const Variant v = filter_.Item(std::string(key));
    if (v.IsEmpty() || v.IsNull() || (v.Type() == vb::vbString && vb::Trim(v.ToString()).empty())) return {};
    return DateTimeText(v, endOfDay, key, source_);
}

Query& Query::Sql(std::string_view text) {
    sql_ += text;
    return *this;
}

// A column not shown keeps its name and place and gets the expression in empty instead, so the
// recordset's layout does not depend on rights or options. The text ends in a comma, so another
// column must follow.
Query& Query::Column(bool shown, std::string_view expr, std::string_view name, std::string_view empty) {
    return Sql(shown ? expr : empty).Sql(" AS ").Sql(name).Sql(", ");
}

// The mark and its value are added together because values are matched to marks by position. A "?"
// written through Sql would shift every value after it.
Query& Query::Bind(const Variant& value) {
    sql_ += "?";
    values_.push_back(value);
    return *this;
}

// Binds a real date value, whereas AndDates and AndDays bind the date as text.
Query& Query::BindDate(std::string_view text) {
    vb::DateTime d;
    if (!vb::ParseDate(text, d)) throw vb::Error(5, Source(), "日期“" + std::string(text) + "”无效");
    return Bind(Variant(d));
}

// Adds its condition with a leading AND, so a WHERE or ON condition must already be open. The
// column and operator go into the text as they are and must come from code; just the filter's
// value is bound.
Query& Query::AndKey(std::string_view column, std::string_view op, std::string_view key) {
    const std::string v = Text(key);
    if (v.empty()) return *this;
    Sql(" AND ").Sql(column).Sql(" ").Sql(op).Sql(" ");
    return Bind(v);
}

Query& Query::AndRange(std::string_view column, std::string_view beginKey, std::string_view endKey) {
    AndKey(column, ">=", beginKey);
    return AndKey(column, "<=", endKey);
}

// Both ends are included; an end date without a time reaches to 23:59:59 of its day.
Query& Query::AndDates(std::string_view column, std::string_view beginKey, std::string_view endKey) {
    const std::string b = Date(beginKey, false), e = Date(endKey, true);
    if (!b.empty()) Sql(" AND ").Sql(column).Sql(" >= ").Bind(b);
    if (!e.empty()) Sql(" AND ").Sql(column).Sql(" <= ").Bind(e);
    return *this;
}

Query& Query::AndDays(std::string_view column, const DayRange& days) {
    if (!days.from.empty()) Sql(" AND ").Sql(column).Sql(" >= ").Bind(days.from);
    if (!days.until.empty()) Sql(" AND ").Sql(column).Sql(" < ").Bind(days.until);
    return *this;
}

Query& Query::AndContains(std::string_view column, std::string_view key) {
    const std::string v = Text(key);
    if (v.empty()) return *this;
    // The text is matched as it is: LIKE's own signs stand for themselves.
    std::string pattern = "%";
    for (char c : v) {
        // The escape sign is escaped as well, or a "!" in the filter would swallow the character
        // after it: "5!%" becomes "%5!!!%%".
        if (c == '%' || c == '_' || c == '!') pattern += '!';
        pattern += c;
    }
    pattern += "%";
    return Sql(" AND ").Sql(column).Sql(" LIKE ").Bind(pattern).Sql(" ESCAPE '!'");
}

// Must run before the report is built, since AndRights and Restricts read what it stores. The
// condition must be for the user of this call, not one the filter names freely.
void Query::CheckRights() {
    rights_ = ParseDataRightWhere(Text("DataRightWhere"), source_);
    if (rights_.aliases.empty()) return;
    if (rights_.userID != userID_) Refuse(source_, "数据权限条件不是当前登录用户的，请重新过滤！");
    for (const std::string& alias : rights_.aliases) {
        bool known = false;
        // AndRights writes the alias into the SQL as text, so it must be one the report itself
        // declares. Null slots in rightAliases are skipped.
        for (const char* a : report_.rightAliases) known = known || (a && vb::UCase(a) == vb::UCase(alias));
        if (!known) Refuse(source_, "数据权限条件无效，请重新过滤！");
    }
}

bool Query::Restricts(std::string_view alias) const {
    for (const std::string& a : rights_.aliases)
        if (com::SameName(a, alias)) return true;
    return false;
}

Query& Query::AndRights() {
    // A row an outer join did not find (no checker yet) restricts nothing.
    for (const std::string& alias : rights_.aliases) {
        // Commas around both sides make the match one of whole numbers: user 12 is found in
        // "3,12,40", read as ",3,12,40,", but not in "3,112".
        Sql(" AND (").Sql(alias).Sql(".FRightUserID IS NULL OR (',' + ").Sql(alias).Sql(".FRightUserID + ',') LIKE ");
        Bind("%," + std::to_string(userID_) + ",%").Sql(")");
    }
    return *this;
}

// Asks the database and stores the answer twice: for this query's rewriting, and in the shared map
// for later calls.
bool Query::Ask(const std::array<int32_t, 3>& right) {
    const bool held = outside::AccessCheck(cn_, userID_, right[0], right[1], right[2]);
    NoteAnswer(KeyOf(cn_, userID_, right), held);
    return answers_[right] = held;
}

// An answer already known to this query wins; a right refused last time is asked at once; any
// other is noted in taken_ and reported as held. True may therefore be an assumption, which the
// statement has to check through AndRightsTaken.
bool Query::Right(int32_t objectType, int32_t objectID, int32_t mask) {
    const std::array<int32_t, 3> right{objectType, objectID, mask};
    if (const auto at = answers_.find(right); at != answers_.end()) return at->second;
    if (NotHeldLastTime(KeyOf(cn_, userID_, right))) return Ask(right);
    taken_.push_back(right);
    return true;
}

// Writes the rights taken up to this point, so it belongs after the last call of Right. It adds
// AND conditions and needs an open WHERE or ON.
Query& Query::AndRightsTaken() {
    for (const auto& r : taken_) Sql(" AND ").Sql(outside::AccessCondition(userID_, r[0], r[1], r[2]));
    takenWritten_ = true;
    return *this;
}

bool Query::AskTaken() {
    bool all = true;
    // Ask stands before && so that each right is asked even after one was refused. The rewritten
    // query then finds an answer for all of them, instead of taking some as held again.
    for (const auto& r : taken_) all = Ask(r) && all;
    return all;
}

com::Ptr<ado::Recordset> Query::Open() {
    // A right taken as held that the statement does not check would hand
    // over what it guards.
    if (!taken_.empty() && !takenWritten_) throw std::logic_error("the query does not check the rights it took as held");
    if (!finish_) return ado::Query(cn_, sql_, values_);
    std::vector<ado::tsql::Param> params(values_.size());
    // The tsql batch takes parameters of its own type, copied here in the order of the marks.
    for (size_t i = 0; i < values_.size(); ++i) params[i].value = values_[i];
    ado::tsql::BatchResult r = cn_.Run(sql_, params);
    // A batch without a result set gives a recordset that was not opened, which is why GetRptData
    // looks at the state before it reads Eof.
    if (r.sets.empty()) return com::New<ado::Recordset>();
    // finish_ may change the rows while they are still a plain result, before the recordset is
    // made from them.
    finish_(r.sets.front());
    return ado::Recordset::FromResult(com::Ptr<ado::Connection>(&cn_), std::move(r.sets.front()), sql_,
                                      ado::adOpenStatic, ado::adLockReadOnly);
}

// Gives a fresh statement on the same connection and filter. Answers, taken rights and temporary
// tables stay with the original query.
Query Query::Aside() const {
    // The same checked rights condition: a statement aside may read the rows.
    Query q(cn_, filter_, userID_, report_, source_);
    q.rights_ = rights_;
    return q;
}

std::vector<std::string> Query::Texts() {
    std::vector<std::string> out;
    for (com::Ptr<ado::Recordset> rs = Open(); !rs->Eof(); rs->MoveNext()) out.push_back(rs->Value(0).Str());
    return out;
}

void Query::Run() { ado::Exec(cn_, sql_, values_); }

// Drops what an earlier failed run may have left, then runs the statement fill writes, which has
// to create the table. All of it uses the query's own connection, as a # table belongs to the
// session that made it.
void Query::TempTable(const std::string& name, const std::function<void(Query&)>& fill) {
    Aside().Sql("IF OBJECT_ID('tempdb.." + name + "') IS NOT NULL DROP TABLE " + name).Run();
    Query q = Aside();
    fill(q);
    q.Run();
    // Noted after the run succeeded, so the clean-up does not name a table that was not made.
    cleanup_.push_back("DROP TABLE " + name);
}

// ---------------------------------------------------------------- GLData

namespace {

// The query's temporary tables go when its rows are read or it failed; a
// failure here leaves them to the next run, which drops them first.
void DropTemporary(ado::Connection& cn, const Query& q) {
    for (const std::string& sql : q.Cleanup()) {
        // Each drop has its own try, so one that fails does not keep the others from running.
        try {
            ado::Exec(cn, sql, {});
        } catch (const vb::Error&) {
        }
    }
}

}  // namespace

// Checks report number and filter before a connection is asked for, then writes and opens the
// query in a loop that normally runs once. If a price right was taken as held but is not, the
// first pass finds no rows, the right is asked, and the second pass gets false from Right and is
// written without prices.
Variant GLData::GetRptData(const std::string& props, Variant& filter) {
    const char* source = area_.source;
    try {
        const ReportQuery* report = area_.Find(rptID_);
        if (!report) Refuse(source, "报表数据服务不提供报表“" + std::to_string(rptID_) + "”的数据。");
        com::Ptr<trellis::Dictionary> dict = com::QueryInterface<trellis::Dictionary>(filter);
        if (!dict) Refuse(source, "过滤条件无效，请重新过滤！");
        com::Ptr<ado::Connection> cn = outside::ConnectionFor(props, source);
        const int32_t user = outside::PropsUserID(props);
        com::Ptr<ado::Recordset> rs;
        for (Query::Answers answers;;) {
            Query q(*cn, *dict, user, *report, source);
            // Answers from the pass before must be in place before build runs, since build decides
            // by them what to write.
            q.Answered(std::move(answers));
            q.CheckRights();
            try {
                report->build(q);
                rs = q.Open();
            } catch (...) {
                DropTemporary(*cn, q);
                throw;
            }
            DropTemporary(*cn, q);
            // No rows from a query that took a right as held: the rights are
            // asked, and where one is not held the query is written again
            // without what it guards.
            if (!q.TookRights() || rs->State() != ado::adStateOpen || !rs->Eof() || q.AskTaken()) break;
            answers = q.Answered();
        }
        // Cut loose from the connection, so the caller can read the rows after this method has let
        // the connection go.
        if (rs->State() == ado::adStateOpen) rs->SetActiveConnection(Variant::Nothing());
        return Variant(static_cast<com::Object*>(rs.get()));
    } catch (...) {
        // Whatever was thrown leaves as a vb::Error, with the area's name as source if it had
        // none.
        const vb::Error e = vb::CaughtError();
        throw vb::Error(e.Number(), e.Source().empty() ? source : e.Source(), e.Description());
    }
}

const com::Members* GLData::GetMembers() const {
    using com::Method;
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<GLData>({
        {"RptID", PropGet | PropLet, [](GLData& g, Args& a) -> Variant {
             // One argument means the property is being set, none that it is being read.
             if (a.size() == 1) {
                 g.RptID(a.Value().ToLong());
                 return {};
             }
             return Variant::Long(g.RptID());
         }},
        {"GetRptData", Method, [](GLData& g, Args& a) -> Variant { return g.GetRptData(a[0].ToString(), a[1]); }},
    });
    return &m;
}

// Gives an expression without a name, so the caller adds its own AS. NULL and other codes fall to
// the ELSE and give an empty text.
std::string DiscountKind(std::string_view column) {
    return "CASE " + std::string(column) +
           " WHEN 1 THEN '会员折扣' WHEN 2 THEN '促销' WHEN 3 THEN '收银员让利' ELSE '' END";
}

void ClassAtLevel(Query& q) {
    // Class numbers are cut at two characters per level, counted from 0: with Level 1, '010203' is
    // cut to '0102' and that class gives the name. Where no such class exists, the row's own class
    // name is used. The statement must have the class table under the alias c.
    q.Sql("ISNULL((SELECT cc.FName FROM t_icItem_cls cc WHERE cc.FNumber = LEFT(c.FNumber, ")
        .Bind(2 * (q.Number("Level") + 1))
        .Sql(")), c.FName) AS FClassName");
}

// Returns the leading select columns, ending in a comma for more to follow, and the matching GROUP
// BY list without one. Both name columns of a derived table x. A GroupBy not handled here, or 4
// and 5 without stock, groups by goods alone.
BillGrouping BillGroupColumns(Query& q, const std::string& party, bool withStock) {
    std::string group;
    switch (q.Number("GroupBy")) {
        case 0: group = "x.FClassName"; break;
        case 2: group = party; break;
        case 3: group = "x.FEmpName"; break;
        case 4: if (withStock) group = "x.FStockName"; break;
        // The one grouping without goods columns, hence the early return.
        case 5: if (withStock) return {"x.FEmpName, " + party + ", ", "x.FEmpName, " + party}; break;
        default: break;
    }
    const std::string items = "x.FItemNum, x.FItemName, x.FModel, x.FAuxProp, x.FUnit";
    std::string select = group.empty() ? "" : group + ", ";
    select += "x.FItemNum, x.FItemName, x.FModel, x.FAuxProp, x.FUnit AS FUnitBase, x.FUnit, ";
    return {select, group.empty() ? items : group + ", " + items};
}

// Sets order lines against what was delivered on them, as single lines or, with MultiLevel, as
// sums. An inner select x works out each line's figures; the outer one names, sums and sorts them.
// Of 10 ordered at 3.00 with 4 delivered, 6 stay open for 18.00; delivering 12 gives -2 and -6.00.
void OrderExecutionQuery(Query& q, const OrderExecution& d, bool price) {
    const bool summary = q.Number("MultiLevel") != 0;
    const BillGrouping g = summary ? BillGroupColumns(q, d.party, false) : BillGrouping{};
    const std::string date = d.dateField, in = d.innerStem, out = d.outStem;
    // The delivered quantity and amount inside (qty, amt, unAmt) and the report's names (Qty, QtyBase ...).
    const std::string qty = "x.F" + in + "Qty", amt = "x.F" + in + "Amt", unAmt = "x.FUn" + in + "Amt";
    const std::string F = "F" + out, FUn = "FUn" + out;
    q.Sql("SELECT ");
    if (summary) {
        q.Sql(g.select).Sql("MAX(x." + date + ") AS " + date + ", SUM(x.FQty) AS FQty, SUM(" + qty + ") AS " + F +
                            "QtyBase, SUM(x.FQty - " + qty + ") AS " + FUn + "QtyBase");
        // Prices of a group are amount over quantity, not a mean of prices: 10 at 5 and 30 at 7
        // give 260 / 40 = 6.5. The CASE keeps a zero quantity from dividing.
        if (price)
            q.Sql(", CASE WHEN SUM(x.FQty) <> 0 THEN SUM(x.FAmount) / SUM(x.FQty) ELSE 0 END AS FPrice, "
                  "SUM(x.FAmount) AS FAmount, "
                  "CASE WHEN SUM(" + qty + ") <> 0 THEN SUM(" + amt + ") / SUM(" + qty + ") ELSE 0 END AS " + F +
                  "Price, SUM(" + amt + ") AS " + F + "Amt, "
                  "CASE WHEN SUM(x.FQty - " + qty + ") <> 0 THEN SUM(" + unAmt + ") / SUM(x.FQty - " + qty +
                  ") ELSE 0 END AS " + FUn + "Price, SUM(" + unAmt + ") AS " + FUn + "Amt");
    } else {
        q.Sql("x.FDate, x.FBillNo, " + std::string(d.partyColumns) + ", x." + date +
              ", x.FItemNum, x.FItemName, x.FModel, x.FAuxProp, x.FUnit, x.FUnit AS FUnitBase, x.FQty AS FShowQty, "
              "x.FQty, " + qty + " AS " + F + "Qty, " + qty + " AS " + F + "QtyBase, x.FQty - " + qty + " AS " + FUn +
              "Qty, x.FQty - " + qty + " AS " + FUn + "QtyBase, x.FEmpName");
        if (price)
            q.Sql(", x.FPrice, x.FAmount, CASE WHEN " + qty + " <> 0 THEN " + amt + " / " + qty + " ELSE 0 END AS " + F +
                  "Price, " + amt + " AS " + F + "Amt, x.FPrice AS " + FUn + "Price, " + unAmt + " AS " + FUn + "Amt");
    }
    q.Sql(" FROM (SELECT b.FDate, b.FBillNo, " + std::string(d.partyFields) +
          ", i.FNumber AS FItemNum, i.FName AS FItemName, i.FModel, ISNULL(a.FName, '') AS FAuxProp, "
          "u.FName AS FUnit, emp.FName AS FEmpName, b.FFetchDate AS " + date + ", e.FEntryID, e.FQty, e.FPrice, e.FAmount, "
          "ISNULL(dv.FQty, 0) AS F" + in + "Qty, ISNULL(dv.FAmount, 0) AS F" + in + "Amt, "
          "ROUND((e.FQty - ISNULL(dv.FQty, 0)) * e.FPrice, 2) AS FUn" + in + "Amt, ");
    ClassAtLevel(q);
    // The taken rights extend the ON of this inner join, so a right not held leaves no rows, the
    // sign GetRptData looks for. They must stay ahead of lineJoins, or they would attach to the
    // last join there.
    q.Sql(" FROM t_cc_stockbill b JOIN t_cc_stockbillentry e ON e.FInterID = b.FInterID").AndRightsTaken().Sql(d.lineJoins);
    // What the bills naming an order line delivered, summed once per order
    // line over the bills that name an order of the range.
    const std::string orders = " FROM t_cc_stockbill ob WHERE ob.FClassTypeID = " + std::to_string(d.orderClass);
    // Summing before the join keeps an order line single however many bills delivered it. A line
    // with no delivery has no dv row and counts as 0 through the ISNULLs above.
    q.Sql(" LEFT JOIN (SELECT rb.FSourceInterID, re.FSourceEntryID, SUM(re.FQty) AS FQty, SUM(re.FAmount) AS FAmount "
          "FROM t_cc_stockbill rb JOIN t_cc_stockbillentry re ON re.FInterID = rb.FInterID WHERE rb.FClassTypeID = " +
          std::to_string(d.deliveryClass) + " AND rb.FSourceInterID IN (SELECT ob.FInterID" + orders);
    // The range limits the order's date, not the delivery's, so a delivery made after EDate still
    // counts. The dates are bound here and again for the outer WHERE, each in its place among the
    // marks.
    q.AndDates("ob.FDate", "BDate", "EDate");
    q.Sql(") GROUP BY rb.FSourceInterID, re.FSourceEntryID) dv ON dv.FSourceInterID = b.FInterID "
          "AND dv.FSourceEntryID = e.FEntryID");
    q.Sql(" WHERE b.FClassTypeID = " + std::to_string(d.orderClass));
    q.AndDates("b.FDate", "BDate", "EDate");
    // Comes after an open WHERE, so the report's own filters must begin with AND.
    d.lineFilters(q);
    switch (q.Number("CloseStatus")) {
        case 1: q.Sql(" AND b.FClosed = 1"); break;
        case 2: q.Sql(" AND b.FClosed = 0"); break;
        default: break;
    }
    q.Sql(") x");
    if (summary) q.Sql(" GROUP BY ").Sql(g.groupBy).Sql(" ORDER BY ").Sql(g.groupBy);
    // Lines of one goods on one bill in the bill's order, on every engine.
    else q.Sql(" ORDER BY x.FDate, x.FBillNo, x.FItemNum, x.FEntryID");
}

}  // namespace reportdata
