#pragma once
// Prepares an account set for custom reports: the five definition tables and
// the flag row that marks the account set as prepared.
#include <string>

namespace ado {
class Connection;
}

namespace report_import {

class ClsInitReport {
public:
    explicit ClsInitReport(ado::Connection& cn) : cn_(cn) {}
    // Creates the definition tables that are missing (a table that exists
    // keeps its rows) and writes the flag row.
    void InitReport();
    bool IsUsingLYRReport();

    // The creation statement of one definition table ("T_RepList" ...).
    static std::string CreateStatement(const std::string& table);

private:
    ado::Connection& cn_;
};

}  // namespace report_import
