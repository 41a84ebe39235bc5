#pragma once
// What the login and the console need of an account set, noted before a
// package's scripts run and compared afterwards, on the import's own
// connection (so inside its transaction), on a file or a server set alike:
// a script may do much, but an import must never leave an account set
// nobody can log in to or work in.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ado {
class Connection;
}

namespace report_import {

class AccountSetNeeds {
public:
    // Notes what the account set holds now: the columns of the tables the
    // login and the console read, the login row of the importing user, and
    // whether it passes the account-set check.
    AccountSetNeeds(ado::Connection& cn, std::string userName);
    // "" when the account set still serves the login and the console as it
    // did; else what it lost. full adds the account-set check, which reads
    // the whole file.
    std::string Lost(ado::Connection& cn, bool full) const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> tables_;   // table, its columns
    std::string userName_;
    std::optional<std::string> loginRow_;
    bool passedCheck_ = false;
};

}  // namespace report_import
