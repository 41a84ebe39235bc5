#pragma once
// The rows of a result, kept compactly: a type byte and eight bytes per cell,
// text in one buffer, and a Variant made only when a value is read. A large
// query's rows take little more room than their values. Rows read like a
// vector of rows of Variants (rows[r][c], rows.size(), range-for), values by
// value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/vb/variant.h"

namespace ado::tsql {

// Buffers of a megabyte or more go on huge pages: a million-row result then
// costs a few dozen page faults instead of tens of thousands. Freed ones are
// kept, up to a bound and for a few seconds, for the next large result:
// memory fresh from the system is zeroed page by page, which costs as much
// as reading the rows.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes);
// Makes a buffer of bytes hold newBytes, keeping its first used bytes; a
// large one grows or shrinks without copying.
void* ResizeLarge(void* p, size_t bytes, size_t newBytes, size_t used);
// Bytes of freed large buffers kept for reuse.
size_t LargeBytesKept();
// Bytes of large buffers handed out and not freed.
size_t LargeBytesInUse();
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeLarge(p, n * sizeof(T)); }
    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
    friend bool operator!=(const LargeAllocator&, const LargeAllocator&) { return false; }
};
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// A growable array of plain values in large-buffer memory. Appending is a
// compare and a store: the rows of a result are appended cell by cell.
template <class T>
class PodBuffer {
public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer& o) {
        reserve(o.size_);
        if (o.size_) std::memcpy(data_, o.data_, o.size_ * sizeof(T));
        size_ = o.size_;
    }
    PodBuffer(PodBuffer&& o) noexcept { swap(o); }
    PodBuffer& operator=(PodBuffer o) noexcept {
        swap(o);
        return *this;
    }
    ~PodBuffer() { Release(); }

    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

    void push_back(T v) {
        if (size_ == cap_) Grow();
        data_[size_++] = v;
    }
    bool Full() const { return size_ == cap_; }
    // Appends where room has been made (Full() is false).
    [[gnu::always_inline]] void PushUnchecked(T v) { data_[size_++] = v; }
    [[gnu::noinline]] void Grow() { Reallocate(std::max<size_t>(64, cap_ * 2)); }
    // Appends n values left unset and returns the first.
    T* Extend(size_t n) {
        if (cap_ - size_ < n) Reallocate(std::max(size_ + n, cap_ * 2));
        T* p = data_ + size_;
        size_ += n;
        return p;
    }
    void reserve(size_t n) {
        if (n > cap_) Reallocate(n);
    }
    void assign(size_t n, T v) {
        size_ = 0;
        reserve(n);
        std::fill_n(data_, n, v);
        size_ = n;
    }
    void clear() { size_ = 0; }
    // Gives back the room past the values held.
    void ShrinkToFit() {
        if (size_ == cap_) return;
        if (size_ == 0) return Release();
        Reallocate(size_);
    }
    void swap(PodBuffer& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(cap_, o.cap_);
    }

private:
    void Reallocate(size_t cap) {
        data_ = static_cast<T*>(ResizeLarge(data_, cap_ * sizeof(T), cap * sizeof(T), size_ * sizeof(T)));
        cap_ = cap;
    }
    void Release() {
        if (data_) FreeLarge(data_, cap_ * sizeof(T));
        data_ = nullptr;
        cap_ = 0;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};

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
    // Room for that many rows and bytes of text.
    void reserve(size_t rows, size_t textBytes = 0);
    size_t TextBytes() const { return text_.size(); }
    void clear();
    // Gives back the room reserved past the rows held.
    void ShrinkToFit();

    Row operator[](size_t row) const { return Row(this, row); }
    Row back() const { return Row(this, count_ - 1); }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count_}; }

    // Appends a row; a short one is filled with Null, a long one is cut.
    void push_back(const std::vector<vb::Variant>& row);

    vb::Variant Get(size_t row, size_t column) const;
    // Reads a value into out, in place: a text reuses out's buffer. (Inline:
    // reading a whole set runs through here per value.)
    [[gnu::always_inline]] void Read(size_t row, size_t column, vb::Variant& out) const {
        const size_t at = row * width_ + column;
        // A set is mostly read row after row: the cells a few rows on are asked for now.
        __builtin_prefetch(cells_.data() + at + 256);
        const uint64_t p = cells_[at];
        const uint8_t tag = tags_[at];
        if (tag == vb::vbString) out.SetText(TextAt(p));
        else if (tag == kBoxed) out = boxed_[size_t(p)];
        else out.SetRaw(static_cast<enum vb::VarType>(tag), p);
    }
    void Set(size_t row, size_t column, const vb::Variant& value);
    std::vector<vb::Variant> RowValues(size_t row) const;
    void SetRow(size_t row, const std::vector<vb::Variant>& values);
    bool IsNull(size_t row, size_t column) const { return tags_[row * width_ + column] == vb::vbNull; }

    // Building row by row: a row's values in column order, then EndRow.
    // (Inline: a large result runs through these per value.)
    [[gnu::always_inline]] void AppendNull() { Push(vb::vbNull, 0); }
    [[gnu::always_inline]] void AppendLong(int32_t v) { Push(vb::vbLong, uint64_t(uint32_t(v))); }
    [[gnu::always_inline]] void AppendInteger(int16_t v) { Push(vb::vbInteger, uint64_t(uint32_t(int32_t(v)))); }
    [[gnu::always_inline]] void AppendBool(bool v) { Push(vb::vbBoolean, v ? 1 : 0); }
    [[gnu::always_inline]] void AppendDouble(double v) { Push(vb::vbDouble, Bits(v)); }
    [[gnu::always_inline]] void AppendCurrency(int64_t scaled) { Push(vb::vbCurrency, uint64_t(scaled)); }
    [[gnu::always_inline]] void AppendDate(double serial) { Push(vb::vbDate, Bits(serial)); }
    [[gnu::always_inline]] void AppendText(std::string_view text) {
        if (text.size() >= kMaxArenaText) return Append(vb::Variant(text));
        Push(vb::vbString, TextCell(text));
    }
    // Long when it fits, else Double (as Variant(long long)).
    [[gnu::always_inline]] void AppendNumber(int64_t v) {
        if (v >= INT32_MIN && v <= INT32_MAX) AppendLong(int32_t(v));
        else AppendDouble(double(v));
    }
    void Append(const vb::Variant& v);
    void EndRow() {
        if (count_ == 0 && width_ == 0) width_ = tags_.size();
        ++count_;
        // The cells of the rows to come are asked for before they are written.
        __builtin_prefetch(cells_.data() + cells_.size() + 64, 1);
    }

    // Bytes held, for measuring.
    size_t Capacity() const;

private:
    enum : uint8_t { kBoxed = 0xFF };
    static constexpr size_t kMaxArenaText = 0xFFFFFF;
    static uint64_t Bits(double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    // tags_ has room wherever cells_ has (Grow and reserve keep it so): one test a cell.
    [[gnu::always_inline]] void Push(uint8_t tag, uint64_t payload) {
        if (cells_.Full()) Grow();
        tags_.PushUnchecked(tag);
        cells_.PushUnchecked(payload);
    }
    [[gnu::noinline]] void Grow();
    [[gnu::always_inline]] uint64_t TextCell(std::string_view text) {
        const size_t at = text_.size();
        char* to = text_.Extend(text.size());
        // Short texts, the usual ones, copied without a call: two moves that
        // may overlap, each of a fixed width.
        const char* from = text.data();
        const size_t n = text.size();
        if (n >= 8 && n <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else if (n >= 4 && n < 8) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        } else if (n > 16) {
            std::memcpy(to, from, n);
        } else {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        }
        return uint64_t(at) << 24 | text.size();
    }
    void Encode(const vb::Variant& v, uint8_t& tag, uint64_t& payload);
    std::string_view TextAt(uint64_t payload) const {
        return std::string_view(text_.data() + (payload >> 24), size_t(payload & 0xFFFFFF));
    }

    size_t width_ = 0;
    size_t count_ = 0;
    PodBuffer<uint8_t> tags_;            // vb::VarType per cell, kBoxed for values kept whole
    PodBuffer<uint64_t> cells_;          // the number's 8 bytes as a Variant holds them, or offset << 24 | length
    PodBuffer<char> text_;
    std::vector<vb::Variant> boxed_;     // arrays, objects, errors, very long text
};

}  // namespace ado::tsql
