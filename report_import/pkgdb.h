#pragma once
// A package's report database, judged before anything of it is read into
// the account set.
#include <string>

#include "report_import/pkgunzip.h"

namespace ado {
class Connection;
}

namespace report_import {

// "" when the import may read the package database open on cn: each of the
// tables it copies that the database has is a plain table (no view, no
// virtual table, no computed column, so reading it computes nothing), and
// together they hold no more rows and bytes than the caps allow. The rows
// are counted by stepping through them, nothing kept. Else the refusal.
std::string CheckPackageDatabase(ado::Connection& cn, const PackageCaps& caps);

}  // namespace report_import
