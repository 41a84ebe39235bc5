#pragma once
// Safe SQL for texts built from outside input: values travel as bound
// parameters, and where a text must carry a value, Quote writes it as a
// literal that cannot end early.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

namespace ado {

class Connection;
class Recordset;

// A text literal with apostrophes doubled: Quote("O'Brien") is 'O''Brien'.
std::string Quote(std::string_view text);
// A bracketed name with "]" doubled: QuoteName("a]b") is [a]]b].
std::string QuoteName(std::string_view name);

// Runs sql with each "?" bound, in order, to one of values; gives the first
// result set (a closed set when the statement returns none).
com::Ptr<Recordset> Query(Connection& connection, std::string_view sql, const std::vector<vb::Variant>& values);
// Runs sql with each "?" bound, in order, to one of values; gives the rows
// affected (-1 when no statement changed rows).
int64_t Exec(Connection& connection, std::string_view sql, const std::vector<vb::Variant>& values);

}  // namespace ado
