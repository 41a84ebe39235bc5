#pragma once
// The POS saving-server database, which answers report 3021 at a branch.
// Its connection is built from the account set's system-profile row
// VIP/PosSavingServerDb ("server/database/user/password"), read through the
// card-management server. The password lives only in the connection text
// kept in memory: it is never logged, and HidePassword takes a connection
// text's password out of any text that is shown.
#include <string>

#include "platform/com/object.h"

namespace ado { class Connection; }

namespace stockdata::modPublicBranch {

inline constexpr const char* kPosSavingSql =
    "select IsNull(FValue,'') as FValue from t_systemprofile where FCategory='VIP' and FKey='PosSavingServerDb'";

// The connection text, built on first need and kept while the component is
// loaded (one per thread); empty until built, and after a failed build.
std::string& PosSavingConnStr();
// A newly opened connection to the POS saving server, or null when the text
// cannot be built or the server cannot be opened (the failure is not
// reported here; the caller's use of the missing connection fails).
com::Ptr<ado::Connection> GetPosSavingConnection();
// Reads the setting and builds PosSavingConnStr; a value of fewer than four
// parts raises 9 and leaves the text empty, so the next run tries again.
void BuildPosSavingConnStr();
// The field of the first row of the query, "" when it gives no row.
com::Variant GetFieldValue(const std::string& sql, const std::string& fieldName);
// The rows of the query from the card-management server.
com::Variant ExecQuery(const std::string& sql);
// The text with the value of each password item ("Password=", "Pwd=") of a
// connection text in it replaced by asterisks; the rest stays as it is.
std::string HidePassword(const std::string& text);

}  // namespace stockdata::modPublicBranch
