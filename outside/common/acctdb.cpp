/*
 * Turns a login property string into an open account-set connection and runs the shared profile,
 * rights and log statements on a connection the caller passes in. ConnectionFor is the usual way
 * in: it reuses the application context's connection when the texts match and otherwise goes
 * through OpenAccountSet to OpenConnection. The table functions keep no state of their own, so
 * each call reads or writes the database afresh.
 */
#include "outside/common/acctdb.h"

#include "outside/common/appcontext.h"
#include "outside/common/props.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlsafe.h"
#include "platform/vb/error.h"

namespace outside {

com::Ptr<ado::Connection> OpenConnection(std::string_view connectionText) {
    auto cn = com::New<ado::Connection>();
    // Set before Open, because a connection's cursor location applies to record sets opened
    // afterwards; DetachedRows needs client-side rows to be able to let go of the connection.
    cn->SetCursorLocation(ado::adUseClient);
    cn->Open(connectionText);
    return cn;
}

com::Ptr<ado::Connection> OpenAccountSet(std::string_view props, std::string_view source) {
    std::string text = ConnectionText(props);
    if (text.empty())
        vb::Raise(vb::errInvalidProcedureCall, std::string(source), "属性串中没有账套的连接串，无法连接账套。");
    return OpenConnection(text);
}

vb::Variant DetachedRows(ado::Connection& cn, std::string_view sql) {
    com::Ptr<ado::Recordset> rs = cn.Execute(sql);
    // Only an open record set can be detached; a statement such as an UPDATE leaves it closed, and
    // that one is passed on as it is.
    if (rs && rs->State() == ado::adStateOpen) rs->SetActiveConnection(vb::Variant::Nothing());
    return vb::Variant(static_cast<com::Object*>(rs.get()));
}

com::Ptr<ado::Connection> ConnectionFor(std::string_view props, std::string_view source) {
    auto ctx = AppContextHolder::Instance()->Current();
    // The texts must be equal character for character; the same account set written differently
    // gets a new connection. A match hands out the context's own connection, so a caller that
    // closes it closes it for the context too.
    if (ctx->Initialised() && ctx->ConnectionText() == ConnectionText(props)) {
        auto cn = ctx->Connection();
        if (cn->State() == ado::adStateOpen) return cn;
    }
    return OpenAccountSet(props, source);
}

std::vector<ProfileRow> ReadProfile(ado::Connection& cn) {
    std::vector<ProfileRow> rows;
    auto rs = ado::Query(cn, "SELECT FCategory, FKey, FValue FROM t_SystemProfile", {});
    for (; !rs->Eof(); rs->MoveNext())
        rows.push_back({rs->Value(0).Str(), rs->Value(1).Str(), rs->Value(2)});
    return rows;
}

vb::Variant ProfileValue(ado::Connection& cn, std::string_view category, std::string_view key, bool* found) {
    auto rs = ado::Query(cn, "SELECT FValue FROM t_SystemProfile WHERE FCategory = ? AND FKey = ?",
                         {std::string(category), std::string(key)});
    if (found) *found = !rs->Eof();
    // A missing row gives Empty, while a row whose value is NULL gives what the field holds; found
    // tells the two apart.
    return rs->Eof() ? vb::Variant() : rs->Value(0);
}

void SetProfileValue(ado::Connection& cn, std::string_view category, std::string_view key, const vb::Variant& value) {
    std::vector<vb::Variant> args = {value, std::string(category), std::string(key)};
    // The count of updated rows decides whether the row exists, so the INSERT runs only after an
    // UPDATE that touched none. The value comes first here but last in the INSERT, following the
    // placeholders.
    if (ado::Exec(cn, "UPDATE t_SystemProfile SET FValue = ? WHERE FCategory = ? AND FKey = ?", args) > 0) return;
    ado::Exec(cn, "INSERT INTO t_SystemProfile (FCategory, FKey, FValue) VALUES (?, ?, ?)",
              {std::string(category), std::string(key), value});
}

bool IsAdministrator(ado::Connection& cn, int32_t userID) {
    auto rs = ado::Query(cn, "SELECT FUserID FROM t_User WHERE FUserID = ? AND FPrimaryGroup = 1", {userID});
    return !rs->Eof();
}

bool AccessCheck(ado::Connection& cn, int32_t userID, int32_t objectType, int32_t objectID, int32_t mask) {
    if (IsAdministrator(cn, userID)) return true;
    auto rs = ado::Query(cn,
                         "SELECT FAccessMask FROM t_AccessControl "
                         "WHERE FUserID = ? AND FObjectType = ? AND FObjectID = ?",
                         {userID, objectType, objectID});
    if (rs->Eof()) return false;
    // One shared bit is enough: with mask 6, a stored 2 passes (2 & 6 = 2) and a stored 1 is
    // refused (1 & 6 = 0). Mask 0 refuses everyone but administrators.
    return (rs->Value(0).Lng() & mask) != 0;
}

std::string AccessCondition(int32_t userID, int32_t objectType, int32_t objectID, int32_t mask) {
    // (Whole numbers only: the text is the same for every run of the right.)
    const std::string user = std::to_string(userID);
    // The outer parentheses keep the OR together when the caller joins this text to other
    // conditions with AND.
    return "(EXISTS (SELECT 1 FROM t_User WHERE FUserID = " + user + " AND FPrimaryGroup = 1) OR EXISTS (SELECT 1 "
           "FROM t_AccessControl WHERE FUserID = " + user + " AND FObjectType = " + std::to_string(objectType) +
           " AND FObjectID = " + std::to_string(objectID) + " AND (FAccessMask & " + std::to_string(mask) + ") <> 0))";
}

void WriteLog(ado::Connection& cn, const LogEntry& e) {
    // GETDATE() takes the database server's clock, so entries from different stations share one
    // time base.
    ado::Exec(cn,
              "INSERT INTO t_Log (FDate, FUserID, FFunctionID, FStatement, FDescription, FMachineName, FIPAddress) "
              "VALUES (GETDATE(), ?, ?, ?, ?, ?, ?)",
              {e.userID, e.code, e.statement, e.description, e.machine, e.address});
}

int64_t LogCount(ado::Connection& cn) {
    auto rs = ado::Query(cn, "SELECT COUNT(*) FROM t_Log", {});
    return rs->Eof() ? 0 : int64_t(rs->Value(0).Dbl());
}

}  // namespace outside
