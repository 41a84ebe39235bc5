#pragma once
// Filter and Find criteria, and Sort specifications, over the rows of a
// record set (internal to the data-access layer).
//
// Criteria: comparisons "Field op value" joined with AND and OR, with
// parentheses; op is =, <>, <, >, <=, >= or LIKE (wildcards * and % at any
// place); values are 'text' (apostrophes doubled), numbers, #dates#, Null,
// True or False. Field names may be [bracketed]. Text compares without
// regard to case; a number and numeric text compare as numbers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ado/rows.h"
#include "platform/vb/variant.h"

namespace ado::detail {

// Resolves a field name to its index, -1 when the set has no such field.
using FieldResolver = std::function<int(std::string_view)>;

class Criteria {
public:
    // Raises adErrInvalidArgument (3001) for a malformed text or an unknown field.
    static std::unique_ptr<Criteria> Parse(std::string_view text, const FieldResolver& resolve);
    virtual ~Criteria() = default;
    virtual bool Matches(const tsql::Rows& rows, size_t row) const = 0;
};

struct SortKey {
    int field;
    bool descending;
};
// "a ASC, [b c] DESC"; raises 3001 for an unknown field.
std::vector<SortKey> ParseSort(std::string_view text, const FieldResolver& resolve);

// Order of two values for Sort: Null first, numbers and dates by value,
// text without regard to case.
int CompareValues(const vb::Variant& a, const vb::Variant& b);

}  // namespace ado::detail
