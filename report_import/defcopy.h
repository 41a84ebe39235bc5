#pragma once
// The copy of a package's report definitions into the account set, with the
// upgrade of older definition tables to the newest column set.
#include <cstdint>
#include <string>
#include <vector>

namespace ado {
class Connection;
}

namespace report_import::modBasic {

// What happens to one report of the package, from its overwrite mark:
// 1 overwrite, 2 keep, 3 new, 4 unknown (the copy is abandoned).
int16_t GetCopyState(const std::string& key, const std::string& mark);

void DeleteReportRows(ado::Connection& cn, const std::string& table, const std::string& key);

// Copies the rows of one table (of one report, or all rows); with
// skipExisting rows whose FSelSvr (keywordMode: FKeyword) the target holds
// are left out. Raises the error of a failing row.
bool CopyTableRows(ado::Connection& source, ado::Connection& target, const std::string& table,
                   const std::string& key, bool allRows, bool skipExisting, bool keywordMode);

// The whole copy in one transaction on the target: the upgrade, the reports
// by their marks (index i of marks belongs to reportKeys[i]), the look-ups and
// the keywords. False (after a message for an error) when anything failed;
// nothing stays written then. With errorText the error's message is kept
// there instead of shown (a caller inside its own transaction shows it once
// that is rolled back).
bool CopyReportTables(ado::Connection& source, ado::Connection& target, const std::vector<std::string>& reportKeys,
                      const std::vector<std::string>& marks, std::string* errorText = nullptr);

}  // namespace report_import::modBasic
