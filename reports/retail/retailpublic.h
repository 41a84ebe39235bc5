#pragma once
// The retail component's additions to the framework's shared values and
// report routines: the two data-rights values of the console's environment
// (fetched from the ledger data object and published when the console has
// not), the row-level rights condition a report adds to its filter, the
// digits test, and the component's message-text hook.
#include <span>
#include <string>
#include <string_view>

#include "report_framework/records.h"

namespace retailrpt {

// The component's text hook: texts pass unchanged.
std::string GetLocalText(std::string_view text);

// "AuthrizeItemClassList": the item classes whose rows are authorised per
// user. When the environment lacks the entry (not merely an empty text) it
// is fetched with GetAuthItemClassList and published.
std::string AuthrizeItemClassList();
// "NeedAuthrize": whether data rights are in force; fetched with
// GetNeedAuthority and published when absent.
bool NeedAuthrize();

// One table of a report's data query that may carry per-user rights.
struct DataRightRow {
    const char* dataTable;       // "t_ls_branchshop"
    const char* dataTableAs;     // the alias the data server's query gives it
    const char* itemClassType;   // "46"
};
// The rights rows as the reports hand them over (a Trellis.Vector of
// dictionaries "DataTable", "DataTableAs", "ItemClassType").
rpt::VectorPtr DataRightRows(std::span<const DataRightRow> rows);
// Appends to sWhere, for every row of a rights table (t_stock,
// t_ls_branchshop, t_ls_cashier in any case) whose item class occurs in the
// authorised list, " CharIndex('<user>',<alias>.FRightUserID)>0 ", joined by
// " And ". False, sWhere untouched, when data rights are not in force.
bool BuildDataRightWhere(const rpt::VectorPtr& rows, std::string& sWhere);

// True when s is not empty and every character is an ASCII digit.
bool IsAllDigits(std::string_view s);

}  // namespace retailrpt
