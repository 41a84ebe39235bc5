#pragma once
// A row list (Count, Item(i) from 1, each element a row dictionary) that
// can also be read in place: a field of a row straight into a value the
// reader keeps, with no dictionary made per row. A reader that reads every
// row (the report rows' texts, the export) takes this road when the list
// offers it, and the dictionaries otherwise.
#include <cstdint>
#include <string_view>

#include "platform/vb/variant.h"

namespace trellis {

class FieldRows {
public:
    virtual ~FieldRows() = default;
    virtual int32_t RowCount() const = 0;
    // The position of a field by name (any case), as the row dictionary
    // keeps it (a later field of the same name wins), or -1.
    virtual int FieldIndex(std::string_view name) const = 0;
    // Changes whenever the fields may have changed, so positions are asked again.
    virtual uint64_t FieldsVersion() const = 0;
    // Reads field `field` of row `index` (from 1) into out, reusing its room;
    // false outside the rows or the fields.
    virtual bool ReadField(int32_t index, int field, vb::Variant& out) const = 0;
};

}  // namespace trellis
