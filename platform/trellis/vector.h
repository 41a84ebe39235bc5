#pragma once
// Trellis.Vector: an ordered list of values, positions 1..Count; default
// member Item.
#include <vector>

#include "platform/com/object.h"

namespace trellis {

using com::Variant;

class Vector : public com::Object {
    COM_DECLARE_MEMBERS(Vector)
public:
    static com::Ptr<Vector> New() { return com::New<Vector>(); }

    int Count() const { return int(items_.size()); }
    void Add(Variant v) { items_.push_back(std::move(v)); }
    // Positions count from 1; 9 (subscript out of range) outside 1..Count.
    const Variant& Item(int index) const;
    void SetItem(int index, Variant v);
    void Remove(int index);
    void Clear() { items_.clear(); }

    const std::vector<Variant>& items() const { return items_; }
    std::vector<Variant> Enumerate() override { return items_; }

private:
    size_t Checked(int index) const;
    std::vector<Variant> items_;
};

}  // namespace trellis
