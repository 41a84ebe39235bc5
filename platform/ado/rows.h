#pragma once
// The rows of a result, kept compactly: a type byte and eight bytes per cell,
// text in one buffer, and a Variant made only when a value is read. A large
// query's rows take little more room than their values. Rows read like a
// vector of rows of Variants (rows[r][c], rows.size(), range-for), values by
// value.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/variant.h"

namespace ado::tsql {

// Buffers of a megabyte or more go on huge pages: a million-row result then
// costs a few dozen page faults instead of tens of thousands.
void* AllocateLarge(size_t bytes);
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
    friend bool operator!=(const LargeAllocator&, const LargeAllocator&) { return false; }
};
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

class Rows {
public:
    // One row of the rows, by value.
    class Row {
    public:
        Row(const Rows* rows, size_t row) : rows_(rows), row_(row) {}
        size_t size() const { return rows_->Width(); }
        bool empty() const { return rows_->Width() == 0; }
        vb::Variant operator[](size_t column) const { return rows_->Get(row_, column); }
        operator std::vector<vb::Variant>() const { return rows_->RowValues(row_); }

        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = vb::Variant;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = vb::Variant;
            iterator(const Rows* rows, size_t row, size_t column) : rows_(rows), row_(row), column_(column) {}
            vb::Variant operator*() const { return rows_->Get(row_, column_); }
            iterator& operator++() { ++column_; return *this; }
            bool operator==(const iterator& o) const { return column_ == o.column_; }
            bool operator!=(const iterator& o) const { return column_ != o.column_; }
        private:
            const Rows* rows_;
            size_t row_, column_;
        };
        iterator begin() const { return {rows_, row_, 0}; }
        iterator end() const { return {rows_, row_, rows_->Width()}; }

    private:
        const Rows* rows_;
        size_t row_;
    };

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        iterator(const Rows* rows, size_t row) : rows_(rows), row_(row) {}
        Row operator*() const { return Row(rows_, row_); }
        iterator& operator++() { ++row_; return *this; }
        bool operator==(const iterator& o) const { return row_ == o.row_; }
        bool operator!=(const iterator& o) const { return row_ != o.row_; }
    private:
        const Rows* rows_;
        size_t row_;
    };

    Rows() = default;
    Rows(const std::vector<std::vector<vb::Variant>>& rows);

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Values per row: taken from the first row added unless set before.
    size_t Width() const { return width_; }
    // Sets the width; rows already held are cut or filled with Null.
    void SetWidth(size_t width);
    void reserve(size_t rows);
    void clear();

    Row operator[](size_t row) const { return Row(this, row); }
    Row back() const { return Row(this, count_ - 1); }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count_}; }

    // Appends a row; a short one is filled with Null, a long one is cut.
    void push_back(const std::vector<vb::Variant>& row);

    vb::Variant Get(size_t row, size_t column) const;
    // Reads a value into out, reusing out's room where it can.
    void Read(size_t row, size_t column, vb::Variant& out) const;
    void Set(size_t row, size_t column, const vb::Variant& value);
    std::vector<vb::Variant> RowValues(size_t row) const;
    void SetRow(size_t row, const std::vector<vb::Variant>& values);
    bool IsNull(size_t row, size_t column) const { return tags_[row * width_ + column] == vb::vbNull; }

    // Building row by row: a row's values in column order, then EndRow.
    void AppendNull() { Push(vb::vbNull, 0); }
    void AppendLong(int32_t v) { Push(vb::vbLong, uint64_t(uint32_t(v))); }
    void AppendInteger(int16_t v) { Push(vb::vbInteger, uint64_t(uint32_t(int32_t(v)))); }
    void AppendBool(bool v) { Push(vb::vbBoolean, v ? 1 : 0); }
    void AppendDouble(double v);
    void AppendCurrency(int64_t scaled) { Push(vb::vbCurrency, uint64_t(scaled)); }
    void AppendDate(double serial);
    void AppendText(std::string_view text);
    void AppendNumber(int64_t v);   // Long when it fits, else Double (as Variant(long long))
    void Append(const vb::Variant& v);
    void EndRow();

    // Bytes held, for measuring.
    size_t Capacity() const;

private:
    enum : uint8_t { kBoxed = 0xFF };
    void Push(uint8_t tag, uint64_t payload) {
        tags_.push_back(tag);
        cells_.push_back(payload);
    }
    uint64_t TextCell(std::string_view text);
    void Encode(const vb::Variant& v, uint8_t& tag, uint64_t& payload);
    std::string_view TextAt(uint64_t payload) const {
        return std::string_view(text_.data() + (payload >> 24), size_t(payload & 0xFFFFFF));
    }

    size_t width_ = 0;
    size_t count_ = 0;
    LargeVector<uint8_t> tags_;          // vb::VarType per cell, kBoxed for values kept whole
    LargeVector<uint64_t> cells_;        // the number's 8 bytes as a Variant holds them, or offset << 24 | length
    LargeVector<char> text_;
    std::vector<vb::Variant> boxed_;     // arrays, objects, errors, very long text
};

}  // namespace ado::tsql
