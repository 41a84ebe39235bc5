#pragma once
// The report-data servers of the report areas ("QELMRetailRpt.GLData" and
// the other areas' "<Component>.GLData"): a report sets RptID and calls
// GetRptData(login property string, filter by reference); the server runs
// the report's query over the account set and hands back the rows as a
// record set without a connection (no rows: an empty set with the fields).
//
// One server serves every area. An area is a table of report ids, each with
// the routine that builds its query from the filter, in a file of its own
// that also declares the area's component:
//
//   const reportdata::ReportQuery kRetail[] = {
//       {10818, Query10818},
//       {10601, Query10601, {"bs", "branchshop", "cashier"}},   // aliases a "DataRightWhere" may name
//   };
//   const reportdata::Area kRetailArea{"QELMRetailRpt.GLData", kRetail};
//   QEL_COMPONENT("QELMRetailRpt", {"GLData", reportdata::CreateServer<kRetailArea>})
//
// and one line in outside/CMakeLists.txt:
//   outside_component(QELMRetailRpt SOURCES reportdata/retail.cpp LIBS qel_reportdata)
//
// A builder writes T-SQL through Query: fixed text from code, every value of
// the filter bound as a parameter (AndKey, AndRange, AndContains), dates of
// text or date values normalised to date-time text (AndDates, Date), the
// row-level rights of the login through AndRights, statements read before
// its own (the columns it will have) through Aside, and rows it reads more
// than once through a temporary table (TempTable). An unknown id, a
// filter that is no dictionary, a date that is no date or a rights condition
// that is not the login's own raise an error with a clear text.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

namespace ado { class Connection; class Recordset; namespace tsql { struct ResultSet; } }
namespace trellis { class Dictionary; }

namespace reportdata {

class Query;

struct ReportQuery {
    int32_t rptID;
    void (*build)(Query& q);
    // The table aliases of the query whose rows carry FRightUserID and that a
    // "DataRightWhere" may name; empty: the report takes no rights condition.
    const char* rightAliases[4] = {};
};

struct Area {
    const char* source;                    // "QELMRetailRpt.GLData": the source of the server's errors
    std::span<const ReportQuery> reports;
    const ReportQuery* Find(int32_t rptID) const;
};

// The row-level rights condition that a report component builds for the
// login: the aliases it names, in order, each for the user id given. Empty
// when the text is empty. A text of any other form raises 5.
struct RightsCondition {
    int32_t userID = 0;
    std::vector<std::string> aliases;
};
RightsCondition ParseDataRightWhere(std::string_view text, std::string_view source);

// Date-time text "YYYY-MM-DD HH:MM:SS" of a filter date given as text or as
// a date value. A date without a time (a text without one, or a date value at
// midnight, as a date picker hands it over) is the day's start, or its last
// second for an end date. Raises 5 naming the key when the value is no date.
std::string DateTimeText(const com::Variant& value, bool endOfDay, std::string_view key, std::string_view source);

// The whole days a filter's date range touches, as a half-open range of
// date-time texts: from the first day's start to the start of the day after
// the last ("" for an end the filter leaves open).
struct DayRange {
    std::string from, until;
};
DayRange WholeDays(const Query& q, std::string_view beginKey, std::string_view endKey);

// One run of a report query: the filter, the login and the statement being
// built (text and bound values, in order).
class Query {
public:
    Query(ado::Connection& cn, trellis::Dictionary& filter, int32_t userID, const ReportQuery& report,
          std::string_view source);

    // --- the filter
    // The value of a key, trimmed text ("" when missing or Null).
    std::string Text(std::string_view key) const;
    bool Has(std::string_view key) const { return !Text(key).empty(); }
    // A whole number (def when missing or empty; a Boolean as VB reads it,
    // True -1; 5 when it is no number).
    int32_t Number(std::string_view key, int32_t def = 0) const;
    // The filter's date as date-time text ("" when missing or empty).
    std::string Date(std::string_view key, bool endOfDay) const;
    trellis::Dictionary& Filter() { return filter_; }
    ado::Connection& Db() { return cn_; }
    int32_t RptID() const { return report_.rptID; }
    // The logged-in user's id (from the login property string).
    int32_t UserID() const { return userID_; }
    const std::string& Source() const { return source_; }

    // --- the statement
    // Appends fixed text (from code, never from the filter).
    Query& Sql(std::string_view text);
    // Appends a "?" bound to value.
    Query& Bind(const com::Variant& value);
    // Appends a "?" bound to a date-time text ("yyyy-mm-dd[ hh:mm:ss]") as
    // a date: a value of the statement's rows that is a date from the start.
    Query& BindDate(std::string_view text);
    // Appends "<expr> AS <name>, ", or "<empty> AS <name>, " when the column
    // is not shown at this grouping.
    Query& Column(bool shown, std::string_view expr, std::string_view name, std::string_view empty = "''");
    // " AND <column> <op> ?" with the key's text, when the key is not empty.
    Query& AndKey(std::string_view column, std::string_view op, std::string_view key);
    // The two ends of a code range: ">=" for the begin key, "<=" for the end key.
    Query& AndRange(std::string_view column, std::string_view beginKey, std::string_view endKey);
    // The two ends of a date range (the end key's day to its last second).
    Query& AndDates(std::string_view column, std::string_view beginKey, std::string_view endKey);
    // The two ends of a half-open range: ">=" its start, "<" its end (an
    // empty end is left open).
    Query& AndDays(std::string_view column, const DayRange& days);
    // " AND <column> LIKE ?" holding the key's text anywhere.
    Query& AndContains(std::string_view column, std::string_view key);
    // Reads the filter's "DataRightWhere": only the form the report
    // components build, for the login's own user and the aliases the report
    // names, else 5 with a message. The server checks every run.
    void CheckRights();
    // The checked condition: for each alias it names,
    // " AND (',' + alias.FRightUserID + ',') LIKE '%,<user>,%'", so the user
    // is a whole element of the list (5 is not in "15"); a row that an outer
    // join did not find (FRightUserID Null) is not restricted by its alias.
    Query& AndRights();
    // Whether the checked condition names the alias.
    bool Restricts(std::string_view alias) const;

    // --- rights that decide columns
    // The login's right to what some columns show (AccessCheck's object
    // type, object id and mask). One that was not held when last asked for
    // the login on this account set is asked now. Any other is taken as held
    // without a statement of its own: the query must then write
    // AndRightsTaken() into a condition that each of its rows passes, so
    // that it gives no rows unless the right holds as it runs, and a run
    // that gives none asks (AskTaken).
    bool Right(int32_t objectType, int32_t objectID, int32_t mask);
    // " AND <each right taken as held>" (nothing when none was). Written
    // into the ON of an inner join that every row comes through: a condition
    // of no column in a WHERE keeps the server from leaving out the outer
    // joins whose columns the query does not use, and it then plans twice as
    // long.
    Query& AndRightsTaken();
    bool TookRights() const { return !taken_.empty(); }
    // Asks the account set for each right taken as held: false when one is
    // not. The answers stand for the rest of the run (Answers).
    bool AskTaken();
    // The rights asked in this run, by object type, object id and mask.
    using Answers = std::map<std::array<int32_t, 3>, bool>;
    const Answers& Answered() const { return answers_; }
    void Answered(Answers answers) { answers_ = std::move(answers); }

    const std::string& Text() const { return sql_; }
    const std::vector<com::Variant>& Values() const { return values_; }
    // Runs the statement.
    com::Ptr<ado::Recordset> Open();
    // Rows the report adds to or takes from its statement's before they
    // become the record set (sums it works out while the rows are in hand):
    // Open hands them to finish first.
    void Finish(std::function<void(ado::tsql::ResultSet&)> finish) { finish_ = std::move(finish); }
    // A statement of its own over the same filter, connection and checked
    // rights, for what a query reads before its own text (the columns it
    // will have, a temporary table).
    Query Aside() const;
    // Runs the statement and gives the first field of its rows as text.
    std::vector<std::string> Texts();
    // Runs a statement that gives no rows (one that fills a table).
    void Run();

    // A temporary table of the session for rows the query reads more than
    // once: fill writes its select with " INTO <name>" before its FROM. Run
    // before the query (a table a failed run left behind is dropped first);
    // dropped once the query's rows are read.
    void TempTable(const std::string& name, const std::function<void(Query&)>& fill);
    // What runs once the query's rows are read.
    const std::vector<std::string>& Cleanup() const { return cleanup_; }

private:
    // Asks the account set for a right and notes the answer.
    bool Ask(const std::array<int32_t, 3>& right);

    ado::Connection& cn_;
    trellis::Dictionary& filter_;
    int32_t userID_;
    const ReportQuery& report_;
    std::string source_;
    RightsCondition rights_;
    std::vector<std::array<int32_t, 3>> taken_;   // rights taken as held
    bool takenWritten_ = false;                   // AndRightsTaken wrote them
    Answers answers_;
    std::string sql_;
    std::vector<com::Variant> values_;
    std::vector<std::string> cleanup_;
    std::function<void(ado::tsql::ResultSet&)> finish_;
};

// A bill line's (alias e) amount without its tax and its tax: its amount
// includes the tax at its rate; both to the cent, amounts as the line's own.
inline constexpr const char* kLineNet = "CAST(ROUND(e.FAmount / (1 + e.FTaxRate), 2) AS decimal(18,2))";
inline constexpr const char* kLineTax = "CAST(e.FAmount - ROUND(e.FAmount / (1 + e.FTaxRate), 2) AS decimal(18,2))";

// The name of a till line's kind of price reduction, as every report that
// shows one names it, for its FDiscountType column ("sl.FDiscountType"): 1
// the member's discount, 2 a promotion, 3 the cashier's reduction, else none.
std::string DiscountKind(std::string_view column);

// The bill reports' shared pieces over their lines (alias x; goods c the
// category, in the inner select). ClassAtLevel writes "... AS FClassName",
// the goods' category at the summary's "Level" (0 the first).
void ClassAtLevel(Query& q);
// A summary's grouping columns by "GroupBy": 0 the category, 2 the
// counterparty (party: "x.FCustName"), 3 the salesperson, with withStock 4
// the warehouse and 5 salesperson and counterparty (no goods); then the goods.
struct BillGrouping {
    std::string select, groupBy;
};
BillGrouping BillGroupColumns(Query& q, const std::string& party, bool withStock);

// An order-execution report: the order lines (class orderClass) with what
// the bills of class deliveryClass naming them delivered, line by line or
// summarised by "MultiLevel"; price and amount fields only with price.
struct OrderExecution {
    int32_t orderClass, deliveryClass;
    const char* partyFields;   // the inner select's counterparty: "o.FNumber AS FCustNum, o.FName AS FCustName"
    const char* partyColumns;  // the same as x's columns: "x.FCustNum, x.FCustName"
    const char* party;         // the summary's counterparty column: "x.FCustName"
    const char* dateField;     // the delivery date's name: "FFetchDate"
    const char* innerStem;     // the delivered figures inside: "Send" for FSendQty, FSendAmt, FUnSendAmt
    const char* outStem;       // and as the report names them: "Send" for FSendQtyBase, FUnSendPrice ...
    const char* lineJoins;     // the joins of the goods and counterparties (aliases i, c, u, a, emp, ...)
    void (*lineFilters)(Query& q);
};
void OrderExecutionQuery(Query& q, const OrderExecution& d, bool price);

// The server: RptID (let, get) and GetRptData(props, filter).
class GLData : public com::Object {
    COM_DECLARE_MEMBERS(GLData)
public:
    explicit GLData(const Area& area) : area_(area) {}

    int32_t RptID() const { return rptID_; }
    void RptID(int32_t id) { rptID_ = id; }
    // The rows of the report RptID for the filter; the filter comes back as
    // it went in. Errors reach the caller with the area's source.
    com::Variant GetRptData(const std::string& props, com::Variant& filter);

private:
    const Area& area_;
    int32_t rptID_ = 0;
};

template <const Area& A>
com::Object* CreateServer() { return new GLData(A); }

}  // namespace reportdata
