/*
 * Turns a report's static tables into columns and properties. AddColumns walks a column table in
 * order and lets each row's condition and caption function question the Run, which reads the
 * filter or asks the session. The Run keeps the numbers, the branch flag and the rights it has
 * read, while Text goes to the filter each time. A filter value changed after its first read
 * through Item or Value is therefore not noticed, so each run needs its own Run.
 */
#include "report_framework/reportdefs.h"

#include "platform/com/object.h"
#include "platform/vb/error.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace rpt {

using com::Variant;

namespace {

constexpr int32_t kStockObjectType = 23;
constexpr int32_t kStockRightMask = 1024;

}  // namespace

// ---------------------------------------------------------------- Run

int32_t Run::Item(const char* key) {
    // The cache compares keys by exact case although the filter does not, so two spellings of a
    // key cost two reads. A read that raises stores nothing, and the next call tries again.
    auto it = items_.find(key);
    if (it != items_.end()) return it->second;
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    const int32_t v = filter_->Item(key).ToLong();
    items_.emplace(key, v);
    return v;
}

int32_t Run::Value(const char* key) {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    const int32_t v = filter_->GetValue(key, 0).ToLong();
    values_.emplace(key, v);
    return v;
}

std::string Run::Text(const char* key) {
    if (!filter_) vb::Raise(vb::errObjectVariableNotSet);
    return filter_->GetValue(key, "").ToString();
}

bool Run::AtBranch() {
    // -1 means not asked yet; 0 and 1 hold the answer.
    if (atBranch_ < 0) atBranch_ = ISBranch() ? 1 : 0;
    return atBranch_ == 1;
}

bool Run::StockRight(int32_t objectID) {
    if (AtBranch()) return false;
    return Right(kStockObjectType, objectID, kStockRightMask);
}

bool Run::Right(int32_t objectType, int32_t objectID, int32_t mask) {
    const auto key = std::make_tuple(objectType, objectID, mask);
    auto it = rights_.find(key);
    if (it != rights_.end()) return it->second;
    const bool right = com::Call(GLData(), "AccessCheck", Variant::Integer(int16_t(objectType)),
                                 Variant::Integer(int16_t(objectID)), Variant::Integer(int16_t(mask)))
                           .ToBool();
    rights_.emplace(key, right);
    return right;
}

void AddColumns(std::span<const ColumnDef> columns, Run& run, ColumnWriter write) {
    for (const ColumnDef& c : columns) {
        if (c.when && !c.when(run)) continue;
        const std::string caption = c.captionFn ? c.captionFn(run) : std::string(c.caption);
        // The edition mask is applied only in the AddColumn branch; a custom writer receives the
        // whole row and has to handle c.mask itself.
        if (write) write(c, caption);
        else rpt::AddColumn(caption, c.headSecond, c.colType, c.colName, c.visible, c.mask);
    }
}

void WriteProperties(std::span<const PropertyDef> properties, const DictPtr& property) {
    for (const PropertyDef& p : properties) {
        switch (p.kind) {
        case PropertyDef::Int16: property->Set(p.key, Variant::Integer(int16_t(p.number))); break;
        case PropertyDef::Bool: property->Set(p.key, p.number != 0); break;
        case PropertyDef::Text: property->Set(p.key, p.text); break;
        }
    }
}

}  // namespace rpt
