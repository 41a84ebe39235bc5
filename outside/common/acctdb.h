#pragma once
// The account set as the outside components reach it: opened from the
// connection text of a property string, and the few tables they share
// (system profile, rights, operation log). Values travel as parameters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

namespace ado {
class Connection;
}

namespace outside {

// Opens the account set named by the braces of a property string, with
// client-side cursors. A property string without a connection text raises 5
// with the given source; the provider's own errors pass unchanged.
com::Ptr<ado::Connection> OpenAccountSet(std::string_view props, std::string_view source);
// The same for a bare connection text.
com::Ptr<ado::Connection> OpenConnection(std::string_view connectionText);
// The connection for a property string: the current application context's
// when it is open on the same account set, else a new one (as OpenAccountSet).
com::Ptr<ado::Connection> ConnectionFor(std::string_view props, std::string_view source);

// The rows of a statement as a client-side record set that no longer holds
// the connection (Nothing when the statement gives no rows).
vb::Variant DetachedRows(ado::Connection& cn, std::string_view sql);

// One row of t_SystemProfile.
struct ProfileRow {
    std::string category, key;
    vb::Variant value;   // Null when the row holds none
};
std::vector<ProfileRow> ReadProfile(ado::Connection& cn);
// The value of one row; found tells whether the row exists.
vb::Variant ProfileValue(ado::Connection& cn, std::string_view category, std::string_view key, bool* found = nullptr);
// Writes a row (adds it when missing).
void SetProfileValue(ado::Connection& cn, std::string_view category, std::string_view key, const vb::Variant& value);

// Rights: administrators (primary group 1) hold every right; others hold the
// bits of their row in t_AccessControl for the object.
bool IsAdministrator(ado::Connection& cn, int32_t userID);
bool AccessCheck(ado::Connection& cn, int32_t userID, int32_t objectType, int32_t objectID, int32_t mask);
// The same rule as a T-SQL condition, for a statement's WHERE or ON: true where
// AccessCheck gives True as the statement runs.
std::string AccessCondition(int32_t userID, int32_t objectType, int32_t objectID, int32_t mask);

// One row of the operation log t_Log, dated now.
struct LogEntry {
    int32_t userID = 0;
    std::string code;          // function or event code
    int32_t statement = 0;     // kind of entry
    std::string description;
    std::string machine;
    std::string address;
};
void WriteLog(ado::Connection& cn, const LogEntry& e);
int64_t LogCount(ado::Connection& cn);

}  // namespace outside
