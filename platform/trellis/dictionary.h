#pragma once
// Trellis.Dictionary: text keys that match without regard to case, kept in
// insertion order with the spelling of their first writing; default member
// Item, by key or by position 1..Count.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/object.h"

namespace trellis {

using com::Variant;

class Dictionary : public com::Object {
    COM_DECLARE_MEMBERS(Dictionary)
public:
    static com::Ptr<Dictionary> New() { return com::New<Dictionary>(); }

    int Count() const { return int(entries_.size()); }
    // The item of a key; Empty for a missing key, which is not added.
    Variant Item(std::string_view key) const;
    // Adds the key or replaces its item; a present key keeps its spelling.
    void Set(std::string_view key, Variant value);
    // Room for n keys, for a caller about to add many.
    void Reserve(size_t n);
    // Adds a key that must not be present yet (457 otherwise).
    void Add(std::string_view key, Variant value);
    bool Exists(std::string_view key) const;
    // True and the item when present.
    bool Lookup(std::string_view key, Variant* item = nullptr) const;
    // The item in place, or null for a missing key; good until the next change.
    const Variant* Peek(std::string_view key) const;
    // The item converted to the type of def; def for a missing key, for an
    // Empty or Null item and for an item that does not convert. An Empty def
    // (or none) gives the item unchanged.
    Variant GetValue(std::string_view key, const Variant& def = Variant()) const;
    // Removes the key; false when it was not present.
    bool Remove(std::string_view key);
    void RemoveAll();

    // Positions count from 1; 9 (subscript out of range) outside 1..Count.
    const std::string& Key(int index) const;
    const Variant& ItemAt(int index) const;
    void SetItemAt(int index, Variant value);

    std::vector<std::string> Keys() const;
    std::vector<Variant> Items() const;
    // For Each gives the keys.
    std::vector<Variant> Enumerate() override;

private:
    struct Entry {
        std::string key;
        Variant value;
    };
    int Find(std::string_view key) const;   // position from 0, or -1
    size_t Checked(int index) const;
    void Reindex();
    std::vector<Entry> entries_;
    // Folded key -> position; kept only once the dictionary is large enough
    // for a scan to cost more than the index.
    std::unordered_map<std::string, int> index_;
};

}  // namespace trellis
