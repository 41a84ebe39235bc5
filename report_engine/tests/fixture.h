#pragma once
// Account sets of the engine's tests: the demo account set (its data dated
// around 2024-04-10, so March 2024 is a closed month) and small ones made
// from the account set's scripts, plus test plug-ins served by ProgID.
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/com/object.h"

namespace enginetest {

using com::Variant;

// The demo account set of the test program, made once.
const std::string& DemoFile();
// A connection to the demo account set the tests run on: the file, or, built
// with QEL_TEST_SERVER_SET, the same account set made for the same day in a
// database of the suite's PostgreSQL cluster.
com::Ptr<ado::Connection> OpenDemo();
// A new account set with the schema and static rows only.
std::string SmallFile(const std::string& name);
com::Ptr<ado::Connection> Open(const std::string& file);
Variant AsVariant(const com::Ptr<ado::Connection>& c);
void Exec(ado::Connection& c, const std::string& sql);
std::string Scalar(ado::Connection& c, const std::string& sql);
// Every table name of the account set with its row count.
std::string TableCounts(ado::Connection& c);

// How often a modal form of that name was shown since the script began.
int Shown(const std::string& form);
// Forgets the saved filter values of a report.
void Forget(const std::string& section);
// GetReportData(key, data connection, definition connection) by name, the
// arguments by reference, as the bridge and the report window call it.
Variant RunReport(const Variant& report, const std::string& key, const Variant& data, Variant& loc);

// A test plug-in: every late-bound call is recorded ("Name/argument count")
// and answered by the handler given for its name (438 without one).
class Plugin : public com::Object {
public:
    using Handler = std::function<Variant(com::Args&)>;
    Variant Invoke(std::string_view name, com::CallType type, com::Args& args) override;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, Handler>> handlers;
    void On(std::string name, Handler h) { handlers.emplace_back(std::move(name), std::move(h)); }
};
// Serves obj under progid for the rest of the program.
void Serve(const std::string& progid, com::Ptr<Plugin> obj);

}  // namespace enginetest
