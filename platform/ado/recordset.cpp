// Recordset: a client-side, fully read set of rows with a cursor, filters,
// sorting, clones, and changes saved to its base table.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/ado/messages.h"
#include "platform/ado/recordset_data.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ado/thread_spare.h"
#include "platform/tsql/sqlite/file.h"
#include "platform/vb/error.h"

namespace ado {

namespace {
constexpr const char* kSource = "ADODB.Recordset";
}  // namespace

namespace detail {

namespace {

[[noreturn]] void NoCurrentRecord() { RaiseNoCurrentRecord(kSource); }

[[noreturn]] void Closed() { RaiseClosed(kSource); }

[[noreturn]] void RowNotLocated() {
    vb::Raise(adErrRowNotLocated, kSource,
              "Row cannot be located for updating. Some values may have been changed since it was last read.");
}

[[noreturn]] void NotUpdatable() {
    vb::Raise(adErrFeatureNotAvailable, kSource,
              "Current Recordset does not support updating. This may be a limitation of the provider, or of the "
              "selected locktype.");
}

// The type of a column that the adapter could not take from a declaration:
// that of its first value.
int TypeOfValues(const tsql::Rows& rows, size_t col) {
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows.IsNull(r, col)) continue;
        const vb::Variant v = rows.Get(r, col);
        switch (v.Type()) {
        case vb::vbEmpty:
        case vb::vbNull: continue;
        case vb::vbInteger: return adSmallInt;
        case vb::vbLong: return adInteger;
        case vb::vbSingle: return adSingle;
        case vb::vbDouble: return adDouble;
        case vb::vbCurrency: return adCurrency;
        case vb::vbDate: return adDBTimeStamp;
        case vb::vbBoolean: return adBoolean;
        case vb::vbByte: return adUnsignedTinyInt;
        default: return adVarWChar;
        }
    }
    return adVarWChar;
}

bool IsFixedType(int t) {
    switch (t) {
    case adSmallInt: case adInteger: case adSingle: case adDouble: case adCurrency: case adBoolean:
    case adTinyInt: case adUnsignedTinyInt: case adBigInt: case adDBTimeStamp: case adDBDate: case adDate:
    case adNumeric: case adGUID: return true;
    default: return false;
    }
}

}  // namespace

void RecordsetData::CheckOpen() const {
    if (!open) Closed();
}

void RecordsetData::CheckField(int field) const {
    if (field < 0 || size_t(field) >= store->fields.size()) RaiseItemNotFound("ADODB.Fields");
}

void RecordsetData::SyncDeletions() {
    if (seenDeletions == store->deletions) return;
    seenDeletions = store->deletions;
    tsql::LargeVector<uint32_t> kept;
    kept.reserve(view.size());
    int64_t newPos = pos;
    for (size_t i = 0; i < view.size(); ++i) {
        // The current row, or when it is gone the next live one, keeps the cursor.
        if (int64_t(i) == pos) newPos = int64_t(kept.size());
        if (store->state[view[i]] != RowDeleted) kept.push_back(view[i]);
    }
    if (pos >= int64_t(view.size())) newPos = int64_t(kept.size());
    view.Assign(std::move(kept));
    pos = newPos;
}

uint32_t RecordsetData::CurrentRow() {
    CheckOpen();
    if (onDeleted) NoCurrentRecord();
    SyncDeletions();
    if (pos < 0 || pos >= int64_t(view.size())) NoCurrentRecord();
    return view[size_t(pos)];
}

[[gnu::hot]] const vb::Variant& RecordsetData::CheckedValueAt(int field) {
    CheckOpen();
    CheckField(field);
    const uint32_t row = CurrentRow();
    if (readStamp != store->stamp || read.size() != store->fields.size()) ResetRead();
    store->rows.Read(row, size_t(field), read[size_t(field)]);
    Checked(row);
    return read[size_t(field)];
}

[[gnu::hot]] void RecordsetData::ResetRead() {
    // Made Empty in place (a text keeps its room for the next).
    const size_t n = store->fields.size();
    if (read.size() == n) {
        for (vb::Variant& v : read) v.SetRaw(vb::vbEmpty, 0);
    } else {
        read.clear();
        read.resize(n);
    }
    readStamp = store->stamp;
}

[[gnu::hot]] uint64_t StoreCore::NextStamp() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

FieldResolver RecordsetData::Resolver() const {
    const RowStore* s = store.get();
    return [s](std::string_view name) { return s->IndexOf(name); };
}

[[gnu::hot]] void RecordsetData::Rebuild() {
    seenDeletions = store->deletions;
    if (!filterExpr && sortKeys.empty() && !store->state.AnyDeleted()) [[likely]] {
        // Every row, in order (a query just opened).
        view.SetAll(store->rows.size());
    } else {
        RebuildSome();
    }
    pos = 0;
    onDeleted = false;
}

// The view of a filtered or sorted set, or of one with deleted rows.
void RecordsetData::RebuildSome() {
    view.clear();
    const auto& rows = store->rows;
    if (!filterExpr && !store->state.AnyDeleted()) {
        view.SetAll(rows.size());
    } else {
        auto& list = view.List();
        list.reserve(rows.size());
        for (uint32_t r = 0; r < rows.size(); ++r) {
            if (store->state[r] == RowDeleted) continue;
            if (filterExpr && !filterExpr->Matches(rows, r)) continue;
            list.push_back(r);
        }
    }
    if (!sortKeys.empty()) {
        // The sort keys' values made once, not per comparison.
        std::vector<std::vector<vb::Variant>> keys(sortKeys.size());
        for (size_t k = 0; k < sortKeys.size(); ++k) {
            keys[k].resize(rows.size());
            for (size_t i = 0; i < view.size(); ++i) {
                const uint32_t r = view[i];
                rows.Read(r, size_t(sortKeys[k].field), keys[k][r]);
            }
        }
        auto& list = view.List();
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            for (size_t k = 0; k < sortKeys.size(); ++k) {
                int c = CompareValues(keys[k][a], keys[k][b]);
                if (c != 0) return sortKeys[k].descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
}

namespace {

std::shared_ptr<const FieldSet> MakeFields(const tsql::ResultSet& result) {
    auto set = std::make_shared<FieldSet>();
    set->defs.reserve(result.columns.size());
    for (size_t i = 0; i < result.columns.size(); ++i) {
        const tsql::ColumnInfo& c = result.columns[i];
        FieldDef f;
        f.name = c.name;
        const DeclaredType d = TypeOfDeclaration(c.declType);
        f.type = c.adoType ? c.adoType : (c.declType.empty() ? TypeOfValues(result.rows, i) : d.type);
        f.definedSize = d.size;
        f.precision = d.precision;
        f.scale = d.scale;
        f.baseTable = c.baseTable;
        f.baseColumn = c.baseColumn;
        f.attributes = adFldIsNullable | adFldMayBeNull;
        if (!c.baseTable.empty()) f.attributes |= adFldUpdatable;
        if (IsFixedType(f.type)) f.attributes |= adFldFixed;
        set->Add(std::move(f));
    }
    return set;
}

// A result's columns and the fields made for them.
struct Shape {
    tsql::ColumnList columns;
    std::shared_ptr<const FieldSet> fields;
};

bool SameColumns(const std::vector<tsql::ColumnInfo>& a, const std::vector<tsql::ColumnInfo>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].adoType != b[i].adoType || a[i].name != b[i].name || a[i].declType != b[i].declType ||
            a[i].baseTable != b[i].baseTable || a[i].baseColumn != b[i].baseColumn)
            return false;
    }
    return true;
}

// Another shape than the last one read: looked for among the others, or made.
[[gnu::noinline]] std::shared_ptr<const FieldSet> FieldsOfOther(std::vector<Shape>& shapes,
                                                                const tsql::ResultSet& result) {
    constexpr size_t kShapes = 16;
    for (size_t i = 0; i < shapes.size(); ++i) {
        // A statement's results share its column list: found without comparing.
        if (!shapes[i].columns.SameList(result.columns) && !SameColumns(shapes[i].columns, result.columns)) continue;
        if (i > 0) std::rotate(shapes.begin(), shapes.begin() + std::ptrdiff_t(i), shapes.begin() + std::ptrdiff_t(i) + 1);
        return shapes.front().fields;
    }
    if (shapes.size() == kShapes) shapes.pop_back();
    shapes.insert(shapes.begin(), Shape{result.columns, MakeFields(result)});
    return shapes.front().fields;
}

}  // namespace

[[gnu::hot]] void ShareFieldsOf(FieldList& fields, const tsql::ResultSet& result) {
    // A column of no type and no declaration takes its type from its values.
    for (const auto& c : result.columns)
        if (!c.adoType && c.declType.empty()) return fields.Share(MakeFields(result));
    // The shapes last read on this thread, the latest first.
    std::vector<Shape>* kept = ThreadObject<std::vector<Shape>>::Get();
    if (!kept) return fields.Share(MakeFields(result));   // the thread is ending
    std::vector<Shape>& shapes = *kept;
    // A statement run again finds its shape first (and a set given up for
    // it to reuse holds its fields still).
    if (!shapes.empty() && shapes.front().columns.SameList(result.columns)) [[likely]]
        return fields.ShareSame(shapes.front().fields);
    fields.Share(FieldsOfOther(shapes, result));
}

[[gnu::hot]] void RecordsetData::Load(tsql::ResultSet&& result, com::Ptr<Connection> connection, std::string_view source,
                         bool newSet) {
    // A set just made fills the store it was made with (nothing else holds
    // it yet); one opened again takes a new store, so its clones keep theirs.
    std::shared_ptr<RowStore> made = newSet ? nullptr : std::make_shared<RowStore>();
    RowStore& s = made ? *made : *store;
    s.connection = std::move(connection);
    if (s.source != source) s.source.assign(source);   // a set given up may hold it already
    s.fromQuery = true;
    // Every row has a value per field, also from a procedure that gave fewer.
    result.rows.SetWidth(result.columns.size());
    ShareFieldsOf(s.fields, result);
    s.rows = std::move(result.rows);
    // The rows stay as long as the set: the room reserved past them is given back.
    s.rows.ShrinkToFit();
    if (made) store = std::move(made);
    generation = NewFieldsGeneration();
    Opened();
}

uint64_t NewFieldsGeneration() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

[[gnu::hot]] void RecordsetData::Opened() {
    open = true;
    filter.SetRaw(vb::vbLong, uint32_t(adFilterNone));   // as Variant(int(adFilterNone)), in place
    filterExpr.reset();
    sort.clear();
    sortKeys.clear();
    editMode = adEditNone;
    Rebuild();
    // The first row's values are read by the quick road from the start (what
    // a first read by the checked road would find to hold).
    if (!view.empty()) {
        if (readStamp != store->stamp || read.size() != store->fields.size()) ResetRead();
        Checked(view[0]);
    }
}

// ---------------------------------------------------------------- editing

bool RecordsetData::WritesThrough() const {
    return store->fromQuery && store->connection && lockType != adLockBatchOptimistic;
}

void RecordsetData::CheckUpdatable() const {
    CheckOpen();
    if (store->fromQuery && lockType == adLockReadOnly) NotUpdatable();
}

RowChange& RecordsetData::ChangeOf(uint32_t row) {
    auto it = store->changes.find(row);
    if (it != store->changes.end()) return it->second;
    RowChange& c = store->changes[row];
    c.original = store->rows.RowValues(row);
    c.assigned.assign(store->fields.size(), false);
    return c;
}

void RecordsetData::BeginEdit(uint32_t row) {
    editRow = row;
    editBackup = store->rows.RowValues(row);
    auto it = store->changes.find(row);
    editHadChange = it != store->changes.end();
    editChangeBackup = editHadChange ? it->second : RowChange{};
    editMode = adEditInProgress;
}

void RecordsetData::SetValue(int field, const vb::Variant& v) {
    CheckUpdatable();
    CheckField(field);
    const uint32_t row = CurrentRow();
    vb::Variant value = ConvertForField(v, store->fields[size_t(field)].type);
    if (editMode == adEditNone) BeginEdit(row);
    RowChange& change = ChangeOf(row);   // keeps the values as read, before this one changes
    store->rows.Set(row, size_t(field), value);
    store->Changed();
    change.assigned[size_t(field)] = true;
}

void RecordsetData::AddNew() {
    CheckUpdatable();
    Update();
    SyncDeletions();
    auto& s = *store;
    const uint32_t row = uint32_t(s.rows.size());
    s.rows.SetWidth(s.fields.size());
    s.rows.push_back({});
    s.Changed();
    s.state.Set(row, RowNew);
    RowChange& c = s.changes[row];
    c.original.assign(s.fields.size(), vb::Variant::Null());
    c.assigned.assign(s.fields.size(), false);
    addReturnPos = onDeleted ? pos - 1 : pos;
    view.List().push_back(row);
    pos = int64_t(view.size()) - 1;
    onDeleted = false;
    editRow = row;
    editBackup.clear();
    editMode = adEditAdd;
}

void RecordsetData::Update() {
    if (editMode == adEditNone) return;
    const uint32_t row = uint32_t(editRow);
    if (store->state[row] == RowUnchanged) store->state.Set(row, RowModified);
    if (WritesThrough()) {
        WriteRow(row);   // on failure the edit stays open, for CancelUpdate or another try
    } else {
        store->changes[row].pending = true;
    }
    editMode = adEditNone;
    editRow = -1;
}

void RecordsetData::CancelUpdate() {
    CheckOpen();
    if (editMode == adEditNone) return;
    const uint32_t row = uint32_t(editRow);
    if (editMode == adEditAdd) {
        store->state.Set(row, RowDeleted);
        store->changes.erase(row);
        auto& list = view.List();
        auto it = std::find(list.begin(), list.end(), row);
        if (it != list.end()) list.erase(it);
        pos = std::clamp<int64_t>(addReturnPos, -1, int64_t(view.size()));
    } else {
        store->rows.SetRow(row, editBackup);
        store->Changed();
        if (editHadChange) {
            store->changes[row] = std::move(editChangeBackup);
        } else {
            store->changes.erase(row);
            store->state.Set(row, RowUnchanged);
        }
    }
    editBackup.clear();
    editMode = adEditNone;
    editRow = -1;
}

void RecordsetData::Delete() {
    CheckUpdatable();
    if (editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    if (editMode == adEditInProgress) CancelUpdate();
    const uint32_t row = CurrentRow();
    const bool stored = store->state[row] != RowNew;   // the row exists in the database
    if (stored && WritesThrough()) {
        WriteDelete(row);
        store->changes.erase(row);
    } else if (stored && store->fromQuery) {
        ChangeOf(row).pending = true;
    } else {
        store->changes.erase(row);
    }
    store->state.Set(row, RowDeleted);
    auto& list = view.List();
    list.erase(list.begin() + pos);
    onDeleted = true;
    ++store->deletions;
    // Other cursors over the store read no value of it unchecked.
    store->Changed();
    seenDeletions = store->deletions;
}

void RecordsetData::UpdateBatch() {
    CheckOpen();
    Update();
    auto& s = *store;
    if (!s.fromQuery || !s.connection) {
        if (s.fromQuery) RaiseNoConnection(kSource);
        // A set built in memory keeps its changes as saved.
        for (auto it = s.changes.begin(); it != s.changes.end();) {
            if (s.state[it->first] != RowDeleted) s.state.Set(it->first, RowUnchanged);
            it = s.changes.erase(it);
        }
        return;
    }
    std::vector<uint32_t> rows;
    for (const auto& [row, change] : s.changes)
        if (change.pending) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    for (uint32_t row : rows) {
        if (s.state[row] == RowDeleted) {
            WriteDelete(row);
            s.changes.erase(row);
        } else {
            WriteRow(row);
        }
    }
}

// ---------------------------------------------------------------- writing to the base table

void RecordsetData::ResolveTarget() {
    auto& s = *store;
    if (s.connection->State() != adStateOpen) RaiseClosed("ADODB.Connection");
    if (s.targetResolved) return;
    std::string table;
    for (const auto& f : s.fields) {
        if (f.baseTable.empty()) continue;
        if (table.empty()) table = f.baseTable;
        else if (!com::SameName(table, f.baseTable)) table = "\x01";   // more than one table
    }
    if (table.empty() || table == "\x01")
        vb::Raise(adErrProviderFailed, kSource, "Insufficient base table information for updating or refreshing.");
    s.targetTable = table;

    // The primary key, when every key column is in the set; otherwise a row
    // is found by all of its values as read.
    sqlite3* db = s.connection->Db();
    std::vector<std::pair<int, std::string>> pk;   // (position in key, column)
    if (!db) {
        // A server's table: its adapter reads the key.
        int n = 0;
        for (std::string& col : s.connection->Session().KeyColumns(table)) pk.emplace_back(++n, std::move(col));
    } else {
        pk = tsql::file::KeyColumns(db, table);
    }
    std::sort(pk.begin(), pk.end());
    s.keyFields.clear();
    for (const auto& [n, col] : pk) {
        int found = -1;
        for (size_t i = 0; i < s.fields.size() && found < 0; ++i)
            if (com::SameName(s.fields[i].baseTable, table) && com::SameName(s.fields[i].baseColumn, col))
                found = int(i);
        if (found < 0) {
            s.keyFields.clear();
            break;
        }
        s.keyFields.push_back(found);
    }
    for (int k : s.keyFields) s.fields.Edit(size_t(k)).attributes |= adFldKeyColumn;
    s.targetResolved = true;
}

namespace {

bool Writable(const FieldDef& f, const std::string& table) {
    return !f.baseTable.empty() && !f.baseColumn.empty() && com::SameName(f.baseTable, table);
}

tsql::Param ParamOf(const FieldDef& f, const vb::Variant& v) {
    tsql::Param p;
    p.value = v;
    p.adoType = f.type;
    p.size = int(std::min<int64_t>(f.definedSize, 2147483647));
    return p;
}

}  // namespace

std::string RecordsetData::WhereOf(uint32_t row, std::vector<tsql::Param>& params) {
    auto& s = *store;
    auto it = s.changes.find(row);
    const std::vector<vb::Variant> original = it != s.changes.end() ? it->second.original : s.rows.RowValues(row);
    std::vector<int> fields = s.keyFields;
    if (fields.empty()) {
        for (size_t i = 0; i < s.fields.size(); ++i)
            if (Writable(s.fields[i], s.targetTable)) fields.push_back(int(i));
    }
    std::string where;
    for (int i : fields) {
        const FieldDef& f = s.fields[size_t(i)];
        where += where.empty() ? " WHERE " : " AND ";
        where += QuoteName(f.baseColumn);
        const vb::Variant& v = original[size_t(i)];
        if (v.IsNull() || v.IsEmpty()) {
            where += " IS NULL";
        } else {
            where += " = ?";
            params.push_back(ParamOf(f, v));
        }
    }
    if (s.keyFields.empty()) {
        // Without a key the values must name exactly one row.
        std::vector<tsql::Param> countParams = params;  // only the WHERE's own values
        tsql::BatchResult r =
            s.connection->Run("SELECT COUNT(*) FROM " + QuoteName(s.targetTable) + where, countParams);
        const long n = r.sets.empty() || r.sets[0].rows.empty() ? 0 : r.sets[0].rows[0][0].Lng();
        if (n == 0) RowNotLocated();
        if (n > 1)
            vb::Raise(adErrProviderFailed, kSource,
                      "Insufficient key column information for updating or refreshing.");
    }
    return where;
}

void RecordsetData::WriteRow(uint32_t row) {
    if (store->state[row] == RowNew) WriteInsert(row);
    else WriteUpdate(row);
    store->state.Set(row, RowUnchanged);
    store->changes.erase(row);
}

void RecordsetData::WriteInsert(uint32_t row) {
    ResolveTarget();
    auto& s = *store;
    const RowChange& c = s.changes[row];
    std::string cols, marks;
    std::vector<tsql::Param> params;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const FieldDef& f = s.fields[i];
        if (!c.assigned[i] || !Writable(f, s.targetTable)) continue;
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += QuoteName(f.baseColumn);
        marks += "?";
        params.push_back(ParamOf(f, s.rows.Get(row, i)));
    }
    const std::string table = QuoteName(s.targetTable);
    s.connection->Run(cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                   : "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")",
                      params);

    // Read the row back, so identity numbers and defaults show in the set.
    std::vector<tsql::Param> keyParams(1);
    std::string where = " WHERE rowid = ?";
    if (sqlite3* db = s.connection->Db()) {
        keyParams[0].value = vb::Variant(static_cast<long long>(tsql::file::LastRowId(db)));
    } else {
        // A server's row is found by its identity number, else by its key as given.
        const std::string identity = s.connection->Session().IdentityColumn(s.targetTable);
        if (!identity.empty()) {
            std::vector<tsql::Param> none;
            tsql::BatchResult id = s.connection->Run("SELECT @@IDENTITY", none);
            if (id.sets.empty() || id.sets[0].rows.empty()) return;
            keyParams.assign(1, tsql::Param{});
            keyParams[0].value = id.sets[0].rows[0][0];
            where = " WHERE " + QuoteName(identity) + " = ?";
        } else {
            keyParams.clear();
            where.clear();
            for (int k : s.keyFields) {
                if (!c.assigned[size_t(k)]) return;
                where += (where.empty() ? " WHERE " : " AND ") + QuoteName(s.fields[size_t(k)].baseColumn) + " = ?";
                keyParams.push_back(ParamOf(s.fields[size_t(k)], s.rows.Get(row, size_t(k))));
            }
            if (where.empty()) return;
        }
    }
    std::string select;
    std::vector<size_t> readBack;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        if (!Writable(s.fields[i], s.targetTable)) continue;
        select += select.empty() ? "SELECT " : ", ";
        select += QuoteName(s.fields[i].baseColumn);
        readBack.push_back(i);
    }
    tsql::BatchResult r = s.connection->Run(select + " FROM " + table + where, keyParams);
    if (r.sets.empty() || r.sets[0].rows.size() != 1) return;
    const tsql::Rows& values = r.sets[0].rows;
    for (size_t j = 0; j < readBack.size() && j < values.Width(); ++j) s.rows.Set(row, readBack[j], values.Get(0, j));
    s.Changed();
}

void RecordsetData::WriteUpdate(uint32_t row) {
    ResolveTarget();
    auto& s = *store;
    const RowChange& c = s.changes[row];
    std::string sets;
    std::vector<tsql::Param> params;
    for (size_t i = 0; i < s.fields.size(); ++i) {
        const FieldDef& f = s.fields[i];
        if (!c.assigned[i] || !Writable(f, s.targetTable)) continue;
        sets += sets.empty() ? " SET " : ", ";
        sets += QuoteName(f.baseColumn) + " = ?";
        params.push_back(ParamOf(f, s.rows.Get(row, i)));
    }
    if (sets.empty()) return;
    std::vector<tsql::Param> whereParams;
    const std::string where = WhereOf(row, whereParams);
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    tsql::BatchResult r = s.connection->Run("UPDATE " + QuoteName(s.targetTable) + sets + where, params);
    if (r.rowsAffected == 0) RowNotLocated();
}

void RecordsetData::WriteDelete(uint32_t row) {
    ResolveTarget();
    auto& s = *store;
    std::vector<tsql::Param> params;
    const std::string where = WhereOf(row, params);
    tsql::BatchResult r = s.connection->Run("DELETE FROM " + QuoteName(s.targetTable) + where, params);
    if (r.rowsAffected == 0) RowNotLocated();
}

}  // namespace detail

using detail::RecordsetData;

namespace {

[[noreturn]] void NoCurrent() { detail::RaiseNoCurrentRecord(kSource); }

[[noreturn]] void BadArgument(std::string_view what) { detail::RaiseInvalidArgument(kSource, what); }

com::Ptr<Connection> ConnectionOf(const vb::Variant& v) {
    if (v.IsObject()) {
        if (v.IsNothing()) return nullptr;
        auto c = com::QueryInterface<Connection>(v);
        if (!c) BadArgument("ActiveConnection must be a Connection");
        return c;
    }
    if (v.IsEmpty() || v.IsNull() || v.IsMissing()) return nullptr;
    auto c = com::New<Connection>();
    c->Open(v.ToString());
    return c;
}

// A bookmark is the row number + 1 as a Double, so it differs from the
// Long values of adBookmarkCurrent/First/Last.
bool IsBookmarkEnum(const vb::Variant& v) {
    return v.Type() == vb::vbLong || v.Type() == vb::vbInteger || v.Type() == vb::vbByte;
}

// The place in the view of the row a bookmark names.
int64_t ViewIndexOf(const RecordsetData& d, const vb::Variant& bookmark, std::string_view what) {
    const double b = bookmark.ToDouble() - 1;
    if (!(b >= 0 && b < double(d.store->rows.size()))) BadArgument(what);
    const size_t at = d.view.IndexOf(uint32_t(b));
    if (at == d.view.size()) BadArgument(what);
    return int64_t(at);
}

}  // namespace

namespace detail {

namespace {

// What the thread keeps of the set given up last.
struct SpareData {
    std::shared_ptr<RecordsetData> data;
    void* block = nullptr;   // of a Recordset
    ~SpareData() {
        data.reset();
        ::operator delete(block);
    }
};
using Spares = ThreadObject<SpareData>;

}  // namespace

// A set that was only read: nothing edited, deleted or written, built from
// a query. Its state besides what a query's Load and Opened set again is
// still as new.
[[gnu::hot]] bool OnlyRead(const RecordsetData& d) {
    const RowStore& s = *d.store;
    return s.fromQuery && d.editMode == adEditNone && d.editRow == -1 && d.editBackup.empty() && !d.editHadChange &&
           d.editChangeBackup.original.empty() && d.editChangeBackup.assigned.empty() &&
           !d.editChangeBackup.pending && d.addReturnPos == -1 && !d.onDeleted && d.seenDeletions == 0 &&
           s.deletions == 0 && s.changes.empty() && s.state.empty() && !s.targetResolved && s.targetTable.empty() &&
           s.keyFields.empty();
}

// (gnu::hot: the functions a statement run again and again goes through
// sit together in the library, so they stay in the processor's caches.)
[[gnu::hot]] void GiveUp(std::shared_ptr<RecordsetData>& data) noexcept {
    if (!data || data.use_count() != 1 || data->store.shared().use_count() != 1) return;
    SpareData* spare = Spares::Get();
    if (!spare || spare->data) return;
    RecordsetData& d = *data;
    if (!OnlyRead(d)) return;
    RowStore& s = *d.store;
    // What holds other objects or memory goes now; the rows' small buffers
    // go to the rows built next. (The fields stay: the next set of the same
    // statement shares them as they are.)
    s.connection = nullptr;
    s.rows.Release();
    s.Changed();   // values read before are not the next set's
    d.open = false;
    d.pos = -1;
    d.view.clear();
    d.quickPos = -2;
    d.quickFields = 0;
    d.cursorType = adOpenForwardOnly;
    d.lockType = adLockReadOnly;
    d.cursorLocation = adUseServer;
    spare->data = std::move(data);
}

[[gnu::hot]] void* TakeBlock(size_t size) {
    SpareData* spare = Spares::Find();
    if (size == sizeof(Recordset) && spare && spare->block) return std::exchange(spare->block, nullptr);
    return ::operator new(size);
}

[[gnu::hot]] void KeepBlock(void* p, size_t size) noexcept {
    SpareData* spare = size == sizeof(Recordset) ? Spares::Get() : nullptr;
    if (spare && !spare->block) spare->block = p;
    else ::operator delete(p);
}

[[gnu::hot]] std::shared_ptr<RecordsetData> NewData() {
    SpareData* spare = Spares::Find();
    if (spare && spare->data) return std::move(spare->data);
    return std::make_shared<RecordsetData>();
}

}  // namespace detail

void* Recordset::operator new(size_t size) { return detail::TakeBlock(size); }
void Recordset::operator delete(void* p, size_t size) noexcept { detail::KeepBlock(p, size); }

Recordset::Recordset() : d_(std::make_shared<RecordsetData>()), cursor_(d_.get()) {}
[[gnu::hot]] Recordset::Recordset(std::shared_ptr<detail::RecordsetData> data) : d_(std::move(data)), cursor_(d_.get()) {}
[[gnu::hot]] Recordset::~Recordset() {
    // The Fields made for the set hold its state too.
    fields_ = nullptr;
    detail::GiveUp(d_);
}

[[gnu::hot]] com::Ptr<Recordset> Recordset::FromResult(com::Ptr<Connection> connection, tsql::ResultSet&& result,
                                          std::string_view source, int cursorType, int lockType) {
    auto rs = com::New<Recordset>(detail::NewData());
    if (connection) rs->d_->cursorLocation = connection->CursorLocation();
    rs->d_->cursorType = cursorType;
    rs->d_->lockType = lockType;
    rs->d_->Load(std::move(result), std::move(connection), source, true);
    return rs;
}

namespace detail {
// The results of a batch after the one a set shows, read by NextRecordset.
struct LaterResults {
    com::Ptr<Connection> connection;
    std::string source;
    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    std::vector<tsql::ResultSet> sets;
    size_t nextSet = 0;
    std::vector<tsql::PlacedError> errors;
    size_t nextError = 0;
};
}  // namespace detail

namespace {
// What follows a batch's first set (its sets taken from batch), or nullptr when nothing does.
std::shared_ptr<detail::LaterResults> Later(com::Ptr<Connection> connection, tsql::BatchResult& batch,
                                            std::string_view source, int cursorType, int lockType) {
    if (batch.sets.size() <= 1 && batch.errors.empty()) return nullptr;
    auto later = std::make_shared<detail::LaterResults>();
    later->connection = std::move(connection);
    later->source = std::string(source);
    later->cursorType = cursorType;
    later->lockType = lockType;
    later->sets = std::move(batch.sets);
    later->nextSet = 1;
    later->errors = std::move(batch.errors);
    batch.sets.clear();
    return later;
}
}  // namespace

com::Ptr<Recordset> Recordset::FromBatch(com::Ptr<Connection> connection, tsql::BatchResult& batch,
                                         std::string_view source, int cursorType, int lockType) {
    auto rs = FromResult(connection, std::move(batch.sets.front()), source, cursorType, lockType);
    rs->later_ = Later(std::move(connection), batch, source, cursorType, lockType);
    return rs;
}

com::Ptr<Recordset> Recordset::NextRecordset() {
    if (!later_) return nullptr;
    detail::LaterResults& l = *later_;
    if (l.nextError < l.errors.size() && l.errors[l.nextError].beforeSet <= l.nextSet) {
        const tsql::SqlError error = l.errors[l.nextError++].error;
        if (l.connection) l.connection->RaiseBatchError(error);
        throw vb::Error(adErrCommandFailed, "SQLite", error.message);
    }
    if (l.nextSet >= l.sets.size()) return nullptr;
    auto rs = FromResult(l.connection, std::move(l.sets[l.nextSet++]), l.source, l.cursorType, l.lockType);
    rs->later_ = later_;
    return rs;
}

void Recordset::Open(const vb::Variant& source, const vb::Variant& activeConnection, int cursorType, int lockType,
                     int options) {
    auto& d = *d_;
    if (d.open) detail::RaiseOpen(kSource);
    com::Ptr<Connection> conn =
        activeConnection.IsMissing() ? d.store->connection : ConnectionOf(activeConnection);
    if (cursorType != adOpenUnspecified) d.cursorType = cursorType;
    if (lockType != adLockUnspecified) d.lockType = lockType;

    const bool noSource = source.IsMissing() || source.IsEmpty() || source.IsNull() ||
                          (source.IsString() && source.RawString().empty());
    if (noSource) {
        // An in-memory set built with Fields.Append.
        if (d.store->fields.empty() || d.store->fromQuery) detail::RaiseNoConnection(kSource);
        auto& s = *d.store;
        s.rows.clear();
        s.rows.SetWidth(s.fields.size());
        s.state.clear();
        s.Changed();
        s.changes.clear();
        s.connection = nullptr;
        d.Opened();
        return;
    }
    if (auto cmd = com::QueryInterface<Command>(source)) {
        if (conn && !cmd->ActiveConnection()) cmd->SetActiveConnection(vb::Variant(conn));
        com::Ptr<Recordset> r = cmd->Execute(nullptr, vb::Variant::Missing(), options);
        if (r && r->d_->open) {
            d.store = r->d_->store;
            d.generation = detail::NewFieldsGeneration();
            d.Opened();
        }
        return;
    }
    if (!conn) detail::RaiseNoConnection(kSource);
    d.cursorLocation = conn->CursorLocation();
    const std::string text = source.ToString();
    int type = options == adCmdUnspecified ? adCmdUnknown : (options & ~(adAsyncExecute | adAsyncFetch | adAsyncFetchNonBlocking));
    std::vector<tsql::Param> none;
    tsql::BatchResult r = conn->Run(text, none, type, -1, tsql::ErrorsGo::AfterFirstSet);
    if (r.sets.empty()) {
        // A statement without rows leaves the set closed.
        d.store = std::make_shared<detail::RowStore>();
        d.store->connection = conn;
        d.store->source = text;
        d.store->fromQuery = true;
        d.generation = detail::NewFieldsGeneration();
        return;
    }
    d.Load(std::move(r.sets.front()), conn, text);
    later_ = Later(conn, r, text, d.cursorType, adLockReadOnly);
}

void Recordset::Close() {
    auto& d = *d_;
    d.CheckOpen();
    d.open = false;
    d.view.clear();
    d.pos = -1;
    d.editMode = adEditNone;
    d.filterExpr.reset();
    d.filter = vb::Variant(int(adFilterNone));
    d.sortKeys.clear();
    d.sort.clear();
    if (d.store->fromQuery) {
        auto fresh = std::make_shared<detail::RowStore>();
        fresh->connection = d.store->connection;
        d.store = std::move(fresh);
        d.generation = detail::NewFieldsGeneration();
    } else {
        // A set built in memory keeps its fields for the next Open.
        auto fresh = std::make_shared<detail::RowStore>();
        for (const auto& f : d.store->fields) fresh->AddField(f);
        d.store = std::move(fresh);
        d.generation = detail::NewFieldsGeneration();
    }
}

int Recordset::State() const { return d_->open ? adStateOpen : adStateClosed; }

bool Recordset::CheckedEof() const {
    auto& d = *d_;
    d.CheckOpen();
    if (d.onDeleted) return false;
    d.SyncDeletions();
    return d.view.empty() || d.pos >= int64_t(d.view.size());
}

bool Recordset::Bof() const {
    auto& d = *d_;
    d.CheckOpen();
    if (d.onDeleted) return false;
    d.SyncDeletions();
    return d.view.empty() || d.pos < 0;
}

int32_t Recordset::RecordCount() const {
    auto& d = *d_;
    d.CheckOpen();
    d.SyncDeletions();
    return int32_t(d.view.size());
}

int32_t Recordset::AbsolutePosition() const {
    auto& d = *d_;
    d.CheckOpen();
    d.SyncDeletions();
    if (d.onDeleted || d.view.empty()) return adPosUnknown;
    if (d.pos < 0) return adPosBOF;
    if (d.pos >= int64_t(d.view.size())) return adPosEOF;
    return int32_t(d.pos + 1);
}

void Recordset::SetAbsolutePosition(int32_t position) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    if (position < 1 || position > int32_t(d.view.size())) BadArgument("AbsolutePosition");
    d.pos = position - 1;
    d.onDeleted = false;
}

vb::Variant Recordset::Bookmark() const { return vb::Variant(double(d_->CurrentRow()) + 1); }

void Recordset::SetBookmark(const vb::Variant& bookmark) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    d.pos = ViewIndexOf(d, bookmark, "Bookmark");
    d.onDeleted = false;
}

void Recordset::MoveFirst() {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    d.pos = 0;
    d.onDeleted = false;
}

void Recordset::MoveLast() {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    d.pos = d.view.empty() ? 0 : int64_t(d.view.size()) - 1;
    d.onDeleted = false;
}

void Recordset::CheckedMoveNext() {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    if (d.onDeleted) {
        d.onDeleted = false;   // the row after the deleted one is already under the cursor
        return;
    }
    if (d.pos >= int64_t(d.view.size())) NoCurrent();
    ++d.pos;
}

void Recordset::MovePrevious() {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    if (d.onDeleted) {
        d.onDeleted = false;
        --d.pos;
        return;
    }
    if (d.pos < 0 || d.view.empty()) NoCurrent();
    --d.pos;
}

void Recordset::Move(int32_t records, const vb::Variant& start) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    int64_t base = d.pos;
    if (!start.IsMissing() && !start.IsEmpty()) {
        if (IsBookmarkEnum(start)) {
            const int e = int(start.ToLong());
            base = e == adBookmarkFirst ? 0 : e == adBookmarkLast ? int64_t(d.view.size()) - 1 : d.pos;
        } else {
            SetBookmark(start);
            base = d.pos;
        }
    } else if (d.onDeleted && records < 0) {
        base = d.pos;   // counted from the deleted row, which stood at this place
    } else if (d.onDeleted) {
        base = d.pos - 1;
    }
    if ((records > 0 && base >= int64_t(d.view.size())) || (records < 0 && base < 0)) NoCurrent();
    d.onDeleted = false;
    d.pos = std::clamp<int64_t>(base + records, -1, int64_t(d.view.size()));
}

com::Ptr<Fields> Recordset::Fields() {
    if (!fields_) fields_ = com::New<ado::Fields>(d_);
    return fields_;
}

int Recordset::FieldCount() const { return int(d_->store->fields.size()); }

int Recordset::FieldIndex(std::string_view name) const { return d_->store->IndexOf(name); }

[[gnu::hot]] const vb::Variant& Recordset::CheckedValue(int index) const { return d_->CheckedValueAt(index); }

const vb::Variant& Recordset::Value(std::string_view name) const {
    const int i = d_->store->IndexOf(name);
    d_->CheckField(i);
    return d_->ValueAt(i);
}

void Recordset::SetValue(int index, const vb::Variant& v) { d_->SetValue(index, v); }

void Recordset::SetValue(std::string_view name, const vb::Variant& v) {
    const int i = d_->store->IndexOf(name);
    d_->CheckField(i);
    d_->SetValue(i, v);
}

vb::Variant Recordset::Filter() const { return d_->filter.IsEmpty() ? vb::Variant(int(adFilterNone)) : d_->filter; }

void Recordset::SetFilter(const vb::Variant& criteria) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    std::unique_ptr<detail::Criteria> expr;
    vb::Variant kept{int(adFilterNone)};
    if (criteria.IsString()) {
        const std::string& t = criteria.RawString();
        if (t.find_first_not_of(" \t") != std::string::npos) {
            expr = detail::Criteria::Parse(t, d.Resolver());
            kept = criteria;
        }
    } else if (!criteria.IsEmpty() && !criteria.IsNull() && criteria.ToLong() != adFilterNone) {
        vb::Raise(adErrFeatureNotAvailable, "ADODB.Recordset",
                  "Filter groups other than adFilterNone are not supported by this provider.");
    }
    d.filterExpr = std::move(expr);
    d.filter = std::move(kept);
    d.Rebuild();
}

void Recordset::Find(std::string_view criteria, int32_t skipRecords, int direction, const vb::Variant& start) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.SyncDeletions();
    auto expr = detail::Criteria::Parse(criteria, d.Resolver());
    const int step = direction == adSearchBackward ? -1 : 1;
    const int64_t n = int64_t(d.view.size());
    int64_t i;
    if (start.IsMissing() || start.IsEmpty() || (IsBookmarkEnum(start) && start.ToLong() == adBookmarkCurrent)) {
        i = d.pos;
        if (d.onDeleted && step < 0) --i;
        if (i < 0 && step > 0) i = 0;
        if (i >= n && step < 0) i = n - 1;
    } else if (IsBookmarkEnum(start)) {
        i = start.ToLong() == adBookmarkFirst ? 0 : n - 1;
    } else {
        i = ViewIndexOf(d, start, "Find start");
    }
    d.onDeleted = false;
    const auto& rows = d.store->rows;
    for (i += int64_t(skipRecords) * step; i >= 0 && i < n; i += step) {
        if (expr->Matches(rows, d.view[size_t(i)])) {
            d.pos = i;
            return;
        }
    }
    d.pos = step > 0 ? n : -1;
}

const std::string& Recordset::Sort() const { return d_->sort; }

void Recordset::SetSort(std::string_view sort) {
    auto& d = *d_;
    d.CheckOpen();
    d.Update();
    d.sortKeys = detail::ParseSort(sort, d.Resolver());
    d.sort = std::string(sort);
    d.Rebuild();
}

com::Ptr<Recordset> Recordset::Clone(int lockType) {
    auto& d = *d_;
    d.CheckOpen();
    auto c = com::New<Recordset>();
    auto& e = *c->d_;
    e.store = d.store;
    e.open = true;
    e.cursorType = d.cursorType;
    e.cursorLocation = d.cursorLocation;
    e.lockType = lockType == adLockUnspecified ? d.lockType : lockType;
    e.filter = d.filter;
    if (d.filterExpr) e.filterExpr = detail::Criteria::Parse(d.filter.ToString(), e.Resolver());
    e.sort = d.sort;
    e.sortKeys = d.sortKeys;
    e.Rebuild();
    return c;
}

com::Ptr<Connection> Recordset::ActiveConnection() const { return d_->store->connection; }

void Recordset::SetActiveConnection(const vb::Variant& connection) {
    auto& d = *d_;
    d.store->connection = ConnectionOf(connection);
    if (d.store->connection) d.cursorLocation = d.store->connection->CursorLocation();
}

int Recordset::CursorLocation() const { return d_->cursorLocation; }
void Recordset::SetCursorLocation(int location) { d_->cursorLocation = location; }
int Recordset::CursorType() const { return d_->cursorType; }

void Recordset::SetCursorType(int type) {
    if (d_->open) detail::RaiseOpen(kSource);
    d_->cursorType = type;
}

int Recordset::LockType() const { return d_->lockType; }

void Recordset::SetLockType(int type) {
    if (d_->open) detail::RaiseOpen(kSource);
    d_->lockType = type;
}

const std::string& Recordset::Source() const { return d_->store->source; }

int Recordset::EditMode() const {
    d_->CheckOpen();
    return d_->editMode;
}

namespace {

// Assigns fields given as one name (or index) and one value, or as arrays of both.
void AssignFields(RecordsetData& d, const vb::Variant& fieldList, const vb::Variant& values) {
    auto index = [&](const vb::Variant& f) {
        const int i = f.IsString() ? d.store->IndexOf(f.RawString()) : int(f.ToLong());
        d.CheckField(i);
        return i;
    };
    if (fieldList.IsArray()) {
        const auto& names = fieldList.RawArray().items();
        if (!values.IsArray() || values.RawArray().size() != names.size()) BadArgument("field list and values");
        const auto& vals = values.RawArray().items();
        for (size_t k = 0; k < names.size(); ++k) d.SetValue(index(names[k]), vals[k]);
    } else {
        d.SetValue(index(fieldList), values);
    }
}

}  // namespace

void Recordset::AddNew(const vb::Variant& fieldList, const vb::Variant& values) {
    d_->AddNew();
    if (!fieldList.IsMissing()) {
        AssignFields(*d_, fieldList, values);
        d_->Update();
    }
}

void Recordset::Update(const vb::Variant& fieldList, const vb::Variant& values) {
    d_->CheckOpen();
    if (!fieldList.IsMissing()) AssignFields(*d_, fieldList, values);
    d_->Update();
}

void Recordset::CancelUpdate() { d_->CancelUpdate(); }

void Recordset::Delete(int affect) {
    if (affect != adAffectCurrent)
        vb::Raise(adErrFeatureNotAvailable, "ADODB.Recordset", "Only the current record can be deleted.");
    d_->Delete();
}

void Recordset::UpdateBatch(int affect) {
    if (affect != adAffectAll)
        vb::Raise(adErrFeatureNotAvailable, "ADODB.Recordset", "UpdateBatch saves all pending records.");
    d_->UpdateBatch();
}

// ---------------------------------------------------------------- late binding

namespace {

using Rs = Recordset;
using V = vb::Variant;

V Vv(bool b) { return V(b); }

}  // namespace

const com::Members* Recordset::GetMembers() const {
    static const com::Members m = com::MakeMembers<Recordset>({
        {"Fields", com::PropGet | com::Default,
         [](Rs& r, com::Args& a) -> V { return a.IsMissing(0) ? V(r.Fields()) : V(r.Fields()->Item(a[0])); }},
        {"Fields", com::PropLet,
         [](Rs& r, com::Args& a) -> V { r.Fields()->Item(a[0])->SetValue(a.Value()); return {}; }},
        {"Open", com::Method,
         [](Rs& r, com::Args& a) -> V {
             r.Open(a.Opt(0, V::Missing()), a.Opt(1, V::Missing()), int(a.Opt(2, int(adOpenUnspecified)).ToLong()),
                    int(a.Opt(3, int(adLockUnspecified)).ToLong()), int(a.Opt(4, int(adCmdUnspecified)).ToLong()));
             return {};
         }},
        {"Close", com::Method, [](Rs& r, com::Args&) -> V { r.Close(); return {}; }},
        {"State", com::PropGet, [](Rs& r, com::Args&) -> V { return r.State(); }},
        {"EOF", com::PropGet, [](Rs& r, com::Args&) -> V { return Vv(r.Eof()); }},
        {"BOF", com::PropGet, [](Rs& r, com::Args&) -> V { return Vv(r.Bof()); }},
        {"RecordCount", com::PropGet, [](Rs& r, com::Args&) -> V { return int(r.RecordCount()); }},
        {"AbsolutePosition", com::PropGet, [](Rs& r, com::Args&) -> V { return int(r.AbsolutePosition()); }},
        {"AbsolutePosition", com::PropLet,
         [](Rs& r, com::Args& a) -> V { r.SetAbsolutePosition(a.Value().ToLong()); return {}; }},
        {"Bookmark", com::PropGet, [](Rs& r, com::Args&) -> V { return r.Bookmark(); }},
        {"Bookmark", com::PropLet, [](Rs& r, com::Args& a) -> V { r.SetBookmark(a.Value()); return {}; }},
        {"MoveFirst", com::Method, [](Rs& r, com::Args&) -> V { r.MoveFirst(); return {}; }},
        {"MoveLast", com::Method, [](Rs& r, com::Args&) -> V { r.MoveLast(); return {}; }},
        {"MoveNext", com::Method, [](Rs& r, com::Args&) -> V { r.MoveNext(); return {}; }},
        {"MovePrevious", com::Method, [](Rs& r, com::Args&) -> V { r.MovePrevious(); return {}; }},
        {"Move", com::Method,
         [](Rs& r, com::Args& a) -> V { r.Move(a[0].ToLong(), a.Opt(1, V::Missing())); return {}; }},
        {"Filter", com::PropGet, [](Rs& r, com::Args&) -> V { return r.Filter(); }},
        {"Filter", com::PropLet, [](Rs& r, com::Args& a) -> V { r.SetFilter(a.Value()); return {}; }},
        {"Find", com::Method,
         [](Rs& r, com::Args& a) -> V {
             r.Find(a[0].ToString(), a.Opt(1, 0).ToLong(), int(a.Opt(2, int(adSearchForward)).ToLong()),
                    a.Opt(3, V::Missing()));
             return {};
         }},
        {"Sort", com::PropGet, [](Rs& r, com::Args&) -> V { return r.Sort(); }},
        {"Sort", com::PropLet, [](Rs& r, com::Args& a) -> V { r.SetSort(a.Value().ToString()); return {}; }},
        {"Clone", com::Method,
         [](Rs& r, com::Args& a) -> V { return r.Clone(int(a.Opt(0, int(adLockUnspecified)).ToLong())); }},
        {"NextRecordset", com::Method,
         [](Rs& r, com::Args&) -> V {
             auto next = r.NextRecordset();
             return next ? V(next) : V::Nothing();
         }},
        {"ActiveConnection", com::PropGet,
         [](Rs& r, com::Args&) -> V {
             auto c = r.ActiveConnection();
             return c ? V(c) : V::Nothing();
         }},
        {"ActiveConnection", com::PropLet | com::PropSet,
         [](Rs& r, com::Args& a) -> V { r.SetActiveConnection(a.Value()); return {}; }},
        {"CursorLocation", com::PropGet, [](Rs& r, com::Args&) -> V { return r.CursorLocation(); }},
        {"CursorLocation", com::PropLet,
         [](Rs& r, com::Args& a) -> V { r.SetCursorLocation(int(a.Value().ToLong())); return {}; }},
        {"CursorType", com::PropGet, [](Rs& r, com::Args&) -> V { return r.CursorType(); }},
        {"CursorType", com::PropLet,
         [](Rs& r, com::Args& a) -> V { r.SetCursorType(int(a.Value().ToLong())); return {}; }},
        {"LockType", com::PropGet, [](Rs& r, com::Args&) -> V { return r.LockType(); }},
        {"LockType", com::PropLet,
         [](Rs& r, com::Args& a) -> V { r.SetLockType(int(a.Value().ToLong())); return {}; }},
        {"Source", com::PropGet, [](Rs& r, com::Args&) -> V { return r.Source(); }},
        {"EditMode", com::PropGet, [](Rs& r, com::Args&) -> V { return r.EditMode(); }},
        {"AddNew", com::Method,
         [](Rs& r, com::Args& a) -> V { r.AddNew(a.Opt(0, V::Missing()), a.Opt(1, V::Missing())); return {}; }},
        {"Update", com::Method,
         [](Rs& r, com::Args& a) -> V { r.Update(a.Opt(0, V::Missing()), a.Opt(1, V::Missing())); return {}; }},
        {"CancelUpdate", com::Method, [](Rs& r, com::Args&) -> V { r.CancelUpdate(); return {}; }},
        {"Delete", com::Method,
         [](Rs& r, com::Args& a) -> V { r.Delete(int(a.Opt(0, int(adAffectCurrent)).ToLong())); return {}; }},
        {"UpdateBatch", com::Method,
         [](Rs& r, com::Args& a) -> V { r.UpdateBatch(int(a.Opt(0, int(adAffectAll)).ToLong())); return {}; }},
    });
    return &m;
}

}  // namespace ado
