// Printing the report grid: pagination, header and footer keywords, PDF
// output read back with the PDF tools, and the printer's dialogs.
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QAction>
#include <QCoreApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/ui/small/common.h"
#include "platform/ui/grid/grid_print.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/grid/tests/grid_test_util.h"
#include "platform/ui/interaction.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"

namespace {

using namespace gridtest;
using ui::Gridmere;

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& file) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run("pdfinfo", {file}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of one page, without white space (the layout spaces do not matter).
QString PdfPageText(const QString& file, int page) {
    QString t = Run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
    return t.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The words of one page with their boxes, in points from the page's top left.
struct Word {
    QString text;
    QRectF box;
};
std::vector<Word> PdfPageWords(const QString& file, int page) {
    const QString html = Run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), file, "-"});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// One page drawn at the given dots per inch, in grey.
QImage PdfPageImage(const QString& file, int page, const QString& prefix, int dpi = 72) {
    Run("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-f", QString::number(page), "-l",
                     QString::number(page), file, prefix});
    return QImage(prefix + ".pgm");
}

// Where a line of dots crosses ink: the middle of each dark run along a row
// (across) or a column (down) of the image.
std::vector<int> InkCrossings(const QImage& image, bool down, int at) {
    std::vector<int> middles;
    const int n = down ? image.height() : image.width();
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        const bool dark = i < n && qGray(down ? image.pixel(at, i) : image.pixel(i, at)) < 200;
        if (dark && start < 0) start = i;
        if (!dark && start >= 0) {
            middles.push_back((start + i - 1) / 2);
            start = -1;
        }
    }
    return middles;
}

int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number();
    }
    return 0;
}

std::function<int(QDialog&)> g_answer;
int AnswerDialog(QDialog& d) { return g_answer(d); }

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        g = com::New<Gridmere>();
        owner.Attach(*g);
        grid = Obj(*g);
        face = Get(grid, "Face");
        printer = Get(grid, "Printer");
        ui::grid::SetDialogRunner(&AnswerDialog);
    }
    void TearDown() override { ui::grid::SetDialogRunner(nullptr); }
    void Setup(int fixedRows, int dataRows, int cols) {
        Let(face, "FixedRows", {fixedRows});
        Let(face, "Cols", {cols});
        Let(face, "Rows", {fixedRows + dataRows});
        owner.cols = cols;
    }
    QString Pdf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::pair<int, int> Page(int n) {
        const Variant p = Get(Get(printer, "PrtPage"), "Page", {n});
        return {Get(p, "VFrom").ToLong(), Get(p, "VTo").ToLong()};
    }
    std::vector<const Event*> Notifies(const std::string& name) const {
        std::vector<const Event*> r;
        for (auto& e : owner.events)
            if (e.name == "Notify" && e.args[1].ToString() == name) r.push_back(&e);
        return r;
    }

    QTemporaryDir dir;
    com::Ptr<Gridmere> g;
    Owner owner;
    Variant grid, face, printer;
};

TEST_F(PrintTest, AThreePagePdfCarriesItsHeaderAndFooterOnEveryPage) {
    owner.rowText = [](int r, Variant&) -> std::string {
        if (r == 1) return "物料|物料|数量|金额|";
        if (r == 2) return "代码|名称|件|元|";
        std::string t;
        for (int c = 1; c <= 4; ++c) t += "R" + std::to_string(r) + "C" + std::to_string(c) + "|";
        return t;
    };
    owner.notify = [](const std::string& name, com::Args& a) {
        if (name != "CustomKey") return;
        const std::string key = a[2].ToString();
        if (key == "FTitle1") a[4] = Variant("仓库：总仓");
        if (key == "FTitle2") a[4] = Variant("截止日期：2024-01-31");
    };
    Setup(2, 30, 4);
    Call(Get(grid, "Merge"), "MergeCell", {1, 1, 1, 2});
    Let(Get(grid, "Row", {14}), "ForcePageBreak", {true});
    Let(Get(grid, "Row", {24}), "ForcePageBreak", {true});
    const Variant title = Get(printer, "Header", {1});
    Let(title, "Text", {"库存查询表"});
    Let(Get(title, "Font"), "Size", {16});
    Let(Get(printer, "Header", {3}), "Text", {"&[FTitle1]|&[FTitle2]"});
    Let(Get(printer, "Footer", {1}), "Text", {"第&[页]页/共&[总页]页"});
    Let(Get(printer, "Header", {4}), "Text", {"&[未知]"});
    Call(face, "Refresh");

    const QString file = Pdf("three.pdf");
    Call(printer, "Print", {file.toStdString()});
    EXPECT_TRUE(Get(printer, "Printed").ToBool());

    ASSERT_EQ(PdfPages(file), 3);
    // Kept for a look when the test run names an output folder.
    const QString out = qEnvironmentVariable("QEL_TEST_OUTPUT");
    if (!out.isEmpty() && QDir().mkpath(out)) {
        QFile::remove(out + "/grid_three_pages.pdf");
        QFile::copy(file, out + "/grid_three_pages.pdf");
    }
    const std::pair<int, int> expected[] = {{3, 14}, {15, 24}, {25, 32}};
    EXPECT_EQ(Get(Get(printer, "PrtPage"), "PageCount").ToLong(), 3);
    for (int n = 1; n <= 3; ++n) {
        const auto [from, to] = expected[n - 1];
        EXPECT_EQ(Page(n), std::make_pair(from, to));
        const QString text = PdfPageText(file, n);
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共3页").arg(n))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("库存查询表")));
        EXPECT_TRUE(text.contains(QStringLiteral("仓库：总仓")));
        EXPECT_TRUE(text.contains(QStringLiteral("截止日期：2024-01-31")));
        EXPECT_TRUE(text.contains(QStringLiteral("物料"))) << "the fixed rows repeat on every page";
        EXPECT_TRUE(text.contains(QStringLiteral("R%1C1").arg(from)));
        EXPECT_TRUE(text.contains(QStringLiteral("R%1C4").arg(to)));
        if (n < 3) {
            EXPECT_FALSE(text.contains(QStringLiteral("R%1C1").arg(to + 1)));
        }
        EXPECT_FALSE(text.contains(QStringLiteral("未知")));
    }

    // The owner heard of the pagination before the pages, and was asked its
    // keywords with the first row of each page.
    std::vector<std::string> order;
    for (auto& e : owner.events)
        if (e.name == "Notify" && e.args[0].ToLong() == 5)
            order.push_back(e.args[1].ToString() + std::to_string(e.args[2].ToLong()));
    EXPECT_EQ(order, (std::vector<std::string>{"Paging_OK3", "Print_Page1", "Print_Page2", "Print_Page3"}));
    std::vector<int> firstRows;
    for (const Event* e : Notifies("CustomKey"))
        if (e->args[2].ToString() == "FTitle1") firstRows.push_back(e->args[3].ToLong());
    EXPECT_EQ(firstRows, (std::vector<int>{3, 15, 25}));
}

// A page range set on the printer (as the print dialog sets it) draws those
// pages alone, numbered as in the whole.
TEST_F(PrintTest, APageRangeDrawsThosePagesAlone) {
    owner.rowText = [](int r, Variant&) -> std::string { return "R" + std::to_string(r) + "|"; };
    Setup(2, 300, 1);
    Let(Get(printer, "Footer", {1}), "Text", {"第&[页]页/共&[总页]页"});
    const QString file = Pdf("range.pdf");
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    pdf.setPrintRange(QPrinter::PageRange);
    pdf.setFromTo(2, 3);
    g->Printer().Render(pdf);
    const int total = int(g->Printer().pages.size());
    ASSERT_GT(total, 3);
    ASSERT_EQ(PdfPages(file), 2);
    for (int n = 1; n <= 2; ++n) {
        const auto [from, to] = Page(n + 1);
        const QString text = PdfPageText(file, n);
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页/共%2页").arg(n + 1).arg(total))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(from))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(to)));
    }
    EXPECT_FALSE(PdfPageText(file, 1).contains(QStringLiteral("R%1").arg(Page(1).first)));
}

TEST_F(PrintTest, PagesFollowEachOtherAndHoldEveryRowOnce) {
    Setup(2, 300, 3);
    const QString file = Pdf("long.pdf");
    Call(printer, "Print", {file.toStdString()});
    const int pages = Get(Get(printer, "PrtPage"), "PageCount").ToLong();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(PdfPages(file), pages);
    int next = 3;
    for (int n = 1; n <= pages; ++n) {
        const auto [from, to] = Page(n);
        EXPECT_EQ(from, next);
        EXPECT_GE(to, from);
        next = to + 1;
    }
    EXPECT_EQ(next, 303);
    // Every row was asked for once, in order, before printing.
    std::vector<int> expected;
    for (int r = 1; r <= 302; ++r) expected.push_back(r);
    EXPECT_EQ(owner.asked, expected);
}

TEST_F(PrintTest, PrintingALargeGridReadsItsRowsWithoutKeepingThem) {
    const int dataRows = Gridmere::kEagerRowLimit + 10000;
    Setup(2, dataRows, 3);
    // Texts the owner set cannot be asked again: they print from the grid.
    g->SetCellText(dataRows, 2, "kept");
    const int before = g->State().cache.size();
    int most = 0;
    owner.rowText = [&](int r, Variant&) {
        most = std::max(most, int(g->State().cache.size()));
        return std::to_string(r) + "|x|y|";
    };
    const QString file = Pdf("large.pdf");
    Call(printer, "Print", {file.toStdString()});
    const int pages = Get(Get(printer, "PrtPage"), "PageCount").ToLong();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(Page(pages).second, dataRows + 2);
    // Every row was asked for and printed, and the cache holds no more than
    // before but the fixed rows.
    std::vector<int> asked = owner.asked;
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked.size(), size_t(dataRows + 1));   // all but the row the owner set
    EXPECT_LE(most, before + 2);
    EXPECT_LE(g->State().cache.size(), before + 2);
    EXPECT_TRUE(PdfPageText(file, pages).contains("kept"));
    EXPECT_TRUE(PdfPageText(file, 1).contains("3xy"));
}

TEST_F(PrintTest, WideGridsContinueOnFurtherSheetsOrShrinkToThePage) {
    Setup(1, 10, 10);
    for (int c = 1; c <= 10; ++c) Let(Get(grid, "Col", {c}), "Width", {3000});
    Let(face, "FixedCols", {1});
    Let(Get(printer, "Footer", {1}), "Text", {"第&[页]页/共&[总页]页"});

    const QString sheets = Pdf("sheets.pdf");
    Call(printer, "Print", {sheets.toStdString()});
    const int n = Get(Get(printer, "PrtPage"), "PageCount").ToLong();
    ASSERT_GT(n, 1);
    EXPECT_EQ(PdfPages(sheets), n);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(Page(i), std::make_pair(2, 11));   // the same rows on each sheet
        const QString text = PdfPageText(sheets, i);
        EXPECT_TRUE(text.contains(QStringLiteral("R2C1"))) << "the frozen column repeats";
        EXPECT_TRUE(text.contains(QStringLiteral("第1页/共1页")));
    }
    EXPECT_FALSE(PdfPageText(sheets, 1).contains(QStringLiteral("R2C10")));
    EXPECT_TRUE(PdfPageText(sheets, n).contains(QStringLiteral("R2C10")));

    // Sheets numbered one by one.
    Let(printer, "Switch", {128, true});
    Call(printer, "Print", {sheets.toStdString()});
    EXPECT_TRUE(PdfPageText(sheets, 2).contains(QStringLiteral("第2页/共%1页").arg(n)));

    // Shrunk to the page width: one sheet with every column.
    Let(printer, "PageMode", {1});
    const QString fit = Pdf("fit.pdf");
    Call(printer, "Print", {fit.toStdString()});
    EXPECT_EQ(PdfPages(fit), 1);
    EXPECT_TRUE(PdfPageText(fit, 1).contains(QStringLiteral("R2C10")));
}

TEST_F(PrintTest, BroughtAndCarriedForwardLinesComeFromTheOwner) {
    owner.notify = [](const std::string& name, com::Args& a) {
        const int page = a[2].ToLong();
        if (name == "Prev" && page > 1) a[4] = Variant("承前页|" + std::to_string(page * 100) + ".00|");
        if (name == "Next") a[4] = Variant("过次页|" + std::to_string(page * 100 + 50) + ".00|");
    };
    Setup(1, 20, 2);
    Let(Get(grid, "Row", {10}), "ForcePageBreak", {true});
    Let(printer, "Switch", {64, true});
    const QString file = Pdf("carry.pdf");
    Call(printer, "Print", {file.toStdString()});
    ASSERT_EQ(PdfPages(file), 2);
    const QString p1 = PdfPageText(file, 1), p2 = PdfPageText(file, 2);
    EXPECT_FALSE(p1.contains(QStringLiteral("承前页")));
    EXPECT_TRUE(p1.contains(QStringLiteral("过次页150.00")));
    EXPECT_TRUE(p2.contains(QStringLiteral("承前页200.00")));
    EXPECT_TRUE(p2.contains(QStringLiteral("过次页250.00")));
    // Forced breaks can be ignored to save paper.
    Let(printer, "Switch", {256, true});
    Call(printer, "Print", {file.toStdString()});
    EXPECT_EQ(PdfPages(file), 1);
}

TEST_F(PrintTest, ANumberTooWideForItsColumnPrintsAsHashes) {
    owner.rowText = [](int r, Variant&) -> std::string {
        return r == 1 ? "金额|名称|金额|" : "186,531.9000|门店名称很长很长很长很长的名字|-1,280.0000|";
    };
    Setup(1, 2, 3);
    Let(Get(grid, "Col", {1}), "Width", {700});
    Let(Get(grid, "Col", {2}), "Width", {700});
    Let(Get(grid, "Col", {3}), "Width", {2000});
    const QString file = Pdf("narrow.pdf");
    Call(printer, "Print", {file.toStdString()});
    const QString text = PdfPageText(file, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("###"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("531"))) << "no part of the number";
    EXPECT_EQ(text.count(QStringLiteral("-1,280.0000")), 2) << "a number that fits prints whole";
    EXPECT_TRUE(text.contains(QStringLiteral("门店"))) << "a name is clipped, not replaced";
}

// Each text sits in its cell as its column aligns it (an inset from the cell's
// side), the same text in many cells as in one; a text wider than its cell
// is cut at the cell's edge; texts with spaces, tabs, ampersands, letters
// that kern and right-to-left letters print as they are.
TEST_F(PrintTest, CellTextsSitAsTheirColumnsAlignThemAndLongOnesAreCut) {
    owner.rowText = [](int r, Variant&) -> std::string {
        switch (r) {
        case 1: return "名称|金额|单位|备注|空|";
        case 2: return "AVATAR|1,234.50|瓶|很长很长很长很长很长很长的备注文字||";
        case 3: return "商品 甲  |-12.00|  kg|Wa\tTo||";
        case 4: return "A&&B|99,999,999.99|中|AVATAR||";
        case 5: return "مرحبا|0.50|瓶|Tofu||";
        default: return "AVATAR|1,234.50|瓶|x" + std::to_string(r) + "||";
        }
    };
    Setup(1, 40, 5);
    const int widths[] = {2400, 1800, 1800, 1200, 1200};   // twips: 20 a point
    for (int c = 1; c <= 5; ++c) Let(Get(grid, "Col", {c}), "Width", {widths[c - 1]});
    Let(Get(grid, "Col", {2}), "Align", {1});
    Let(Get(grid, "Col", {3}), "Align", {2});
    Call(face, "Refresh");
    const QString file = Pdf("cells.pdf");
    Call(printer, "Print", {file.toStdString()});
    ASSERT_EQ(PdfPages(file), 1);
    const QString out = qEnvironmentVariable("QEL_TEST_OUTPUT");
    if (!out.isEmpty() && QDir().mkpath(out)) {
        QFile::remove(out + "/grid_cell_texts.pdf");
        QFile::copy(file, out + "/grid_cell_texts.pdf");
    }

    const QString text = PdfPageText(file, 1);
    for (const char* t : {"商品甲", "-12.00", "kg", "WaTo", "A&&B", "99,999,999.99", "Tofu", "x40", "很长"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("#"))) << "every number fits";

    // Column edges in points: the left margin is 15 mm; the inset 0.6 mm.
    const double margin = 15 / 25.4 * 72, inset = 0.6 / 25.4 * 72;
    double edges[6] = {margin};
    for (int c = 0; c < 5; ++c) edges[c + 1] = edges[c] + widths[c] / 20.0;
    const std::vector<Word> words = PdfPageWords(file, 1);
    int avatars = 0, amounts = 0;
    QRectF row2;
    for (const Word& w : words) {
        const double middle = w.box.center().x();
        if (w.text == QStringLiteral("AVATAR") && middle < edges[1]) {
            EXPECT_NEAR(w.box.left(), edges[0] + inset, 0.3) << "left-aligned from the cell's inset";
            if (avatars++ == 0) row2 = w.box;
        } else if (w.text == QStringLiteral("1,234.50")) {
            EXPECT_NEAR(w.box.right(), edges[2] - inset, 0.3) << "right-aligned to the cell's inset";
            ++amounts;
        } else if (w.text == QStringLiteral("金额")) {
            EXPECT_NEAR(middle, (edges[1] + edges[2]) / 2, 0.3) << "a heading is centred";
        } else if (w.text == QStringLiteral("瓶")) {
            EXPECT_NEAR(middle, (edges[2] + edges[3]) / 2, 0.3) << "a centred column";
        }
    }
    EXPECT_EQ(avatars, 37);   // rows 2 and 6 to 41
    EXPECT_EQ(amounts, 37);
    ASSERT_TRUE(row2.isValid());

    // The long note stops at its cell's edge: the empty cell beside it shows
    // no ink.
    const QImage page = PdfPageImage(file, 1, dir.filePath(QStringLiteral("cells")));
    ASSERT_FALSE(page.isNull());
    int inked = 0, inkedOwn = 0;
    for (int y = int(row2.top()) + 1; y < int(row2.bottom()); ++y) {
        for (int x = int(edges[4]) + 2; x < int(edges[5]) - 2; ++x) inked += qGray(page.pixel(x, y)) < 200;
        for (int x = int(edges[3]) + 2; x < int(edges[4]) - 2; ++x) inkedOwn += qGray(page.pixel(x, y)) < 200;
    }
    EXPECT_EQ(inked, 0);
    EXPECT_GT(inkedOwn, 20) << "the note prints in its own cell";
}

// The grid's lines on paper: one under every row but the last (the frame's)
// and one whose base line is hidden, one between columns but inside a merged
// range; neither where the switches leave them out.
TEST_F(PrintTest, GridLinesFollowTheRowsColumnsAndMerges) {
    owner.rowText = [](int r, Variant&) -> std::string { return r == 1 ? "A|B|C|D|" : "||||"; };
    Setup(1, 6, 4);
    for (int c = 1; c <= 4; ++c) Let(Get(grid, "Col", {c}), "Width", {1500});
    Call(face, "Refresh");
    Call(Get(grid, "Merge"), "MergeCell", {4, 1, 4, 2});
    Let(Get(grid, "Row", {6}), "HideBaseLine", {true});
    const QString file = Pdf("lines.pdf");
    const double dots = 150 / 72.0;   // dots a point
    const int rightOfColumn4 = int((15 / 25.4 * 72 + 4 * 75 - 10) * dots);
    auto print = [&](const char* name) {
        Call(printer, "Print", {file.toStdString()});
        return PdfPageImage(file, 1, dir.filePath(QString::fromLatin1(name)), 150);
    };

    const QImage page = print("lines");
    ASSERT_FALSE(page.isNull());
    // Down column 4: the frame's top, the lines under rows 1 to 5 (row 6's
    // is hidden) and the frame's bottom under row 7.
    const std::vector<int> across = InkCrossings(page, true, rightOfColumn4);
    ASSERT_EQ(across.size(), 7u);
    // Across row 3: the frame's sides and three lines between the columns;
    // across row 4, whose first two cells are merged, one fewer.
    const int row3 = (across[2] + across[3]) / 2, row4 = (across[3] + across[4]) / 2;
    const std::vector<int> down3 = InkCrossings(page, false, row3);
    EXPECT_EQ(down3.size(), 5u);
    const std::vector<int> down4 = InkCrossings(page, false, row4);
    ASSERT_EQ(down4.size(), 4u);
    EXPECT_EQ(down4[1], down3[2]) << "the line between columns 1 and 2 stops at the merge";

    Let(printer, "Switch", {1024, true});
    EXPECT_EQ(InkCrossings(print("noh"), true, rightOfColumn4).size(), 2u) << "the frame alone";
    Let(printer, "Switch", {1024, false});
    Let(printer, "Switch", {2048, true});
    EXPECT_EQ(InkCrossings(print("nov"), false, row3).size(), 2u) << "the frame alone";
}

TEST_F(PrintTest, SettingsReadBackAndBadSettingsChangeNothing) {
    const Variant data = Get(printer, "SetupData");
    ASSERT_TRUE(data.IsArray());
    QByteArray bytes;
    for (const Variant& b : data.RawArray().items()) bytes.append(char(b.ToLong()));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("paper=A4")));

    auto asBytes = [](const char* text) {
        std::vector<Variant> items;
        for (const char* p = text; *p; ++p) items.emplace_back(int(uint8_t(*p)));
        return Variant(vb::Array(std::move(items), 0));
    };
    Let(printer, "SetupData", {asBytes("printer=;paper=A3;orientation=landscape")});
    ui::grid::GridPrinter& p = g->Printer();
    EXPECT_EQ(p.paper.id(), QPageSize::A3);
    EXPECT_EQ(p.orientation, QPageLayout::Landscape);
    Let(printer, "SetupData", {asBytes("garbage")});
    Let(printer, "SetupData", {asBytes("paper=NoSuchPaper")});
    EXPECT_EQ(p.paper.id(), QPageSize::A3);
    EXPECT_EQ(p.orientation, QPageLayout::Landscape);

    Let(printer, "Margin", {1, 12.5});
    EXPECT_DOUBLE_EQ(Get(printer, "Margin", {1}).ToDouble(), 12.5);
    EXPECT_EQ(ErrorOf([&] { Get(printer, "Margin", {3}); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { Let(printer, "PageMode", {5}); }), 380);
    EXPECT_EQ(ErrorOf([&] { Get(printer, "Header", {10}); }), vb::errSubscript);
    Let(printer, "Switch", {2, false});
    EXPECT_FALSE(Get(printer, "Switch", {2}).ToBool());
    Let(printer, "NoteText", {"备注"});
    EXPECT_EQ(Get(printer, "NoteText").ToString(), "备注");
}

TEST_F(PrintTest, TheSlotFontTakesOverAnotherFontsProperties) {
    auto other = com::New<ui::small::StdFont>();
    other->Name("黑体");
    other->Size(18);
    other->Bold(true);
    other->Charset(1);
    const Variant slot = Get(printer, "Header", {0});
    com::Set(slot, "Font", Variant(other.get()));
    const Variant f = Get(slot, "Font");
    EXPECT_EQ(Get(f, "Size").ToDouble(), 18);
    EXPECT_TRUE(Get(f, "Bold").ToBool());
    EXPECT_EQ(Get(f, "Name").ToString(), "黑体");
    EXPECT_EQ(Get(f, "Charset").ToLong(), 1);
    // Later changes stay apart.
    Let(f, "Bold", {false});
    EXPECT_TRUE(other->Bold());
}

TEST_F(PrintTest, PageSetupEditsTheSettingsAndAsksForTheOwnersKeywords) {
    owner.notify = [](const std::string& name, com::Args& a) {
        if (name == "HeadFoot_Keyword") a[4] = Variant(true);
    };
    QString hint;
    g_answer = [&](QDialog& d) {
        d.findChild<QDoubleSpinBox*>("marginLeft")->setValue(25);
        d.findChild<QCheckBox*>("switch64")->setChecked(true);
        d.findChild<QTableWidget*>("headFoot")->item(11, 0)->setText(QStringLiteral("第&[页]页"));
        d.findChild<QPushButton*>("keywords")->click();
        hint = d.findChild<QLabel*>("keywordHint")->text();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(Call(printer, "PageSetup").ToBool());
    EXPECT_DOUBLE_EQ(Get(printer, "Margin", {1}).ToDouble(), 25);
    EXPECT_TRUE(Get(printer, "Switch", {64}).ToBool());
    EXPECT_EQ(Get(Get(printer, "Footer", {1}), "Text").ToString(), "第&[页]页");
    EXPECT_TRUE(hint.contains(QStringLiteral("剪贴板")));
    EXPECT_EQ(Notifies("HeadFoot_Keyword").size(), 1u);
    EXPECT_EQ(Notifies("HeadFoot_Close").size(), 1u);

    // Cancelled: nothing changes, the editor still reports its closing.
    g_answer = [](QDialog& d) {
        d.findChild<QDoubleSpinBox*>("marginLeft")->setValue(40);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(Call(printer, "PageSetup").ToBool());
    EXPECT_DOUBLE_EQ(Get(printer, "Margin", {1}).ToDouble(), 25);
    EXPECT_EQ(Notifies("HeadFoot_Close").size(), 2u);
}

TEST_F(PrintTest, PrinterSetupSetsPaperAndOrientation) {
    g_answer = [](QDialog& d) {
        auto* o = d.findChild<QComboBox*>("orientation");
        o->setCurrentIndex(1);
        auto* paper = d.findChild<QComboBox*>("paper");
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::B5)));
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(Call(printer, "PrinterSetup").ToBool());
    EXPECT_EQ(g->Printer().orientation, QPageLayout::Landscape);
    EXPECT_EQ(g->Printer().paper.id(), QPageSize::B5);
}

TEST_F(PrintTest, PreviewPaginatesAndShowsThePages) {
    Setup(2, 120, 3);
    bool previewed = false;
    g_answer = [&](QDialog& d) {
        previewed = qobject_cast<QPrintPreviewDialog*>(&d) != nullptr;
        d.show();
        QApplication::processEvents();
        d.reject();
        return int(QDialog::Rejected);
    };
    Call(printer, "Preview");
    EXPECT_TRUE(previewed);
    const int pages = Get(Get(printer, "PrtPage"), "PageCount").ToLong();
    EXPECT_GE(pages, 2);
    ASSERT_GE(Notifies("Paging_OK").size(), 1u);
    EXPECT_GE(Notifies("Print_Page").size(), size_t(pages));
}

// The preview's own buttons, pressed in the real preview window: landscape
// turns the page (the pages are laid out again, wider than tall), and page
// setup opens the grid's page setup, whose choices the preview then shows;
// the system's page-setup dialog, which cannot serve a printer that writes
// files, never opens.
TEST_F(PrintTest, ThePreviewsLandscapeAndPageSetupButtonsDoWhatTheyShow) {
    Setup(2, 120, 3);
    g->Printer().orientation = QPageLayout::Portrait;
    auto action = [](QDialog& d, const char* text) -> QAction* {
        for (QAction* a : d.findChildren<QAction*>())
            if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", text) || a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    };
    std::vector<std::string> opened;
    size_t portraitPages = 0, landscapePages = 0, setupPages = 0;
    QPageLayout::Orientation shownAfterLandscape = QPageLayout::Portrait, shownAfterSetup = QPageLayout::Landscape;
    bool landscapeChecked = false, portraitCheckedAfterSetup = false;
    g_answer = [&](QDialog& d) {
        opened.push_back(d.objectName().isEmpty() ? d.metaObject()->className() : d.objectName().toStdString());
        if (d.objectName() == QStringLiteral("GridPageSetup")) {
            d.findChild<QComboBox*>("orientation")->setCurrentIndex(0);   // 纵向
            d.findChild<QDoubleSpinBox*>("marginLeft")->setValue(30);
            return int(QDialog::Accepted);
        }
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
        if (!preview) return int(QDialog::Rejected);
        d.show();
        QApplication::processEvents();
        portraitPages = g->Printer().pages.size();
        QAction* landscape = action(d, "Landscape");
        QAction* setup = action(d, "页面设置");
        if (!landscape || !setup) {
            ADD_FAILURE() << "the preview's landscape or page-setup button was not found";
            return int(QDialog::Rejected);
        }
        landscape->trigger();
        QApplication::processEvents();
        landscapePages = g->Printer().pages.size();
        shownAfterLandscape = preview->printer()->pageLayout().orientation();
        landscapeChecked = landscape->isChecked();
        ui::test::Screenshot(&d, "preview-landscape");
        setup->trigger();
        QApplication::processEvents();
        setupPages = g->Printer().pages.size();
        shownAfterSetup = preview->printer()->pageLayout().orientation();
        portraitCheckedAfterSetup = action(d, "Portrait")->isChecked();
        EXPECT_TRUE(d.findChildren<QDialog*>().size() <= 1u);   // no dialog of the system's left behind
        d.reject();
        return int(QDialog::Rejected);
    };
    Call(printer, "Preview");
    EXPECT_EQ(opened, (std::vector<std::string>{"QPrintPreviewDialog", "GridPageSetup"}));
    // Landscape: the page is wider than tall, so fewer rows go on a page.
    EXPECT_EQ(shownAfterLandscape, QPageLayout::Landscape);
    EXPECT_TRUE(landscapeChecked);
    EXPECT_GT(landscapePages, portraitPages);
    // Page setup: back to portrait with a wider left margin, as chosen.
    EXPECT_EQ(shownAfterSetup, QPageLayout::Portrait);
    EXPECT_TRUE(portraitCheckedAfterSetup);
    EXPECT_EQ(setupPages, portraitPages);
    EXPECT_EQ(g->Printer().orientation, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(g->Printer().margins[0], 30);
}

TEST_F(PrintTest, AScriptedPreviewStillLaysOutThePagesForTheOwner) {
    ui::grid::SetDialogRunner(nullptr);
    ui::test::Script script;
    ui::script::OnDialog("PrintPreview", "", 0);
    Setup(2, 120, 3);
    Call(printer, "Preview");
    EXPECT_GE(Get(Get(printer, "PrtPage"), "PageCount").ToLong(), 2);
    EXPECT_EQ(Notifies("Paging_OK").size(), 1u);
    ASSERT_FALSE(ui::Interaction::Shown().empty());
    EXPECT_EQ(ui::Interaction::Shown().back().kind, "PrintPreview");

    ui::script::OnDialog("PageSetup", "", int(QDialog::Accepted));
    EXPECT_TRUE(Call(printer, "PageSetup").ToBool());
    EXPECT_EQ(Notifies("HeadFoot_Close").size(), 1u);
}

TEST_F(PrintTest, PrintingWithoutAPrinterFailsWithAMessage) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
    Setup(1, 3, 2);
    EXPECT_EQ(ErrorOf([&] { Call(printer, "Print"); }), 482);
    EXPECT_FALSE(Get(printer, "Printed").ToBool());
}

}  // namespace
