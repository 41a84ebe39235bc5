/*
 * Implements an editable sheet of typed cells on top of a Qt table view. Impl holds the texts,
 * sizes and settings; the model reads them for the view, and the delegate supplies the editors and
 * draws the grid lines. A program first sets Row and Col, then reads or sets properties of the
 * cell or block they address. Text set by the program is normalised, stored and reported to the
 * view, while text typed by the user takes the same steps through UserEdit and also raises Change.
 * The sheet counts from 1, with 0 for the headers, whereas Qt's indexes start at 0.
 */
#include "platform/ui/grid/spread.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/grid/grid_util.h"
#include "platform/ui/qt_detail.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui {

namespace {

// The variable itself is not used. Initialising it runs the registration during static
// initialisation, so that the class can be created by its program id without a call from
// elsewhere.
[[maybe_unused]] const bool registered = [] {
    com::RegisterClass(vaSpread::kProgID, [] { return com::Ptr<com::Object>(com::New<vaSpread>()); });
    return true;
}();

// Settings that a cell, a column or the whole sheet may carry; -1 is unset.
struct Props {
    int type = -1;
    int decimals = -1;
    // Unset has to differ from 0, which is a setting of its own: a cell unlocked with 0 after its
    // column was locked stays open to the user, while one at -1 follows the column.
    int lock = -1;
};

struct Cell {
    QString text;
    Props p;
};

// Names columns A to Z, then AA, AB and so on. There is no digit for zero, hence the c - 1: for
// 28, 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A, making "AB". For 0 the result is empty.
QString ColumnLetters(int c) {
    QString s;
    for (; c > 0; c = (c - 1) / 26) s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// The text a cell of a type keeps for what was typed or set: numbers and
// dates in one form, anything that is not one of them left out.
QString Normalise(int type, int decimals, const QString& in) {
    // The trimmed copy serves the typed cells. Plain text is returned from the untouched input, so
    // its leading and trailing spaces stay.
    const QString t = in.trimmed();
    switch (type) {
    case vaSpread::CellTypeFloat: {
        if (t.isEmpty()) return {};
        bool ok = false;
        // Commas are dropped as thousands separators before reading: with two decimals "1,234.5"
        // is kept as "1234.50". Text that is no number becomes empty; the former value is not
        // kept.
        const double v = QString(t).remove(u',').toDouble(&ok);
        return ok ? QString::number(v, 'f', decimals) : QString();
    }
    case vaSpread::CellTypeInteger: {
        if (t.isEmpty()) return {};
        bool ok = false;
        const double v = QString(t).remove(u',').toDouble(&ok);
        // Holds the value within 2147483647 either way, so that it fits a 32-bit integer. A
        // fraction is rounded and not refused: "12.6" becomes "13".
        if (!ok || std::abs(v) > 2147483647.0) return {};
        return QString::number(qRound64(v));
    }
    case vaSpread::CellTypeDate: {
        if (t.isEmpty()) return {};
        // The first pattern that gives a real date wins, and the result is written in one form:
        // "2001/3/5" fails the patterns with two-digit months and matches "yyyy/M/d", giving
        // "2001-03-05". The editor reads dates back in that form.
        for (const char* f : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(f));
            if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
        }
        return {};
    }
    case vaSpread::CellTypeCheckBox:
        // Accepts -1 as well, the number VB uses for True. Anything else, empty text included,
        // becomes "0".
        return t == u"1" || t == u"-1" || t.compare(u"True", Qt::CaseInsensitive) == 0 ? QStringLiteral("1")
                                                                                       : QStringLiteral("0");
    default: return in;
    }
}

class SpreadModel;

}  // namespace

struct vaSpread::Impl {
    vaSpread* q;
    int maxRows = 100;
    int maxCols = 26;
    std::vector<std::vector<Cell>> cells;   // [row][col], 0..maxRows x 0..maxCols
    std::vector<Props> colProps;
    Props sheet;
    std::vector<double> colWidth;           // characters; column 0 is the row-header column
    std::vector<double> rowHeight;          // points; row 0 is the header row
    std::vector<bool> colHidden;
    std::vector<bool> rowHidden;
    double defaultColWidth = 9;
    double defaultRowHeight = 12;
    // The properties act on this address. -1 in row stands for a whole column, -1 in col for a
    // whole row, and -1 in both for the sheet. It is separate from the active cell, which the user
    // moves.
    int row = 1, col = 1;                   // the addressed cell or block
    int activeRow = 1, activeCol = 1;
    bool displayRowHeaders = true, displayColHeaders = true;
    // 1 makes the sheet read-only to the user and 2 selects whole rows.
    int opMode = 0;
    // scrollBars and userResize are two bits each: 1 for the horizontal bar or the columns, 2 for
    // the vertical bar or the rows. 3 turns both on.
    int scrollBars = 3, userResize = 3, borderStyle = 1;
    int32_t gridColor = grid::Rgb(192, 192, 192);
    int32_t shadowColor = grid::Rgb(236, 233, 216);
    int32_t shadowDark = grid::Rgb(160, 160, 160);
    int32_t selBackColor = grid::Rgb(49, 106, 197);
    int32_t grayArea = grid::Rgb(192, 192, 192);
    // Deleted together with the view, and unlike the QPointer below it does not turn null by
    // itself. Test Live() before using it.
    SpreadModel* model = nullptr;       // a child of the view
    QPointer<QTableView> view;          // the sheet's window, gone with its form
    // Kept so that the destructor can cut them: their handlers hold a bare pointer to this Impl,
    // and the view can live longer.
    std::vector<QMetaObject::Connection> links;
    // While set, the handlers ignore what the view signals. Without it, applying a size would
    // write the rounded pixels back over the stored size, and moving the current cell would raise
    // LeaveCell.
    bool applying = false;       // our own changes to the view
    // Set during a model reset, in which Qt drops the current cell and Resize sets it again.
    // Neither is a move by the user, so LeaveCell must stay quiet.
    bool resetting = false;

    explicit Impl(vaSpread* owner) : q(owner) {}
    bool Live() const { return !view.isNull(); }
    void Changed(int c, int r);
    void ChangedAll();

    // Takes the column first although the storage is [row][col]. Nothing is checked here; callers
    // make sure of the range, mostly with Valid.
    Cell& At(int c, int r) { return cells[size_t(r)][size_t(c)]; }
    const Cell& At(int c, int r) const { return cells[size_t(r)][size_t(c)]; }
    bool Valid(int c, int r) const { return c >= 0 && c <= maxCols && r >= 0 && r <= maxRows; }
    // Looks for a setting in the cell, then its column, then the sheet, and falls back to def.
    // With a sheet of 2 decimals and a column of 4, a cell at -1 shows 4 and a cell set to 0 shows
    // 0. An address with row -1 skips the cell step and gives the column's setting.
    int Eff(int c, int r, int Props::*f, int def) const {
        if (Valid(c, r) && At(c, r).p.*f >= 0) return At(c, r).p.*f;
        if (c >= 0 && c <= maxCols && colProps[size_t(c)].*f >= 0) return colProps[size_t(c)].*f;
        return sheet.*f >= 0 ? sheet.*f : def;
    }
    int Type(int c, int r) const { return Eff(c, r, &Props::type, vaSpread::CellTypeText); }
    int Decimals(int c, int r) const { return Eff(c, r, &Props::decimals, 2); }
    void Allocate(int rows, int cols);
    void Resize(int rows, int cols);
    void SetBlock(int Props::*f, int value);
    void ApplyLook();
    void ApplySizes();
    double CharWidth() const;
    // A point is 20 twips, so the default 12 points are 240 twips, or 16 pixels at 96 dpi. The
    // result is at least 1, even for a height of 0.
    int RowPixels(double points) const { return std::max(1, TwipsToPixelsY(points * 20)); }
    void RaiseLeaveCell(const QModelIndex& from, const QModelIndex& to);
};

namespace {

// Keeps no data: it answers the view from Impl and adds 1 to Qt's row and column to reach the
// cell. Row 0 and column 0 of the sheet reach the view as header data and not as cells.
class SpreadModel : public QAbstractTableModel {
public:
    explicit SpreadModel(vaSpread::Impl* d) : d_(d) {}
    // A valid parent means a question about the children of a cell. A table has none, so the
    // answer must be 0.
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : d_->maxRows; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : d_->maxCols; }
    QVariant data(const QModelIndex& i, int role) const override {
        const int c = i.column() + 1, r = i.row() + 1;
        const int type = d_->Type(c, r);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // A check box gives no text, or the view would write its "1" or "0" beside the box.
            if (type == vaSpread::CellTypeCheckBox) return {};
            return d_->At(c, r).text;
        case Qt::CheckStateRole:
            if (type != vaSpread::CellTypeCheckBox) return {};
            return d_->At(c, r).text == u"1" ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (type == vaSpread::CellTypeFloat || type == vaSpread::CellTypeInteger)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // Needed because ApplyLook uses the palette's Base colour for the grey area beyond the
        // cells; without this the cells would turn grey too.
        case Qt::BackgroundRole: return QColor(Qt::white);
        default: return {};
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) {
            const QString& t = d_->At(s + 1, 0).text;
            return t.isEmpty() ? ColumnLetters(s + 1) : t;
        }
        const QString& t = d_->At(0, s + 1).text;
        return t.isEmpty() ? QString::number(s + 1) : t;
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int c = i.column() + 1, r = i.row() + 1;
        // The lock and the read-only mode bind the user only. SetText does not look at them, so a
        // program can still fill locked cells.
        if (d_->opMode == 1 || d_->Eff(c, r, &Props::lock, 0) == 1) return f;
        // A check box is toggled in place and is not editable, so no editor opens for it.
        return f | (d_->Type(c, r) == vaSpread::CellTypeCheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        const int c = i.column() + 1, r = i.row() + 1;
        if (role == Qt::CheckStateRole) {
            const bool on = v.toInt() == Qt::Checked;
            // A click on a check box does not pass through UserEdit. The new text is stored and
            // the view told before the events go out, so a handler that reads the cell finds the
            // new state. ButtonClicked comes first, then Change.
            d_->At(c, r).text = on ? QStringLiteral("1") : QStringLiteral("0");
            Changed(i);
            vaSpread* q = d_->q;
            int col = c, row = r, down = on ? 1 : 0;
            small::GuardEvent([&] {
                q->Fire(q->ButtonClicked, "ButtonClicked", col, row, down);
                q->Fire(q->Change, "Change", col, row);
            });
            return true;
        }
        if (role != Qt::EditRole) return false;
        // Text from an editor goes to UserEdit, which normalises it and raises Change when the
        // stored text differs. The answer is true even when nothing changed.
        small::GuardEvent([&] { d_->q->UserEdit(c, r, v.toString()); });
        return true;
    }
    void Changed(const QModelIndex& i) { emit dataChanged(i, i); }
    void ChangedAll() {
        // With no rows or no columns there is no last cell to name, and index() would give an
        // invalid one.
        if (rowCount({}) > 0 && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount({}) - 1));
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount({}) - 1));
    }
    // beginResetModel and endResetModel are protected in Qt; these two let Impl::Resize bracket
    // its change of the arrays.
    void Begin() { beginResetModel(); }
    void End() { endResetModel(); }

private:
    vaSpread::Impl* d_;
};

class SpreadDelegate : public QStyledItemDelegate {
public:
    SpreadDelegate(vaSpread::Impl* d, QObject* parent) : QStyledItemDelegate(parent), d_(d) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        const int c = i.column() + 1, r = i.row() + 1;
        switch (d_->Type(c, r)) {
        case vaSpread::CellTypeDate: {
            auto* e = new QDateEdit(parent);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            e->setCalendarPopup(true);
            return e;
        }
        case vaSpread::CellTypeFloat: {
            auto* e = new QLineEdit(parent);
            // The C locale fixes the decimal point as ".", which is what Normalise reads whatever
            // the user's regional settings are. The validator is a child of the editor and goes
            // with it.
            auto* v = new QDoubleValidator(e);
            v->setDecimals(d_->Decimals(c, r));
            v->setNotation(QDoubleValidator::StandardNotation);
            v->setLocale(QLocale::c());
            e->setValidator(v);
            return e;
        }
        case vaSpread::CellTypeInteger: {
            auto* e = new QLineEdit(parent);
            auto* v = new QIntValidator(e);
            v->setLocale(QLocale::c());
            e->setValidator(v);
            return e;
        }
        default: return QStyledItemDelegate::createEditor(parent, o, i);
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& i) const override {
        if (auto* e = qobject_cast<QDateEdit*>(editor)) {
            const QDate day = QDate::fromString(i.data(Qt::EditRole).toString(), QStringLiteral("yyyy-MM-dd"));
            // A QDateEdit needs a date to show, so an empty cell opens on today.
            e->setDate(day.isValid() ? day : QDate::currentDate());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* e = qobject_cast<QDateEdit*>(editor)) {
            m->setData(i, e->date().toString(QStringLiteral("yyyy-MM-dd")), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, m, i);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // The cell is painted first so that its background does not cover the lines. Each cell
        // draws its right and bottom edge, and neighbours supply the other two. The painter is
        // shared between cells, hence save and restore.
        QStyledItemDelegate::paint(p, o, i);
        p->save();
        p->setPen(detail::ToQColor(d_->gridColor));
        p->drawLine(o.rect.topRight(), o.rect.bottomRight());
        p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        p->restore();
    }

private:
    vaSpread::Impl* d_;
};

}  // namespace

void vaSpread::Impl::Allocate(int rows, int cols) {
    // One more than asked for, because index 0 holds the headers: 100 rows need 101 entries. What
    // lies within the new size keeps its contents, new columns and rows get the default sizes, and
    // what lies outside is dropped.
    cells.resize(size_t(rows) + 1);
    for (auto& r : cells) r.resize(size_t(cols) + 1);
    colProps.resize(size_t(cols) + 1);
    colWidth.resize(size_t(cols) + 1, defaultColWidth);
    colHidden.resize(size_t(cols) + 1, false);
    rowHeight.resize(size_t(rows) + 1, defaultRowHeight);
    rowHidden.resize(size_t(rows) + 1, false);
    maxRows = rows;
    maxCols = cols;
    // The upper bound is raised to 1 for an empty sheet, since std::clamp needs a low bound that
    // is not above the high one. The active cell is then still 1, 1.
    activeRow = std::clamp(activeRow, 1, std::max(1, rows));
    activeCol = std::clamp(activeCol, 1, std::max(1, cols));
}

void vaSpread::Impl::Changed(int c, int r) {
    if (Live()) model->Changed(model->index(r - 1, c - 1));
}

void vaSpread::Impl::ChangedAll() {
    if (Live()) model->ChangedAll();
}

void vaSpread::Impl::Resize(int rows, int cols) {
    if (!Live()) {
        Allocate(rows, cols);
        return;
    }
    // The arrays may change size only between Begin and End, or the view could ask for cells that
    // are gone. The reset also costs the view its section sizes and current cell, so both are set
    // again before resetting is cleared.
    resetting = true;
    model->Begin();
    Allocate(rows, cols);
    model->End();
    ApplySizes();
    if (rows > 0 && cols > 0) view->setCurrentIndex(model->index(activeRow - 1, activeCol - 1));
    resetting = false;
}

void vaSpread::Impl::SetBlock(int Props::*f, int value) {
    if (row == -1 && col == -1) {
        // Setting a wider block clears the same setting in the columns and cells below it. Eff
        // looks at the cell first, so an older cell setting would otherwise hide the new one.
        sheet.*f = value;
        for (auto& p : colProps) p.*f = -1;
        for (auto& r : cells)
            for (auto& c : r) c.p.*f = -1;
    } else if (row == -1) {
        if (col < 0 || col > maxCols) vb::Raise(vb::errSubscript);
        colProps[size_t(col)].*f = value;
        for (auto& r : cells) r[size_t(col)].p.*f = -1;
    } else if (col == -1) {
        if (row < 0 || row > maxRows) vb::Raise(vb::errSubscript);
        // Rows have no settings of their own, so the value goes into each cell of the row and
        // beats the columns. Setting a column later clears it again where the two cross, so the
        // last call wins. Columns added afterwards do not inherit it.
        for (auto& c : cells[size_t(row)]) c.p.*f = value;
    } else {
        if (!Valid(col, row)) vb::Raise(vb::errSubscript);
        At(col, row).p.*f = value;
    }
    // A new type or number of decimals changes how cells look and are edited, but texts already
    // stored are not normalised again.
    ChangedAll();
}

double vaSpread::Impl::CharWidth() const {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(9);
    // The unit of column widths is the digit 0 in the view's font, or in the same font the
    // constructor sets once the window is gone. The minimum of 1 keeps the divisions by this value
    // defined.
    return std::max(1.0, QFontMetricsF(Live() ? view->font() : f).horizontalAdvance(u'0'));
}

void vaSpread::Impl::ApplySizes() {
    if (!Live()) return;
    // The view reports each size set below as if the user had dragged it. The flag keeps those
    // reports from replacing the exact widths and heights by values recomputed from rounded
    // pixels.
    applying = true;
    for (int c = 1; c <= maxCols; ++c) {
        view->setColumnHidden(c - 1, colHidden[size_t(c)]);
        view->setColumnWidth(c - 1, q->ColWidthPixels(colWidth[size_t(c)]));
    }
    for (int r = 1; r <= maxRows; ++r) {
        view->setRowHidden(r - 1, rowHidden[size_t(r)]);
        view->setRowHeight(r - 1, RowPixels(rowHeight[size_t(r)]));
    }
    // The entries at index 0 size the headers: row 0 the column header's height, column 0 the row
    // header's width.
    view->horizontalHeader()->setFixedHeight(RowPixels(rowHeight[0]));
    view->verticalHeader()->setFixedWidth(q->ColWidthPixels(colWidth[0]));
    view->horizontalHeader()->setVisible(displayColHeaders);
    view->verticalHeader()->setVisible(displayRowHeaders);
    applying = false;
}

void vaSpread::Impl::ApplyLook() {
    if (!Live()) return;
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, detail::ToQColor(grayArea));
    pal.setColor(QPalette::Highlight, detail::ToQColor(selBackColor));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    view->setPalette(pal);
    const QString section = QStringLiteral("QHeaderView::section { background: %1; border: 0px; "
                                           "border-right: 1px solid %2; border-bottom: 1px solid %2; }")
                                .arg(detail::ToQColor(shadowColor).name(), detail::ToQColor(shadowDark).name());
    view->horizontalHeader()->setStyleSheet(section);
    view->verticalHeader()->setStyleSheet(section);
    view->setHorizontalScrollBarPolicy(scrollBars & 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(scrollBars & 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->horizontalHeader()->setSectionResizeMode(userResize & 1 ? QHeaderView::Interactive : QHeaderView::Fixed);
    view->verticalHeader()->setSectionResizeMode(userResize & 2 ? QHeaderView::Interactive : QHeaderView::Fixed);
    view->setFrameShape(borderStyle ? QFrame::Box : QFrame::NoFrame);
    view->setSelectionBehavior(opMode == 2 ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Read-only mode is also enforced by the model's flags; here it keeps keys and double clicks
    // from trying to open an editor.
    view->setEditTriggers(opMode == 1 ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed);
}

void vaSpread::Impl::RaiseLeaveCell(const QModelIndex& from, const QModelIndex& to) {
    if (applying || resetting || !to.isValid()) return;
    // With no former cell in the view, the remembered active cell is reported as the one being
    // left.
    int col = from.isValid() ? from.column() + 1 : activeCol;
    int row = from.isValid() ? from.row() + 1 : activeRow;
    int newCol = to.column() + 1, newRow = to.row() + 1;
    bool stay = false;
    small::GuardEvent([&] { q->Fire(q->LeaveCell, "LeaveCell", col, row, newCol, newRow, stay); });
    // A handler refuses the move by setting stay. The view has moved already, so it is sent back,
    // with applying set so that this second move does not raise LeaveCell again. The active cell
    // then remains as it was.
    if (stay && from.isValid()) {
        applying = true;
        view->setCurrentIndex(from);
        applying = false;
        return;
    }
    activeCol = to.column() + 1;
    activeRow = to.row() + 1;
}

// ---------------------------------------------------------------- vaSpread

vaSpread::vaSpread() : d(std::make_unique<Impl>(this)) {
    // The arrays must exist before the view gets its model, because the view asks for counts and
    // header texts from then on.
    d->Allocate(d->maxRows, d->maxCols);
    auto* view = new QTableView;
    d->view = view;
    d->model = new SpreadModel(d.get());
    d->model->setParent(view);
    view->setObjectName(QStringLiteral("cells"));
    view->setModel(d->model);
    view->setItemDelegate(new SpreadDelegate(d.get(), view));
    // Qt's own grid is off because the delegate draws the lines in gridColor.
    view->setShowGrid(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setWordWrap(false);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(9);
    view->setFont(f);
    Impl* g = d.get();
    d->links.push_back(QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                                        [g](const QModelIndex& now, const QModelIndex& before) {
                                            g->RaiseLeaveCell(before, now);
                                        }));
    d->links.push_back(QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                                        [g](int s, int, int w) {
                                            // The reverse of ColWidthPixels, for a border the user
                                            // drags: with digits 6 pixels wide, 58 pixels give (58
                                            // - 4) / 6 = 9 characters. s counts from 0 and the
                                            // stored widths from 1.
                                            if (!g->applying && s + 1 <= g->maxCols)
                                                g->colWidth[size_t(s) + 1] = std::max(0.0, (w - 4) / g->CharWidth());
                                        }));
    d->links.push_back(QObject::connect(view->verticalHeader(), &QHeaderView::sectionResized, view,
                                        [g](int s, int, int h) {
                                            if (!g->applying && s + 1 <= g->maxRows)
                                                g->rowHeight[size_t(s) + 1] = PixelsToTwipsY(h) / 20.0;
                                        }));
    // The size does not change here. The call applies the default sizes to the new view and makes
    // the first cell current, without raising LeaveCell.
    d->Resize(d->maxRows, d->maxCols);
    d->ApplyLook();
    // At 15 twips to the pixel (96 dpi) this is 341 by 301 pixels.
    view->resize(TwipsToPixelsX(5115), TwipsToPixelsY(4515));
}

vaSpread::~vaSpread() {
    // If the form has already destroyed the window, the model went with it and nothing is left to
    // do.
    if (!d->view) return;
    // The window may outlive the sheet on its form: it no longer reaches it.
    for (auto& c : d->links) QObject::disconnect(c);
    // The view must let go of the model before it is deleted, as the model reads from the Impl
    // that is about to end.
    d->view->setModel(nullptr);
    delete d->model;
    // A window placed on a form belongs to that form and is left to it; one without a parent has
    // no other owner.
    if (!d->view->parentWidget()) delete d->view.data();
}

QWidget* vaSpread::CreateWidget(QWidget* parent) {
    if (!d->view) vb::Raise(364, "vaSpread", "Object was unloaded");
    // The window made in the constructor is moved, not made anew, so what was set before placing
    // it is kept. Qt hides a widget that changes its parent until it is shown again.
    d->view->setParent(parent);
    return d->view;
}

QTableView* vaSpread::View() const { return d->view; }

int vaSpread::MaxRows() const { return d->maxRows; }
int vaSpread::MaxCols() const { return d->maxCols; }

void vaSpread::SetMaxRows(int n) {
    if (n < 0) vb::Raise(380, "vaSpread", "Invalid property value");
    d->Resize(n, d->maxCols);
}

void vaSpread::SetMaxCols(int n) {
    if (n < 0) vb::Raise(380, "vaSpread", "Invalid property value");
    d->Resize(d->maxRows, n);
}

void vaSpread::SetAddress(int col, int row) {
    // Only numbers below -1 are refused. The address may lie outside the sheet: reading Text there
    // gives an empty string, while setting a type or a lock raises the subscript error.
    if (col < -1 || row < -1) vb::Raise(380, "vaSpread", "Invalid property value");
    d->col = col;
    d->row = row;
}

int vaSpread::AddressCol() const { return d->col; }
int vaSpread::AddressRow() const { return d->row; }

QString vaSpread::Text(int col, int row) const {
    if (!d->Valid(col, row)) return {};
    return d->At(col, row).text;
}

void vaSpread::SetText(int col, int row, const QString& text) {
    // The two directions differ past the end: a column beyond MaxCols raises, a row beyond MaxRows
    // makes the sheet grow. With 100 rows, setting row 120 adds rows 101 to 120.
    if (col < 0 || row < 0) vb::Raise(vb::errSubscript);
    if (col > d->maxCols) vb::Raise(vb::errSubscript);
    // A row past the end is added rather than lost.
    if (row > d->maxRows) d->Resize(row, d->maxCols);
    const bool header = col == 0 || row == 0;
    // Headers take the text as given, since the cell types do not apply to them. No Change event
    // is raised, so a handler of Change may call SetText without calling itself.
    d->At(col, row).text = header ? text : Normalise(d->Type(col, row), d->Decimals(col, row), text);
    // Headers have no index in the model, so Changed cannot report them; ChangedAll also sends the
    // header signals.
    if (header) d->ChangedAll();
    else d->Changed(col, row);
}

void vaSpread::UserEdit(int col, int row, const QString& text) {
    if (!d->Valid(col, row) || col == 0 || row == 0) return;
    const QString v = Normalise(d->Type(col, row), d->Decimals(col, row), text);
    // Compared after normalising: typing "12" into a cell that holds "12.00" stores nothing and
    // raises no event.
    if (v == d->At(col, row).text) return;
    d->At(col, row).text = v;
    d->Changed(col, row);
    Fire(Change, "Change", col, row);
}

int vaSpread::CellTypeAt(int col, int row) const { return d->Type(col, row); }

void vaSpread::SetCellType(int type) {
    if (type < CellTypeText || type > CellTypeCheckBox) vb::Raise(380, "vaSpread", "Invalid property value");
    d->SetBlock(&Props::type, type);
}

void vaSpread::SetDecimals(int places) {
    if (places < 0 || places > 15) vb::Raise(380, "vaSpread", "Invalid property value");
    d->SetBlock(&Props::decimals, places);
}

int vaSpread::DecimalsAt(int col, int row) const { return d->Decimals(col, row); }

// Unlocking stores 0 and not -1, so the block is open even where a wider setting locks it.
void vaSpread::SetLock(bool on) { d->SetBlock(&Props::lock, on ? 1 : 0); }
bool vaSpread::LockedAt(int col, int row) const { return d->Eff(col, row, &Props::lock, 0) == 1; }

void vaSpread::SetColHidden(bool on) {
    // With -1 all columns from 1 on are meant and the row-header column is left out. Its
    // visibility follows DisplayRowHeaders, as ApplySizes starts at column 1.
    const int from = d->col == -1 ? 1 : d->col, to = d->col == -1 ? d->maxCols : d->col;
    if (from < 0 || to > d->maxCols) vb::Raise(vb::errSubscript);
    for (int c = from; c <= to; ++c) d->colHidden[size_t(c)] = on;
    d->ApplySizes();
}

void vaSpread::SetRowHidden(bool on) {
    const int from = d->row == -1 ? 1 : d->row, to = d->row == -1 ? d->maxRows : d->row;
    if (from < 0 || to > d->maxRows) vb::Raise(vb::errSubscript);
    for (int r = from; r <= to; ++r) d->rowHidden[size_t(r)] = on;
    d->ApplySizes();
}

bool vaSpread::ColHidden(int col) const { return col >= 0 && col <= d->maxCols && d->colHidden[size_t(col)]; }
// A row outside the sheet, the -1 of a block address included, reads as not hidden.
bool vaSpread::RowHidden(int row) const { return row >= 0 && row <= d->maxRows && d->rowHidden[size_t(row)]; }

double vaSpread::ColWidth(int col) const {
    if (col < 0 || col > d->maxCols) vb::Raise(vb::errSubscript);
    return d->colWidth[size_t(col)];
}

void vaSpread::SetColWidth(int col, double chars) {
    if (col < 0 || col > d->maxCols) vb::Raise(vb::errSubscript);
    if (chars < 0) vb::Raise(380, "vaSpread", "Invalid property value");
    d->colWidth[size_t(col)] = chars;
    d->ApplySizes();
}

double vaSpread::RowHeight(int row) const {
    if (row < 0 || row > d->maxRows) vb::Raise(vb::errSubscript);
    return d->rowHeight[size_t(row)];
}

void vaSpread::SetRowHeight(int row, double points) {
    if (row < 0 || row > d->maxRows) vb::Raise(vb::errSubscript);
    if (points < 0) vb::Raise(380, "vaSpread", "Invalid property value");
    d->rowHeight[size_t(row)] = points;
    d->ApplySizes();
}

// Four pixels are added to the characters' own width: 9 characters of 6 pixels give 58.
// TwipsToColWidth and the handler for dragged borders take the same 4 off, so the three must
// change together.
int vaSpread::ColWidthPixels(double chars) const { return int(std::lround(chars * d->CharWidth() + 4)); }

void vaSpread::DeleteRows(int row, int count) {
    if (row < 1 || count < 0) vb::Raise(vb::errSubscript);
    if (row > d->maxRows || count == 0) return;
    // Cut to the rows that exist: with 10 rows, deleting 5 from row 9 removes 2. As index 0 is the
    // header row, begin() + row is the row itself.
    const int n = std::min(count, d->maxRows - row + 1);
    auto& cells = d->cells;
    cells.erase(cells.begin() + row, cells.begin() + row + n);
    // The sheet keeps its size: empty rows come in at the bottom.
    cells.resize(size_t(d->maxRows) + 1, std::vector<Cell>(size_t(d->maxCols) + 1));
    // Only the cells moved up. Heights and hidden marks belong to the position, so a hidden row 5
    // stays hidden whatever texts it holds now.
    d->ChangedAll();
}

int vaSpread::ActiveCol() const { return d->activeCol; }
int vaSpread::ActiveRow() const { return d->activeRow; }

void vaSpread::SetActiveCell(int col, int row) {
    if (col < 1 || col > d->maxCols || row < 1 || row > d->maxRows) vb::Raise(380, "vaSpread", "Invalid property value");
    if (d->Live()) {
        // A move made by the program raises no LeaveCell. Because RaiseLeaveCell then returns
        // before it records the cell, the active cell is stored below by hand.
        d->applying = true;
        d->view->setCurrentIndex(d->model->index(row - 1, col - 1));
        d->applying = false;
    }
    d->activeCol = col;
    d->activeRow = row;
}

// ---------------------------------------------------------------- members

namespace {

QString Q(const com::Variant& v) { return QString::fromStdString(v.Str()); }
com::Variant V(const QString& s) { return com::Variant(s.toStdString()); }

}  // namespace

const com::Members* vaSpread::GetMembers() const {
    using S = vaSpread;
    using com::Args;
    using com::Variant;
    static const com::Members m = com::MakeMembers<S>({
        {"MaxRows", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.MaxRows()); }},
        {"MaxRows", com::PropLet, [](S& s, Args& a) -> Variant { s.SetMaxRows(a.Value().ToLong()); return {}; }},
        {"MaxCols", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.MaxCols()); }},
        {"MaxCols", com::PropLet, [](S& s, Args& a) -> Variant { s.SetMaxCols(a.Value().ToLong()); return {}; }},
        {"Row", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.AddressRow()); }},
        {"Row", com::PropLet, [](S& s, Args& a) -> Variant { s.SetAddress(s.AddressCol(), a.Value().ToLong()); return {}; }},
        {"Col", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.AddressCol()); }},
        {"Col", com::PropLet, [](S& s, Args& a) -> Variant { s.SetAddress(a.Value().ToLong(), s.AddressRow()); return {}; }},
        {"ActiveRow", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.ActiveRow()); }},
        {"ActiveCol", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.ActiveCol()); }},
        {"SetActiveCell", com::Method, [](S& s, Args& a) -> Variant { s.SetActiveCell(a[0].ToLong(), a[1].ToLong()); return {}; }},
        {"GetText", com::Method, [](S& s, Args& a) -> Variant {
             // The text is handed back in the third argument. The result is True even for a cell
             // outside the sheet, whose text comes back empty.
             a[2] = V(s.Text(a[0].ToLong(), a[1].ToLong()));
             return Variant(true);
         }},
        {"SetText", com::Method, [](S& s, Args& a) -> Variant { s.SetText(a[0].ToLong(), a[1].ToLong(), Q(a[2])); return {}; }},
        {"Text", com::PropGet, [](S& s, Args&) -> Variant { return V(s.Text(s.AddressCol(), s.AddressRow())); }},
        {"Text", com::PropLet, [](S& s, Args& a) -> Variant { s.SetText(s.AddressCol(), s.AddressRow(), Q(a.Value())); return {}; }},
        {"Value", com::PropGet, [](S& s, Args&) -> Variant { return V(s.Text(s.AddressCol(), s.AddressRow())); }},
        {"Value", com::PropLet, [](S& s, Args& a) -> Variant { s.SetText(s.AddressCol(), s.AddressRow(), Q(a.Value())); return {}; }},
        {"CellType", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.CellTypeAt(s.AddressCol(), s.AddressRow())); }},
        {"CellType", com::PropLet, [](S& s, Args& a) -> Variant { s.SetCellType(a.Value().ToLong()); return {}; }},
        {"TypeFloatDecimalPlaces", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.DecimalsAt(s.AddressCol(), s.AddressRow())); }},
        {"TypeFloatDecimalPlaces", com::PropLet, [](S& s, Args& a) -> Variant { s.SetDecimals(a.Value().ToLong()); return {}; }},
        {"Lock", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.LockedAt(s.AddressCol(), s.AddressRow())); }},
        {"Lock", com::PropLet, [](S& s, Args& a) -> Variant { s.SetLock(a.Value().ToBool()); return {}; }},
        {"ColHidden", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.ColHidden(s.AddressCol())); }},
        {"ColHidden", com::PropLet, [](S& s, Args& a) -> Variant { s.SetColHidden(a.Value().ToBool()); return {}; }},
        {"RowHidden", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.RowHidden(s.AddressRow())); }},
        {"RowHidden", com::PropLet, [](S& s, Args& a) -> Variant { s.SetRowHidden(a.Value().ToBool()); return {}; }},
        {"ColWidth", com::PropGet, [](S& s, Args& a) -> Variant { return Variant(s.ColWidth(a[0].ToLong())); }},
        {"ColWidth", com::PropLet, [](S& s, Args& a) -> Variant { s.SetColWidth(a[0].ToLong(), a.Value().ToDouble()); return {}; }},
        {"RowHeight", com::PropGet, [](S& s, Args& a) -> Variant { return Variant(s.RowHeight(a[0].ToLong())); }},
        {"RowHeight", com::PropLet, [](S& s, Args& a) -> Variant { s.SetRowHeight(a[0].ToLong(), a.Value().ToDouble()); return {}; }},
        {"ColWidthToTwips", com::Method, [](S& s, Args& a) -> Variant {
             a[1] = Variant(float(PixelsToTwipsX(s.ColWidthPixels(a[0].ToDouble()))));
             return {};
         }},
        {"RowHeightToTwips", com::Method, [](S&, Args& a) -> Variant {
             a[2] = Variant(float(a[1].ToDouble() * 20));
             return {};
         }},
        // The other way, for widths and heights a design gives in twips.
        {"TwipsToColWidth", com::Method, [](S& s, Args& a) -> Variant {
             // The reverse of ColWidthToTwips, up to rounding to whole pixels: at 96 dpi and 6
             // pixels to a digit, 870 twips are 58 pixels, or 9 characters. Widths under 4 pixels
             // give 0.
             const int px = TwipsToPixelsX(a[0].ToDouble());
             a[1] = Variant(float(std::max(0.0, (px - 4) / s.d->CharWidth())));
             return {};
         }},
        {"TwipsToRowHeight", com::Method, [](S&, Args& a) -> Variant {
             // The first argument is not used, because the conversion is the same for any row: 240
             // twips are 12 points.
             a[2] = Variant(float(a[1].ToDouble() / 20));
             return {};
         }},
        {"DeleteRows", com::Method, [](S& s, Args& a) -> Variant { s.DeleteRows(a[0].ToLong(), a[1].ToLong()); return {}; }},
        {"DisplayRowHeaders", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->displayRowHeaders); }},
        {"DisplayRowHeaders", com::PropLet, [](S& s, Args& a) -> Variant {
             s.d->displayRowHeaders = a.Value().ToBool();
             s.d->ApplySizes();
             return {};
         }},
        {"DisplayColHeaders", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->displayColHeaders); }},
        {"DisplayColHeaders", com::PropLet, [](S& s, Args& a) -> Variant {
             s.d->displayColHeaders = a.Value().ToBool();
             s.d->ApplySizes();
             return {};
         }},
        {"OperationMode", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->opMode); }},
        {"OperationMode", com::PropLet, [](S& s, Args& a) -> Variant {
             const int v = a.Value().ToLong();
             if (v < 0 || v > 2) vb::Raise(380, "vaSpread", "Invalid property value");
             s.d->opMode = v;
             // ApplyLook sets the view's selection and edit triggers for the new mode, while the
             // model's flags read opMode each time they are asked.
             s.d->ApplyLook();
             return {};
         }},
        {"ScrollBars", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->scrollBars); }},
        {"ScrollBars", com::PropLet, [](S& s, Args& a) -> Variant {
             // Only the two known bits are kept, so 7 becomes 3 and 4 becomes 0.
             s.d->scrollBars = a.Value().ToLong() & 3;
             s.d->ApplyLook();
             return {};
         }},
        {"UserResize", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->userResize); }},
        {"UserResize", com::PropLet, [](S& s, Args& a) -> Variant {
             s.d->userResize = a.Value().ToLong() & 3;
             s.d->ApplyLook();
             return {};
         }},
        {"BorderStyle", com::PropGet, [](S& s, Args&) -> Variant { return Variant(s.d->borderStyle); }},
        {"BorderStyle", com::PropLet, [](S& s, Args& a) -> Variant {
             s.d->borderStyle = a.Value().ToLong() ? 1 : 0;
             s.d->ApplyLook();
             return {};
         }},
        {"GridColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.d->gridColor)); }},
        {"GridColor", com::PropLet, [](S& s, Args& a) -> Variant {
             s.d->gridColor = a.Value().ToLong();
             // The delegate reads this colour whenever it paints, so the cells need repainting and
             // ApplyLook would not help.
             s.d->ChangedAll();
             return {};
         }},
        {"ShadowColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.d->shadowColor)); }},
        {"ShadowColor", com::PropLet, [](S& s, Args& a) -> Variant { s.d->shadowColor = a.Value().ToLong(); s.d->ApplyLook(); return {}; }},
        {"ShadowDark", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.d->shadowDark)); }},
        {"ShadowDark", com::PropLet, [](S& s, Args& a) -> Variant { s.d->shadowDark = a.Value().ToLong(); s.d->ApplyLook(); return {}; }},
        {"SelBackColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.d->selBackColor)); }},
        {"SelBackColor", com::PropLet, [](S& s, Args& a) -> Variant { s.d->selBackColor = a.Value().ToLong(); s.d->ApplyLook(); return {}; }},
        {"GrayAreaBackColor", com::PropGet, [](S& s, Args&) -> Variant { return Variant(int(s.d->grayArea)); }},
        {"GrayAreaBackColor", com::PropLet, [](S& s, Args& a) -> Variant { s.d->grayArea = a.Value().ToLong(); s.d->ApplyLook(); return {}; }},
    }, BaseMembers());
    return &m;
}

}  // namespace ui
