#pragma once
// What a user and the error log learn of a failure of the data access: a
// user reads a message in the system's language that names the database
// file, never SQL text or a password; the error log keeps the statement.
#include <string>
#include <string_view>

namespace ado {

// The text with the value of every password item of a connection text in
// it ("Password=", "Pwd=", "Jet OLEDB:Database Password=", any case, up to
// the next ";", "}" or line end) replaced by "******"; everything else,
// the same letters elsewhere included, stays as it is.
std::string MaskPasswords(std::string_view text);

// Appends a failure to the error log (ErrorLogPath): the time, the
// database file, the message and the statement, passwords masked.
void LogDataError(const std::string& file, const std::string& message, const std::string& statement);
// The error log: the file "QELError.log" in the per-user data folder.
std::string ErrorLogPath();

}  // namespace ado
