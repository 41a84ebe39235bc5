#include "platform/ado/rows.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>

namespace ado::tsql {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

namespace {

// Freed large buffers, kept for the next large result. Blocks handed out are
// remembered with their real size, as a kept block may be larger than asked.
struct LargePool {
    std::mutex mutex;
    std::unordered_map<void*, size_t> out;
    std::vector<std::pair<void*, size_t>> kept;   // oldest first
    size_t keptBytes = 0;
};

// Enough for the buffers of a million-row result of a few columns.
constexpr size_t kKeptBytes = size_t(128) << 20;

LargePool& Pool() {
    // Never destroyed: buffers may be freed by other statics at exit.
    static LargePool* pool = new LargePool;
    return *pool;
}

}  // namespace

void* AllocateLarge(size_t bytes) {
    if (bytes < kHugePage / 2) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    LargePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // The smallest kept block that fits, unless it is more than twice the size.
    size_t best = pool.kept.size();
    for (size_t i = 0; i < pool.kept.size(); ++i) {
        const size_t size = pool.kept[i].second;
        if (size >= rounded && size <= 2 * rounded && (best == pool.kept.size() || size < pool.kept[best].second))
            best = i;
    }
    if (best < pool.kept.size()) {
        const auto [p, size] = pool.kept[best];
        pool.kept.erase(pool.kept.begin() + std::ptrdiff_t(best));
        pool.keptBytes -= size;
        pool.out.emplace(p, size);
        return p;
    }
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);
    pool.out.emplace(p, rounded);
    return p;
}

void FreeLarge(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kHugePage / 2) {
        std::free(p);
        return;
    }
    LargePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    const auto it = pool.out.find(p);
    const size_t size = it == pool.out.end() ? 0 : it->second;
    if (it != pool.out.end()) pool.out.erase(it);
    if (size == 0 || size > kKeptBytes) {
        std::free(p);
        return;
    }
    pool.kept.emplace_back(p, size);
    pool.keptBytes += size;
    while (pool.keptBytes > kKeptBytes) {
        pool.keptBytes -= pool.kept.front().second;
        std::free(pool.kept.front().first);
        pool.kept.erase(pool.kept.begin());
    }
}

size_t LargeBytesKept() {
    LargePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.keptBytes;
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
    PodBuffer<uint8_t> tags;
    PodBuffer<uint64_t> cells;
    tags.assign(count_ * width, uint8_t(vb::vbNull));
    cells.assign(count_ * width, 0);
    const size_t keep = std::min(width, width_);
    for (size_t r = 0; r < count_; ++r) {
        std::memcpy(&tags[r * width], &tags_[r * width_], keep);
        std::memcpy(&cells[r * width], &cells_[r * width_], keep * sizeof(uint64_t));
    }
    tags_.swap(tags);
    cells_.swap(cells);
    width_ = width;
}

void Rows::reserve(size_t rows, size_t textBytes) {
    tags_.reserve(rows * width_);
    cells_.reserve(rows * width_);
    text_.reserve(textBytes);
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

void Rows::Grow() {
    if (tags_.Full()) tags_.Grow();
    if (cells_.Full()) cells_.Grow();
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
