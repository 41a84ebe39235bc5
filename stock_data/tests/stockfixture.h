#pragma once
// What the stock components find around them in the console's process,
// made by a test: the demo account set with its stored procedures, a logged-in
// user (the application context and the shared "PropsString"), the
// published environment dictionary (head office unless a test moves it to a
// branch), and the card-management server, which the outside stand-ins do
// not serve.
#include <memory>
#include <string>

#include "platform/ado/ado.h"
#include "platform/trellis/dictionary.h"

namespace stocktest {

// The demo account set of the test program, made on first use and removed
// when the program ends.
const std::string& DemoFile();
// The connection text of the account set the tests run on: the demo file,
// or, built with QEL_TEST_SERVER_SET, the same account set made in a
// database of the suite's PostgreSQL cluster.
const std::string& DemoConnection();
// The login property string of the demo account set for a user.
std::string Props(int userID, const std::string& userName);
std::string AdminProps();
std::string CashierProps();

// One test's session: logs the user in and publishes the environment; the
// end of the session removes both.
class Session {
public:
    explicit Session(bool admin = true);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Logs another user in: the administrator, or the cashier, who holds no
    // right to see stock prices or amounts.
    void SwitchUser(bool admin);
    // The console runs at a branch: its number and item id.
    void AtBranch(const std::string& branchNumber, const std::string& branchID);
    trellis::Dictionary& Environment();
    const std::string& PropsString() const { return props_; }
    // A connection of the test's own to the demo account set.
    com::Ptr<ado::Connection> Db();
    // The item id of a branch of the demo chain, by its number.
    std::string BranchID(const std::string& number);
    // Gives a user the stock report right (object type 23) of an object, or
    // takes all of them back.
    void Grant(int userID, int objectID);
    void Revoke(int userID);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string props_;
};

}  // namespace stocktest
