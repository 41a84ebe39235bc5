#pragma once
// Putting typed values into a report's SQL text. A value never changes what
// the statement does: inside a quoted literal it goes in with its
// apostrophes doubled; outside one a plain number stays as it is and any
// other value becomes a quoted literal. Ordinary input gives the text the
// definition's author expects.
#include <string>
#include <string_view>

namespace eng {

// Optional sign, digits, optional decimal part; nothing else.
bool IsPlainNumber(std::string_view value);
// Replaces every occurrence of placeholder in text by value, each by the
// rule above for the place where it stands.
std::string FillValue(std::string_view text, std::string_view placeholder, std::string_view value);
// The sort-rule keywords, whose value is an ORDER BY list.
bool IsSortRuleKeyword(std::string_view keyword);
// A list of column names (each with an optional alias and point, and an
// optional ASC or DESC), separated by commas.
bool IsSortRule(std::string_view value);

}  // namespace eng
