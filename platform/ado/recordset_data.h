#pragma once
// The rows of a record set and the cursor over them (internal to the
// data-access layer). Clones share one RowStore and each has its own view.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ado/ado.h"
#include "platform/ado/criteria.h"
#include "platform/ado/tsql.h"
#include "platform/com/names.h"

namespace ado::detail {

struct FieldDef {
    std::string name;
    int type = adVariant;
    int64_t definedSize = 0;
    int precision = 0;
    int scale = 0;
    int attributes = adFldIsNullable | adFldMayBeNull;
    std::string baseTable;     // origin table, "" for expressions
    std::string baseColumn;
};

enum RowState : uint8_t { RowUnchanged = 0, RowNew = 1, RowModified = 2, RowDeleted = 3 };

// What a changed row keeps besides its values.
struct RowChange {
    std::vector<vb::Variant> original;   // values as read, for OriginalValue and the write's key
    std::vector<bool> assigned;          // fields given a value since AddNew
    bool pending = false;                // waits for UpdateBatch
};

// The rows of one result, shared by a set and its clones.
struct RowStore {
    std::vector<FieldDef> fields;
    std::unordered_map<std::string, int> byName;   // folded name -> first field of that name
    tsql::Rows rows;                               // compact: a Variant is made when a value is read
    tsql::LargeVector<uint8_t> state;              // RowState per row
    uint64_t stamp = NextStamp();                  // new on every change of a value, so read values are made again
    std::unordered_map<uint32_t, RowChange> changes;
    uint64_t deletions = 0;                        // counts deletes, so views drop deleted rows
    com::Ptr<Connection> connection;               // null when disconnected or built in memory
    std::string source;
    bool fromQuery = false;                        // false for sets built with Fields.Append

    // Where changes are written: resolved on the first write.
    bool targetResolved = false;
    std::string targetTable;
    std::vector<int> keyFields;                    // primary key fields, when all are in the set

    int IndexOf(std::string_view name) const;
    void AddField(FieldDef f);
    void Changed() { stamp = NextStamp(); }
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
    }
    void clear() { SetAll(0); }
    void Assign(tsql::LargeVector<uint32_t>&& rows) {
        list_ = std::move(rows);
        all_ = false;
    }
    // The list, to change: made when the view holds every row.
    tsql::LargeVector<uint32_t>& List() {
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

private:
    bool all_ = true;
    size_t count_ = 0;
    tsql::LargeVector<uint32_t> list_;
};

struct RecordsetData {
    std::shared_ptr<RowStore> store = std::make_shared<RowStore>();
    bool open = false;
    RowView view;                      // row numbers in the set's order, filtered
    int64_t pos = -1;                  // index into view; -1 BOF, view.size() EOF
    bool onDeleted = false;            // the current row was deleted; view[pos] is the next one
    uint64_t seenDeletions = 0;

    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    int cursorLocation = adUseServer;

    vb::Variant filter;                // the Filter as set (text or adFilterNone)
    std::unique_ptr<Criteria> filterExpr;
    std::string sort;
    std::vector<SortKey> sortKeys;

    int editMode = adEditNone;
    int64_t editRow = -1;
    std::vector<vb::Variant> editBackup;   // row values before the edit, for CancelUpdate
    bool editHadChange = false;            // the row had unsaved changes before the edit
    RowChange editChangeBackup;
    int64_t addReturnPos = -1;             // where CancelUpdate of AddNew returns to

    uint64_t generation = 1;               // bumps when the fields are replaced

    // The values read from the store, one per field, and the row each was read from.
    std::vector<vb::Variant> read;
    std::vector<uint32_t> readRow;
    uint64_t readStamp = 0;

    // Drops rows deleted through a clone from this view.
    void SyncDeletions();
    void CheckOpen() const;
    void CheckField(int field) const;
    // The row under the cursor (raises 3021 without one).
    uint32_t CurrentRow();
    // A value of the current row. It stays good until the cursor moves or a value changes.
    [[gnu::always_inline]] const vb::Variant& ValueAt(int field) {
        // The common case in one test, inline: reading a whole set runs through here per value.
        if (open && !onDeleted && seenDeletions == store->deletions && pos >= 0 && size_t(pos) < view.size() &&
            size_t(field) < read.size() && readStamp == store->stamp) {
            const uint32_t row = view[size_t(pos)];
            if (readRow[size_t(field)] != row) {
                store->rows.Read(row, size_t(field), read[size_t(field)]);
                readRow[size_t(field)] = row;
            }
            return read[size_t(field)];
        }
        return CheckedValueAt(field);
    }
    const vb::Variant& CheckedValueAt(int field);   // raises the error that applies
    // Forgets the values made for reading.
    void ResetRead();
    // Rebuilds the view from every live row, with the filter and the sort,
    // and moves to the first row.
    void Rebuild();
    // Opens over the store's rows, with no filter or sort, at the first row.
    void Opened();
    // Takes over the rows of a query.
    void Load(tsql::ResultSet&& result, com::Ptr<Connection> connection, std::string source);
    FieldResolver Resolver() const;

    // Editing.
    void CheckUpdatable() const;
    void SetValue(int field, const vb::Variant& v);
    void AddNew();
    void Update();          // saves the edit in progress, if any
    void CancelUpdate();
    void Delete();
    void UpdateBatch();
    // Whether a saved change goes to the database at once.
    bool WritesThrough() const;

private:
    RowChange& ChangeOf(uint32_t row);
    void BeginEdit(uint32_t row);
    void ResolveTarget();
    std::string WhereOf(uint32_t row, std::vector<tsql::Param>& params);
    void WriteInsert(uint32_t row);
    void WriteUpdate(uint32_t row);
    void WriteDelete(uint32_t row);
    void WriteRow(uint32_t row);
};

// The objects of a collection, for For Each.
template <class T>
std::vector<vb::Variant> AsVariants(const std::vector<com::Ptr<T>>& items) {
    return std::vector<vb::Variant>(items.begin(), items.end());
}

// The ADO data type and size of a declared SQL type ("nvarchar(50)" ...).
struct DeclaredType {
    int type = adVariant;
    int64_t size = 0;
    int precision = 0;
    int scale = 0;
};
DeclaredType TypeOfDeclaration(std::string_view decl);

// Converts a value for a field of an ADO type (raises adErrMultipleStep when it cannot).
vb::Variant ConvertForField(const vb::Variant& v, int adoType);

}  // namespace ado::detail
