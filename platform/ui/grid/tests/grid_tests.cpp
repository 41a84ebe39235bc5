// The report grid on real widgets under the offscreen platform.
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/ui/app.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/grid_util.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/small/common.h"
#include "platform/ui/grid/tests/grid_test_util.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"

namespace {

using namespace gridtest;
using ui::Gridmere;
using ui::grid::Rgb;

// Runs the harness's event processing, so that what a change set off has happened before a test
// reads widgets, pixels or recorded requests.
void Settle() { ui::test::Process(20); }

// A form holding the grid, as the report window and the bill picker hold it.
class frmGridHost : public ui::Form {
public:
    frmGridHost() : Form("frmGridHost") {
        // The grid is moved to fill the client area, so one pair of numbers sizes both.
        ClientSize(9000, 6000);
        ldg = Add<Gridmere>("ldg");
        ldg->Move(0, 0, 9000, 6000);
    }
    com::Ptr<Gridmere> ldg;
};

// Turns a raised vb::Error into its number so a test can compare it; 0 means nothing was raised.
// An exception of another type passes through and fails the test.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.Number();
    }
    return 0;
}

// Drives the grid the way late-bound code does, through the variants grid and face, and reads the
// Qt views behind it directly. SetUp does not show the form, so a test that needs painting, a
// mouse or keys calls Show or Paint itself.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = com::New<frmGridHost>();
        g = form->ldg;
        // The owner is attached before a test sets any size, so its record of requests and events
        // begins with the first one.
        owner.Attach(*g);
        grid = Obj(*g);
        face = Get(grid, "Face");
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and form is still null then.
        if (form) form->Unload();
    }
    void Show() {
        form->Show();
        Settle();
    }
    // Rows counts the fixed rows too: Setup(2, 100, 3) makes rows 1 to 102, with the data starting
    // at row 3. owner.cols follows the grid's column count here only; a test that later sets Cols
    // itself leaves the owner answering for the old count.
    void Setup(int fixedRows, int dataRows, int cols) {
        Let(face, "FixedRows", {fixedRows});
        Let(face, "Cols", {cols});
        Let(face, "Rows", {fixedRows + dataRows});
        owner.cols = cols;
    }
    // Finds an inner table by its Qt object name; the result is null if the grid has no child of
    // that name.
    QTableView* View(const char* name) const { return g->Widget()->findChild<QTableView*>(name); }
    // The grid refreshed and painted: its picture, where its body's rows
    // start in it, and the row height.
    struct Painted {
        QImage img;
        QPoint body;
        int rowHeight;
    };
    // Refreshes before showing, then grabs. With no fixed rows, row r of the picture starts at
    // body.y() + (r - 1) * rowHeight, which is how the pixel tests find their samples.
    Painted Paint() {
        Call(face, "Refresh");
        Show();
        return {g->Widget()->grab().toImage(), g->BodyView()->viewport()->mapTo(g->Widget(), QPoint(0, 0)),
                g->RowHeightPixels()};
    }
    // The centre of a body row's cell in the grid's coordinates.
    QPoint BodyCell(int row, int col) const {
        QTableView* b = g->BodyView();
        // Grid rows count from 1 with the fixed rows first, while the body's model counts data
        // rows from 0. With 2 fixed rows, grid row 5 is model row 2.
        const int mr = row - g->State().fixedRows - 1;
        // The column needs no such shift: the model has one column more than the grid, in front,
        // so grid column 1 is model column 1. The point is relative to the body's viewport, which
        // is the widget Click sends it to.
        const QPoint p(b->columnViewportPosition(col) + b->columnWidth(col) / 2,
                       b->rowViewportPosition(mr) + b->rowHeight(mr) / 2);
        return p;
    }
    // Clicks in column 1 of a data row. The row has to be scrolled into view, or the point falls
    // outside the viewport.
    void Click(int row, Qt::KeyboardModifiers m = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(g->BodyView()->viewport(), button, m, BodyCell(row, 1));
    }
    // Reads the selection through the late-bound object and keeps the order it reports, so tests
    // can check click order as well as membership.
    std::vector<int> SelectedRows() {
        std::vector<int> r;
        const Variant rows = Get(Get(grid, "Selection"), "Rows");
        for (const Variant& v : rows.RawArray().items()) r.push_back(v.ToLong());
        return r;
    }

    com::Ptr<frmGridHost> form;
    com::Ptr<Gridmere> g;
    Owner owner;
    Variant grid, face;
};

// Both ends are included; the result is empty when to is less than from.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

TEST_F(GridTest, RefreshAsksEveryRowOnceInAscendingOrderAndKeepsTheAnswers) {
    Setup(2, 100, 3);
    // Requests made while the grid was being set up are dropped, so the list below holds the
    // refresh alone.
    owner.asked.clear();
    Call(face, "Refresh");
    EXPECT_EQ(owner.asked, Range(1, 102));

    // Painting, scrolling and reading cells use the kept answers.
    Show();
    g->BodyView()->verticalScrollBar()->setValue(g->BodyView()->verticalScrollBar()->maximum());
    Settle();
    EXPECT_EQ(Get(Get(grid, "Cell", {50, 2}), "Text").ToString(), "R50C2");
    EXPECT_EQ(owner.asked.size(), 102u);

    // A new refresh asks them all again.
    Call(face, "Refresh");
    // 102 answers from the first refresh and 102 from this one; the tail compared next is the
    // second round.
    EXPECT_EQ(owner.asked.size(), 204u);
    EXPECT_EQ(std::vector<int>(owner.asked.begin() + 102, owner.asked.end()), Range(1, 102));
}

TEST_F(GridTest, AnOwnerThatAnswersRecordByRecordGetsEachRecordOnItsRow) {
    // The bill picker answers from a record set that moves one record per
    // request: only requests once each, in order, put each record on its row.
    const std::vector<std::string> bills{"B001", "B002", "B003", "B004", "B005"};
    // Moves on with every data request, whichever row it is for, so one repeated or out-of-order
    // request would shift all the bills after it.
    size_t next = 0;
    owner.rowText = [&](int r, Variant&) -> std::string {
        // The header answer takes no record, so asking for row 1 more than once does no harm.
        if (r == 1) return "单据编号|金额|";
        return next < bills.size() ? bills[next++] + "|" + std::to_string(r) + "|" : std::string();
    };
    // Starts without data rows, so no record can be used up before the row count is raised below.
    Setup(1, 0, 2);
    Let(face, "Rows", {1 + int(bills.size())});
    Call(face, "Refresh");
    // Row 1 is the header, so bills[0] belongs on row 2 and bills[4] on row 6.
    for (size_t i = 0; i < bills.size(); ++i)
        EXPECT_EQ(Get(Get(grid, "Cell", {int(i) + 2, 1}), "Text").ToString(), bills[i]);
    EXPECT_EQ(Get(Get(grid, "Cell", {1, 1}), "Text").ToString(), "单据编号");
}

TEST_F(GridTest, AMillionRowGridAsksOnlyForTheRowsItPaints) {
    Setup(2, 1000000, 3);
    Show();
    // Checks the requests recorded since index from: each is for one of the 2 fixed rows or a
    // visible body row, and they strictly ascend, which also rules out asking a row twice. The
    // count is only an upper limit, since rows already answered need not be asked again.
    auto checkPainted = [&](size_t from) {
        const auto [first, last] = g->VisibleBodyRows();
        ASSERT_GT(last, first);
        for (size_t i = from; i < owner.asked.size(); ++i) {
            const int r = owner.asked[i];
            EXPECT_TRUE(r <= 2 || (r >= first && r <= last)) << "row " << r << " was not painted";
            if (i > from) {
                EXPECT_LT(owner.asked[i - 1], r);
            }
        }
        EXPECT_LE(owner.asked.size() - from, size_t(last - first + 1 + 2));
    };
    const size_t opened = owner.asked.size();
    EXPECT_GT(opened, 2u);
    checkPainted(0);

    g->BodyView()->verticalScrollBar()->setValue(500000);
    Settle();
    const auto [first, last] = g->VisibleBodyRows();
    // A loose bound is enough: model row 500000 is grid row 500003, and all that matters is that
    // the view has left the top.
    EXPECT_GE(first, 500000);
    checkPainted(opened);
    const size_t scrolled = owner.asked.size();

    // A refresh asks the painted rows again, nothing more.
    Call(face, "Refresh");
    checkPainted(scrolled);
    // A refresh drops the kept answers, so here the count is exact: 2 fixed rows plus every
    // visible row. If rows 500003 to 500022 were visible, that would be 22 requests.
    EXPECT_EQ(owner.asked.size() - scrolled, size_t(2 + last - first + 1));

    // Reading a cell far away asks for that one row.
    const size_t before = owner.asked.size();
    // Row 900000 was never painted, so its text has to be fetched, and the read must not pull in
    // its neighbours.
    EXPECT_EQ(Get(Get(grid, "Cell", {900000, 3}), "Text").ToString(), "R900000C3");
    EXPECT_EQ(owner.asked.size(), before + 1);
}

TEST_F(GridTest, AMillionRowGridKeepsOnlyTheAnswersNearTheViewWhileScrolling) {
    Setup(2, 1000000, 3);
    Show();
    // Texts the owner set cannot be asked again: they stay.
    g->SetCellText(700000, 2, "kept");
    QScrollBar* bar = g->BodyView()->verticalScrollBar();
    int most = 0;
    // Stops at 301 evenly spaced positions. The product is formed in 64 bits before dividing, and
    // at step 300 the division gives back exactly the maximum, which is checked after the loop.
    for (int step = 0; step <= 300; ++step) {
        bar->setValue(int(int64_t(bar->maximum()) * step / 300));
        Settle();
        most = std::max(most, int(g->State().cache.size()));
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    // Shows that more rows were asked than the cache may hold; otherwise the limit below would be
    // met without anything having been dropped.
    EXPECT_GT(owner.asked.size(), size_t(ui::Gridmere::kCachedRows));
    const auto [lastFirst, lastLast] = g->VisibleBodyRows();
    // The cache may exceed its nominal size by the rows on screen and the 2 fixed rows, which are
    // needed whatever their age.
    EXPECT_LE(most, ui::Gridmere::kCachedRows + (lastLast - lastFirst + 1) + 2);

    // Back at the top the painted rows are asked again and painted.
    const size_t before = owner.asked.size();
    bar->setValue(0);
    Settle();
    const auto [first, last] = g->VisibleBodyRows();
    const std::vector<int> again(owner.asked.begin() + std::ptrdiff_t(before), owner.asked.end());
    // Only body rows appear in the list: the answers for the fixed rows survived the whole scroll,
    // while those for the top rows were dropped and had to be fetched again.
    EXPECT_EQ(again, Range(first, last));
    EXPECT_EQ(g->State().CellText(first, 3), QStringLiteral("R%1C3").arg(first));
    // Reading the text set by the owner must still give it, and without a request, although its
    // row has long been out of view.
    const size_t settled = owner.asked.size();
    EXPECT_EQ(g->CellText(700000, 2), "kept");
    EXPECT_EQ(owner.asked.size(), settled);
}

TEST_F(GridTest, ARefreshFromInsideAnAnswerStartsNoSecondRound) {
    // The report window ends every answer with a refresh of the grid.
    owner.rowText = [&](int r, Variant&) -> std::string {
        // Both objects offer Refresh, and either could start a new round. Without a guard each
        // answer would begin another round and the recursion would not end.
        Call(face, "Refresh");
        Call(grid, "Refresh");
        return "x" + std::to_string(r) + "|";
    };
    Setup(2, 10, 1);
    owner.asked.clear();
    Call(face, "Refresh");
    // 2 fixed and 10 data rows, each asked once although every answer called Refresh twice.
    EXPECT_EQ(owner.asked, Range(1, 12));
}

TEST_F(GridTest, AnOwnerThatShrinksTheGridWhileAnsweringAPaintIsHandled) {
    bool shrunk = false;
    owner.rowText = [&](int r, Variant&) -> std::string {
        // Row 6 is asked during the first paint, and cutting the grid to 4 rows then removes the
        // very row being answered. The flag keeps a later request for row 6 from cutting again.
        if (r == 6 && !shrunk) {
            shrunk = true;
            Let(face, "Rows", {4});
        }
        return "row" + std::to_string(r) + "|";
    };
    Setup(1, 40, 1);
    Show();
    EXPECT_TRUE(shrunk);
    EXPECT_EQ(Get(face, "Rows").ToLong(), 4);
    EXPECT_EQ(Get(Get(grid, "Cell", {4, 1}), "Text").ToString(), "row4");
    // 4 rows less the 1 fixed row leave 3 in the body's model.
    EXPECT_EQ(g->BodyView()->model()->rowCount(), 3);
}

TEST_F(GridTest, AFailingAnswerKeepsWhatItAssigned) {
    // A second sink besides the owner's. It writes the text argument and then raises an error, so
    // the assignment is made before the call fails.
    g->Advise([](std::string_view ev, com::Args& a) {
        if (ev != "GetRowText") return;
        a[1] = Variant("partial|");
        vb::Raise(5);
    });
    Setup(0, 3, 1);
    owner.rowText = [](int, Variant&) { return std::string(); };
    // The error ends inside the refresh and does not reach its caller.
    EXPECT_NO_THROW(Call(face, "Refresh"));
    // The owner's own sink ran first and answered empty; the failing sink's
    // assignment stands.
    EXPECT_EQ(Get(Get(grid, "Cell", {2, 1}), "Text").ToString(), "partial");
}

TEST_F(GridTest, RowColoursComeFromTheAnswer) {
    owner.rowText = [](int r, Variant& color) -> std::string {
        if (r == 4) color = Variant(int(Rgb(251, 233, 138)));
        return "a|";
    };
    Setup(0, 6, 1);
    Let(face, "GridLineColor", {int(Rgb(0, 0, 0))});
    // Makes the column wide enough for the sample 60 pixels from the left edge to fall inside it.
    Let(Get(grid, "Col", {1}), "Width", {3000});
    Get(grid, "Row", {2});
    Let(Get(grid, "Row", {2}), "HideBaseLine", {true});
    const auto [img, vp, rh] = Paint();
    const int x = vp.x() + 60;
    // No row is fixed, so row 4 starts 3 row heights down, and half a row more is its middle. Row
    // 1 was given no colour and stays white.
    EXPECT_EQ(img.pixelColor(x, vp.y() + 3 * rh + rh / 2), QColor(251, 233, 138));
    EXPECT_EQ(img.pixelColor(x, vp.y() + rh / 2), QColor(Qt::white));
    // The line under row 1 is drawn, the one under row 2 is hidden.
    EXPECT_EQ(img.pixelColor(x, vp.y() + rh - 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(x, vp.y() + 2 * rh - 1), QColor(Qt::white));
}

// Given the widest character of numbers, a cell's text is what measuring
// it gives, at widths just below, at and above what the text needs.
TEST(FitCellText, TheWidestNumberCharacterGivesWhatMeasuringGives) {
    for (const QFont& font : {QFont(QStringLiteral("宋体"), 9), QFont(QStringLiteral("Arial"), 14, QFont::Bold)}) {
        const QFontMetricsF fm(font);
        const double widest = ui::grid::WidestNumberChar(fm);
        ASSERT_GT(widest, 0);
        // Full-width digits, units, names and a lone minus sign are mixed in with plain numbers,
        // so texts that are not numbers must also come out the same with and without the widest
        // character.
        for (const char* t : {"0.50", "1,234,567.89", "-12.5%", "11111111", "1 000", "０.５", "500ml", "商品12", "-"}) {
            const QString text = QString::fromUtf8(t);
            const double need = fm.horizontalAdvance(text);
            // Besides the measured need, the widths straddle the text length plus one times the
            // widest character, which is 5 times widest for "0.50". An estimate made from the
            // widest character could differ from measuring around there.
            for (double width : {need - 1, need, need + 1, (text.size() + 1) * widest, (text.size() + 1) * widest - 0.5,
                                 need * 3}) {
                EXPECT_EQ(ui::grid::FitCellText(text, width, fm, widest), ui::grid::FitCellText(text, width, fm))
                    << t << " at " << width;
            }
        }
        // Numbers that need more than their width show hashes either way.
        EXPECT_TRUE(ui::grid::FitCellText("186,531.9000", 10, fm, widest).startsWith(u'#'));
    }
}

TEST_F(GridTest, ANumberTooWideForItsColumnShowsHashesAndATextIsClipped) {
    // Rows 1 and 3 hold a number and a name too wide for column 1; row 2
    // the "#" that fill the column; column 2 is wide enough for all.
    const QFontMetricsF fm(g->Font().ToQFont());
    // At 15 twips to the pixel, 900 twips are 60 pixels, and the margins leave 55.
    const int inner = ui::TwipsToPixelsX(900) - 5;   // the cell less its inner margins
    // The conversion rounds down to whole characters: with a "#" 7 pixels wide, 55 / 7 gives 7 of
    // them.
    const std::string hashes(size_t(inner / fm.horizontalAdvance(u'#')), '#');
    owner.rowText = [&](int r, Variant&) -> std::string {
        if (r == 1) return "186,531.9000|-1,280.0000|";
        if (r == 2) return hashes + "|-1,280.0000|";
        return "门店名称很长很长的名字|-1,280.0000|";
    };
    Setup(0, 3, 2);
    Let(Get(grid, "Col", {1}), "Width", {900});
    Let(Get(grid, "Col", {2}), "Width", {3000});
    const auto [img, vp, rh] = Paint();
    QTableView* b = g->BodyView();
    auto cell = [&](int row, int col) {
        // Copies one cell from the picture without its bottom pixel row, where the grid line is
        // drawn. Row 1 starts at the body's top because there are no fixed rows.
        return img.copy(vp.x() + b->columnViewportPosition(col), vp.y() + (row - 1) * rh, b->columnWidth(col), rh - 1);
    };
    EXPECT_EQ(cell(1, 1), cell(2, 1)) << "the number shows as #";
    EXPECT_EQ(cell(1, 2), cell(2, 2));
    EXPECT_NE(cell(3, 1), cell(2, 1)) << "a name is clipped, not replaced";
    // The rule holds whatever the width-warning switch says.
    Let(face, "Switch", {8, true});
    Call(face, "Refresh");
    Settle();
    const QImage again = g->Widget()->grab().toImage();
    // The whole picture is compared, so the switch may not change any other cell either.
    EXPECT_EQ(again, img);
}

TEST_F(GridTest, ColumnsComeAndGoAtTheEndWithTheRowsKept) {
    Setup(1, 30, 3);
    Show();
    QTableView* body = g->BodyView();
    ASSERT_EQ(body->model()->columnCount(), 4);
    EXPECT_EQ(g->CellText(5, 3), QStringLiteral("R5C3"));
    // Taken after the rows on screen have been answered; the column changes below must not add to
    // it.
    const size_t asked = owner.asked.size();
    struct Case {
        int cols;
        QString lastText;   // of row 5's last column
    };
    // The owner answered with three fields per row. Growing to 6 columns therefore leaves column 6
    // empty, and going down to 2 or even 0 and back to 3 must bring "R5C3" back from the kept
    // answer.
    for (const Case& c : {Case{6, QString()}, Case{2, QStringLiteral("R5C2")}, Case{3, QStringLiteral("R5C3")},
                          Case{0, QString()}, Case{3, QStringLiteral("R5C3")}}) {
        SCOPED_TRACE(c.cols);
        Let(face, "Cols", {c.cols});
        Settle();
        // The leading extra column stays even with no grid columns, so the model never drops to
        // zero columns.
        EXPECT_EQ(body->model()->columnCount(), c.cols + 1);
        EXPECT_EQ(View("fixedRows")->model()->columnCount(), c.cols + 1);
        EXPECT_EQ(body->model()->rowCount(), 30);
        for (int col = 1; col <= c.cols; ++col) {
            // A column that was cut off and returns, or is new, must be visible and have the width
            // its state gives, not one left over in the view.
            EXPECT_FALSE(body->isColumnHidden(col)) << col;
            EXPECT_EQ(body->columnWidth(col), ui::TwipsToPixelsX(g->State().Column(col).widthTwips)) << col;
        }
        if (c.cols > 0) {
            EXPECT_EQ(g->CellText(5, c.cols), c.lastText);
        }
    }
    // The rows already answered were not asked again.
    EXPECT_EQ(owner.asked.size(), asked);
}

TEST_F(GridTest, FrozenColumnsStayWhenTheBodyScrollsAcross) {
    Setup(1, 20, 8);
    const int32_t colours[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
    for (int c = 1; c <= 8; ++c) Let(Get(grid, "Col", {c}), "Width", {1500});
    for (int c = 1; c <= 3; ++c) Let(Get(grid, "Col", {c}), "BackColor", {int(colours[c - 1])});
    Let(face, "FixedCols", {2});
    Call(face, "Refresh");
    // 8 columns of 1500 twips need 12000, twice the new width, so the body has to scroll across.
    g->Move(0, 0, 6000, 4500);
    Show();
    const int w = ui::TwipsToPixelsX(1500);
    QTableView* frozen = View("frozenColumns");
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), 2 * w);

    QTableView* b = g->BodyView();
    b->horizontalScrollBar()->setValue(b->horizontalScrollBar()->maximum());
    Settle();
    const QImage img = g->Widget()->grab().toImage();
    const QPoint vp = b->viewport()->mapTo(g->Widget(), QPoint(0, 0));
    const int y = vp.y() + g->RowHeightPixels() / 2;
    // With the body scrolled fully right, its left edge still shows columns 1 and 2, sampled at
    // their centres: half a column in, then one and a half.
    EXPECT_EQ(img.pixelColor(vp.x() + w / 2, y), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(vp.x() + w + w / 2, y), QColor(0, 255, 0));
    // Column 3 scrolled away under the frozen columns.
    EXPECT_NE(img.pixelColor(vp.x() + 2 * w + w / 2, y), QColor(0, 0, 255));

    // A hidden column before the frozen count is not shown among them.
    Let(Get(grid, "Col", {1}), "Switch", {16, true});
    Settle();
    EXPECT_EQ(frozen->width(), w);
    Let(face, "FixedCols", {0});
    Settle();
    EXPECT_FALSE(frozen->isVisible());
}

TEST_F(GridTest, MergedCellsSpanInTheFixedRowsAndInTheBody) {
    Setup(2, 10, 6);
    const Variant merge = Get(grid, "Merge");
    // The arguments are first row, first column, last row, last column. Rows 5 and 6 lie in the
    // body, where row 5 is model row 5 - 2 - 1 = 2.
    Call(merge, "MergeCell", {1, 1, 1, 3});
    Call(merge, "MergeCell", {1, 4, 2, 4});
    Call(merge, "MergeCell", {5, 2, 6, 2});
    QTableView* top = View("fixedRows");
    QTableView* body = g->BodyView();
    EXPECT_EQ(top->columnSpan(0, 1), 3);
    EXPECT_EQ(top->rowSpan(0, 4), 2);
    EXPECT_EQ(body->rowSpan(2, 2), 2);

    // A range that overlaps others replaces them.
    Call(merge, "MergeCell", {1, 2, 1, 5});
    EXPECT_EQ(top->columnSpan(0, 1), 1);
    EXPECT_EQ(top->rowSpan(0, 4), 1);
    EXPECT_EQ(top->columnSpan(0, 2), 4);

    Call(merge, "UnMergeAll");
    EXPECT_EQ(top->columnSpan(0, 2), 1);
    EXPECT_EQ(body->rowSpan(2, 2), 1);
}

TEST_F(GridTest, TheHeaderRowCanMergeItselfWhileItIsAnswered) {
    // As the report window does: header row 1 is answered after its merges
    // are redone, and a "$" cell raises the fixed-row count.
    owner.rowText = [&](int r, Variant&) -> std::string {
        if (r == 1) {
            const Variant merge = Get(grid, "Merge");
            // The merges are cleared first, so answering row 1 again on the next refresh rebuilds
            // them from nothing.
            Call(merge, "UnMergeAll");
            Call(merge, "MergeCell", {1, 1, 1, 2});
            // Moves the border between header and body in the middle of a round of requests. The
            // merge after it reaches row 3, which is a header row only once this is set.
            Let(face, "FixedRows", {3});
            Call(merge, "MergeCell", {2, 3, 3, 3});
            return "分组|分组|数量|";
        }
        return "v" + std::to_string(r) + "|";
    };
    Setup(2, 8, 3);
    Show();
    owner.asked.clear();
    Call(face, "Refresh");
    // The total stays 2 + 8 = 10, and the moved border makes no row skipped or asked twice.
    EXPECT_EQ(owner.asked, Range(1, 10));
    Settle();
    QTableView* top = View("fixedRows");
    EXPECT_EQ(g->State().fixedRows, 3);
    EXPECT_EQ(top->model()->rowCount(), 3);
    EXPECT_EQ(top->columnSpan(0, 1), 2);
    // Grid rows 2 and 3 are model rows 1 and 2 here, so the span starts at model row 1.
    EXPECT_EQ(top->rowSpan(1, 3), 2);
    EXPECT_EQ(top->height(), 3 * g->RowHeightPixels());
}

TEST_F(GridTest, SelectionKeepsTheOrderOfTheClicks) {
    Setup(2, 20, 3);
    Let(face, "Switch", {512, true});
    Call(face, "Refresh");
    Show();

    Click(5);
    Click(3, Qt::ControlModifier);
    Click(8, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{5, 3, 8}));
    EXPECT_EQ(Get(Get(grid, "Selection"), "Row").ToLong(), 8);
    EXPECT_EQ(Get(Get(grid, "Selection"), "Count").ToLong(), 3);

    // Ctrl on a selected row takes it out, yet that row becomes the start for the next Shift
    // click: the range below runs from 3 to 6, not from 5 or 8.
    Click(3, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{5, 8}));
    Click(6, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4, 5, 6}));
    Click(10);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{10}));

    // A right click inside the selection keeps it for the context menu.
    Click(9, Qt::ControlModifier);
    owner.events.clear();
    // Row 10 is already selected, so both rows stay, in their order, but the current row moves to
    // it. That is why the Down key further on goes to 11.
    Click(10, {}, Qt::RightButton);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{10, 9}));
    std::vector<const Event*> mouse;
    for (auto& e : owner.events)
        if (e.name == "MouseDown" || e.name == "Click") mouse.push_back(&e);
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0]->name, "MouseDown");
    // The first argument is the mouse button, 2 for the right one.
    EXPECT_EQ(mouse[0]->args[0].ToLong(), 2);
    EXPECT_EQ(mouse[1]->name, "Click");

    // Keys: Down moves the current row, Shift+Down extends, Enter is passed on.
    g->SetFocus();
    Settle();
    QTest::keyClick(g->BodyView(), Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{11}));
    QTest::keyClick(g->BodyView(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{11, 12}));
    owner.events.clear();
    QTest::keyClick(g->BodyView(), Qt::Key_Return);
    ASSERT_EQ(owner.Count("KeyPress"), 1);
    // 13 is the carriage return code.
    EXPECT_EQ(owner.events.back().args[0].ToLong(), 13);

    // Single selection ignores Ctrl.
    Let(Get(grid, "Selection"), "Mode", {1});
    Click(4);
    // In this mode the Ctrl click replaces row 4 instead of adding to it.
    Click(7, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{7}));

    owner.events.clear();
    QTest::mouseDClick(g->BodyView()->viewport(), Qt::LeftButton, {}, BodyCell(7, 1));
    EXPECT_EQ(owner.Count("DblClick"), 1);
}

TEST_F(GridTest, SettingTheCurrentRowByCodeSelectsIt) {
    Setup(2, 50, 2);
    Show();
    Let(Get(grid, "Selection"), "Row", {40});
    EXPECT_EQ(SelectedRows(), (std::vector<int>{40}));
    Settle();
    const auto [first, last] = g->VisibleBodyRows();
    // Setting the row also brings it into view, so the caller need not scroll.
    EXPECT_TRUE(first <= 40 && 40 <= last);
    Call(Get(grid, "Selection"), "Clear");
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(GridTest, DraggingAColumnBorderResizesItAndNotifiesTheOwner) {
    Setup(1, 5, 3);
    Let(face, "Switch", {16, true});
    Let(Get(grid, "Col", {1}), "Width", {1500});
    Show();
    QTableView* top = View("fixedRows");
    // The last pixel inside column 1, where a press takes hold of its right border.
    const int border = top->columnViewportPosition(1) + top->columnWidth(1) - 1;
    const int y = g->RowHeightPixels() / 2;
    int stateAtClick = -1;
    // The state is read while the Click event is being raised, because that is when an owner needs
    // it to tell the end of a drag from an ordinary click.
    g->Advise([&](std::string_view ev, com::Args&) {
        if (ev == "Click") stateAtClick = Get(face, "State").ToLong();
    });
    QTest::mousePress(top->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(top->viewport(), QPoint(border + 30, y));
    QTest::mouseRelease(top->viewport(), Qt::LeftButton, {}, QPoint(border + 30, y));
    const int width = Get(Get(grid, "Col", {1}), "Width").ToLong();
    // At 15 twips to the pixel, 30 pixels add 450, giving about 1950. The tolerance is a little
    // over one pixel.
    EXPECT_NEAR(width, 1500 + ui::PixelsToTwipsX(30), 20);
    EXPECT_EQ(stateAtClick, ui::grid::kStateResizing);
    const Event* n = nullptr;
    // Runs through all the events, so n ends on the last Notify, the one with the final width.
    for (auto& e : owner.events)
        if (e.name == "Notify") n = &e;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->args[0].ToLong(), 1);
    EXPECT_EQ(n->args[1].ToString(), "ColWidthChanged");
    EXPECT_EQ(n->args[2].ToLong(), 1);
    EXPECT_EQ(n->args[3].ToLong(), width);

    // A locked column keeps its width.
    Let(Get(grid, "Col", {1}), "Switch", {32, true});
    // The column is wider now, so the border has to be located again.
    const int b2 = top->columnViewportPosition(1) + top->columnWidth(1) - 1;
    QTest::mousePress(top->viewport(), Qt::LeftButton, {}, QPoint(b2, y));
    QTest::mouseMove(top->viewport(), QPoint(b2 + 40, y));
    QTest::mouseRelease(top->viewport(), Qt::LeftButton, {}, QPoint(b2 + 40, y));
    EXPECT_EQ(Get(Get(grid, "Col", {1}), "Width").ToLong(), width);
    // On a locked column the press starts no resize, so the same gesture reports the normal state.
    EXPECT_EQ(stateAtClick, ui::grid::kStateNormal);
}

TEST_F(GridTest, APressBelowTheLastRowReportsStateOutside) {
    Setup(2, 3, 2);
    Show();
    Click(4);
    // Three data rows end well above this point. The press there must leave the selection on row
    // 4.
    QTest::mouseClick(g->BodyView()->viewport(), Qt::RightButton, {},
                      QPoint(10, g->BodyView()->viewport()->height() - 5));
    EXPECT_EQ(Get(face, "State").ToLong(), ui::grid::kStateOutside);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{4}));
}

TEST_F(GridTest, LateBoundMembersCheckTheirArguments) {
    Setup(2, 3, 4);
    EXPECT_EQ(Get(face, "Rows").ToLong(), 5);
    EXPECT_EQ(Get(face, "Cols").ToLong(), 4);
    Let(face, "Switch", {8, true});
    EXPECT_TRUE(Get(face, "Switch", {8}).ToBool());
    EXPECT_FALSE(Get(face, "Switch", {32}).ToBool());
    Let(Get(grid, "Col", {2}), "Align", {1});
    EXPECT_EQ(Get(Get(grid, "Col", {2}), "Align").ToLong(), 1);
    // Asking for the face again gives the same object, not a second wrapper.
    EXPECT_TRUE(vb::Same(Get(grid, "Face"), face));

    // Positions outside the grid raise the subscript error: column 5 of 4, then rows 0 and 6 of 5.
    // Values a property cannot take raise 380, invalid property value.
    EXPECT_EQ(ErrorOf([&] { Get(grid, "Col", {5}); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { Get(grid, "Cell", {0, 1}); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { Get(grid, "Cell", {6, 1}); }), vb::errSubscript);
    EXPECT_EQ(ErrorOf([&] { Let(face, "Rows", {-1}); }), 380);
    EXPECT_EQ(ErrorOf([&] { Let(Get(grid, "Col", {2}), "Align", {7}); }), 380);
    EXPECT_EQ(ErrorOf([&] { Get(grid, "NoSuchMember"); }), vb::errNoSuchMember);

    // The font reaches the views.
    Let(Get(grid, "Font"), "Size", {14});
    EXPECT_DOUBLE_EQ(g->BodyView()->font().pointSizeF(), 14);

}

TEST(GridParts, AColumnObjectHoldsItsGridAndTheFaceFailsCleanlyOnceTheGridIsGone) {
    auto g = com::New<Gridmere>();
    g->SetCols(2);
    g->SetRows(5);
    Variant grid = Obj(*g);
    Variant column = Get(grid, "Col", {1});
    const Variant face = Get(grid, "Face");
    // Both direct references go, leaving the grid held by the column object alone. The face still
    // answers, but only because of that.
    g = nullptr;
    grid = Variant();
    EXPECT_EQ(Get(column, "Width").ToLong(), 1000);
    EXPECT_EQ(Get(face, "Rows").ToLong(), 5);
    column = Variant();
    // The face does not keep the grid alive: once the column is released it raises an error
    // instead of reading a destroyed grid.
    EXPECT_EQ(ErrorOf([&] { Get(face, "Rows"); }), vb::errObjectVariableNotSet);
}

TEST(GridProgID, TheGridIsCreatedByItsProgIDAndWorksOnItsOwn) {
    com::Ptr<com::Object> o = com::CreateObject("GRIDMERELib.Gridmere");
    auto* g = dynamic_cast<Gridmere*>(o.get());
    ASSERT_NE(g, nullptr);
    Owner owner;
    owner.Attach(*g);
    g->SetFixedRows(1);
    g->SetCols(3);
    g->SetRows(30);
    // There is no form here, so the grid's widget is sized and shown as a window of its own.
    g->Widget()->resize(400, 300);
    g->Widget()->show();
    Settle();
    EXPECT_GT(owner.asked.size(), 10u);
    EXPECT_EQ(g->CellText(2, 3).toStdString(), "R2C3");
}

}  // namespace
