#pragma once
// FPSpread.vaSpread: the spreadsheet grid of the keyword filter dialog and the
// report maintenance dialog. It holds its cells; row 0 holds the column
// headers and column 0 the row headers.
//
// Late-bound members:
//   MaxRows, MaxCols; Row, Col (the cell, or with -1 the whole column, row or
//   sheet, that Text, Value, CellType, TypeFloatDecimalPlaces, Lock,
//   ColHidden and RowHidden act on); ActiveRow, ActiveCol, SetActiveCell(col,
//   row); GetText(col, row, Var&), SetText(col, row, value); Text, Value;
//   CellType (CellTypeText 0, CellTypeDate 1 "yyyy-mm-dd", CellTypeFloat 2,
//   CellTypeInteger 3, CellTypeCheckBox 4 "1"/"0"); TypeFloatDecimalPlaces;
//   Lock; ColHidden, RowHidden; ColWidth(col) (characters), RowHeight(row)
//   (points), ColWidthToTwips(width, Twips&), RowHeightToTwips(row, height,
//   Twips&), TwipsToColWidth(twips, Width&), TwipsToRowHeight(row, twips,
//   Height&); DeleteRows(row, count); DisplayRowHeaders, DisplayColHeaders;
//   OperationMode (0 normal, 1 read only, 2 whole rows selected); the look:
//   GridColor, ShadowColor (header background), ShadowDark (header lines),
//   SelBackColor, GrayAreaBackColor (beyond the cells), ScrollBars (0 none,
//   1 across, 2 down, 3 both), UserResize (0 none, 1 columns, 2 rows, 3
//   both), BorderStyle (0 none, 1 single); and the members every control on
//   a form has (Left, Top, Width, Height, Visible, Enabled ...).
// Events (the typed handler first, then the sinks by name): LeaveCell(Col,
//   Row, NewCol, NewRow, Cancel&), Change(Col, Row) after the user changed a
//   cell, ButtonClicked(Col, Row, ButtonDown) for a check box; on a form also
//   the events every control raises (KeyDown(KeyCode&, Shift) ...).
#include <memory>

#include <QString>

#include "platform/com/object.h"
#include "platform/ui/control.h"

class QTableView;
class QWidget;

namespace ui {

// The sheet is a control of the forms layer: placed on a form with
// Form::Add<vaSpread>, or used on its own through View().
class vaSpread : public Control {
    COM_DECLARE_MEMBERS(vaSpread)
public:
    static constexpr const char* kProgID = "FPSpread.vaSpread";
    enum CellType : int {
        CellTypeText = 0,
        CellTypeDate = 1,
        CellTypeFloat = 2,
        CellTypeInteger = 3,
        CellTypeCheckBox = 4,
    };

    vaSpread();
    ~vaSpread() override;

    Event<int, int, int, int, bool&> LeaveCell;   // Col, Row, NewCol, NewRow, Cancel
    Event<int, int> Change;                       // Col, Row
    Event<int, int, int> ButtonClicked;           // Col, Row, ButtonDown

    int MaxRows() const;
    int MaxCols() const;
    void SetMaxRows(int n);
    void SetMaxCols(int n);
    // The addressed cell or block (-1: every row or column).
    void SetAddress(int col, int row);
    int AddressCol() const;
    int AddressRow() const;

    QString Text(int col, int row) const;
    // Sets a cell as code does: the text is brought to the cell's type; no
    // Change event. Rows past MaxRows are added.
    void SetText(int col, int row, const QString& text);
    // The cell as the user edits it: the text is brought to the cell's type
    // and Change is raised.
    void UserEdit(int col, int row, const QString& text);
    int CellTypeAt(int col, int row) const;
    void SetCellType(int type);               // on the addressed block
    void SetDecimals(int places);             // on the addressed block
    int DecimalsAt(int col, int row) const;
    void SetLock(bool on);                    // on the addressed block
    bool LockedAt(int col, int row) const;
    void SetColHidden(bool on);               // the addressed column(s)
    void SetRowHidden(bool on);               // the addressed row(s)
    bool ColHidden(int col) const;
    bool RowHidden(int row) const;
    double ColWidth(int col) const;
    void SetColWidth(int col, double chars);
    double RowHeight(int row) const;
    void SetRowHeight(int row, double points);
    int ColWidthPixels(double chars) const;
    void DeleteRows(int row, int count);

    int ActiveCol() const;
    int ActiveRow() const;
    void SetActiveCell(int col, int row);

    // The sheet's window (nullptr once its form has gone).
    QTableView* View() const;

    struct Impl;   // the control's inner working

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace ui
