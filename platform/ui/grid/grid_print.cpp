#include "platform/ui/grid/grid_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextLayout>

#include "platform/ui/small/common.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/grid_util.h"
#include "platform/ui/qt_detail.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/interaction.h"
#include "platform/vb/error.h"

namespace ui::grid {

namespace {

constexpr int32_t kPrinterError = 482;

DialogRunner g_runner = nullptr;

double MmToPx(double mm, double dpi) { return mm / 25.4 * dpi; }

// Qt's PDF writer compresses each page through two buffers of 10 MB, taken
// and freed again for every page, of which it touches only what the page
// holds. glibc gives free memory at the top of its heap back to the system
// once it passes twice the largest block (up to 32 MB) it has unmapped for a
// caller; left to those buffers themselves that is about 20 MB, which the two
// pass together: every page gave them back and the next one mapped them and
// faulted its part in again, which cost more than drawing and compressing
// the page. One block of 30 MB handed back once (as a program that freed a
// large table would have) lets the heap keep them from page to page.
void KeepPageBuffers() {
#ifdef __GLIBC__
    static const bool done = [] {
        void* volatile block = std::malloc(size_t(30) << 20);
        std::free(block);
        return true;
    }();
    (void)done;
#endif
}

}  // namespace

void SetDialogRunner(DialogRunner runner) { g_runner = runner; }

int RunDialog(QDialog& dialog, const char* kind) {
    if (g_runner) return g_runner(dialog);
    return Interaction::Dialog(kind, dialog.windowTitle().toStdString(), [&] { return dialog.exec(); },
                               QDialog::Rejected);
}

// ---------------------------------------------------------------- slots

HeadFootSlot::HeadFootSlot() : font(com::New<small::StdFont>()) {}
HeadFootSlot::~HeadFootSlot() = default;

// ---------------------------------------------------------------- layout

struct GridPrinter::Layout {
    double dpi = 1200;
    QRectF area;                       // inside the margins, device pixels
    QFont gridFont;
    std::vector<int> columns;          // printed grid columns
    std::vector<double> widths;        // their widths, unscaled
    size_t frozen = 0;                 // leading entries that repeat on every sheet
    std::vector<std::pair<size_t, size_t>> bands;   // further columns per sheet [from, to)
    double scale = 1;
    double rowH = 0;
    double gap = 0;
    std::array<double, 10> headerH{};
    std::array<double, 10> footerH{};
    double headerTotal = 0;
    double footerTotal = 0;
    double noteH = 0;
    int fixedRows = 0;
};

GridPrinter::GridPrinter(Gridmere* grid) : grid_(grid) {
    for (auto& s : headers) s = com::New<HeadFootSlot>();
    for (auto& s : footers) s = com::New<HeadFootSlot>();
}

Gridmere& GridPrinter::Grid() const {
    if (!grid_) vb::Raise(vb::errObjectVariableNotSet);
    return *grid_;
}

double& GridPrinter::Margin(int side) {
    switch (side) {
    case 1: return margins[0];
    case 2: return margins[1];
    case 4: return margins[2];
    case 8: return margins[3];
    default: vb::Raise(vb::errSubscript);
    }
}

void GridPrinter::Configure(QPrinter& printer) const {
    if (!printerName.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(printerName);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(paper, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

GridPrinter::Layout GridPrinter::Measure(QPrinter& printer) const {
    const Gridmere& g = Grid();
    const GridState& s = g.State();
    Layout l;
    l.dpi = printer.resolution();
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    l.area = page.adjusted(MmToPx(margins[0], l.dpi), MmToPx(margins[1], l.dpi), -MmToPx(margins[2], l.dpi),
                           -MmToPx(margins[3], l.dpi));
    l.gridFont = const_cast<Gridmere&>(g).Font().ToQFont();
    const QFontMetricsF gm(l.gridFont, &printer);
    l.rowH = std::max(s.rowHeightTwips / 1440.0 * l.dpi, gm.height() * 1.3);
    l.gap = MmToPx(2, l.dpi);
    l.fixedRows = std::min(s.fixedRows, s.rows);

    for (int c = 1; c <= s.cols; ++c) {
        if (!s.ColumnShown(c)) continue;
        l.columns.push_back(c);
        l.widths.push_back(s.Column(c).widthTwips / 1440.0 * l.dpi);
        if (c <= s.fixedCols) l.frozen = l.columns.size();
    }
    double frozenW = 0, total = 0;
    for (size_t i = 0; i < l.widths.size(); ++i) {
        total += l.widths[i];
        if (i < l.frozen) frozenW += l.widths[i];
    }
    const size_t n = l.columns.size();
    if (pageMode == kPageFitWidth) {
        l.scale = total > l.area.width() && total > 0 ? l.area.width() / total : 1.0;
        l.bands.push_back({l.frozen, n});
    } else {
        const double avail = l.area.width() - frozenW;
        size_t start = l.frozen;
        double w = 0;
        for (size_t i = l.frozen; i < n; ++i) {
            if (i > start && w + l.widths[i] > avail) {
                l.bands.push_back({start, i});
                start = i;
                w = 0;
            }
            w += l.widths[i];
        }
        l.bands.push_back({start, n});
    }

    auto slotHeight = [&](const HeadFootSlot& slot) {
        if (slot.text.isEmpty()) return 0.0;
        return QFontMetricsF(slot.font->ToQFont(), &printer).height() * 1.2;
    };
    for (size_t i = 0; i < 10; ++i) {
        l.headerH[i] = slotHeight(*headers[i]);
        l.footerH[i] = slotHeight(*footers[i]);
        l.headerTotal += l.headerH[i];
        l.footerTotal += l.footerH[i];
    }
    if (!note.isEmpty()) l.noteH = gm.height() * 1.5;
    return l;
}

GridPrinter::Layout GridPrinter::PaginateInto(QPrinter& printer) {
    Gridmere& g = Grid();
    // Printing shows every row: the rows not asked yet are asked now, in
    // order. A grid too large for that has each page ask its own rows.
    if (g.State().rows <= Gridmere::kEagerRowLimit) g.EnsureRows(1, g.State().rows);
    const GridState& s = g.State();
    Layout l = Measure(printer);
    pages.clear();

    const bool whole = Switch(kPrintWholeHeadFoot);
    const double carry = Switch(kPrintCarryLines) ? 2 * l.rowH : 0;
    const double fixedH = l.fixedRows * l.rowH;
    const double footer = l.footerTotal + l.noteH + (l.footerTotal > 0 || l.noteH > 0 ? l.gap : 0);
    auto capacity = [&](bool firstPage) {
        const double header = (firstPage || whole) ? l.headerTotal : 0;
        const double rowsH = (l.area.height() - header - l.gap - footer) / l.scale - fixedH - carry;
        return std::max(1, int(std::floor(rowsH / l.rowH)));
    };

    std::vector<std::pair<int, int>> rowBands;
    const int firstData = l.fixedRows + 1;
    if (s.rows < firstData) {
        rowBands.push_back({firstData, firstData - 1});
    } else {
        for (int r = firstData; r <= s.rows;) {
            const int cap = capacity(rowBands.empty());
            int end = r;
            for (int n = 1; end < s.rows && n < cap; ++n) {
                if (s.Flags(end).forcePageBreak && !Switch(kPrintIgnoreBreaks)) break;
                ++end;
            }
            rowBands.push_back({r, end});
            r = end + 1;
        }
    }
    const bool physical = Switch(kPrintPhysicalPages);
    for (size_t i = 0; i < rowBands.size(); ++i) {
        for (size_t j = 0; j < l.bands.size(); ++j) {
            PrintedPage p;
            p.vFrom = rowBands[i].first;
            p.vTo = rowBands[i].second;
            p.colFrom = int(j);
            p.colTo = int(j);
            p.number = physical ? int(pages.size()) + 1 : int(i) + 1;
            pages.push_back(p);
        }
    }
    pageTotal = physical ? int(pages.size()) : int(rowBands.size());
    g.RaiseNotify(5, "Paging_OK", com::Variant(int(pages.size())), com::Variant());
    return l;
}

void GridPrinter::Paginate(QPrinter& printer) { PaginateInto(printer); }

QString GridPrinter::Resolve(const QString& text, const PrintedPage& page, QHash<QString, QString>& asked) {
    static const QRegularExpression key(QStringLiteral("&\\[([^\\]]*)\\]"));
    QString out;
    qsizetype pos = 0;
    auto it = key.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString name = m.captured(1);
        if (name == QStringLiteral("页")) {
            out += QString::number(page.number);
        } else if (name == QStringLiteral("总页")) {
            out += QString::number(pageTotal);
        } else {
            auto found = asked.constFind(name);
            if (found == asked.constEnd()) {
                QString value;
                const com::Variant a = Grid().RaiseNotify(3, "CustomKey", com::Variant(name.toStdString()),
                                                     com::Variant(page.vFrom));
                // A keyword the owner does not answer prints as nothing.
                try {
                    value = QString::fromStdString(a.Str());
                } catch (...) {
                }
                found = asked.insert(name, value);
            }
            out += *found;
        }
    }
    out += text.mid(pos);
    return out;
}

namespace {

void DrawSlot(QPainter& p, const QRectF& r, const QString& text, const HeadFootSlot& slot, bool color) {
    if (color && slot.backColor != Rgb(255, 255, 255)) p.fillRect(r, detail::ToQColor(slot.backColor));
    p.setFont(slot.font->ToQFont());
    p.setPen(color ? detail::ToQColor(slot.foreColor) : QColor(Qt::black));
    const QStringList parts = text.split(QLatin1Char('|'));
    const int v = Qt::AlignVCenter | Qt::TextSingleLine;
    if (parts.size() == 1) {
        p.drawText(r, v | Qt::AlignHCenter, parts[0]);
    } else if (parts.size() == 2) {
        p.drawText(r, v | Qt::AlignLeft, parts[0]);
        p.drawText(r, v | Qt::AlignRight, parts[1]);
    } else {
        p.drawText(r, v | Qt::AlignLeft, parts[0]);
        p.drawText(r, v | Qt::AlignHCenter, parts[1]);
        p.drawText(r, v | Qt::AlignRight, parts.mid(2).join(QLatin1Char('|')));
    }
}

// The grid's lines with collinear pieces that meet drawn as one: a row's
// line across its cells, a column's line down its rows. The page shows the
// same lines from a tenth of the pieces, so its stream is shorter to write
// and to compress. Ends worked out apart (a cell's top plus its height, the
// next cell's top) meet within a hair's breadth.
QVector<QLineF> JoinedLines(const QVector<QLineF>& lines) {
    constexpr double kMeet = 1e-6;
    std::vector<QLineF> across, down;
    QVector<QLineF> joined;
    for (const QLineF& l : lines) {
        if (l.y1() == l.y2()) across.push_back(l.x1() <= l.x2() ? l : QLineF(l.p2(), l.p1()));
        else if (l.x1() == l.x2()) down.push_back(l.y1() <= l.y2() ? l : QLineF(l.p2(), l.p1()));
        else joined.push_back(l);
    }
    std::sort(across.begin(), across.end(), [](const QLineF& a, const QLineF& b) {
        return a.y1() != b.y1() ? a.y1() < b.y1() : a.x1() < b.x1();
    });
    std::sort(down.begin(), down.end(), [](const QLineF& a, const QLineF& b) {
        return a.x1() != b.x1() ? a.x1() < b.x1() : a.y1() < b.y1();
    });
    for (size_t i = 0; i < across.size();) {
        QLineF l = across[i++];
        for (; i < across.size() && across[i].y1() == l.y1() && across[i].x1() <= l.x2() + kMeet; ++i)
            l.setP2(QPointF(std::max(l.x2(), across[i].x2()), l.y2()));
        joined.push_back(l);
    }
    for (size_t i = 0; i < down.size();) {
        QLineF l = down[i++];
        for (; i < down.size() && down[i].x1() == l.x1() && down[i].y1() <= l.y2() + kMeet; ++i)
            l.setP2(QPointF(l.x2(), std::max(l.y2(), down[i].y2())));
        joined.push_back(l);
    }
    return joined;
}

// One printed table row: a grid row, or a line of cells given by the owner
// (brought forward, carried forward), or an empty row extending the grid.
struct PrintRow {
    int gridRow = 0;
    QStringList cells;
    std::optional<grid::RowData> walked;   // a row of a large grid, read without keeping it
};

}  // namespace

// ---------------------------------------------------------------- cell texts

// The cell texts of a print. Laying out and shaping every cell's text for
// drawText (and once more to measure a number) cost more than the rest of
// the page. On a PDF page each distinct text is laid out once per print, as
// drawText lays out a single line, and its glyphs are placed in every cell
// that shows it, where drawText would place them; a page's glyphs go out as
// one text item per font. drawText itself still draws a text it would clip
// (wider than its cell), one with characters a single line treats apart
// (tabs, line breaks), one with glyphs set right to left, a font with lines
// over, under or through its letters, and every text on other devices (the
// preview).
class GridPrinter::CellTexts {
public:
    // Called with the cell font set on the painter, before a page's texts.
    void Use(QPainter& p) {
        if (p.font() == font_ && p.layoutDirection() == direction_) return;
        font_ = p.font();
        direction_ = p.layoutDirection();
        laid_.clear();
        fonts_.clear();
        batch_.clear();
        glyphs_ = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf && !font_.underline() &&
                  !font_.strikeOut() && !font_.overline();
    }

    // What a cell of the given width shows of its text (FitCellText), measured
    // from the text's layout where one is kept.
    QString Fit(const QString& text, double width, const QFontMetricsF& metrics) {
        if (!LooksNumeric(text)) return text;
        if (!text.contains(u' ')) {
            const Laid& l = Lay(text);
            if (l.plain && l.advance <= width) return text;
        }
        return FitCellText(text, width, metrics);
    }

    void Draw(QPainter& p, const QRectF& box, int flags, const QString& text) {
        const Laid& l = Lay(text);
        if (!l.plain) {
            p.drawText(box, flags, text);
            return;
        }
        // drawText's placing of a single line: the bounds from the natural
        // width (a text out of its cell is clipped, so drawText draws it),
        // the start from the advance.
        double xoff = 0, yoff = 0;
        if (flags & Qt::AlignBottom) yoff = box.height() - l.height;
        else if (flags & Qt::AlignVCenter) yoff = (box.height() - l.height) / 2;
        if (flags & Qt::AlignRight) xoff = box.width() - l.width;
        else if (flags & Qt::AlignHCenter) xoff = (box.width() - l.width) / 2;
        if (!box.contains(QRectF(box.x() + xoff, box.y() + yoff, l.width, l.height))) {
            p.drawText(box, flags, text);
            return;
        }
        if (flags & Qt::AlignRight) xoff = box.width() - l.advance;
        else if (flags & Qt::AlignHCenter) xoff = (box.width() - l.advance) / 2;
        else xoff = 0;
        const QPointF at(box.x() + xoff, box.y() + yoff);
        for (const Glyph& g : l.glyphs) {
            Batch& b = batch_[g.font];
            b.indexes.push_back(g.index);
            b.positions.push_back(at + g.position);
        }
    }

    // Draws the glyphs placed since the last call, one text item per font.
    void Flush(QPainter& p) {
        for (size_t f = 0; f < batch_.size(); ++f) {
            Batch& b = batch_[f];
            if (b.indexes.empty()) continue;
            QGlyphRun run;
            run.setRawFont(fonts_[f]);
            run.setRawData(b.indexes.data(), b.positions.data(), int(b.indexes.size()));
            p.drawGlyphRun(QPointF(0, 0), run);
            b.indexes.clear();
            b.positions.clear();
        }
    }

private:
    struct Glyph {
        size_t font;
        quint32 index;
        QPointF position;   // from the line's top left
    };
    struct Laid {
        bool plain = false;   // drawn from its glyphs
        double width = 0;     // natural width: the bounds drawText keeps to the cell
        double advance = 0;   // where drawText starts a right-aligned or centred line
        double height = 0;
        std::vector<Glyph> glyphs;
    };
    struct Batch {
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    // Texts kept at most: a long print meets ever new codes and amounts.
    static constexpr qsizetype kKept = 20000;

    const Laid& Lay(const QString& text) {
        auto found = laid_.constFind(text);
        if (found != laid_.constEnd()) return *found;
        if (laid_.size() >= kKept) laid_.clear();
        Laid l;
        bool plain = glyphs_ && !text.isEmpty();
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator ||
                c == QChar::ParagraphSeparator || c.category() == QChar::Other_Format)
                plain = false;
        if (plain) {
            // As drawText lays out one line: left-aligned in the painter's
            // direction, wide enough never to wrap.
            QTextLayout layout(text, font_);
            QTextOption option;
            option.setTextDirection(direction_);
            option.setAlignment(Qt::AlignLeft);
            layout.setTextOption(option);
            layout.setCacheEnabled(true);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            layout.endLayout();
            l.width = line.naturalTextWidth();
            l.advance = line.horizontalAdvance();
            l.height = line.ascent() + line.descent();
            l.plain = layout.lineCount() == 1;
            const QList<QGlyphRun> runs = layout.glyphRuns();
            for (const QGlyphRun& run : runs) {
                if (run.flags() != QGlyphRun::GlyphRunFlags()) l.plain = false;
                const size_t f = FontIndex(run.rawFont());
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                    l.glyphs.push_back({f, indexes[i], positions[i]});
            }
            if (!l.plain) l.glyphs.clear();
        }
        return *laid_.insert(text, std::move(l));
    }

    size_t FontIndex(const QRawFont& font) {
        for (size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == font) return i;
        fonts_.push_back(font);
        batch_.emplace_back();
        return fonts_.size() - 1;
    }

    QFont font_;
    Qt::LayoutDirection direction_ = Qt::LayoutDirectionAuto;
    bool glyphs_ = false;
    QHash<QString, Laid> laid_;
    std::vector<QRawFont> fonts_;
    std::vector<Batch> batch_;
};

void GridPrinter::RenderPage(QPainter& p, const Layout& l, CellTexts& cellTexts, size_t index) {
    Gridmere& g = Grid();
    const GridState& s = g.State();
    const PrintedPage& page = pages[index];
    const bool first = index == 0;
    const bool last = index + 1 == pages.size();
    const bool whole = Switch(kPrintWholeHeadFoot);
    const bool color = Switch(kPrintColor);
    QHash<QString, QString> asked;

    // Page header.
    double y = l.area.top();
    if (first || whole) {
        for (size_t i = 0; i < 10; ++i) {
            if (l.headerH[i] <= 0) continue;
            const QRectF r(l.area.left(), y, l.area.width(), l.headerH[i]);
            DrawSlot(p, r, Resolve(headers[i]->text, page, asked), *headers[i], color);
            y += l.headerH[i];
        }
    }
    y += l.gap;

    // The rows of the page (asked now when the grid asks rows as they are
    // shown). A grid too large to hold its rows has them read for the page
    // alone, so printing it leaves its cache as it was.
    g.EnsureRows(1, l.fixedRows);
    const bool walk = s.rows > Gridmere::kEagerRowLimit;
    if (!walk) g.EnsureRows(page.vFrom, page.vTo);
    std::vector<PrintRow> rows;
    for (int r = 1; r <= l.fixedRows; ++r) rows.push_back({r, {}, std::nullopt});
    const bool carry = Switch(kPrintCarryLines);
    auto ownerLine = [&](const char* name) {
        const com::Variant a = g.RaiseNotify(5, name, com::Variant(int(index) + 1), com::Variant());
        try {
            return SplitRowText(QString::fromStdString(a.Str()));
        } catch (...) {
            return QStringList();
        }
    };
    if (carry) {
        const QStringList prev = ownerLine("Prev");
        if (!prev.isEmpty()) rows.push_back({0, prev, std::nullopt});
    }
    for (int r = page.vFrom; r <= page.vTo; ++r)
        rows.push_back({r, {}, walk ? std::optional<grid::RowData>(g.PeekRow(r)) : std::nullopt});
    if (carry) {
        const QStringList next = ownerLine("Next");
        if (!next.isEmpty()) rows.push_back({0, next, std::nullopt});
    }
    const double footerTop = l.area.bottom() - l.footerTotal;
    const double tableBottomLimit = footerTop - l.noteH - l.gap;
    if (last && Switch(kPrintGridExtend)) {
        while (y + (rows.size() + 1) * l.rowH * l.scale <= tableBottomLimit) rows.push_back({-1, {}, std::nullopt});
    }

    // The sheet's columns: the frozen ones, then this sheet's band.
    std::vector<size_t> cols;
    for (size_t i = 0; i < l.frozen; ++i) cols.push_back(i);
    const auto band = l.bands[size_t(page.colFrom)];
    for (size_t i = band.first; i < band.second; ++i) cols.push_back(i);
    std::vector<double> xs{0};
    for (size_t i : cols) xs.push_back(xs.back() + l.widths[i]);
    const double tableW = xs.back() * l.scale;
    const double tableH = rows.size() * l.rowH * l.scale;

    double x0 = l.area.left();
    if (Switch(kPrintCenterHorz)) x0 += std::max(0.0, (l.area.width() - tableW) / 2);
    if (Switch(kPrintCenterVert)) y += std::max(0.0, (tableBottomLimit - y - tableH) / 2);

    p.save();
    p.translate(x0, y);
    p.scale(l.scale, l.scale);
    p.setFont(l.gridFont);
    cellTexts.Use(p);
    const QFontMetricsF metrics(l.gridFont, p.device());
    const double inset = MmToPx(0.6, l.dpi);
    QPen line(Qt::black);
    line.setWidthF(std::max(1.0, l.dpi / 200));
    auto gridCol = [&](size_t k) { return l.columns[cols[k]]; };
    auto rowIndexOf = [&](int gridRow) -> int {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].gridRow == gridRow) return int(i);
        return -1;
    };

    struct CellText {
        QRectF rect;
        int flags;
        QString text;
    };
    std::vector<CellText> texts;
    QVector<QLineF> lines;
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        const PrintRow& row = rows[ri];
        const double top = ri * l.rowH;
        const bool fixed = row.gridRow > 0 && row.gridRow <= l.fixedRows;
        for (size_t k = 0; k < cols.size(); ++k) {
            const int c = gridCol(k);
            QRectF cell(xs[k], top, xs[k + 1] - xs[k], l.rowH);
            QString text;
            int bottomRow = row.gridRow;
            if (row.gridRow > 0) {
                if (const MergeRange* m = s.MergeAt(row.gridRow, c)) {
                    // The range is drawn once, from its first cell on this sheet.
                    int anchorRow = -1;
                    for (int r = m->row1; r <= m->row2 && anchorRow < 0; ++r)
                        if (rowIndexOf(r) >= 0) anchorRow = r;
                    size_t anchorCol = k;
                    while (anchorCol > 0 && gridCol(anchorCol - 1) >= m->col1 && m->Contains(row.gridRow, gridCol(anchorCol - 1)))
                        --anchorCol;
                    if (anchorRow != row.gridRow || anchorCol != k) continue;
                    size_t endCol = k + 1;
                    while (endCol < cols.size() && gridCol(endCol) <= m->col2) ++endCol;
                    int endRow = row.gridRow;
                    while (endRow < m->row2 && rowIndexOf(endRow + 1) >= 0) ++endRow;
                    cell = QRectF(xs[k], top, xs[endCol] - xs[k], (endRow - row.gridRow + 1) * l.rowH);
                    text = g.CellText(m->row1, m->col1);
                    bottomRow = endRow;
                } else {
                    text = row.walked ? row.walked->Text(c) : s.CellText(row.gridRow, c);
                }
            } else if (row.gridRow == 0 && c - 1 < row.cells.size()) {
                text = row.cells.at(c - 1);
            }
            if (color) {
                QColor back;
                if (fixed) back = detail::ToQColor(s.fixedBackColor);
                else if (row.gridRow > 0) {
                    const grid::RowData* answered = row.walked ? &*row.walked : s.cache.Find(row.gridRow);
                    const int32_t rc = answered ? answered->color : s.backColor;
                    const int32_t cc = s.Column(c).backColor;
                    back = detail::ToQColor(rc != s.backColor || cc < 0 ? rc : cc);
                }
                if (back.isValid() && back != QColor(Qt::white)) p.fillRect(cell, back);
            }
            if (!text.isEmpty()) {
                int flags = Qt::AlignVCenter | Qt::TextSingleLine;
                if (fixed) flags |= Qt::AlignHCenter;
                else if (s.Column(c).align == kAlignRight) flags |= Qt::AlignRight;
                else if (s.Column(c).align == kAlignCenter) flags |= Qt::AlignHCenter;
                const QRectF box = cell.adjusted(inset, 0, -inset, 0);
                if (!fixed) text = cellTexts.Fit(text, box.width(), metrics);
                texts.push_back({box, flags, std::move(text)});
            }
            if (!Switch(kPrintNoVLines) && k + 1 < cols.size()) lines.push_back({cell.topRight(), cell.bottomRight()});
            const bool lastRow = ri + 1 == rows.size();
            if (!Switch(kPrintNoHLines) && !lastRow && !(bottomRow > 0 && s.Flags(bottomRow).hideBaseLine))
                lines.push_back({cell.bottomLeft(), cell.bottomRight()});
        }
    }
    // Backgrounds first, then every text with one pen, then the lines at
    // once: the page's drawing stays short. A text wider than its cell is
    // clipped to it by drawText itself; a number never is (see above).
    p.setPen(Qt::black);
    for (const CellText& t : texts) cellTexts.Draw(p, t.rect, t.flags, t.text);
    cellTexts.Flush(p);
    p.setPen(line);
    if (!lines.isEmpty()) p.drawLines(JoinedLines(lines));
    if (!Switch(kPrintNoFrame) && !rows.empty()) {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, 0, xs.back(), rows.size() * l.rowH));
    }
    p.restore();
    y += tableH;

    // Note and page footer.
    if (last && l.noteH > 0) {
        p.setFont(l.gridFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(l.area.left(), y + l.gap / 2, l.area.width(), l.noteH), Qt::AlignLeft | Qt::AlignVCenter,
                   note);
        y += l.noteH;
    }
    if (last || whole) {
        double fy = Switch(kPrintFooterAtBottom) ? footerTop : y + l.gap;
        for (size_t i = 0; i < 10; ++i) {
            if (l.footerH[i] <= 0) continue;
            const QRectF r(l.area.left(), fy, l.area.width(), l.footerH[i]);
            DrawSlot(p, r, Resolve(footers[i]->text, page, asked), *footers[i], color);
            fy += l.footerH[i];
        }
    }
}

void GridPrinter::Render(QPrinter& printer) {
    Configure(printer);
    const Layout l = PaginateInto(printer);
    QPainter p;
    if (!p.begin(&printer)) vb::Raise(kPrinterError, "Printer", "打印机不能开始打印");
    CellTexts cellTexts;
    KeepPageBuffers();
    // A page range chosen for the printer (the print dialog's, from 1): only
    // those pages are drawn, as Qt leaves the range to the application.
    size_t from = 0, to = pages.size();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::min(pages.size(), size_t(printer.fromPage() - 1));
        to = std::min(pages.size(), size_t(std::max(printer.fromPage(), printer.toPage())));
    }
    for (size_t i = from; i < to; ++i) {
        if (i > from && !printer.newPage()) vb::Raise(kPrinterError, "Printer", "打印机不能开始新的一页");
        Grid().RaiseNotify(5, "Print_Page", com::Variant(int(i) + 1), com::Variant());
        RenderPage(p, l, cellTexts, i);
    }
    p.end();
}

void GridPrinter::Print(const QString& pdfFile) {
    printed = false;
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile);
    } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        vb::Raise(kPrinterError, "Printer", "没有可用的打印机");
    }
    Render(printer);
    printed = true;
}

void GridPrinter::Preview() {
    if (!g_runner && Interaction::Mode() == InteractionMode::Scripted) {
        // No window is shown: the pages are still laid out and drawn, so the
        // owner hears of them as it would while the preview is open.
        QTemporaryFile file;
        if (!file.open()) vb::Raise(kPrinterError, "Printer", "不能建立预览的临时文件");
        QPrinter pages(QPrinter::HighResolution);
        pages.setOutputFormat(QPrinter::PdfFormat);
        pages.setOutputFileName(file.fileName());
        Render(pages);
        QDialog none;
        none.setWindowTitle(QStringLiteral("打印预览"));
        RunDialog(none, "PrintPreview");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinterNames().isEmpty()) printer.setOutputFormat(QPrinter::PdfFormat);
    Configure(printer);
    QPrintPreviewDialog dialog(&printer, grid_ && grid_->Widget() ? grid_->Widget()->window() : nullptr);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    ServePreviewButtons(dialog, printer);
    vb::Error failure;
    bool failed = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* pr) {
        if (failed) return;
        try {
            // The preview's portrait and landscape buttons turn the printer's
            // page: the pages are laid out (and later printed) that way.
            orientation = pr->pageLayout().orientation();
            Render(*pr);
        } catch (const vb::Error& e) {
            failure = e;
            failed = true;
        } catch (const std::exception& e) {
            failure = vb::Error(kPrinterError, "Printer", e.what());
            failed = true;
        }
    });
    RunDialog(dialog, "PrintPreview");
    if (failed) throw failure;
}

void GridPrinter::ServePreviewButtons(QPrintPreviewDialog& dialog, QPrinter& printer) {
    // The preview's own page-setup button asks the system's dialog, which
    // cannot serve a printer that only writes files: it opens the grid's
    // page setup instead, whose paper, orientation, margins and head and
    // foot lines the preview then shows.
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    QAction *setup = nullptr, *portrait = nullptr, *landscape = nullptr;
    for (QAction* a : dialog.findChildren<QAction*>()) {
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Page setup")) setup = a;
        else if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Portrait")) portrait = a;
        else if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Landscape")) landscape = a;
    }
    if (!setup) return;
    if (!preview || !portrait || !landscape) {
        setup->setVisible(false);   // a button the preview cannot serve is not offered
        return;
    }
    QObject::disconnect(setup, nullptr, &dialog, nullptr);
    setup->setText(QStringLiteral("页面设置"));
    setup->setToolTip(QStringLiteral("页面设置"));
    QObject::connect(setup, &QAction::triggered, &dialog, [this, &printer, preview, portrait, landscape] {
        orientation = printer.pageLayout().orientation();
        if (!PageSetupDialog()) return;
        Configure(printer);
        (orientation == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
        preview->updatePreview();
    });
}

// ---------------------------------------------------------------- settings text

QString GridPrinter::SettingsText() const {
    QStringList items;
    items << QStringLiteral("printer=") + QString(printerName).remove(u';');
    if (paper.id() == QPageSize::Custom) {
        const QSizeF mm = paper.size(QPageSize::Millimeter);
        items << QStringLiteral("paper=%1x%2mm").arg(mm.width()).arg(mm.height());
    } else {
        items << QStringLiteral("paper=") + paper.key();
    }
    items << QStringLiteral("orientation=") +
                 (orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    return items.join(u';');
}

bool GridPrinter::ApplySettingsText(const QString& text) {
    QString name = printerName;
    QPageSize size = paper;
    QPageLayout::Orientation orient = orientation;
    bool any = false;
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0) return false;
        const QString k = item.left(eq).trimmed(), v = item.mid(eq + 1).trimmed();
        if (k == QStringLiteral("printer")) {
            name = v;
        } else if (k == QStringLiteral("paper")) {
            static const QRegularExpression custom(QStringLiteral("^([0-9.]+)x([0-9.]+)mm$"));
            const auto m = custom.match(v);
            if (m.hasMatch()) {
                const QSizeF mm(m.captured(1).toDouble(), m.captured(2).toDouble());
                if (mm.width() <= 0 || mm.height() <= 0) return false;
                size = QPageSize(mm, QPageSize::Millimeter);
            } else {
                bool found = false;
                for (int id = 0; id <= int(QPageSize::LastPageSize) && !found; ++id) {
                    if (QPageSize::key(QPageSize::PageSizeId(id)) == v) {
                        size = QPageSize(QPageSize::PageSizeId(id));
                        found = true;
                    }
                }
                if (!found) return false;
            }
        } else if (k == QStringLiteral("orientation")) {
            if (v == QStringLiteral("landscape")) orient = QPageLayout::Landscape;
            else if (v == QStringLiteral("portrait")) orient = QPageLayout::Portrait;
            else return false;
        } else {
            continue;   // a setting of a later version
        }
        any = true;
    }
    if (!any) return false;
    printerName = name;
    paper = size;
    orientation = orient;
    return true;
}

}  // namespace ui::grid
