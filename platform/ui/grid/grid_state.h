#pragma once
// The grid's own state, shared by the control, its member objects and its
// printer. Rows and columns count from 1 as the grid's callers number them;
// column 0 is the row-header column.
#include <array>
#include <cstdint>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/com/object.h"
#include "platform/ui/grid/grid_util.h"

namespace ui::grid {

// Face switches.
enum FaceSwitch : int {
    kSwitchWidthWarning = 8,     // the owner's width warning; a number wider than its cell always shows as "###"
    kSwitchUserResize = 16,      // columns can be widened by dragging their border in the fixed rows
    kSwitchWordWrap = 32,        // cell texts wrap inside their cell
    kSwitchRowHeader = 128,      // the row-header column 0 is shown
    kSwitchRowSelect = 512,      // a click selects the whole row
};

// Column switches.
enum ColumnSwitch : int { kColHidden = 16, kColLocked = 32 };

// Column alignment.
enum ColumnAlign : int { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

// Selection modes: none, one row, several rows by toggling clicks, several
// rows with Ctrl and Shift.
enum SelectionMode : int { kSelectNone = 0, kSelectSingle = 1, kSelectToggle = 2, kSelectExtended = 3 };

// Selection switch: the current cell gets a focus frame.
constexpr int kSelSwitchFocusFrame = 6;

// Face state values read by the owner's click handlers.
enum FaceState : int { kStateNormal = 0, kStateResizing = 1, kStateOutside = 2 };

struct ColumnState {
    int align = kAlignLeft;
    int32_t backColor = -1;     // -1: the row's colour
    int widthTwips = 1000;
    QHash<int, bool> switches;
    bool Hidden() const { return switches.value(kColHidden); }
    bool Locked() const { return switches.value(kColLocked); }
};

struct RowFlags {
    bool hideBaseLine = false;      // no line below the row
    bool forcePageBreak = false;    // the printed page ends after the row
};

// One answered row: its cells from column 1 on and its colour.
struct RowData {
    // The answer as given, cells ended by "|", split only when a cell is read:
    // one text per row instead of one per cell.
    QString text;
    QStringList cells;              // once a cell is set on its own (set): the cells one by one
    QString head;                   // column 0
    int32_t color = Rgb(255, 255, 255);
    bool set = false;               // texts set by the owner: kept, as they cannot be asked again

    // The text of column col: the head at 0, else the body cell.
    QString Text(int col) const { return col == 0 ? head : Cell(col); }
    // The text of body column col (1-based); empty past the last cell.
    QString Cell(int col) const {
        if (set) return col - 1 < cells.size() ? cells.at(col - 1) : QString();
        qsizetype from = 0;
        for (int c = 1; c < col; ++c) {
            from = text.indexOf(QLatin1Char('|'), from);
            if (from < 0) return {};
            ++from;
        }
        if (from >= text.size()) return {};
        const qsizetype end = text.indexOf(QLatin1Char('|'), from);
        return end < 0 ? text.mid(from) : text.mid(from, end - from);
    }
    // Marks the row as set by the owner, its cells held one by one.
    void Keep() {
        if (set) return;
        cells = SplitRowText(text);
        text.clear();
        set = true;
    }
    void SetCell(int col, const QString& value) {
        Keep();
        while (cells.size() < col) cells.append(QString());
        cells[col - 1] = value;
    }
};

// The answered rows. A grid asked for every row holds them in a plain array
// indexed by row (Reserve); rows outside it go in a hash, which a large grid
// trims to the rows near its view.
class RowCache {
public:
    // Room for rows 1..rows in the array; forgets every row held.
    void Reserve(int rows) {
        hash_.clear();
        denseCount_ = 0;
        dense_.clear();
        dense_.resize(size_t(rows) + 1);
        has_.assign(size_t(rows) + 1, 0);
    }
    void clear() {
        dense_.clear();
        dense_.shrink_to_fit();
        has_.clear();
        has_.shrink_to_fit();
        denseCount_ = 0;
        hash_.clear();
    }
    int size() const { return denseCount_ + int(hash_.size()); }
    bool contains(int row) const { return Find(row) != nullptr; }
    const RowData* Find(int row) const {
        if (Dense(row)) return has_[size_t(row)] ? &dense_[size_t(row)] : nullptr;
        auto it = hash_.constFind(row);
        return it == hash_.constEnd() ? nullptr : &*it;
    }
    // A copy of the row, or an empty row.
    RowData value(int row) const {
        const RowData* d = Find(row);
        return d ? *d : RowData();
    }
    // The row, made empty when it is not held.
    RowData& operator[](int row) {
        if (!Dense(row)) return hash_[row];
        if (!has_[size_t(row)]) {
            has_[size_t(row)] = 1;
            ++denseCount_;
        }
        return dense_[size_t(row)];
    }
    void Put(int row, RowData&& data) { (*this)[row] = std::move(data); }
    // Lets go of the rows keep(row, data) does not keep.
    template <class Keep>
    void EraseUnless(const Keep& keep) {
        for (size_t r = 0; r < has_.size(); ++r) {
            if (has_[r] && !keep(int(r), dense_[r])) {
                dense_[r] = RowData();
                has_[r] = 0;
                --denseCount_;
            }
        }
        for (auto it = hash_.begin(); it != hash_.end();) it = keep(it.key(), *it) ? std::next(it) : hash_.erase(it);
    }

private:
    bool Dense(int row) const { return row >= 0 && size_t(row) < has_.size(); }
    std::vector<RowData> dense_;
    std::vector<uint8_t> has_;
    int denseCount_ = 0;
    QHash<int, RowData> hash_;
};

struct MergeRange {
    int row1, col1, row2, col2;
    bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
};

// A member object that the grid keeps (Face, Merge, Selection): it lets go
// of the grid when the grid ends, and then fails cleanly.
class KeptPart : public com::Object {
public:
    virtual void Orphan() = 0;
};

struct GridState {
    int rows = 0;
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    int32_t backColor = Rgb(255, 255, 255);       // the cells' own background
    int32_t frameColor = Rgb(162, 162, 162);      // lines of the fixed rows
    int32_t fixedBackColor = Rgb(236, 233, 216);  // background of the fixed rows
    int rowHeightTwips = 285;
    int gridLineWidth = 1;
    int32_t gridLineColor = Rgb(212, 208, 200);
    QHash<int, bool> faceSwitches;
    int state = kStateNormal;

    std::vector<ColumnState> columns{1};  // 0..cols
    QHash<int, RowFlags> rowFlags;
    RowCache cache;
    std::vector<MergeRange> merges;

    int currentRow = 0;
    int currentCol = 0;
    int anchorRow = 0;
    std::vector<int> selected;            // in selection order
    QSet<int> selectedSet;
    int selMode = kSelectExtended;
    int32_t selBackColor = Rgb(10, 36, 106);
    int32_t selForeColor = Rgb(255, 255, 255);
    QHash<int, bool> selSwitches{{kSelSwitchFocusFrame, true}};

    // Face, Merge and Selection, made on first use.
    std::array<com::Ptr<KeptPart>, 3> parts;

    bool FaceSwitch(int flag) const { return faceSwitches.value(flag); }
    const ColumnState& Column(int c) const {
        static const ColumnState none;
        return c >= 0 && c < int(columns.size()) ? columns[size_t(c)] : none;
    }
    bool ColumnShown(int c) const {
        if (c == 0) return FaceSwitch(kSwitchRowHeader);
        return c >= 1 && c <= cols && !Column(c).Hidden();
    }
    RowFlags Flags(int r) const { return rowFlags.value(r); }
    // The answered text of a cell; empty while the row has not been answered.
    QString CellText(int row, int col) const {
        const RowData* d = cache.Find(row);
        return d ? d->Text(col) : QString();
    }
    const MergeRange* MergeAt(int r, int c) const {
        for (const auto& m : merges)
            if (m.Contains(r, c)) return &m;
        return nullptr;
    }
    bool Selected(int r) const { return selectedSet.contains(r); }
};

}  // namespace ui::grid
