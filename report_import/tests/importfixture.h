#pragma once
// A fresh copy of the demo account set for each test, opened as the import
// component's account-set connection.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/vb/variant.h"

struct sqlite3;

namespace importtest {

// A new file name in the test program's temporary folder.
std::string TempFile(const std::string& stem);
// The connection text a host hands over for an account-set file.
std::string ConnText(const std::string& file);

// The demo account set, made once for the test program: copy it, never write
// to it.
const std::string& DemoTemplate();
// A new file (named from stem) holding a copy of the demo account set.
std::string CopyOfDemo(const std::string& stem);

// A program run as a child process, as a script or a host starts it.
struct ChildRun {
    bool finished = false;   // ended by itself (an exit status) within two minutes
    bool killed = false;     // ended by a signal
    int exitCode = -1;
    std::string out, err;
};
// rptimport's arguments to import the package zip into the account set file
// as the administrator, retail edition; with appCode as the app store does.
std::vector<std::string> ImportArgs(const std::string& file, const std::string& zip, const std::string& appCode = "");
// Runs program with args, input on its standard input; env names variables
// to set, an empty value removes one.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                  const std::vector<std::pair<std::string, std::string>>& env = {});

// Starts every run at once (args per run, the same input and env), then
// waits for each to end, however long it takes.
std::vector<ChildRun> RunAtOnce(const std::string& program, const std::vector<std::vector<std::string>>& runs,
                                const std::string& input = "",
                                const std::vector<std::pair<std::string, std::string>>& env = {});

// Packages for imports run at once: zip, its reports' keys in key order and
// the line an unattended import of it prints.
struct TwinPackage {
    std::string what, zip;
    std::vector<std::string> keys;
    std::string line;
};
// A package of twenty new reports, one that holds a report of the demo
// account set beside new ones, and a third of its own new reports.
const std::vector<TwinPackage>& TwinPackages();

// Whether the process is stopped (SIGSTOP), from /proc.
bool Stopped(int64_t pid);

// Two runs of the program (rptimport) with args, the administrator's
// password on their input: the first stops inside its import's transaction,
// after its copy; the second starts then, and once waiting() says it waits
// for the first (or it has ended), the first goes on. Both are waited for.
std::vector<ChildRun> ImportWhileAnotherHolds(const std::string& program, const std::vector<std::string>& args,
                                              const std::string& programFiles, const std::function<bool()>& waiting);

// Another user saving a bill: a write transaction on a connection of its
// own, holding the account set's write lock until it ends.
class OtherUsersSave {
public:
    explicit OtherUsersSave(const std::string& file);
    ~OtherUsersSave();   // rolls back what is still open
    OtherUsersSave(const OtherUsersSave&) = delete;
    OtherUsersSave& operator=(const OtherUsersSave&) = delete;
    bool Held() const { return held_; }
    // how: "COMMIT" or "ROLLBACK"; true when that ended the transaction.
    bool End(const char* how);

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

class AcctSet {
public:
    // A copy of the demo account set (or, with demo false, the schema alone).
    explicit AcctSet(bool demo = true);
    ~AcctSet();
    AcctSet(const AcctSet&) = delete;
    AcctSet& operator=(const AcctSet&) = delete;

    const std::string& File() const { return file_; }
    // The import component's connection (opened from ConnText(File())).
    ado::Connection& Cn();
    // The first field of the first row; Empty without a row.
    vb::Variant Value(const std::string& sql);
    int Count(const std::string& sql);

private:
    std::string file_;
};

}  // namespace importtest
