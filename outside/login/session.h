#pragma once
// The login of the login components: a user and password checked against a
// registered account set, and what a successful login tells its caller.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace outside::login {

// The message of a refused login: it does not say whether the user or the
// password was wrong.
inline constexpr const char* kRefused = "用户名或密码错误，请重新输入。";

// The error of a database that is no account set (it has no users table).
inline constexpr int32_t kNotAnAccountSet = -2147217865;

// An account set the login offers.
struct AcctSet {
    int32_t id = 0;
    std::string name;
    std::string connection;   // connection text
    std::string type;
    std::string file;         // the account set's file (empty for a connection text alone)
};
std::vector<AcctSet> AcctSets();
// A line of the login's list: the account set's name and where it lives (its
// file's name, or the whole path where two listed files have one name; the
// database @ server of a set on a server), and its number where even that is
// alike (one set listed twice), so the user can tell a live set from a copy.
std::string LineOf(const AcctSet& a, const std::vector<AcctSet>& all);
// The name the session and the status bar show: the name alone, or the
// login's line where another listed set has that name too.
std::string ListedName(const AcctSet& a, const std::vector<AcctSet>& all);
std::optional<AcctSet> FindAcctSet(int32_t id);

// A successful login: the values its object shows afterwards.
struct Session {
    int32_t acctID = -1;
    std::string acctName, acctType, setupType;
    int32_t acctClosed = 0;
    int32_t userID = 0;
    std::string userName;
    int32_t logStatus = 0;
    std::string uuid, ip, machineName;
    std::string propsString;
};

// Checks the user (name compared without regard to case, as the account set
// compares names) and the password with the account set's salted hashes.
// nullopt for an unknown or forbidden user and a wrong password alike.
// Errors of the account set itself (a missing file) are raised.
std::optional<Session> Authenticate(const AcctSet& acct, std::string_view user, std::string_view password);

// Prepares the account set for work before the console opens it: an older
// set is brought to the collation its text columns are to name (on a large
// set this takes a while; tick is called before and now and then during
// it). "" when the set may be written, else what the user is told once: why
// it can only be read, why it could not be prepared (it can still be read),
// or which of its keys keep it on its older rule of comparing texts.
std::string PrepareAcctSet(const AcctSet& acct, const std::function<void()>& tick);

// Makes the session the process's application context.
void Publish(const Session& s);

}  // namespace outside::login
