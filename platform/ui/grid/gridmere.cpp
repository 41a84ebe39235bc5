#include "platform/ui/grid/gridmere.h"

#include <algorithm>
#include <optional>

#include <QAbstractTableModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/qt_detail.h"
#include "platform/ui/small/common.h"
#include "platform/vb/error.h"

namespace ui {

using grid::GridState;

namespace {

// Served in process, so forms and programs create it by its ProgID.
[[maybe_unused]] const bool registered = [] {
    com::RegisterClass(Gridmere::kProgID, [] { return com::Ptr<com::Object>(com::New<Gridmere>()); });
    return true;
}();

enum class Part { Body, Left, Top, Corner };

// The rows of one part of the grid: the fixed header rows or the rows below
// them. Model column c is grid column c.
class RowsModel : public QAbstractTableModel {
public:
    RowsModel(const GridState& s, bool header) : s_(s), header_(header) {}
    int rowCount(const QModelIndex& p) const override {
        if (p.isValid()) return 0;
        const int fixed = std::min(s_.fixedRows, s_.rows);
        return header_ ? fixed : s_.rows - fixed;
    }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : s_.cols + 1; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid()) return {};
        return s_.CellText(GridRow(i.row()), i.column());
    }
    int GridRow(int modelRow) const { return header_ ? modelRow + 1 : modelRow + std::min(s_.fixedRows, s_.rows) + 1; }
    int ModelRow(int gridRow) const { return header_ ? gridRow - 1 : gridRow - std::min(s_.fixedRows, s_.rows) - 1; }
    bool Header() const { return header_; }
    void Begin() { beginResetModel(); }
    void End() { endResetModel(); }
    // Grid columns from..to (model columns alike) coming or going.
    void BeginColumns(bool insert, int from, int to) {
        if (insert) beginInsertColumns(QModelIndex(), from, to);
        else beginRemoveColumns(QModelIndex(), from, to);
    }
    void EndColumns(bool insert) {
        if (insert) endInsertColumns();
        else endRemoveColumns();
    }

private:
    const GridState& s_;
    bool header_;
};

}  // namespace

class GridView;

struct Gridmere::Impl {
    Gridmere* q;
    QPointer<QWidget> widget;     // the grid's window, gone with its form
    std::vector<QMetaObject::Connection> links;
    GridState s;
    RowsModel headerModel{s, true};
    RowsModel bodyModel{s, false};
    GridView* body = nullptr;
    GridView* left = nullptr;
    GridView* top = nullptr;
    GridView* corner = nullptr;
    QStyledItemDelegate* delegate = nullptr;
    com::Ptr<small::StdFont> font = com::New<small::StdFont>();
    com::Ptr<grid::GridPrinter> printer;
    int32_t controlBack = grid::Rgb(255, 255, 255);
    int asking = 0;               // row requests in progress
    bool repaintAfterAsking = false;
    int resets = 0;               // model resets so far
    bool frozenAttached = false;
    // Column border drag.
    bool resizing = false;
    int resizeCol = 0;
    int resizeStartX = 0;
    int resizeStartWidth = 0;
    bool pressed = false;

    explicit Impl(Gridmere* owner) : q(owner) {}
    bool Live() const { return !widget.isNull(); }

    void BeginReset() { headerModel.Begin(); bodyModel.Begin(); }
    void EndReset() {
        headerModel.End();
        bodyModel.End();
        ++resets;
        Sync();
    }
    // The views made so far: the frozen columns' two are made the first
    // time they are needed, as most grids freeze nothing.
    std::vector<GridView*> Views() const;
    void MakeFrozenViews();
    void Sync();
    void SyncColumns();
    void SyncSpans();
    void Layout();
    void RepaintAll();
    void AskRow(int r);
    std::optional<grid::RowData> Answer(int r);   // the owner's answer, not kept
    void EnsureRows(int first, int last);
    // A grid too large to ask every row keeps the answers of the painted
    // rows and a window around them, of the rows asked last, and the texts
    // the owner set; the others are asked again when needed.
    void TrimCache(int keepFrom, int keepTo);
    int ensuringFrom = 0, ensuringTo = -1;   // the rows an EnsureRows in progress asks
    void EnsureVisible();
    bool BeforePaint();
    std::pair<int, int> VisibleBody() const;
    int FrozenWidth() const;
    int ColumnPixels(int c) const { return TwipsToPixelsX(s.Column(c).widthTwips); }
    int RowHeight() const { return std::max(1, TwipsToPixelsY(s.rowHeightTwips)); }
    RowsModel* ModelOf(const QTableView* v) const;
    int GridRowAt(const QTableView* v, int y) const;
    int BorderColumnAt(const QTableView* v, int x) const;
    void PaintCell(QPainter* p, const QStyleOptionViewItem& opt, int row, int col) const;
    // The widest character of a number in the font cells were painted in last.
    mutable QFont numberFont;
    mutable double widestNumberChar = -1;
    // Selection.
    void SelectOnly(int r);
    void Toggle(int r);
    void ExtendTo(int r);
    void Select(int r, Qt::KeyboardModifiers m);
    void MoveCurrent(int r, Qt::KeyboardModifiers m);
    void ScrollToRow(int r);
    // Input.
    void MousePress(GridView* v, QMouseEvent* e);
    void MouseMove(GridView* v, QMouseEvent* e);
    void MouseRelease(GridView* v, QMouseEvent* e);
    void DoubleClick(GridView* v, QMouseEvent* e);
    bool KeyPress(QKeyEvent* e);
};

// One of the four views of the grid: the body, the frozen columns beside it,
// the fixed rows above it and the corner above the frozen columns. Input and
// painting go to the grid; the views only scroll and lay out cells.
class GridView : public QTableView {
public:
    GridView(Gridmere::Impl* g, Part part, QWidget* parent) : QTableView(parent), g_(g), part_(part) {
        horizontalHeader()->hide();
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setMinimumSectionSize(1);
        setShowGrid(false);
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        setMouseTracking(true);
        if (part != Part::Body) {
            setFocusPolicy(Qt::NoFocus);
            setFrameShape(QFrame::NoFrame);
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
    }
    Part part() const { return part_; }
    void Detach() { g_ = nullptr; }
    void SetMargins(int top) { setViewportMargins(0, top, 0, 0); }
    int TopMargin() const { return viewportMargins().top(); }
    QRect ViewportRect() const { return viewport()->geometry(); }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (g_ && !g_->BeforePaint()) {
            viewport()->update();
            return;
        }
        QTableView::paintEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (g_) g_->MousePress(this, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (g_) g_->MouseMove(this, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (g_) g_->MouseRelease(this, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (g_) g_->DoubleClick(this, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!g_ || !g_->KeyPress(e)) QTableView::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        if (part_ == Part::Body || !g_) {
            QTableView::wheelEvent(e);
            return;
        }
        // The frozen parts scroll with the body.
        QCoreApplication::sendEvent(g_->body->viewport(), e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QTableView::resizeEvent(e);
        if (g_ && part_ == Part::Body) g_->Layout();
    }
    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        if (g_ && part_ == Part::Body) g_->Layout();
    }

private:
    Gridmere::Impl* g_;
    Part part_;
};

namespace {

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(Gridmere::Impl* g, QObject* parent) : QStyledItemDelegate(parent), g_(g) {}
    void Detach() { g_ = nullptr; }
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const override {
        if (!g_) return;
        const auto* m = static_cast<const RowsModel*>(i.model());
        g_->PaintCell(p, opt, m->GridRow(i.row()), i.column());
    }

private:
    Gridmere::Impl* g_;
};

// The grid's window: it lays the views out on every resize.
class GridWidget : public QWidget {
public:
    explicit GridWidget(Gridmere::Impl* g) : g_(g) {}
    void Detach() { g_ = nullptr; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (g_) g_->Layout();
    }

private:
    Gridmere::Impl* g_;
};

}  // namespace

// ---------------------------------------------------------------- layout

void GridWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!g_) return;
    g_->body->setGeometry(rect());
    g_->Layout();
}

RowsModel* Gridmere::Impl::ModelOf(const QTableView* v) const {
    return static_cast<RowsModel*>(v->model());
}

int Gridmere::Impl::FrozenWidth() const {
    int w = 0;
    const int last = std::min(s.fixedCols, s.cols);
    for (int c = 0; c <= last; ++c)
        if (s.ColumnShown(c)) w += ColumnPixels(c);
    return w;
}

void Gridmere::Impl::SyncColumns() {
    if (!Live()) return;
    const int frozenLast = std::min(s.fixedCols, s.cols);
    for (GridView* v : Views()) {
        if (!v->model()) continue;
        const bool frozenPart = v == left || v == corner;
        for (int c = 0; c <= s.cols; ++c) {
            const bool hide = !s.ColumnShown(c) || (frozenPart && c > frozenLast);
            if (v->isColumnHidden(c) != hide) v->setColumnHidden(c, hide);
            const int w = ColumnPixels(c);
            if (v->columnWidth(c) != w && !hide) v->setColumnWidth(c, w);
        }
    }
}

void Gridmere::Impl::SyncSpans() {
    if (!Live()) return;
    const int fixed = std::min(s.fixedRows, s.rows);
    for (GridView* v : Views()) {
        if (!v->model()) continue;
        v->clearSpans();
        const bool header = ModelOf(v)->Header();
        for (const auto& m : s.merges) {
            // Each part shows the piece of the range that lies in its rows.
            int r1 = header ? m.row1 : std::max(m.row1, fixed + 1);
            int r2 = header ? std::min(m.row2, fixed) : m.row2;
            r2 = std::min(r2, s.rows);
            const int c2 = std::min(m.col2, s.cols);
            if (r1 > r2 || m.col1 > c2 || (r1 == r2 && m.col1 == c2)) continue;
            v->setSpan(ModelOf(v)->ModelRow(r1), m.col1, r2 - r1 + 1, c2 - m.col1 + 1);
        }
    }
}

void Gridmere::Impl::Sync() {
    if (!Live()) return;
    const int rh = RowHeight();
    const bool frozen = s.fixedCols > 0 || s.FaceSwitch(grid::kSwitchRowHeader);
    if (frozen != frozenAttached) {
        if (frozen) MakeFrozenViews();
        left->setModel(frozen ? &bodyModel : nullptr);
        corner->setModel(frozen ? &headerModel : nullptr);
        frozenAttached = frozen;
    }
    QPalette pal = body->palette();
    pal.setColor(QPalette::Base, detail::ToQColor(controlBack));
    const QFont qfont = font->ToQFont();
    for (GridView* v : Views()) {
        if (v->font() != qfont) v->setFont(qfont);
        if (v->verticalHeader()->defaultSectionSize() != rh) v->verticalHeader()->setDefaultSectionSize(rh);
        // Every property the grid is given syncs its views: a palette they
        // hold already is not resolved and handed down to their parts again.
        const QPalette& now = v->palette();
        if (!v->testAttribute(Qt::WA_SetPalette) || now.resolveMask() != pal.resolveMask() || now != pal)
            v->setPalette(pal);
    }
    SyncColumns();
    SyncSpans();
    Layout();
    RepaintAll();
}

void Gridmere::Impl::Layout() {
    if (!Live()) return;
    const int headerHeight = std::min(s.fixedRows, s.rows) * RowHeight();
    if (body->TopMargin() != headerHeight) body->SetMargins(headerHeight);
    const QRect vp = body->ViewportRect();
    top->setGeometry(vp.left(), vp.top() - headerHeight, vp.width(), headerHeight);
    top->setVisible(headerHeight > 0);
    const int fw = frozenAttached ? std::min(FrozenWidth(), vp.width()) : 0;
    if (left) {
        left->setGeometry(vp.left(), vp.top(), fw, vp.height());
        left->setVisible(fw > 0);
        corner->setGeometry(vp.left(), vp.top() - headerHeight, fw, headerHeight);
        corner->setVisible(fw > 0 && headerHeight > 0);
    }
    top->horizontalScrollBar()->setValue(body->horizontalScrollBar()->value());
    if (frozenAttached) left->verticalScrollBar()->setValue(body->verticalScrollBar()->value());
}

void Gridmere::Impl::RepaintAll() {
    if (!Live()) return;
    for (GridView* v : Views()) v->viewport()->update();
}

std::vector<GridView*> Gridmere::Impl::Views() const {
    if (left) return {body, top, left, corner};
    return {body, top};
}

void Gridmere::Impl::MakeFrozenViews() {
    if (left) return;
    // Made after the fixed rows' view, so they lie above it, the corner
    // above all.
    left = new GridView(this, Part::Left, body);
    corner = new GridView(this, Part::Corner, body);
    left->setObjectName(QStringLiteral("frozenColumns"));
    corner->setObjectName(QStringLiteral("corner"));
    left->setItemDelegate(delegate);
    corner->setItemDelegate(delegate);
}

// ---------------------------------------------------------------- rows

std::optional<grid::RowData> Gridmere::Impl::Answer(int r) {
    std::string typedText;
    int32_t typedColor = s.backColor;
    com::Variant text, color, reserved;
    bool sinks = false;
    ++asking;
    try {
        // A failing answer keeps what it assigned so far.
        try {
            q->GetRowText(r, typedText, typedColor);
        } catch (...) {
        }
        // Without a sink the typed answer is the answer: no event arguments
        // are made for each of tens of thousands of rows.
        sinks = q->HasEventSinks();
        if (sinks) {
            text = com::Variant(std::move(typedText));
            color = com::Variant(int(typedColor));
            com::Args a;
            a.Add(com::Variant(r));
            a.AddRef(text);
            a.AddRef(color);
            a.AddRef(reserved);
            try {
                q->RaiseEvent(kRowTextEvent, a);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    --asking;
    if (r > s.rows) return std::nullopt;   // the owner shrank the grid meanwhile
    grid::RowData row;
    if (!sinks) {
        row.text = QString::fromStdString(typedText);
        row.color = typedColor;
    } else {
        try {
            row.text = text.IsString() ? QString::fromStdString(text.RawString()) : QString::fromStdString(text.Str());
        } catch (...) {
        }
        try {
            row.color = color.Lng(s.backColor);
        } catch (...) {
            row.color = s.backColor;
        }
    }
    if (const grid::RowData* old = s.cache.Find(r)) row.head = old->head;
    return row;
}

void Gridmere::Impl::AskRow(int r) {
    std::optional<grid::RowData> row = Answer(r);
    if (!row) return;
    TrimCache(ensuringFrom, ensuringTo);   // this row goes in after
    s.cache.Put(r, std::move(*row));
}

void Gridmere::Impl::EnsureRows(int first, int last) {
    TrimCache(first, last);
    const int outerFrom = ensuringFrom, outerTo = ensuringTo;
    ensuringFrom = first;
    ensuringTo = last;
    for (int r = std::max(1, first); r <= std::min(last, s.rows); ++r)
        if (!s.cache.contains(r)) AskRow(r);
    ensuringFrom = outerFrom;
    ensuringTo = outerTo;
}

void Gridmere::Impl::TrimCache(int keepFrom, int keepTo) {
    if (s.rows <= kEagerRowLimit || s.cache.size() < kCachedRows) return;
    const auto [first, last] = VisibleBody();
    const int margin = std::max(kCachedRows / 4, last - first + 1);
    s.cache.EraseUnless([&](int r, const grid::RowData& row) {
        return r <= s.fixedRows || row.set || (r >= keepFrom && r <= keepTo) ||
               (r >= first - margin && r <= last + margin);
    });
}

std::pair<int, int> Gridmere::Impl::VisibleBody() const {
    const int fixed = std::min(s.fixedRows, s.rows);
    // The rows a paint would show; a grid not shown yet but sized (rendered
    // into an image, or about to be shown) counts its viewport too.
    if (s.rows <= fixed || !Live()) return {0, -1};
    const int h = body->viewport()->height();
    const int first = body->rowAt(0);
    if (first < 0 || h <= 0) return {0, -1};
    int last = body->rowAt(h - 1);
    if (last < 0) last = s.rows - fixed - 1;
    return {first + fixed + 1, last + fixed + 1};
}

void Gridmere::Impl::EnsureVisible() {
    EnsureRows(1, std::min(s.fixedRows, s.rows));
    const auto [first, last] = VisibleBody();
    EnsureRows(first, last);
}

bool Gridmere::Impl::BeforePaint() {
    if (asking) {
        // A paint inside an answer (the owner let messages run) shows what
        // is known; the rows are asked for once the answer is back.
        repaintAfterAsking = true;
        return true;
    }
    const int before = resets;
    EnsureVisible();
    if (repaintAfterAsking) {
        repaintAfterAsking = false;
        RepaintAll();
    }
    return before == resets;
}

// ---------------------------------------------------------------- painting

void Gridmere::Impl::PaintCell(QPainter* p, const QStyleOptionViewItem& opt, int row, int col) const {
    const QRect rect = opt.rect;
    const bool fixedRow = row <= s.fixedRows;
    const bool headCol = col == 0;
    const bool rowSelect = s.FaceSwitch(grid::kSwitchRowSelect);
    const bool selected = !fixedRow && !headCol && s.Selected(row) && (rowSelect || col == s.currentCol);
    QColor back, fore(Qt::black);
    if (fixedRow || headCol) {
        back = detail::ToQColor(s.fixedBackColor);
    } else if (selected) {
        back = detail::ToQColor(s.selBackColor);
        fore = detail::ToQColor(s.selForeColor);
    } else {
        const grid::RowData* answered = s.cache.Find(row);
        const int32_t rowColor = answered ? answered->color : s.backColor;
        const int32_t colColor = s.Column(col).backColor;
        back = detail::ToQColor(rowColor != s.backColor || colColor < 0 ? rowColor : colColor);
    }
    p->fillRect(rect, back);

    if (headCol && !fixedRow && row == s.currentRow) {
        // The current row's marker.
        const int m = std::min(rect.width(), rect.height()) / 3;
        if (m > 1) {
            const QPoint c = rect.center();
            const QPoint tri[3] = {QPoint(c.x() - m / 2, c.y() - m), QPoint(c.x() - m / 2, c.y() + m),
                                   QPoint(c.x() + m / 2, c.y())};
            p->save();
            p->setBrush(Qt::black);
            p->setPen(Qt::NoPen);
            p->drawPolygon(tri, 3);
            p->restore();
        }
    }

    QString text = s.CellText(row, col);
    if (!text.isEmpty()) {
        int flags = Qt::AlignVCenter;
        if (fixedRow) flags |= Qt::AlignHCenter;
        else switch (s.Column(col).align) {
            case grid::kAlignRight: flags |= Qt::AlignRight; break;
            case grid::kAlignCenter: flags |= Qt::AlignHCenter; break;
            default: flags |= Qt::AlignLeft; break;
        }
        const QRect textRect = rect.adjusted(2, 0, -3, 0);
        if (s.FaceSwitch(grid::kSwitchWordWrap)) flags |= Qt::TextWordWrap;
        else if (!fixedRow) {
            const QFontMetricsF metrics(opt.font);
            if (widestNumberChar < 0 || numberFont != opt.font) {
                numberFont = opt.font;
                widestNumberChar = grid::WidestNumberChar(metrics);
            }
            text = grid::FitCellText(text, textRect.width(), metrics, widestNumberChar);
        }
        p->save();
        // The painter holds the view's font as a rule: setting it again
        // would resolve it for the device once per cell.
        if (p->font() != opt.font) p->setFont(opt.font);
        p->setPen(fore);
        p->setClipRect(rect);
        p->drawText(textRect, flags, text);
        p->restore();
    }

    if (s.gridLineWidth > 0) {
        const QColor lineColor = detail::ToQColor(fixedRow || headCol ? s.frameColor : s.gridLineColor);
        const grid::MergeRange* m = s.MergeAt(row, col);
        const int bottomRow = m ? m->row2 : row;
        const bool baseLine = !s.Flags(bottomRow).hideBaseLine;
        if (s.gridLineWidth == 1 && !p->testRenderHint(QPainter::Antialiasing) &&
            p->transform().type() <= QTransform::TxTranslate) {
            // A one-pixel line along a pixel column or row is those pixels:
            // filled, not stroked, cell after cell.
            p->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), lineColor);
            if (baseLine) p->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), lineColor);
        } else {
            p->save();
            QPen pen(lineColor);
            pen.setWidth(s.gridLineWidth);
            p->setPen(pen);
            p->drawLine(rect.topRight(), rect.bottomRight());
            if (baseLine) p->drawLine(rect.bottomLeft(), rect.bottomRight());
            p->restore();
        }
    }

    if (!fixedRow && !headCol && row == s.currentRow && col == s.currentCol &&
        s.selSwitches.value(grid::kSelSwitchFocusFrame) && body->hasFocus()) {
        p->save();
        QPen pen(selected ? detail::ToQColor(s.selForeColor) : QColor(Qt::black));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.adjusted(1, 1, -2, -2));
        p->restore();
    }
}

// ---------------------------------------------------------------- selection

void Gridmere::Impl::SelectOnly(int r) {
    s.selected = {r};
    s.selectedSet = {r};
    s.anchorRow = r;
}

void Gridmere::Impl::Toggle(int r) {
    if (s.selectedSet.remove(r)) {
        s.selected.erase(std::remove(s.selected.begin(), s.selected.end(), r), s.selected.end());
    } else {
        s.selected.push_back(r);
        s.selectedSet.insert(r);
    }
    s.anchorRow = r;
}

void Gridmere::Impl::ExtendTo(int r) {
    const int a = s.anchorRow > s.fixedRows && s.anchorRow <= s.rows ? s.anchorRow : r;
    s.selected.clear();
    s.selectedSet.clear();
    const int step = r >= a ? 1 : -1;
    for (int i = a;; i += step) {
        s.selected.push_back(i);
        s.selectedSet.insert(i);
        if (i == r) break;
    }
}

void Gridmere::Impl::Select(int r, Qt::KeyboardModifiers m) {
    s.currentRow = r;
    switch (s.selMode) {
    case grid::kSelectNone: break;
    case grid::kSelectSingle: SelectOnly(r); break;
    case grid::kSelectToggle: Toggle(r); break;
    default:
        if (m & Qt::ShiftModifier) ExtendTo(r);
        else if (m & Qt::ControlModifier) Toggle(r);
        else SelectOnly(r);
        break;
    }
}

void Gridmere::Impl::MoveCurrent(int r, Qt::KeyboardModifiers m) {
    const int fixed = std::min(s.fixedRows, s.rows);
    if (s.rows <= fixed) return;
    r = std::clamp(r, fixed + 1, s.rows);
    s.currentRow = r;
    if (s.selMode == grid::kSelectSingle || (s.selMode == grid::kSelectExtended && !(m & Qt::ShiftModifier)))
        SelectOnly(r);
    else if (s.selMode == grid::kSelectExtended)
        ExtendTo(r);
    ScrollToRow(r);
    RepaintAll();
}

void Gridmere::Impl::ScrollToRow(int r) {
    if (!Live()) return;
    const int mr = bodyModel.ModelRow(r);
    if (mr < 0 || mr >= bodyModel.rowCount({})) return;
    int col = s.currentCol;
    if (!s.ColumnShown(col)) {
        col = -1;
        for (int c = 1; c <= s.cols && col < 0; ++c)
            if (s.ColumnShown(c)) col = c;
        if (col < 0) return;
    }
    // Only the row is brought into view; the horizontal position stays.
    const int h = body->horizontalScrollBar()->value();
    body->scrollTo(bodyModel.index(mr, col));
    body->horizontalScrollBar()->setValue(h);
}

// ---------------------------------------------------------------- input

int Gridmere::Impl::GridRowAt(const QTableView* v, int y) const {
    const int mr = v->rowAt(y);
    return mr < 0 ? -1 : ModelOf(v)->GridRow(mr);
}

int Gridmere::Impl::BorderColumnAt(const QTableView* v, int x) const {
    for (int c = 0; c <= s.cols; ++c) {
        if (v->isColumnHidden(c)) continue;
        const int right = v->columnViewportPosition(c) + v->columnWidth(c);
        if (std::abs(right - x) <= 3) return c;
    }
    return -1;
}

void Gridmere::Impl::MousePress(GridView* v, QMouseEvent* e) {
    body->setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    s.state = grid::kStateNormal;
    pressed = true;
    const bool headerPart = v == top || v == corner;
    if (headerPart && e->button() == Qt::LeftButton && s.FaceSwitch(grid::kSwitchUserResize)) {
        const int c = BorderColumnAt(v, pos.x());
        if (c >= 0 && !s.Column(c).Locked()) {
            resizing = true;
            resizeCol = c;
            resizeStartX = int(e->globalPosition().x());
            resizeStartWidth = v->columnWidth(c);
            s.state = grid::kStateResizing;
            return;
        }
    }
    const int r = GridRowAt(v, pos.y());
    const int c = v->columnAt(pos.x());
    if (r < 0 || c < 0) {
        s.state = grid::kStateOutside;
    } else if (r > s.fixedRows && r <= s.rows) {
        if (c > 0) s.currentCol = c;
        // A right click keeps a selection it lands in, for the context menu.
        if (e->button() != Qt::RightButton || !s.Selected(r)) Select(r, e->modifiers());
        else s.currentRow = r;
        RepaintAll();
    }
}

void Gridmere::Impl::MouseMove(GridView* v, QMouseEvent* e) {
    if (resizing) {
        const int w = std::max(4, resizeStartWidth + int(e->globalPosition().x()) - resizeStartX);
        s.columns[size_t(resizeCol)].widthTwips = int(PixelsToTwipsX(w) + 0.5);
        SyncColumns();
        Layout();
        return;
    }
    const bool headerPart = v == top || v == corner;
    if (headerPart && s.FaceSwitch(grid::kSwitchUserResize)) {
        const int c = BorderColumnAt(v, e->position().toPoint().x());
        if (c >= 0 && !s.Column(c).Locked()) v->viewport()->setCursor(Qt::SplitHCursor);
        else v->viewport()->unsetCursor();
    }
}

void Gridmere::Impl::MouseRelease(GridView*, QMouseEvent*) {
    if (resizing) {
        resizing = false;
        const int c = resizeCol;
        const int width = s.Column(c).widthTwips;
        small::GuardEvent([&] { q->RaiseNotify(1, "ColWidthChanged", com::Variant(c), com::Variant(width)); });
    }
    if (pressed) {
        pressed = false;
        small::GuardEvent([&] { q->Fire(q->Click, "Click"); });
    }
}

void Gridmere::Impl::DoubleClick(GridView* v, QMouseEvent* e) {
    const int r = GridRowAt(v, e->position().toPoint().y());
    if (r < 0) return;
    pressed = false;
    small::GuardEvent([&] { q->Fire(q->DblClick, "DblClick"); });
}

// The keys that move through the rows (the key events themselves are the
// control's, raised by the form before the grid sees the key).
bool Gridmere::Impl::KeyPress(QKeyEvent* e) {
    const auto [first, last] = VisibleBody();
    const int page = std::max(1, last - first);
    const int cur = s.currentRow > s.fixedRows ? s.currentRow : s.fixedRows;
    switch (e->key()) {
    case Qt::Key_Up: MoveCurrent(cur - 1, e->modifiers()); return true;
    case Qt::Key_Down: MoveCurrent(cur + 1, e->modifiers()); return true;
    case Qt::Key_PageUp: MoveCurrent(cur - page, e->modifiers()); return true;
    case Qt::Key_PageDown: MoveCurrent(cur + page, e->modifiers()); return true;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier) MoveCurrent(s.fixedRows + 1, e->modifiers());
        return true;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) MoveCurrent(s.rows, e->modifiers());
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = e->key() == Qt::Key_Left ? -1 : 1;
        for (int c = s.currentCol + step; c >= 1 && c <= s.cols; c += step)
            if (s.ColumnShown(c)) {
                s.currentCol = c;
                break;
            }
        RepaintAll();
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- Gridmere

Gridmere::Gridmere() : d(std::make_unique<Impl>(this)) {
    auto* w = new GridWidget(d.get());
    d->widget = w;
    d->body = new GridView(d.get(), Part::Body, w);
    d->top = new GridView(d.get(), Part::Top, d->body);
    d->delegate = new CellDelegate(d.get(), w);
    d->body->setObjectName(QStringLiteral("body"));
    d->top->setObjectName(QStringLiteral("fixedRows"));
    d->body->setModel(&d->bodyModel);
    d->top->setModel(&d->headerModel);
    for (GridView* v : d->Views()) v->setItemDelegate(d->delegate);
    d->body->setFrameShape(QFrame::Box);
    Impl* g = d.get();
    d->links.push_back(QObject::connect(d->body->verticalScrollBar(), &QScrollBar::valueChanged, w, [g](int v) {
        if (g->frozenAttached) g->left->verticalScrollBar()->setValue(v);
    }));
    d->links.push_back(QObject::connect(d->body->horizontalScrollBar(), &QScrollBar::valueChanged, w,
                                        [g](int v) { g->top->horizontalScrollBar()->setValue(v); }));
    d->font->Changed = [g] { g->Sync(); };
    d->printer = com::New<grid::GridPrinter>(this);
    w->setFocusProxy(d->body);
    w->resize(TwipsToPixelsX(11910), TwipsToPixelsY(5025));
    d->Sync();
}

Gridmere::~Gridmere() {
    for (auto& p : d->s.parts)
        if (p) p->Orphan();
    d->font->Changed = nullptr;
    d->printer->Detach();
    if (!d->widget) return;
    // The grid's window goes with the grid, on a form or not (a form that
    // lets go of its grid is going itself): its views are gone before the
    // rows they show, and need not be taken off them one by one.
    for (auto& c : d->links) QObject::disconnect(c);
    for (GridView* v : d->Views()) v->Detach();
    static_cast<CellDelegate*>(d->delegate)->Detach();
    static_cast<GridWidget*>(d->widget.data())->Detach();
    delete d->widget.data();
}

QWidget* Gridmere::Widget() const { return d->widget; }

QWidget* Gridmere::CreateWidget(QWidget* parent) {
    if (!d->widget) vb::Raise(364, "Gridmere", "Object was unloaded");
    d->widget->setParent(parent);
    return d->widget;
}

grid::GridState& Gridmere::State() { return d->s; }
const grid::GridState& Gridmere::State() const { return d->s; }

void Gridmere::SetRows(int n) {
    if (n < 0) vb::Raise(380, "Gridmere", "Invalid property value");
    d->BeginReset();
    d->s.rows = n;
    // The rows are the owner's: a new count asks them again.
    d->s.cache.clear();
    for (auto it = d->s.rowFlags.begin(); it != d->s.rowFlags.end();)
        it = it.key() > n ? d->s.rowFlags.erase(it) : std::next(it);
    auto& sel = d->s.selected;
    sel.erase(std::remove_if(sel.begin(), sel.end(), [n](int r) { return r > n; }), sel.end());
    d->s.selectedSet = QSet<int>(sel.begin(), sel.end());
    if (d->s.currentRow > n) d->s.currentRow = 0;
    d->EndReset();
}

void Gridmere::SetCols(int n) {
    if (n < 0) vb::Raise(380, "Gridmere", "Invalid property value");
    const int old = d->s.cols;
    auto change = [&] {
        d->s.cols = n;
        d->s.columns.resize(size_t(n) + 1);
        if (d->s.currentCol > n) d->s.currentCol = n > 0 ? 1 : 0;
        if (d->s.currentCol == 0 && n > 0) d->s.currentCol = 1;
    };
    if (n == old) {
        d->BeginReset();
        change();
        d->EndReset();
        return;
    }
    // Only the columns at the end come or go: the views keep their rows (a
    // reset would lay out every one of a million rows again).
    const bool insert = n > old;
    const int from = (insert ? old : n) + 1, to = insert ? n : old;
    d->headerModel.BeginColumns(insert, from, to);
    d->bodyModel.BeginColumns(insert, from, to);
    change();
    d->headerModel.EndColumns(insert);
    d->bodyModel.EndColumns(insert);
    ++d->resets;
    d->Sync();
}

void Gridmere::SetFixedRows(int n) {
    if (n < 0) vb::Raise(380, "Gridmere", "Invalid property value");
    if (n == d->s.fixedRows) return;
    d->BeginReset();
    d->s.fixedRows = n;
    d->EndReset();
}

void Gridmere::SetFixedCols(int n) {
    if (n < 0) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.fixedCols = n;
    d->Sync();
}

void Gridmere::SetFaceSwitch(int flag, bool on) {
    d->s.faceSwitches.insert(flag, on);
    d->Sync();
}

void Gridmere::SetRowHeightTwips(int twips) {
    if (twips <= 0) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.rowHeightTwips = twips;
    d->Sync();
}

void Gridmere::SetGridLineWidth(int width) {
    if (width < 0) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.gridLineWidth = width;
    d->RepaintAll();
}

void Gridmere::SetColors(int32_t back, int32_t frame, int32_t fixedBack, int32_t gridLine) {
    d->s.backColor = back;
    d->s.frameColor = frame;
    d->s.fixedBackColor = fixedBack;
    d->s.gridLineColor = gridLine;
    d->RepaintAll();
}

void Gridmere::SetControlBackColor(int32_t color) {
    d->controlBack = color;
    d->Sync();
}

int32_t Gridmere::ControlBackColor() const { return d->controlBack; }

void Gridmere::ChangeColumn(int col, const std::function<void(grid::ColumnState&)>& change) {
    if (col < 0 || col > d->s.cols) vb::Raise(vb::errSubscript);
    change(d->s.columns[size_t(col)]);
    d->SyncColumns();
    d->Layout();
    d->RepaintAll();
}

void Gridmere::SetRowFlag(int row, bool pageBreak, bool on) {
    if (row < 0) vb::Raise(vb::errSubscript);
    // The list object sets a flag for every row it hands over (an export
    // passes a million): an unchanged flag neither grows the table nor
    // repaints.
    const auto found = d->s.rowFlags.constFind(row);
    const grid::RowFlags current = found == d->s.rowFlags.cend() ? grid::RowFlags() : *found;
    if ((pageBreak ? current.forcePageBreak : current.hideBaseLine) == on) return;
    auto& f = d->s.rowFlags[row];
    (pageBreak ? f.forcePageBreak : f.hideBaseLine) = on;
    if (!pageBreak) d->RepaintAll();
}

void Gridmere::MergeCells(int row1, int col1, int row2, int col2) {
    if (row1 > row2) std::swap(row1, row2);
    if (col1 > col2) std::swap(col1, col2);
    if (row1 < 1 || col1 < 0) vb::Raise(vb::errSubscript);
    // A new range replaces the ranges it overlaps.
    auto& m = d->s.merges;
    m.erase(std::remove_if(m.begin(), m.end(),
                           [&](const grid::MergeRange& x) {
                               return !(x.row2 < row1 || x.row1 > row2 || x.col2 < col1 || x.col1 > col2);
                           }),
            m.end());
    m.push_back({row1, col1, row2, col2});
    d->SyncSpans();
    d->RepaintAll();
}

void Gridmere::UnMergeAll() {
    d->s.merges.clear();
    d->SyncSpans();
    d->RepaintAll();
}

void Gridmere::ResetColIndex() {
    d->s.columns.resize(size_t(d->s.cols) + 1);
    d->Sync();
}

void Gridmere::RefreshRows() {
    if (d->asking) {
        // Asked from inside an answer: the rows of this round are still
        // coming in; a new round here would never end.
        d->repaintAfterAsking = true;
        return;
    }
    if (d->s.rows <= kEagerRowLimit) {
        d->s.cache.Reserve(d->s.rows);
        EnsureRows(1, d->s.rows);
    } else {
        d->s.cache.clear();
        d->EnsureVisible();
    }
    d->RepaintAll();
}

void Gridmere::ForceRefresh() {
    RefreshRows();
    if (!d->Live()) return;
    for (GridView* v : d->Views())
        if (v->isVisible()) v->viewport()->repaint();
}

void Gridmere::Refresh() {
    if (d->asking) {
        // An answer may be given while a part of the grid paints: the
        // repaint follows once the rows are in.
        d->repaintAfterAsking = true;
        return;
    }
    d->Layout();
    d->RepaintAll();
}

void Gridmere::EnsureRows(int first, int last) { d->EnsureRows(first, last); }

grid::RowData Gridmere::PeekRow(int row) {
    if (const grid::RowData* held = d->s.cache.Find(row)) return *held;
    if (row < 1 || row > d->s.rows) return {};
    return d->Answer(row).value_or(grid::RowData());
}

QString Gridmere::CellText(int row, int col) {
    if (row < 1 || row > d->s.rows || col < 0 || col > d->s.cols) vb::Raise(vb::errSubscript);
    if (!d->s.cache.contains(row) && !d->asking) d->AskRow(row);
    return d->s.CellText(row, col);
}

void Gridmere::SetCellText(int row, int col, const QString& text) {
    if (row < 1 || row > d->s.rows || col < 0 || col > d->s.cols) vb::Raise(vb::errSubscript);
    grid::RowData& r = d->s.cache[row];
    if (col == 0) {
        r.head = text;
        r.Keep();
    } else {
        r.SetCell(col, text);
    }
    d->RepaintAll();
}

void Gridmere::SetCurrentRow(int row) {
    if (row < 0 || row > d->s.rows) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.currentRow = row;
    if (row > d->s.fixedRows) {
        if (d->s.selMode != grid::kSelectNone) d->SelectOnly(row);
        d->ScrollToRow(row);
    }
    d->RepaintAll();
}

void Gridmere::SetCurrentCol(int col) {
    if (col < 0 || col > d->s.cols) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.currentCol = col;
    d->RepaintAll();
}

std::vector<int> Gridmere::SelectedRows() const { return d->s.selected; }

void Gridmere::ClearSelection() {
    d->s.selected.clear();
    d->s.selectedSet.clear();
    d->RepaintAll();
}

void Gridmere::SetSelectionMode(int mode) {
    if (mode < grid::kSelectNone || mode > grid::kSelectExtended) vb::Raise(380, "Gridmere", "Invalid property value");
    d->s.selMode = mode;
}

void Gridmere::SetSelectionColors(int32_t back, int32_t fore) {
    d->s.selBackColor = back;
    d->s.selForeColor = fore;
    d->RepaintAll();
}

void Gridmere::SetSelectionSwitch(int flag, bool on) {
    d->s.selSwitches.insert(flag, on);
    d->RepaintAll();
}

small::StdFont& Gridmere::Font() { return *d->font; }
grid::GridPrinter& Gridmere::Printer() { return *d->printer; }

com::Variant Gridmere::RaiseNotify(int kind, const std::string& name, const com::Variant& value1,
                                   const com::Variant& value2, com::Variant answer) {
    Notify(kind, name, value1, value2, answer);
    com::Args a;
    a.Add(com::Variant(kind));
    a.Add(com::Variant(name));
    a.Add(value1);
    a.Add(value2);
    a.AddRef(answer);
    RaiseEvent(kNotifyEvent, a);
    return answer;
}

QTableView* Gridmere::BodyView() const { return d->Live() ? d->body : nullptr; }
int Gridmere::RowHeightPixels() const { return d->RowHeight(); }
std::pair<int, int> Gridmere::VisibleBodyRows() const { return d->VisibleBody(); }
bool Gridmere::Asking() const { return d->asking > 0; }

}  // namespace ui
