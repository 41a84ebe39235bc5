#include "platform/ado/rows.h"

#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace ado::tsql {

namespace {

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

constexpr size_t kMaxArenaText = 0xFFFFFF;

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

void* AllocateLarge(size_t bytes) {
    void* p = nullptr;
    if (bytes >= kHugePage / 2) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        p = std::aligned_alloc(kHugePage, rounded);
        if (p) madvise(p, rounded, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

Rows::Rows(const std::vector<std::vector<vb::Variant>>& rows) {
    if (!rows.empty()) width_ = rows.front().size();
    reserve(rows.size());
    for (const auto& r : rows) push_back(r);
}

void Rows::SetWidth(size_t width) {
    if (width == width_) return;
    if (count_ == 0 || width_ == 0) {
        width_ = width;
        tags_.assign(count_ * width, uint8_t(vb::vbNull));
        cells_.assign(count_ * width, 0);
        return;
    }
    LargeVector<uint8_t> tags(count_ * width, uint8_t(vb::vbNull));
    LargeVector<uint64_t> cells(count_ * width, 0);
    const size_t keep = std::min(width, width_);
    for (size_t r = 0; r < count_; ++r) {
        std::memcpy(&tags[r * width], &tags_[r * width_], keep);
        std::memcpy(&cells[r * width], &cells_[r * width_], keep * sizeof(uint64_t));
    }
    tags_.swap(tags);
    cells_.swap(cells);
    width_ = width;
}

void Rows::reserve(size_t rows) {
    tags_.reserve(rows * width_);
    cells_.reserve(rows * width_);
}

void Rows::clear() {
    count_ = 0;
    tags_.clear();
    cells_.clear();
    text_.clear();
    boxed_.clear();
}

void Rows::push_back(const std::vector<vb::Variant>& row) {
    if (count_ == 0 && width_ == 0) width_ = row.size();
    for (size_t c = 0; c < width_; ++c) {
        if (c < row.size()) Append(row[c]);
        else AppendNull();
    }
    ++count_;
}

void Rows::EndRow() {
    if (count_ == 0 && width_ == 0) width_ = tags_.size();
    ++count_;
}

void Rows::AppendDouble(double v) { Push(vb::vbDouble, Bits(v)); }

void Rows::AppendDate(double serial) { Push(vb::vbDate, Bits(serial)); }

void Rows::AppendNumber(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) AppendLong(int32_t(v));
    else AppendDouble(double(v));
}

uint64_t Rows::TextCell(std::string_view text) {
    const uint64_t at = text_.size();
    text_.insert(text_.end(), text.begin(), text.end());
    return at << 24 | text.size();
}

void Rows::AppendText(std::string_view text) {
    if (text.size() >= kMaxArenaText) return Append(vb::Variant(text));
    Push(vb::vbString, TextCell(text));
}

void Rows::Encode(const vb::Variant& v, uint8_t& tag, uint64_t& payload) {
    tag = uint8_t(v.Type());
    switch (v.Type()) {
    case vb::vbEmpty:
    case vb::vbNull: payload = 0; return;
    case vb::vbInteger:
    case vb::vbLong:
    case vb::vbByte: payload = uint64_t(uint32_t(v.RawLong())); return;
    case vb::vbBoolean: payload = v.RawBool() ? 1 : 0; return;
    case vb::vbSingle: {
        uint32_t u;
        const float f = v.RawSingle();
        std::memcpy(&u, &f, sizeof u);
        payload = u;
        return;
    }
    case vb::vbDouble: payload = Bits(v.RawDouble()); return;
    case vb::vbDate: payload = Bits(v.RawDate().serial); return;
    case vb::vbCurrency: payload = uint64_t(v.RawCurrency()); return;
    case vb::vbString:
        if (v.RawString().size() < kMaxArenaText) {
            payload = TextCell(v.RawString());
            return;
        }
        break;
    default: break;
    }
    tag = kBoxed;
    payload = boxed_.size();
    boxed_.push_back(v);
}

void Rows::Append(const vb::Variant& v) {
    uint8_t tag;
    uint64_t payload;
    Encode(v, tag, payload);
    Push(tag, payload);
}

namespace {

// Rebuilds a Variant in place: no temporary and no move.
template <class... A>
void Remake(vb::Variant& out, A&&... a) {
    out.~Variant();
    new (&out) vb::Variant(std::forward<A>(a)...);
}

template <class T>
T As(uint64_t bits) {
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

void Rows::Read(size_t row, size_t column, vb::Variant& out) const {
    const size_t at = row * width_ + column;
    const uint64_t p = cells_[at];
    switch (tags_[at]) {
    case vb::vbEmpty: Remake(out); return;
    case vb::vbNull: out = vb::Variant::Null(); return;
    case vb::vbInteger: out = vb::Variant::Integer(int16_t(As<int32_t>(p))); return;
    case vb::vbLong: Remake(out, int(As<int32_t>(p))); return;
    case vb::vbByte: out = vb::Variant::Byte(uint8_t(p)); return;
    case vb::vbBoolean: Remake(out, p != 0); return;
    case vb::vbSingle: Remake(out, As<float>(p)); return;
    case vb::vbDouble: Remake(out, As<double>(p)); return;
    case vb::vbDate: Remake(out, vb::DateTime{As<double>(p)}); return;
    case vb::vbCurrency: Remake(out, vb::Currency{int64_t(p)}); return;
    case vb::vbString: Remake(out, std::string(TextAt(p))); return;
    default: out = boxed_[size_t(p)]; return;
    }
}

vb::Variant Rows::Get(size_t row, size_t column) const {
    if (column >= width_) return vb::Variant::Null();
    vb::Variant v;
    Read(row, column, v);
    return v;
}

void Rows::Set(size_t row, size_t column, const vb::Variant& value) {
    const size_t at = row * width_ + column;
    Encode(value, tags_[at], cells_[at]);
}

std::vector<vb::Variant> Rows::RowValues(size_t row) const {
    std::vector<vb::Variant> values(width_);
    for (size_t c = 0; c < width_; ++c) Read(row, c, values[c]);
    return values;
}

void Rows::SetRow(size_t row, const std::vector<vb::Variant>& values) {
    for (size_t c = 0; c < width_ && c < values.size(); ++c) Set(row, c, values[c]);
}

size_t Rows::Capacity() const {
    return tags_.capacity() + cells_.capacity() * sizeof(uint64_t) + text_.capacity() +
           boxed_.capacity() * sizeof(vb::Variant);
}

}  // namespace ado::tsql
