#pragma once
// A fresh copy of the demo account set for each test, opened as the import
// component's account-set connection.
#include <string>

#include "platform/ado/ado.h"
#include "platform/vb/variant.h"

namespace importtest {

// A new file name in the test program's temporary folder.
std::string TempFile(const std::string& stem);
// The connection text a host hands over for an account-set file.
std::string ConnText(const std::string& file);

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
