#pragma once
// The part of a record set that reading it row by row touches: its rows, the
// view over them and the cursor. Kept apart from the rest of the set so that
// the cursor's common steps (Eof, MoveNext, Value) compile into the caller: a
// large set is read through them once per value, and a call each costs as
// much as the reading itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ado/constants.h"
#include "platform/ado/rows.h"

namespace ado::detail {

// What of a set's store the cursor reads.
struct StoreCore {
    tsql::Rows rows;                               // compact: a Variant is made when a value is read
    uint64_t stamp = NextStamp();                  // new on every change of a value, so read values are made again
    uint64_t deletions = 0;                        // counts deletes, so views drop deleted rows
    static uint64_t NextStamp();
};

// The rows of a view in its order: every row of the set in order (a query
// just opened, kept as a count) or a list of row numbers.
class RowView {
public:
    size_t size() const { return all_ ? count_ : list_.size(); }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t i) const { return all_ ? uint32_t(i) : list_[i]; }
    // Every row of a set of n rows, in order.
    void SetAll(size_t n) {
        list_.clear();
        all_ = true;
        count_ = n;
        ++generation_;
    }
    void clear() { SetAll(0); }
    void Assign(tsql::LargeVector<uint32_t>&& rows) {
        list_ = std::move(rows);
        all_ = false;
        ++generation_;
    }
    // The list, to change: made when the view holds every row.
    tsql::LargeVector<uint32_t>& List() {
        ++generation_;
        if (all_) {
            list_.resize(count_);
            for (size_t i = 0; i < count_; ++i) list_[i] = uint32_t(i);
            all_ = false;
        }
        return list_;
    }
    // Where row stands in the view; size() when it is not there.
    size_t IndexOf(uint32_t row) const {
        if (all_) return row < count_ ? row : count_;
        size_t i = 0;
        while (i < list_.size() && list_[i] != row) ++i;
        return i;
    }

    // Changes whenever the rows of the view may have changed.
    uint64_t Generation() const { return generation_; }

private:
    bool all_ = true;
    size_t count_ = 0;
    uint64_t generation_ = 0;
    tsql::LargeVector<uint32_t> list_;
};

struct Cursor {
    const StoreCore* core = nullptr;   // the set's store (kept in step with it by RecordsetData)
    bool open = false;
    bool onDeleted = false;            // the current row was deleted; view[pos] is the next one
    int editMode = adEditNone;
    RowView view;                      // row numbers in the set's order, filtered
    int64_t pos = -1;                  // index into view; -1 BOF, view.size() EOF
    uint64_t seenDeletions = 0;

    // The values read from the store, one per field, and the store's stamp
    // they were made under.
    std::vector<vb::Variant> read;
    uint64_t readStamp = 0;
    // What held when a value was last read by the checked road: while the
    // view is the same and no value or row of the store has changed since
    // (readStamp; a delete changes both), a value is read from the row under
    // the cursor without checking again. quickRow is the row at quickPos of
    // the view, set where the cursor steps on.
    int64_t quickPos = -2;
    uint32_t quickRow = 0;
    uint64_t quickView = 0;
    size_t quickFields = 0;

    // Each step below answers the common case, with nothing to check or
    // raise, and says when it does not (the set's own code then does).

    // Eof, or -1.
    [[gnu::always_inline]] int QuickEof() const {
        if (open && !onDeleted && seenDeletions == core->deletions)
            return pos >= int64_t(view.size()) || view.empty();
        return -1;
    }
    [[gnu::always_inline]] bool QuickMoveNext() {
        if (open && editMode == adEditNone && !onDeleted && seenDeletions == core->deletions &&
            pos < int64_t(view.size())) {
            ++pos;
            if (pos < int64_t(view.size())) {
                quickPos = pos;
                quickRow = view[size_t(pos)];
            }
            return true;
        }
        return false;
    }
    // A value of the current row, or null. It stays good until the cursor moves or a value changes.
    [[gnu::always_inline]] const vb::Variant* QuickValue(int field) {
        if (pos == quickPos && readStamp == core->stamp && quickView == view.Generation() &&
            size_t(field) < quickFields) {
            core->rows.Read(quickRow, size_t(field), read[size_t(field)]);
            return &read[size_t(field)];
        }
        return nullptr;
    }
    // What the checked road found to hold, for QuickValue.
    void Checked(uint32_t row) {
        quickPos = pos;
        quickRow = row;
        quickView = view.Generation();
        quickFields = read.size();
    }
};

}  // namespace ado::detail
