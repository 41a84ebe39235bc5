#pragma once
// Putting typed values into a report's SQL text. A value never changes what
// the statement does. Where a placeholder stands is read by the rules the
// data connection reads T-SQL with (literals, bracketed and quoted names,
// "--" and nested "/* */" comments): inside a literal or name a value goes
// in with its closing quote doubled; inside a comment it goes nowhere, as
// it could change nothing there; in the code a plain number stays a number
// (in parentheses when signed, so "0-" and "-1" never make "--") and any
// other value becomes a quoted literal. Placeholders are found in the
// report's own text only, never in what an earlier value put in. Ordinary
// input gives the text the definition's author expects.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Optional sign, digits, optional decimal part; nothing else.
bool IsPlainNumber(std::string_view value);

// What goes in at a placeholder.
struct Slot {
    enum Kind {
        Value,  // a typed value: a number or a text
        Sql,    // SQL of the definition's own (a condition, a checked sort rule)
    };
    std::string placeholder;
    std::string text;
    Kind kind = Value;
};

// The text with every placeholder replaced: the slots in their order, each
// taking the occurrences that the slots before it left (as one Replace after
// another would, but never inside what a slot put in).
// firstBrace: receives the first "{…}" that stands in the code of the
// result (empty when none), the sign of a placeholder left unfilled.
// dropBraces: every "{" and "}" goes, from the text and from the values.
std::string FillSlots(std::string_view text, const std::vector<Slot>& slots, std::string* firstBrace = nullptr,
                      bool dropBraces = false);
// Every occurrence of placeholder in text replaced by the typed value.
std::string FillValue(std::string_view text, std::string_view placeholder, std::string_view value);

// The items of the condition dialog's filter text: items separated by "&",
// each a name, "|" and a condition (a further "|" ends the condition). A
// separator counts only outside the condition's quoted literals and names,
// so a typed "&" or "|" stays part of its value. Items are trimmed; empty
// ones are left out.
struct FilterItem {
    std::string name, condition;
};
std::vector<FilterItem> SplitFilter(std::string_view filter);

// The sort-rule keywords, whose value is an ORDER BY list.
bool IsSortRuleKeyword(std::string_view keyword);
// A list of column names (each with an optional alias and point, and an
// optional ASC or DESC), separated by commas.
bool IsSortRule(std::string_view value);

}  // namespace eng
