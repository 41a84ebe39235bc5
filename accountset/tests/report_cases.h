#pragma once
// The stock report procedures with the filters of their forms, for the
// switches that change their columns, and the fields each report names.
#include <QDate>

#include <string>
#include <vector>

#include "platform/tsql/tsql.h"

namespace accountset::testing {

using Columns = std::vector<std::string>;

struct ReportCase {
    const char* name;
    const char* procedure;
    std::string paraString;
    const Columns* columns;
};

// The cases for an account set made for `today`.
std::vector<ReportCase> ReportCases(const QDate& today);

// A report procedure's parameters as the stock report data component passes
// them: ReturnMsg (output) then ParaString.
std::vector<ado::tsql::Param> ReportParams(const std::string& paraString);

}  // namespace accountset::testing
