#pragma once
// Reports as data: the column and property tables of a report class, the
// run's view of its filter that the column conditions read, and the writers
// that add a table's columns to the current column list and a property
// table to a report's PropertyDict. Every report component describes its
// reports with them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>

#include "report_framework/records.h"

namespace rpt {

// The values one run of a report reads: the filter's switches and the
// session's branch and rights. Each value is read once, on first need, in
// the way the report reads it.
class Run {
public:
    explicit Run(DictPtr filter) : filter_(std::move(filter)) {}
    // The filter's value as a Long (CLng of the item: a missing key is 0, a
    // Null or a text that is no number raises as it would for the report).
    int32_t Item(const char* key);
    // The filter's value read with GetValue(key, 0).
    int32_t Value(const char* key);
    // The filter's value read with GetValue(key, "").
    std::string Text(const char* key);
    // The console runs at a branch.
    bool AtBranch();
    // The logged-in user's right to see the stock figures of an object id
    // (AccessCheck(23, id, 1024)); never asked at a branch, where it is False.
    bool StockRight(int32_t objectID);
    // The logged-in user's right AccessCheck(objectType, objectID, mask),
    // asked once per run.
    bool Right(int32_t objectType, int32_t objectID, int32_t mask);
    const DictPtr& Filter() const { return filter_; }

private:
    DictPtr filter_;
    std::map<std::string, int32_t> items_, values_;
    std::map<std::tuple<int32_t, int32_t, int32_t>, bool> rights_;
    int atBranch_ = -1;
};

// A condition on a run: whether a column is present.
using Condition = bool (*)(Run&);
// The caption of a column that depends on the run.
using CaptionFn = std::string (*)(Run&);

struct ColumnDef {
    const char* caption;          // "商品编码$"; ignored when captionFn is set
    const char* colType;          // "0" date, "1" text, "2" quantity, "4" price, "6" amount
    const char* colName;          // the field in the result set
    bool visible;
    Condition when = nullptr;     // nullptr: always present
    CaptionFn captionFn = nullptr;
    const char* headSecond = "";  // the second header row of a "+|" group
    int16_t mask = 7;             // editions (AppType bits) that may show the column
};

// One display property: its key and value.
struct PropertyDef {
    enum Kind { Int16, Bool, Text } kind;
    const char* key;
    int32_t number = 0;
    const char* text = nullptr;
};

// Adds the columns of a table whose conditions hold, through the framework's
// AddColumn or the component's own writer.
using ColumnWriter = void (*)(const ColumnDef& column, const std::string& caption);
void AddColumns(std::span<const ColumnDef> columns, Run& run, ColumnWriter write = nullptr);
// Writes a property table into a report's PropertyDict, in order.
void WriteProperties(std::span<const PropertyDef> properties, const DictPtr& property);

// One table of several parts, in order: a block of rows that several tables
// share is written once.
template <class T, std::size_t... N>
constexpr std::array<T, (N + ...)> Join(const std::array<T, N>&... parts) {
    std::array<T, (N + ...)> all{};
    std::size_t at = 0;
    auto append = [&](const auto& part) {
        for (const T& row : part) all[at++] = row;
    };
    (append(parts), ...);
    return all;
}

// The names a component's report tables are written with; a component brings
// them in with `using namespace rpt::defs;`.
namespace defs {
using rpt::CaptionFn;
using rpt::ColumnDef;
using rpt::Condition;
using rpt::DictPtr;
using rpt::PropertyDef;
using rpt::Run;
using rpt::VectorPtr;
}  // namespace defs

}  // namespace rpt
