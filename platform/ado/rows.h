#pragma once
// The rows of a result, kept compactly: each column's values at a fixed
// place in a row, in 4 bytes (numbers of 4 bytes, texts by their place in
// one text buffer) or 8, a type per cell only once a column holds values of
// more than one type, and a Variant made only when a value is read. A large
// query's rows take little more room than their values. Rows read like a
// vector of rows of Variants (rows[r][c], rows.size(), range-for), values by
// value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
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
// Buffers from this size on are large.
constexpr size_t kLargeBytes = size_t(1) << 20;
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

    // Room past the values held, and taking n values of it as written.
    size_t Room() const { return cap_ - size_; }
    [[gnu::always_inline]] void Commit(size_t n) { size_ += n; }
    // Makes room for n more values, growing by doubling; a buffer growing
    // past a few dozen kilobytes goes to large-buffer memory at once, so a
    // large result does not copy itself through ever larger heap blocks,
    // each of them fresh pages.
    [[gnu::always_inline]] void MakeRoom(size_t n) {
        if (cap_ - size_ < n) [[unlikely]] Grow(n);
    }
    [[gnu::noinline]] void Grow(size_t n) {
        size_t cap = std::max<size_t>({64, size_ + n, cap_ * 2});
        constexpr size_t kLargeFrom = size_t(64) << 10;
        if (cap * sizeof(T) >= kLargeFrom && cap * sizeof(T) < kLargeBytes)
            cap = (kLargeBytes + sizeof(T) - 1) / sizeof(T);
        Reallocate(cap);
    }
    // Appends n values left unset and returns the first.
    T* Extend(size_t n) {
        MakeRoom(n);
        T* p = data_ + size_;
        size_ += n;
        return p;
    }
    void reserve(size_t n) {
        if (n > cap_) Reallocate(n);
    }
    void clear() { size_ = 0; }
    // Gives back the room past the values held, unless it is small (giving
    // it back would cost a copy of the values and save next to nothing).
    void ShrinkToFit() {
        if ((cap_ - size_) * sizeof(T) < kSmallRoom) return;
        if (size_ == 0) return Release();
        Reallocate(size_);
    }
    static constexpr size_t kSmallRoom = 1024;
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

    // A column's type not known in advance: its first value's decides.
    static constexpr uint8_t kAnyType = 0xFE;

    Rows() = default;
    Rows(const std::vector<std::vector<vb::Variant>>& rows);
    Rows(const Rows&) = default;
    Rows(Rows&&) noexcept = default;
    Rows& operator=(const Rows&) = default;
    Rows& operator=(Rows&&) noexcept = default;
    // Small buffers are kept for the next rows built on this thread.
    struct Spare;
    ~Rows() {
        if (data_.capacity() | text_.capacity() | columns_.capacity()) GiveBack();
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Values per row: taken from the first row added unless set before.
    size_t Width() const { return width_; }
    // Sets the width; rows already held are cut or filled with Null.
    void SetWidth(size_t width);
    // The type (a vb::VarType, or kAnyType) each column's values will
    // mostly have, told before the first row: such values are kept in the
    // least room. A value of another type still goes in (it costs more).
    void ExpectTypes(const std::vector<uint8_t>& types);
    // The layout, once ExpectTypes has laid the rows out before their first row.
    struct Layout;
    void KeepLayout(Layout& into) const;
    // As ExpectTypes with the types that made layout, for rows of as many
    // columns with none added yet; false (nothing done) for other rows.
    bool UseLayout(const Layout& layout);
    // Room for that many rows and bytes of text.
    void reserve(size_t rows, size_t textBytes = 0);
    size_t TextBytes() const { return text_.size(); }
    void clear();
    // Gives back the room reserved past the rows held.
    void ShrinkToFit();
    // Holds no row and no layout: the small buffers go to the next rows
    // built on this thread, as when the rows are destroyed.
    void Release() noexcept;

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
        const Column c = columns_[column];
        const char* at = data_.data() + row * stride_ + c.offset;
        uint64_t p;
        if (c.wide) {
            std::memcpy(&p, at, 8);
        } else {
            uint32_t narrow;
            std::memcpy(&narrow, at, 4);
            p = narrow;
        }
        const uint8_t tag = tagged_ ? tags_[row * width_ + column] : c.type;
        if (tag == vb::vbString) out.SetText(TextAt(p));
        else if (tag == kBoxed) out = boxed_[size_t(p)];
        else out.SetRaw(static_cast<enum vb::VarType>(tag), p);
    }
    void Set(size_t row, size_t column, const vb::Variant& value);
    std::vector<vb::Variant> RowValues(size_t row) const;
    void SetRow(size_t row, const std::vector<vb::Variant>& values);
    bool IsNull(size_t row, size_t column) const {
        return (tagged_ ? tags_[row * width_ + column] : columns_[column].type) == vb::vbNull;
    }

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
        if (!FitsArena(text.size())) return Append(vb::Variant(text));
        Push(vb::vbString, TextCell(text));
    }
    // Long when it fits, else Double (as Variant(long long)); past the 53
    // bits a double holds exactly, the number's digits as text.
    [[gnu::always_inline]] void AppendNumber(int64_t v) {
        if (v >= INT32_MIN && v <= INT32_MAX) AppendLong(int32_t(v));
        else if (v > -9007199254740992 && v < 9007199254740992) AppendDouble(double(v));
        else AppendText(std::to_string(v));
    }
    void Append(const vb::Variant& v);

    // Where column c's value goes in a row's room, the type its values have
    // and whether it takes 8 bytes (or 4), once the rows are laid out.
    uint32_t OffsetOf(size_t c) const { return columns_[c].offset; }
    uint8_t TypeOf(size_t c) const { return columns_[c].type; }
    bool WideAt(size_t c) const { return columns_[c].wide; }
    // A row with a value of another type than its column's in column c is
    // built value by value from there (a Filler gave its room).
    void ResumeRowAt(size_t c) { column_ = c; }
    class Filler;

    // Ends the row being built; columns not given are Null.
    void EndRow() {
        if (open_ && column_ == width_) [[likely]] {
            data_.Commit(stride_);
            if (tagged_) tags_.Commit(width_);
            ++count_;
            column_ = 0;
            // The next row is built in place while there is room for it.
            if (data_.Room() < stride_ || (tagged_ && tags_.Room() < width_)) open_ = 0;
            return;
        }
        FinishRow();
    }

private:
    enum : uint8_t { kBoxed = 0xFF };
    static constexpr size_t kMaxArenaText = 0xFFFFFF;
    // Where a column's values sit in a row, and the type they have unless
    // tags_ says otherwise. A narrow column keeps 4 bytes a value: numbers
    // of 4 bytes, and texts and boxed values by their place.
    struct Column {
        uint32_t offset = 0;
        uint8_t type = vb::vbNull;
        bool wide = true;
    };

public:
    // Where the columns' values sit, as ExpectTypes set it when told every
    // column's type: rows of the same columns and types are laid out the
    // same without working it out again. (Empty: not laid out so.)
    struct Layout {
        std::vector<Column> columns;
        size_t stride = 0;
    };

private:
    static uint64_t Bits(double d) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    // Types whose value fits a narrow column.
    static constexpr bool Narrow(uint8_t tag) {
        switch (tag) {
        case vb::vbEmpty: case vb::vbNull: case vb::vbInteger: case vb::vbLong: case vb::vbByte:
        case vb::vbBoolean: case vb::vbSingle: case vb::vbString: case kBoxed: return true;
        default: return false;
        }
    }
    // Columns of these types are narrow; the rest (also those of unknown or
    // mixed type) wide.
    static constexpr bool NarrowColumn(uint8_t type) {
        return Narrow(type) && type != vb::vbEmpty && type != vb::vbNull && type != kBoxed;
    }
    // A text goes into the arena when it is not very long and its place
    // still fits in 4 bytes; else it is kept whole.
    bool FitsArena(size_t n) const { return n < kMaxArenaText && text_.size() + n + 5 <= UINT32_MAX; }

    // The row being built sits in data_'s room past the rows held (and in
    // tags_'s, once cells are tagged); open_ is set only while there is room.
    [[gnu::always_inline]] void Push(uint8_t tag, uint64_t payload) {
        if (column_ >= open_) [[unlikely]] return PushOpening(tag, payload);
        const Column c = columns_[column_];
        bool wide;
        if (tagged_) [[unlikely]] {
            if (!c.wide && !Narrow(tag)) return PushOther(tag, payload);
            tags_.data()[tags_.size() + column_] = tag;
            wide = c.wide;
        } else if (tag != c.type) [[unlikely]] {
            return PushOther(tag, payload);
        } else {
            // A value of its column's type: the column's width follows from
            // the type (known where the value is appended).
            wide = !NarrowColumn(tag);
        }
        StoreAt(data_.data() + data_.size() + c.offset, wide, payload);
        ++column_;
    }
    // A value's bytes into its place: 8, or the low 4 in a narrow column.
    [[gnu::always_inline]] static void StoreAt(char* at, bool wide, uint64_t payload) {
        if (wide) {
            std::memcpy(at, &payload, 8);
        } else {
            const uint32_t narrow = uint32_t(payload);
            std::memcpy(at, &narrow, 4);
        }
    }
    // The first value of a row: its room is made (the columns are laid out
    // first, from the first row); past the last column, nothing.
    [[gnu::noinline]] void PushOpening(uint8_t tag, uint64_t payload);
    // A value of another type than its column's.
    [[gnu::noinline]] void PushOther(uint8_t tag, uint64_t payload);
    // A value into a cell: kept whole when its column is too narrow for it,
    // with a type of its own when it differs from its column's.
    void Put(size_t row, size_t column, uint8_t tag, uint64_t payload);
    [[gnu::noinline]] void FinishRow();
    void OpenRow();
    void LayOut(const std::vector<uint8_t>& types);
    // Room for the columns' places: a spare list's, when these have none.
    void TakeColumnsRoom();
    // The columns are laid out, stride bytes a row: the room asked for
    // before the layout was known is made now.
    void Settle(size_t stride);
    // A statement run again and again builds rows of the same shape each
    // time: the buffers of the rows last given up on this thread are taken
    // again instead of asking the heap for new ones.
    static Spare* TheSpare();
    void GiveBack() noexcept;
    void ReserveData(size_t bytes);
    void ReserveText(size_t bytes);
    // SetWidth of rows laid out.
    void LayOutWidth(size_t width);
    // From here on every cell has its own type.
    void Tag();
    void Store(size_t row, size_t column, uint64_t payload);
    // A value that a narrow column cannot hold is kept whole.
    void Box(uint8_t& tag, uint64_t& payload);

    [[gnu::always_inline]] uint64_t TextCell(std::string_view text) {
        // A text is its length (one byte, or 255 and four) and its bytes.
        const size_t at = text_.size();
        const size_t n = text.size();
        const size_t head = n < 255 ? 1 : 5;
        char* to = text_.Extend(head + n);
        if (head == 1) {
            *to++ = char(uint8_t(n));
        } else {
            *to++ = char(0xFF);
            const uint32_t n32 = uint32_t(n);
            std::memcpy(to, &n32, 4);
            to += 4;
        }
        vb::Variant::CopyShort(to, text.data(), n);
        return at;
    }
    void Encode(const vb::Variant& v, uint8_t& tag, uint64_t& payload);
    std::string_view TextAt(uint64_t payload) const {
        const char* p = text_.data() + payload;
        const uint8_t n = uint8_t(*p);
        if (n < 255) return std::string_view(p + 1, n);
        uint32_t n32;
        std::memcpy(&n32, p + 1, 4);
        return std::string_view(p + 5, n32);
    }

    size_t width_ = 0;
    size_t count_ = 0;
    std::vector<Column> columns_;
    std::vector<uint8_t> expected_;      // the types told before the first row
    bool laidOut_ = false;               // columns_ is settled (at the first row)
    size_t stride_ = 0;                  // bytes of a row
    size_t reserveRows_ = 0;             // room asked for before the layout was known
    size_t column_ = 0;                  // the next column of the row being built
    // width_ while the row being built has its room, else 0. A copy has
    // only the room its values need, so it starts at 0.
    struct OpenWidth {
        size_t n = 0;
        OpenWidth() = default;
        OpenWidth(const OpenWidth&) {}
        OpenWidth(OpenWidth&&) = default;
        OpenWidth& operator=(const OpenWidth&) {
            n = 0;
            return *this;
        }
        OpenWidth& operator=(OpenWidth&&) = default;
        OpenWidth& operator=(size_t v) {
            n = v;
            return *this;
        }
        operator size_t() const { return n; }
    } open_;
    std::vector<std::pair<uint8_t, uint64_t>> first_;   // the first row, while the layout waits for it
    PodBuffer<char> data_;               // the rows, stride_ bytes each
    bool tagged_ = false;
    PodBuffer<uint8_t> tags_;            // vb::VarType per cell (kBoxed for values kept whole), once any differs
    PodBuffer<char> text_;
    std::vector<vb::Variant> boxed_;     // arrays, objects, errors, very long text, wide numbers in narrow columns
};

// Writes a result's rows straight into their room, for values of their
// columns' types: the ends of the rows' buffers are kept here while a run of
// rows is written, so that a row costs little more than placing its values.
// For rows laid out, with no cell of a type of its own and no row being
// built (Usable). Settle gives the ends back to the rows: they then hold the
// rows ended here, and the row whose room Room gave last is open there (to
// go on value by value after Rows::ResumeRowAt, or to be ended by EndRow).
class Rows::Filler {
public:
    static bool Usable(const Rows& rows) { return rows.laidOut_ && !rows.tagged_ && rows.column_ == 0 && rows.width_ != 0; }
    explicit Filler(Rows& rows) : rows_(rows) { Load(); }
    // The room of the next row.
    [[gnu::always_inline]] char* Room() {
        if (cap_ - used_ < stride_) [[unlikely]] MoreRoom();
        return base_ + used_;
    }
    // A value of its column's type into its place (at: the room plus the
    // column's offset).
    [[gnu::always_inline]] static void Put(char* at, bool wide, uint64_t payload) { StoreAt(at, wide, payload); }
    // A text into the rows' texts and its place; false when it cannot go there.
    [[gnu::always_inline]] bool PutText(char* at, std::string_view text) {
        const size_t n = text.size();
        if (n >= 255 || textCap_ - textUsed_ <= n || textUsed_ >= kQuickTextEnd) [[unlikely]] return PutOtherText(at, text);
        char* to = textBase_ + textUsed_;
        to[0] = char(uint8_t(n));
        vb::Variant::CopyShort(to + 1, text.data(), n);
        StoreAt(at, false, textUsed_);
        textUsed_ += n + 1;
        return true;
    }
    // The row in the room is whole.
    [[gnu::always_inline]] void EndRow() {
        used_ += stride_;
        ++count_;
    }
    void Settle();
    // Takes the rows' ends again (after rows were added to them otherwise).
    void Load();

private:
    // Texts up to here have a place that fits in 4 bytes, whatever their length.
    static constexpr size_t kQuickTextEnd = UINT32_MAX - 512;
    [[gnu::noinline]] void MoreRoom();
    [[gnu::noinline]] bool PutOtherText(char* at, std::string_view text);
    Rows& rows_;
    char* base_ = nullptr;
    size_t used_ = 0, cap_ = 0, stride_ = 0, count_ = 0;
    char* textBase_ = nullptr;
    size_t textUsed_ = 0, textCap_ = 0;
};

}  // namespace ado::tsql
