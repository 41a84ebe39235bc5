#include "platform/ado/rows.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <new>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>

#include "platform/ado/thread_spare.h"

namespace ado::tsql {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// Large buffers are mapped from the system directly, so they grow and shrink
// in place (the kernel moves page tables, not bytes) and go back to the
// system as soon as they are unmapped: the heap would keep them.
void* MapLarge(size_t bytes) {
    // Aligned to a huge page, so the whole buffer can be made of them.
    void* p = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t at = (uintptr_t(p) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    const size_t head = at - uintptr_t(p);
    if (head) munmap(p, head);
    munmap(reinterpret_cast<char*>(at) + bytes, kHugePage - head);
    madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(at);
}

size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

bool IsLarge(size_t bytes) { return bytes >= kLargeBytes; }

// Freed large buffers, kept for the next large result: memory fresh from the
// system is zeroed page by page, which costs as much as reading the rows. A
// kept buffer not taken again within a few seconds goes back to the system,
// so a program that ran one large query does not hold its memory for good.
// Blocks handed out are remembered with their real size, as a kept block may
// be larger than asked.
struct LargePool {
    using Clock = std::chrono::steady_clock;
    struct Kept {
        void* p;
        size_t size;
        Clock::time_point since;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<void*, size_t> out;
    std::vector<Kept> kept;   // oldest first
    size_t keptBytes = 0;
    bool reaping = false;     // the thread that gives old blocks back runs
};

// Enough for the buffers of a million-row result of a few columns.
constexpr size_t kKeptBytes = size_t(128) << 20;
constexpr auto kKeptFor = std::chrono::seconds(3);

LargePool& Pool() {
    // Never destroyed: buffers may be freed by other statics at exit.
    static LargePool* pool = new LargePool;
    return *pool;
}

// Gives back kept blocks once they have waited kKeptFor; sleeps while none is kept.
void Reap() {
    LargePool& pool = Pool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        if (pool.kept.empty()) {
            pool.wake.wait(lock);
            continue;
        }
        const LargePool::Kept oldest = pool.kept.front();
        if (LargePool::Clock::now() < oldest.since + kKeptFor) {
            pool.wake.wait_until(lock, oldest.since + kKeptFor);
            continue;
        }
        pool.kept.erase(pool.kept.begin());
        pool.keptBytes -= oldest.size;
        lock.unlock();
        munmap(oldest.p, oldest.size);
        lock.lock();
    }
}

// Hands out the smallest kept block of at least least and at most most
// bytes; nullptr when none is kept. (The pool's mutex is held.)
void* TakeKept(LargePool& pool, size_t least, size_t most) {
    size_t best = pool.kept.size();
    for (size_t i = 0; i < pool.kept.size(); ++i) {
        const size_t size = pool.kept[i].size;
        if (size >= least && size <= most && (best == pool.kept.size() || size < pool.kept[best].size)) best = i;
    }
    if (best == pool.kept.size()) return nullptr;
    const LargePool::Kept k = pool.kept[best];
    pool.kept.erase(pool.kept.begin() + std::ptrdiff_t(best));
    pool.keptBytes -= k.size;
    pool.out.emplace(k.p, k.size);
    return k.p;
}

}  // namespace

[[gnu::hot]] void* AllocateLarge(size_t bytes) {
    if (!IsLarge(bytes)) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    const size_t rounded = Rounded(bytes);
    LargePool& pool = Pool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        // The smallest kept block that fits, unless it is more than twice the size.
        if (void* k = TakeKept(pool, rounded, 2 * rounded)) return k;
    }
    void* p = MapLarge(rounded);
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.out.emplace(p, rounded);
    return p;
}

// Keeps a block of the pool's for the next large buffer (one larger than
// all the pool keeps goes back at once); lock holds the pool's mutex and is
// let go.
static void Keep(LargePool& pool, std::unique_lock<std::mutex>& lock, void* p, size_t size) {
    if (size > kKeptBytes) {
        lock.unlock();
        munmap(p, size);
        return;
    }
    pool.kept.push_back({p, size, LargePool::Clock::now()});
    pool.keptBytes += size;
    std::vector<LargePool::Kept> dropped;
    while (pool.keptBytes > kKeptBytes) {
        pool.keptBytes -= pool.kept.front().size;
        dropped.push_back(pool.kept.front());
        pool.kept.erase(pool.kept.begin());
    }
    if (!pool.reaping) {
        pool.reaping = true;
        std::thread(Reap).detach();
    }
    pool.wake.notify_one();
    lock.unlock();
    for (const auto& d : dropped) munmap(d.p, d.size);
}

[[gnu::hot]] void FreeLarge(void* p, size_t bytes) {
    if (!p) return;
    if (!IsLarge(bytes)) {
        std::free(p);
        return;
    }
    LargePool& pool = Pool();
    std::unique_lock<std::mutex> lock(pool.mutex);
    const auto it = pool.out.find(p);
    if (it == pool.out.end()) return;   // not ours: nothing to give back
    const size_t size = it->second;
    pool.out.erase(it);
    Keep(pool, lock, p, size);
}

[[gnu::hot]] void* ResizeLarge(void* p, size_t bytes, size_t newBytes, size_t used) {
    if (!p || !IsLarge(bytes) || !IsLarge(newBytes)) {
        // Into or out of the heap: a new buffer and a copy.
        void* q = AllocateLarge(newBytes);
        if (p && used) std::memcpy(q, p, std::min(used, newBytes));
        FreeLarge(p, bytes);
        return q;
    }
    LargePool& pool = Pool();
    size_t size;
    const size_t rounded = Rounded(newBytes);
    void* kept = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        const auto it = pool.out.find(p);
        size = it == pool.out.end() ? 0 : it->second;
        // A growing buffer has room enough already, or takes the smallest
        // kept block that holds the new size: its pages are there, where
        // growing in place would have fresh ones zeroed.
        if (newBytes > bytes && size >= rounded) return p;
        if (newBytes > bytes && size) kept = TakeKept(pool, rounded, SIZE_MAX);
    }
    if (kept) {
        if (used) std::memcpy(kept, p, std::min(used, newBytes));
        FreeLarge(p, bytes);
        return kept;
    }
    if (size == rounded) return p;
    if (size > rounded) {
        // Shrinking: the tail is kept as a block of its own, for the next
        // buffer that grows (its pages are there; the reaper gives it back
        // unless it is taken).
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.out[p] = rounded;
        Keep(pool, lock, static_cast<char*>(p) + rounded, size - rounded);
        return p;
    }
    void* q = mremap(p, size, rounded, MREMAP_MAYMOVE);
    if (q == MAP_FAILED) {
        if (rounded < size) return p;   // could not give the tail back: keep it
        throw std::bad_alloc();
    }
    if (rounded > size) madvise(q, rounded, MADV_HUGEPAGE);
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.out.erase(p);
    pool.out.emplace(q, rounded);
    return q;
}

size_t LargeBytesKept() {
    LargePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.keptBytes;
}

size_t LargeBytesInUse() {
    LargePool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    size_t n = 0;
    for (const auto& [p, size] : pool.out) n += size;
    return n;
}

// The buffers of the last small rows given up on this thread (one of each).
struct Rows::Spare {
    PodBuffer<char> data;
    PodBuffer<char> text;
    std::vector<Column> columns;
};

namespace {

// Buffers up to this size are kept; larger ones have the large-buffer pool.
constexpr size_t kSpareBytes = size_t(16) << 10;
constexpr size_t kSpareColumns = 64;
// A spare buffer of room for n (not more than twice that) replaces an empty one.
template <class T>
void TakeSpare(PodBuffer<T>& buffer, PodBuffer<T>& spare, size_t n) {
    if (buffer.capacity() == 0 && n > 0 && spare.capacity() >= n && spare.capacity() <= 2 * n) buffer.swap(spare);
}

}  // namespace

[[gnu::hot]] Rows::Spare* Rows::TheSpare() { return detail::ThreadObject<Spare>::Get(); }

[[gnu::hot]] void Rows::GiveBack() noexcept {
    Spare* spare = TheSpare();
    if (!spare) return;
    if (data_.capacity() <= kSpareBytes && data_.capacity() > spare->data.capacity()) {
        data_.clear();
        spare->data.swap(data_);
    }
    if (text_.capacity() <= kSpareBytes && text_.capacity() > spare->text.capacity()) {
        text_.clear();
        spare->text.swap(text_);
    }
    if (columns_.capacity() <= kSpareColumns && columns_.capacity() > spare->columns.capacity()) {
        columns_.clear();
        spare->columns.swap(columns_);
    }
}

[[gnu::hot]] void Rows::Release() noexcept {
    GiveBack();
    if (data_.capacity() | text_.capacity() | tags_.capacity() | columns_.capacity() | expected_.capacity() |
        first_.capacity() | boxed_.capacity()) {
        *this = Rows();   // what the spare did not take goes now (a large buffer to its pool)
        return;
    }
    // Nothing is left to free: no rows, and no layout.
    clear();
    width_ = 0;
    laidOut_ = false;
    stride_ = 0;
    reserveRows_ = 0;
}

[[gnu::hot]] void Rows::ReserveData(size_t bytes) {
    if (Spare* spare = TheSpare()) TakeSpare(data_, spare->data, bytes);
    data_.reserve(bytes);
}

[[gnu::hot]] void Rows::ReserveText(size_t bytes) {
    if (Spare* spare = TheSpare()) TakeSpare(text_, spare->text, bytes);
    text_.reserve(bytes);
}

Rows::Rows(const std::vector<std::vector<vb::Variant>>& rows) {
    if (!rows.empty()) width_ = rows.front().size();
    reserve(rows.size());
    for (const auto& r : rows) push_back(r);
}

// (gnu::hot: the functions a statement run again and again goes through
// sit together in the library, so they stay in the processor's caches.)
[[gnu::hot]] void Rows::ExpectTypes(const std::vector<uint8_t>& types) {
    if (count_ != 0 || column_ != 0 || !first_.empty()) return;
    if (width_ > 0 && types.size() == width_ && std::find(types.begin(), types.end(), kAnyType) == types.end()) {
        // Every column's type is told: laid out now, so the first row goes straight in.
        expected_.clear();
        LayOut(types);
        return;
    }
    if (laidOut_) return;
    expected_ = types;
}

void Rows::KeepLayout(Layout& into) const {
    if (!laidOut_ || count_ != 0 || column_ != 0) {
        into = Layout{};
        return;
    }
    into.columns = columns_;
    into.stride = stride_;
}

[[gnu::hot]] bool Rows::UseLayout(const Layout& layout) {
    if (laidOut_ || count_ != 0 || column_ != 0 || !first_.empty() || layout.columns.size() != width_) return false;
    TakeColumnsRoom();
    columns_.assign(layout.columns.begin(), layout.columns.end());
    Settle(layout.stride);
    return true;
}

[[gnu::hot]] void Rows::TakeColumnsRoom() {
    if (columns_.capacity() != 0 || width_ == 0) return;
    Spare* spare = TheSpare();
    if (spare && spare->columns.capacity() >= width_) columns_.swap(spare->columns);
}

[[gnu::hot]] void Rows::Settle(size_t stride) {
    stride_ = stride;
    laidOut_ = true;
    expected_.clear();
    if (reserveRows_) ReserveData(reserveRows_ * stride_);
    reserveRows_ = 0;
}

[[gnu::hot]] void Rows::LayOut(const std::vector<uint8_t>& types) {
    TakeColumnsRoom();
    columns_.assign(width_, Column{});
    for (size_t c = 0; c < width_; ++c) {
        uint8_t t = c < expected_.size() ? expected_[c] : kAnyType;
        if (t == kAnyType) t = c < types.size() ? types[c] : uint8_t(vb::vbNull);
        columns_[c].type = t;
        columns_[c].wide = !NarrowColumn(t);
    }
    // Wide columns first, so each starts on its own 8 bytes in a row of aligned width.
    size_t at = 0;
    for (auto& c : columns_) if (c.wide) c.offset = uint32_t(at), at += 8;
    for (auto& c : columns_) if (!c.wide) c.offset = uint32_t(at), at += 4;
    Settle(at);
}

[[gnu::hot]] void Rows::SetWidth(size_t width) {
    if (width == width_) return;
    if (!laidOut_) {
        width_ = width;
        return;
    }
    LayOutWidth(width);
}

// Laid out again: the values move to a set of the new width.
void Rows::LayOutWidth(size_t width) {
    Rows wider;
    wider.width_ = width;
    std::vector<uint8_t> types(width, kAnyType);
    for (size_t c = 0; c < width && c < width_; ++c) types[c] = columns_[c].type;
    wider.expected_ = std::move(types);
    wider.text_.reserve(text_.size());
    wider.reserve(count_);
    const size_t keep = std::min(width, width_);
    vb::Variant v;
    for (size_t r = 0; r < count_; ++r) {
        for (size_t c = 0; c < keep; ++c) {
            Read(r, c, v);
            wider.Append(v);
        }
        wider.EndRow();
    }
    if (wider.count_ == 0) wider.LayOut({});
    *this = std::move(wider);
}

[[gnu::hot]] void Rows::reserve(size_t rows, size_t textBytes) {
    if (laidOut_) ReserveData(rows * stride_);
    else reserveRows_ = rows;
    if (tagged_) tags_.reserve(rows * width_);
    ReserveText(textBytes);
}

void Rows::clear() {
    count_ = 0;
    column_ = 0;
    open_ = 0;
    first_.clear();
    data_.clear();
    tagged_ = false;
    tags_.clear();
    text_.clear();
    boxed_.clear();
}

[[gnu::hot]] void Rows::ShrinkToFit() {
    text_.ShrinkToFit();
    if (column_ != 0) return;   // a row being built keeps its room
    // No room is left past the rows: the next row makes its own.
    open_ = 0;
    data_.ShrinkToFit();
    tags_.ShrinkToFit();
}

void Rows::push_back(const std::vector<vb::Variant>& row) {
    if (count_ == 0 && width_ == 0) width_ = row.size();
    for (size_t c = 0; c < width_ && c < row.size(); ++c) Append(row[c]);
    EndRow();
}

[[gnu::hot]] void Rows::Filler::Load() {
    base_ = rows_.data_.data();
    used_ = rows_.data_.size();
    cap_ = rows_.data_.capacity();
    stride_ = rows_.stride_;
    count_ = rows_.count_;
    textBase_ = rows_.text_.data();
    textUsed_ = rows_.text_.size();
    textCap_ = rows_.text_.capacity();
}

[[gnu::hot]] void Rows::Filler::Settle() {
    rows_.data_.Commit(used_ - rows_.data_.size());
    rows_.text_.Commit(textUsed_ - rows_.text_.size());
    rows_.count_ = count_;
    rows_.column_ = 0;
    rows_.open_ = rows_.data_.Room() >= rows_.stride_ ? rows_.width_ : 0;
}

void Rows::Filler::MoreRoom() {
    Settle();
    rows_.data_.MakeRoom(stride_);
    Load();
}

bool Rows::Filler::PutOtherText(char* at, std::string_view text) {
    rows_.text_.Commit(textUsed_ - rows_.text_.size());
    bool put = false;
    if (rows_.FitsArena(text.size())) {
        StoreAt(at, false, rows_.TextCell(text));
        put = true;
    }
    textBase_ = rows_.text_.data();
    textUsed_ = rows_.text_.size();
    textCap_ = rows_.text_.capacity();
    return put;
}

[[gnu::hot]] void Rows::OpenRow() {
    data_.MakeRoom(stride_);
    if (tagged_) tags_.MakeRoom(width_);
    open_ = width_;
}

[[gnu::hot]] void Rows::PushOpening(uint8_t tag, uint64_t payload) {
    if (!laidOut_) {
        // The first row waits: it settles the types of the columns not told.
        first_.emplace_back(tag, payload);
        return;
    }
    if (column_ >= width_) return;   // past the last column
    OpenRow();
    Push(tag, payload);
}

void Rows::Box(uint8_t& tag, uint64_t& payload) {
    vb::Variant v;
    v.SetRaw(static_cast<enum vb::VarType>(tag), payload);
    tag = kBoxed;
    payload = boxed_.size();
    boxed_.push_back(std::move(v));
}

void Rows::Tag() {
    if (tagged_) return;
    // Every cell held so far, and those of the row being built, has its
    // column's type. The row being built is in the room past the held ones.
    tags_.reserve((std::max(data_.capacity() / std::max<size_t>(stride_, 1), count_) + 1) * width_);
    tags_.clear();
    uint8_t* t = tags_.Extend(count_ * width_);
    for (size_t r = 0; r < count_; ++r)
        for (size_t c = 0; c < width_; ++c) t[r * width_ + c] = columns_[c].type;
    for (size_t c = 0; c < width_; ++c) tags_.data()[tags_.size() + c] = columns_[c].type;
    tagged_ = true;
}

void Rows::Store(size_t row, size_t column, uint64_t payload) {
    const Column& c = columns_[column];
    StoreAt(data_.data() + row * stride_ + c.offset, c.wide, payload);
}

void Rows::Put(size_t row, size_t column, uint8_t tag, uint64_t payload) {
    if (!columns_[column].wide && !Narrow(tag)) Box(tag, payload);
    if (tagged_ || tag != columns_[column].type) {
        Tag();
        tags_[row * width_ + column] = tag;
    }
    Store(row, column, payload);
}

void Rows::PushOther(uint8_t tag, uint64_t payload) {
    // The row being built is row count_, in the room past the rows held.
    Put(count_, column_, tag, payload);
    ++column_;
}

void Rows::FinishRow() {
    if (!laidOut_) {
        if (width_ == 0) width_ = first_.size();
        std::vector<uint8_t> types;
        for (const auto& [tag, payload] : first_) types.push_back(tag);
        LayOut(types);
        std::vector<std::pair<uint8_t, uint64_t>> first;
        first.swap(first_);
        for (size_t c = 0; c < first.size() && c < width_; ++c) Push(first[c].first, first[c].second);
    }
    if (width_ > 0) {
        if (!open_) OpenRow();
        while (column_ < width_) Push(vb::vbNull, 0);
        data_.Commit(stride_);
        if (tagged_) tags_.Commit(width_);
    }
    ++count_;
    column_ = 0;
    open_ = 0;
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
        if (FitsArena(v.RawString().size())) {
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
    uint8_t tag;
    uint64_t payload;
    Encode(value, tag, payload);
    Put(row, column, tag, payload);
}

std::vector<vb::Variant> Rows::RowValues(size_t row) const {
    std::vector<vb::Variant> values(width_);
    for (size_t c = 0; c < width_; ++c) Read(row, c, values[c]);
    return values;
}

void Rows::SetRow(size_t row, const std::vector<vb::Variant>& values) {
    for (size_t c = 0; c < width_ && c < values.size(); ++c) Set(row, c, values[c]);
}

}  // namespace ado::tsql
