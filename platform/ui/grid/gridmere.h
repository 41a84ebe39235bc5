#pragma once
// GRIDMERELib.Gridmere: the report grid. It holds no data of its own: it asks
// its owner for the text of each row through its GetRowText event and keeps
// the answers until the next refresh. Fixed header rows, frozen columns,
// merged header cells, row selection in selection order, and printing with
// ten header and ten footer slots (Printer).
//
// Late-bound members (rows and columns count from 1; column 0 is the
// row-header column, shown with Face.Switch(128)):
//   Face: Rows, Cols, FixedRows, FixedCols (frozen columns), BackColor (the
//     cells' background), FrameColor (lines of the fixed rows), FixedBackColor,
//     RowHeight (twips), GridLineWidth, GridLineColor, Switch(flag) (8 width
//     warning, 16 columns resizable by the user, 32 word wrap, 128 row-header
//     column, 512 row selection), State (1 while a column border is dragged,
//     2 after a press outside the rows), Refresh (asks every row again),
//     ForceRefresh (the same, painted at once), ResetColIndex.
//   Col(n): Align (0 left, 1 right, 2 centre), BackColor, Width (twips),
//     Switch(flag) (16 hidden, 32 locked: not resizable).
//   Row(n): HideBaseLine, ForcePageBreak (the printed page ends after it).
//   Cell(r, c): Text.   Merge: MergeCell(r1, c1, r2, c2), UnMergeAll.
//   Selection: Row (current row), Col, Rows (array from 0 of the selected rows
//     in selection order), Count, Mode (0 none, 1 single, 2 toggle, 3 with
//     Ctrl/Shift), BackColor, ForeColor, Switch(6) (focus frame), Clear.
//   Font, Printer (see grid_print.h), BackColor (the area beyond the cells),
//   Refresh (repaints; rows already answered are not asked again), and the
//   members every control on a form has (Left, Top, Width, Height, Visible ...).
// Events (the typed handler first, then the sinks by name):
//   GetRowText(Row, Text&, Color&, Reserved&)   the owner answers "a|b|c|"
//   Click and DblClick on the cells (any button); on a form also the
//   events every control raises (MouseDown, KeyPress ...)
//   Notify(Kind, Name, Value1, Value2, Answer&): kind 1 "ColWidthChanged"
//     (column, width); kind 3 "CustomKey" (keyword, first data row of the
//     page), "HeadFoot_Keyword", "HeadFoot_Close"; kind 5 "Paging_OK",
//     "Prev" and "Next" (page: the brought-forward and carried-forward
//     lines), "Print_Page" (page).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/com/object.h"
#include "platform/ui/control.h"

class QTableView;
class QWidget;

namespace ui {

namespace grid {
struct GridState;
struct ColumnState;
struct RowData;
class GridPrinter;
}  // namespace grid
namespace small {
class StdFont;
}

// The grid is a control of the forms layer: placed on a form with
// Form::Add<Gridmere>, or used on its own through Widget().
class Gridmere : public Control {
    COM_DECLARE_MEMBERS(Gridmere)
public:
    static constexpr const char* kProgID = "GRIDMERELib.Gridmere";
    static constexpr const char* kRowTextEvent = "GetRowText";
    static constexpr const char* kNotifyEvent = "Notify";
    // Up to this many rows a refresh asks every row, in ascending order; a
    // larger grid asks only the rows it paints (and prints).
    static constexpr int kEagerRowLimit = 50000;
    // Rows whose answers a larger grid keeps before it lets go of those far from view.
    static constexpr int kCachedRows = 2048;

    Gridmere();
    ~Gridmere() override;

    // The grid's window; it moves onto a form when the grid is placed there.
    QWidget* Widget() const;

    // The grid's own events (see above).
    Event<int, std::string&, int32_t&> GetRowText;   // Row, Text, Color
    Event<int, const std::string&, const com::Variant&, const com::Variant&, com::Variant&> Notify;

    grid::GridState& State();
    const grid::GridState& State() const;

    // Layout.
    void SetRows(int n);
    void SetCols(int n);
    void SetFixedRows(int n);
    void SetFixedCols(int n);
    void SetFaceSwitch(int flag, bool on);
    void SetRowHeightTwips(int twips);
    void SetGridLineWidth(int width);
    void SetColors(int32_t back, int32_t frame, int32_t fixedBack, int32_t gridLine);
    void SetControlBackColor(int32_t color);
    int32_t ControlBackColor() const;
    void ChangeColumn(int col, const std::function<void(grid::ColumnState&)>& change);
    void SetRowFlag(int row, bool pageBreak, bool on);
    void MergeCells(int row1, int col1, int row2, int col2);
    void UnMergeAll();
    void ResetColIndex();

    // Rows.
    void RefreshRows();              // asks every row again (Face.Refresh)
    void ForceRefresh();             // the same, painted at once
    // The control's Refresh: repaints; rows already answered are not asked again.
    void Refresh();
    void EnsureRows(int first, int last);   // asks the rows not yet answered, ascending
    // The row as held, or the owner's answer without keeping it: printing a
    // grid too large to hold walks its rows with this.
    grid::RowData PeekRow(int row);
    QString CellText(int row, int col);     // asks the row when it has not been answered
    void SetCellText(int row, int col, const QString& text);

    // Selection.
    void SetCurrentRow(int row);
    void SetCurrentCol(int col);
    std::vector<int> SelectedRows() const;
    void ClearSelection();
    void SetSelectionMode(int mode);
    void SetSelectionColors(int32_t back, int32_t fore);
    void SetSelectionSwitch(int flag, bool on);

    small::StdFont& Font();
    grid::GridPrinter& Printer();

    // Raises Notify and returns the answer (as the caller passed it when the
    // owner gives none).
    com::Variant RaiseNotify(int kind, const std::string& name, const com::Variant& value1,
                        const com::Variant& value2, com::Variant answer = com::Variant());

    // The grid's parts, for the printer and for programs that drive it.
    QTableView* BodyView() const;
    int RowHeightPixels() const;
    // The first and last grid rows of the body that are on screen (0, -1 for none).
    std::pair<int, int> VisibleBodyRows() const;
    bool Asking() const;

    struct Impl;   // the control's inner working

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace ui
