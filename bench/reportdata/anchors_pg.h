#pragma once
// The area reports' statements written by hand for an account set on a
// PostgreSQL server: the same rows as the report, $1 the range's first moment
// and $2 the first moment after it (texts, "YYYY-MM-DD HH:MM:SS").
#include <libpq-fe.h>

#include <string>

namespace rdbench {

// The statement of the case of that name, made for the database c is on
// (its tables' and columns' names as made there); "" for a case without one.
std::string PgAnchor(const std::string& name, PGconn* c);

}  // namespace rdbench
