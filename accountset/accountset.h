#pragma once
// The demo account set: a database made from the account set's T-SQL
// scripts (run through the dialect adapter), either a SQLite file or a
// PostgreSQL server's database, filled with the demo chain's data, with the
// account set's stored procedures as native procedures, the users' password
// hashes and the list of registered account sets.
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

struct sqlite3;

namespace ado {
class Connection;
}

namespace accountset {

// The connection text of an account-set file, as the login hands it on.
std::string ConnectionText(const std::string& file);

struct CreateOptions {
    int scale = 1;            // multiplies goods, stock rows and till sales
    std::string today;        // "YYYY-MM-DD": the demo's today; empty = the current date
};

// Makes a new account set in `file` (its folder is created when missing): the
// schema and static data of every script, the dated profile rows, the users'
// passwords and the generated business data, all in one transaction. An
// existing file is never overwritten. Raises vb::Error (75 for the file, or
// the failing statement's error). The account set is made in a temporary
// file beside `file` and moved to it whole, so a failed or killed creation
// leaves no file under the name.
void Create(const std::string& file, const CreateOptions& options = {});
void Create(const std::string& file, int scale);
// Removes the temporary files that creations of `file` left behind when they
// were killed; those of creations still at work are kept. Create does it
// first.
void RemoveStaleTemporaries(const std::string& file);
// How long the login and the check wait for another user's save that holds
// the file, as the console's login waits.
constexpr int kBusyWaitSeconds = 15;
// Opens an account-set file for reading (the login, the check): "" and db
// set, or, with db null, what is wrong with the file in the user's words (not
// there, a folder, empty, not a database, damaged, another program's
// database, or held by another writer past waitSeconds).
std::string OpenAccountSetFile(const std::string& file, sqlite3*& db, int waitSeconds = kBusyWaitSeconds);
// What is wrong with the file before it is opened (not there, a folder, not a
// regular file, empty, not readable), in the user's words; "" when nothing.
std::string FileProblem(const std::string& file);
// What is wrong with a file whose users' table t_User has these columns (none
// of the login's: another program's table, or none) for a login; "" when it has the login's columns.
std::string UsersTableProblem(const std::vector<std::string>& userColumns, const std::string& file);
// The text for a file that another writer held past waitSeconds.
std::string InUseText(const std::string& file, int waitSeconds);
// "" when `file` opens as an undamaged account set with users, else why not;
// a file held by another writer is said to be in use (InUseText).
std::string CheckAccountSet(const std::string& file);
// The same check on an open account set, as that connection sees it (inside
// its transaction too).
std::string CheckAccountSet(sqlite3* db);
// The same on a connection of the data-access objects, to a file or a
// server set.
std::string CheckAccountSet(ado::Connection& connection);

// Runs the schema and static-data scripts only (no generated data, no
// passwords), on an open database; for tests that build small account sets.
void RunScripts(sqlite3* db);
// The same through a connection of the data-access objects, inside its
// transaction when it has one (an account set in a server database).
void RunScripts(ado::Connection& connection);

// Makes a whole account set in the empty database that a connection text
// names (an account set on a server: "Provider=PostgreSQL;Server=<host>
// [,<port>];Database=<db>;User ID=<user>"): the scripts' schema and the very
// rows a file made with the same options gets, in one transaction, so a
// failure leaves the database as it was. A database that holds tables is
// refused. Raises vb::Error (the connection's, or the failing statement's).
void CreateInDatabase(const std::string& connectionText, const CreateOptions& options = {});

// The script texts, in the order in which they run, with their file names.
struct Script { std::string name; std::string text; };
const std::vector<Script>& Scripts();
// Splits a script into batches at lines that read GO (any case, blanks
// around); empty lines and whole-line comments are left out, text after the
// last GO is a batch of its own.
std::vector<std::string> SplitBatches(std::string_view script);

// Registers the account set's stored procedures (pr_GetReportData302 ...)
// with the dialect adapter. Safe to call more than once.
void RegisterProcedures();

// Passwords are kept as salted, stretched hashes (PBKDF2-HMAC-SHA256) in
// t_User.FPwdHash; the clear text is never stored or logged.
std::string MakePasswordHash(std::string_view password);
bool VerifyPasswordHash(std::string_view stored, std::string_view password);
// On an open account set: sets a user's password; false for an unknown user.
bool SetPassword(sqlite3* db, int userId, std::string_view password);
// True when the user exists, is not forbidden and the password matches.
// userName is compared without regard to case, as the account set compares.
bool VerifyPassword(sqlite3* db, std::string_view userName, std::string_view password);
bool VerifyPassword(const std::string& file, std::string_view userName, std::string_view password);
// The same on an open connection, to a file or a server set; a failure
// reading the users raises.
bool VerifyPassword(ado::Connection& connection, std::string_view userName, std::string_view password);
// The same on a file, telling a wrong user or password (false, fileProblem
// empty) from a file one cannot log in to (false, fileProblem saying why, as
// OpenAccountSetFile says it, or a failure reading the users).
bool VerifyPassword(const std::string& file, std::string_view userName, std::string_view password,
                    std::string& fileProblem, int waitSeconds = kBusyWaitSeconds);

// The demo users and their documented passwords.
constexpr int kAdminUserId = 16394;
constexpr int kCashierUserId = 16395;

// The account sets that the login lists, kept in the registry under
// HKEY_CURRENT_USER\Software\QEL\AccountSets\<id> with the values Name, File,
// ConnectionString and Type.
struct AccountSetEntry {
    int id = 0;
    std::string name;
    std::string file;
    std::string connectionString;
    std::string type;
};
constexpr const char* kRegistryKey = "Software\\QEL\\AccountSets";
std::vector<AccountSetEntry> RegisteredAccountSets();
// Adds the account set (or updates the entry that already names the same
// file) and returns its id.
int RegisterAccountSet(const std::string& name, const std::string& file);
// Lists the account set again under the name its entry already has, or under
// `name` when it has none; returns its id and sets `listedAs` to the name.
int ReregisterAccountSet(const std::string& name, const std::string& file, std::string& listedAs);
bool UnregisterAccountSet(int id);
// The id of the entry that lists this set already (0 when none): the same
// file, however a link or a relative path names it, or the same server
// database for the same role (its host in any case, its port written or
// PostgreSQL's own); entry receives that entry.
int ListedAccountSet(const std::string& fileOrConnectionText, AccountSetEntry* entry = nullptr);
// Where a listed set lives: its file, or "<database> @ <host>[,<port>]".
std::string PlaceOf(const AccountSetEntry& entry);

// Account sets in a server database, named by a connection text.
// Opens one: "" and connection set, or why not in the user's words (the
// server cannot be reached or refuses the login, said without a password;
// not an account set; InUseText, with inUse set, when another program's lock
// held it past kBusyWaitSeconds).
std::string OpenServerAccountSet(const std::string& connectionText, com::Ptr<ado::Connection>& connection,
                                 bool* inUse = nullptr);
// "" when the set is sound: an account set with users, every table of the
// scripts there, and no two rows alike under the text rule in a unique key;
// else why not. inUse is set when another program's lock held it too long.
std::string CheckServerAccountSet(const std::string& connectionText, bool* inUse = nullptr);
// Lists a server's account set for the login (or updates the entry of the
// same connection text; with keepName its name stays), storing the text as
// the open connection shows it, without a password (`stored`). Raises
// vb::Error when it does not open as an account set.
int RegisterServerAccountSet(const std::string& name, const std::string& connectionText, bool keepName,
                             std::string& listedAs, std::string& stored);

}  // namespace accountset
