#pragma once
// The rows of a record set as a row list (Count, Item(i) from 1): element i
// is a new dictionary of record i - 1 in the set's current order, field name
// to value, read when asked. The set's cursor does not move, and the rows
// are never copied as a whole. The report rows' component hands it to the
// viewer as a report's VectRs. Its rows can also be read in place, field
// by field (trellis::FieldRows).
#include <cstdint>

#include "platform/ado/ado.h"
#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/fieldrows.h"

namespace outside {

class RecordRows : public com::Object, public trellis::FieldRows {
    COM_DECLARE_MEMBERS(RecordRows)
public:
    explicit RecordRows(com::Ptr<ado::Recordset> rs) : rs_(std::move(rs)) {}
    int32_t Count() const;
    // Raises 9 outside 1..Count.
    com::Ptr<trellis::Dictionary> Item(int32_t index) const;

    int32_t RowCount() const override { return Count(); }
    int FieldIndex(std::string_view name) const override;
    uint64_t FieldsVersion() const override;
    bool ReadField(int32_t index, int field, vb::Variant& out) const override;

private:
    com::Ptr<ado::Recordset> rs_;
};

}  // namespace outside
