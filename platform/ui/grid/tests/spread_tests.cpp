// The spreadsheet grid: cell types, blocks, editing and its events.
#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/ui/form.h"
#include "platform/ui/grid/spread.h"
#include "platform/ui/grid/tests/grid_test_util.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"

namespace {

using namespace gridtest;
using ui::vaSpread;

void Settle() { ui::test::Process(20); }

// The keyword dialog's sheet on its form.
class frmSheet : public ui::Form {
public:
    frmSheet() : Form("frmSheet") {
        ClientSize(6000, 4000);
        vaKeywords = Add<vaSpread>("vaKeywords");
        vaKeywords->Move(0, 0, 6000, 4000);
    }
    com::Ptr<vaSpread> vaKeywords;
};

// Works on a sheet without a form, mostly through the late-bound variant sp, with the typed
// pointer s for the view and the per-cell queries. A test that needs keyboard focus swaps in a
// sheet on a form.
class SpreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        s = com::New<vaSpread>();
        owner.Attach(*s);
        sp = Variant(static_cast<com::Object*>(s.get()));
        Let(sp, "MaxCols", {9});
        Let(sp, "MaxRows", {4});
    }
    // Points the sheet at a cell; the property settings that follow apply there. -1 in either
    // place widens them to the whole column, row or sheet.
    void At(int col, int row) {
        Let(sp, "Col", {col});
        Let(sp, "Row", {row});
    }
    // GetText hands the text back through its third argument, passed by reference, and reports
    // success as its result, which is expected for every cell asked.
    std::string TextAt(int col, int row) {
        Variant v;
        com::Args a;
        a.Add(Variant(col));
        a.Add(Variant(row));
        a.AddRef(v);
        EXPECT_TRUE(com::Invoke(sp, "GetText", com::Method, a).ToBool());
        return v.ToString();
    }
    // The sheet counts from 1 with the column first, the model from 0 with the row first: Index(2,
    // 1) is model row 0, column 1.
    QModelIndex Index(int col, int row) const { return s->View()->model()->index(row - 1, col - 1); }

    com::Ptr<vaSpread> s;
    Owner owner;
    Variant sp;
};

TEST_F(SpreadTest, EachCellTypeKeepsItsOwnForm) {
    struct Case {
        int type;
        // -1 leaves the decimal places as they are.
        int decimals;
        const char* in;
        const char* kept;
    };
    const Case cases[] = {
        {vaSpread::CellTypeDate, -1, "2024/3/5", "2024-03-05"},
        {vaSpread::CellTypeDate, -1, "2024-12-31", "2024-12-31"},
        {vaSpread::CellTypeDate, -1, "not a date", ""},
        {vaSpread::CellTypeFloat, 4, "12.5", "12.5000"},
        {vaSpread::CellTypeFloat, 4, "1,234.5", "1234.5000"},
        {vaSpread::CellTypeFloat, 2, "abc", ""},
        {vaSpread::CellTypeInteger, -1, "42", "42"},
        {vaSpread::CellTypeInteger, -1, "4.6", "5"},
        {vaSpread::CellTypeInteger, -1, "x1", ""},
        {vaSpread::CellTypeCheckBox, -1, "1", "1"},
        {vaSpread::CellTypeCheckBox, -1, "True", "1"},
        {vaSpread::CellTypeCheckBox, -1, "0", "0"},
        {vaSpread::CellTypeText, -1, "  a|b  ", "  a|b  "},
    };
    // All cases share one cell, so text left from the case before is still there. An input the
    // type cannot read must clear it: "not a date" follows a valid date and still gives an empty
    // cell.
    for (const Case& c : cases) {
        At(2, 1);
        Let(sp, "CellType", {c.type});
        if (c.decimals >= 0) Let(sp, "TypeFloatDecimalPlaces", {c.decimals});
        Let(sp, "Text", {c.in});
        EXPECT_EQ(Get(sp, "Text").ToString(), c.kept) << c.in;
        EXPECT_EQ(Get(sp, "Value").ToString(), c.kept) << c.in;
        EXPECT_EQ(Get(sp, "CellType").ToLong(), c.type);
    }
}

TEST_F(SpreadTest, SettingsReachTheWholeColumnRowOrSheet) {
    // Row -1: the whole column, also rows added later.
    At(3, -1);
    Let(sp, "CellType", {int(vaSpread::CellTypeCheckBox)});
    // Rows 5 and 6 are created after the column's type was set and must still take it from the
    // column.
    Let(sp, "MaxRows", {6});
    EXPECT_EQ(s->CellTypeAt(3, 6), vaSpread::CellTypeCheckBox);
    // A cell of its own overrides the column.
    At(3, 2);
    Let(sp, "CellType", {int(vaSpread::CellTypeText)});
    EXPECT_EQ(s->CellTypeAt(3, 2), vaSpread::CellTypeText);
    EXPECT_EQ(s->CellTypeAt(3, 1), vaSpread::CellTypeCheckBox);
    // Col -1: the whole row.
    At(-1, 4);
    Let(sp, "CellType", {int(vaSpread::CellTypeInteger)});
    EXPECT_EQ(s->CellTypeAt(1, 4), vaSpread::CellTypeInteger);
    EXPECT_EQ(s->CellTypeAt(9, 4), vaSpread::CellTypeInteger);
    // The row next to the one just set keeps the default type, text.
    EXPECT_EQ(s->CellTypeAt(1, 5), vaSpread::CellTypeText);
    // Both -1: the sheet.
    At(-1, -1);
    Let(sp, "Lock", {true});
    EXPECT_TRUE(s->LockedAt(1, 1) && s->LockedAt(9, 6));
    // Locking shows in the model's flags, which is where Qt looks before it opens an editor.
    EXPECT_FALSE(s->View()->model()->flags(Index(1, 1)) & Qt::ItemIsEditable);

    // Hidden columns, as the maintenance dialog hides columns 3 to 5.
    for (int c = 3; c <= 5; ++c) {
        At(c, -1);
        Let(sp, "ColHidden", {true});
    }
    // Sheet columns 3 to 5 are view columns 2 to 4, so view column 5 must stay visible.
    EXPECT_TRUE(s->View()->isColumnHidden(2));
    EXPECT_TRUE(s->View()->isColumnHidden(4));
    EXPECT_FALSE(s->View()->isColumnHidden(5));
    At(4, -1);
    EXPECT_TRUE(Get(sp, "ColHidden").ToBool());
}

TEST_F(SpreadTest, TheUserEditsCellsAndTheOwnerHearsOfIt) {
    At(2, 1);
    Let(sp, "CellType", {int(vaSpread::CellTypeFloat)});
    Let(sp, "TypeFloatDecimalPlaces", {4});
    At(3, -1);
    Let(sp, "CellType", {int(vaSpread::CellTypeCheckBox)});
    s->View()->resize(500, 300);
    s->View()->show();
    Settle();
    QTableView* v = s->View();

    v->setCurrentIndex(Index(2, 1));
    v->edit(Index(2, 1));
    // The editor exists only once edit() has opened it, as a child inside the view.
    auto* editor = v->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    QTest::keyClicks(editor, "3.5");
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    // Return commits the text in the cell type's form, so with 4 decimal places "3.5" is stored as
    // "3.5000".
    EXPECT_EQ(TextAt(2, 1), "3.5000");
    ASSERT_EQ(owner.Count("Change"), 1);
    // Change passes the column first, then the row.
    EXPECT_EQ(owner.events.back().args[0].ToLong(), 2);
    EXPECT_EQ(owner.events.back().args[1].ToLong(), 1);

    // The check box answers the space bar.
    owner.events.clear();
    v->setCurrentIndex(Index(3, 2));
    QTest::keyClick(v, Qt::Key_Space);
    EXPECT_EQ(TextAt(3, 2), "1");
    // A toggle raises both events, so an owner can listen for either.
    EXPECT_EQ(owner.Count("ButtonClicked"), 1);
    EXPECT_EQ(owner.Count("Change"), 1);

    // Code does not raise Change; a locked cell cannot be edited.
    owner.events.clear();
    Call(sp, "SetText", {2, 2, "9"});
    EXPECT_EQ(owner.Count("Change"), 0);
    At(2, 2);
    Let(sp, "Lock", {true});
    EXPECT_FALSE(v->model()->flags(Index(2, 2)) & Qt::ItemIsEditable);
    // The mode applies to the whole sheet: cell (1, 1) was never locked, yet it cannot be edited
    // either.
    Let(sp, "OperationMode", {1});
    EXPECT_FALSE(v->model()->flags(Index(1, 1)) & Qt::ItemIsEditable);
}

TEST_F(SpreadTest, KeysAndCellMovesReachTheOwner) {
    auto form = com::New<frmSheet>();
    // Replaces the fixture's sheet with one on a shown form, where it can take the keyboard focus.
    // The owner is made anew and attached again, since it was listening to the old sheet.
    s = form->vaKeywords;
    owner = Owner();
    owner.Attach(*s);
    sp = Variant(static_cast<com::Object*>(s.get()));
    Let(sp, "MaxCols", {9});
    Let(sp, "MaxRows", {4});
    form->Show();
    s->SetFocus();
    Settle();
    QTableView* v = s->View();
    Call(sp, "SetActiveCell", {2, 1});
    owner.events.clear();
    QTest::keyClick(v, Qt::Key_F7);
    ASSERT_EQ(owner.Count("KeyDown"), 1);
    // 118 is the key code of F7; the second argument, the shift state, is 0 with no modifier held.
    EXPECT_EQ(owner.events[0].args[0].ToLong(), 118);
    EXPECT_EQ(owner.events[0].args[1].ToLong(), 0);

    owner.events.clear();
    QTest::keyClick(v, Qt::Key_Down);
    ASSERT_EQ(owner.Count("LeaveCell"), 1);
    // Other events are recorded around this one, so it is searched for by name; the count asserted
    // above guarantees a match.
    const Event& leave = *std::find_if(owner.events.begin(), owner.events.end(),
                                       [](const Event& e) { return e.name == "LeaveCell"; });
    // The arguments are the column and row being left, then those being entered: from (2, 1) to
    // (2, 2).
    EXPECT_EQ(leave.args[0].ToLong(), 2);
    EXPECT_EQ(leave.args[1].ToLong(), 1);
    EXPECT_EQ(leave.args[2].ToLong(), 2);
    EXPECT_EQ(leave.args[3].ToLong(), 2);
    EXPECT_EQ(Get(sp, "ActiveRow").ToLong(), 2);
    EXPECT_EQ(Get(sp, "ActiveCol").ToLong(), 2);

    // The owner may keep the cell, or swallow the key.
    int cookie = s->Advise([](std::string_view ev, com::Args& a) {
        // Setting the fifth argument cancels the move. The view's own current index has to stay
        // too, model row 1 being sheet row 2.
        if (ev == "LeaveCell") a[4] = Variant(true);
    });
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(Get(sp, "ActiveRow").ToLong(), 2);
    EXPECT_EQ(v->currentIndex().row(), 1);
    // Removed before the next check, or the cancelled move would hide whether swallowing the key
    // works by itself.
    s->Unadvise(cookie);
    cookie = s->Advise([](std::string_view ev, com::Args& a) {
        // A key code set to 0 tells the sheet to ignore the key.
        if (ev == "KeyDown") a[0] = Variant::Integer(0);
    });
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(Get(sp, "ActiveRow").ToLong(), 2);
    s->Unadvise(cookie);
    // The fixture has no TearDown, so the form is unloaded here.
    form->Unload();
}

TEST_F(SpreadTest, RowsHeadersAndSizes) {
    Let(sp, "MaxCols", {5});
    Let(sp, "MaxRows", {3});
    // Row 0 holds the column headings and column 0 the row headings; (0, 0) is the corner.
    Call(sp, "SetText", {1, 0, "报表名称"});
    Call(sp, "SetText", {0, 0, "序号"});
    EXPECT_EQ(s->View()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("报表名称"));
    // A column without a heading of its own shows its letter; section 1 is the second column.
    EXPECT_EQ(s->View()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    EXPECT_EQ(TextAt(0, 0), "序号");

    for (int r = 1; r <= 3; ++r) Call(sp, "SetText", {1, r, "r" + std::to_string(r)});
    // The arguments are the first row and the count. Later rows move up and the freed rows at the
    // end are left empty, so MaxRows does not change.
    Call(sp, "DeleteRows", {1, 1});
    EXPECT_EQ(TextAt(1, 1), "r2");
    EXPECT_EQ(TextAt(1, 2), "r3");
    EXPECT_EQ(TextAt(1, 3), "");
    EXPECT_EQ(Get(sp, "MaxRows").ToLong(), 3);
    Call(sp, "DeleteRows", {1, Get(sp, "MaxRows")});
    EXPECT_EQ(TextAt(1, 1), "");
    // A row past the end is added, not lost.
    Call(sp, "SetText", {1, 25, "late"});
    EXPECT_EQ(Get(sp, "MaxRows").ToLong(), 25);
    EXPECT_EQ(TextAt(1, 25), "late");

    // An indexed property takes its index first and the value last: column 1 gets a width of 25
    // characters.
    Let(sp, "ColWidth", {1, 25});
    EXPECT_DOUBLE_EQ(Get(sp, "ColWidth", {1}).ToDouble(), 25);
    EXPECT_EQ(s->View()->columnWidth(0), s->ColWidthPixels(25));
    Let(sp, "RowHeight", {2, 11.25});
    EXPECT_DOUBLE_EQ(Get(sp, "RowHeight", {2}).ToDouble(), 11.25);
    Variant twips;
    com::Args a;
    a.Add(Variant(2));
    a.Add(Variant(11.25));
    a.AddRef(twips);
    com::Invoke(sp, "RowHeightToTwips", com::Method, a);
    // Row heights are in points of 20 twips each: 11.25 * 20 = 225.
    EXPECT_DOUBLE_EQ(twips.ToDouble(), 225);
    // A design width in twips and back.
    Variant chars, back;
    com::Args w;
    w.Add(Variant(1935));
    w.AddRef(chars);
    com::Invoke(sp, "TwipsToColWidth", com::Method, w);
    com::Args t;
    t.Add(chars);
    t.AddRef(back);
    com::Invoke(sp, "ColWidthToTwips", com::Method, t);
    // The trip through characters may round, by at most 15 twips, one pixel at 96 dots per inch.
    EXPECT_NEAR(back.ToDouble(), 1935, 15);

    Let(sp, "DisplayRowHeaders", {false});
    EXPECT_TRUE(s->View()->verticalHeader()->isHidden());
    try {
        // The sheet has 5 columns at this point. Unlike a text written past the last row, a width
        // past the last column adds nothing and raises an error.
        Let(sp, "ColWidth", {9, 10});
        ADD_FAILURE() << "a column past MaxCols";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), vb::errSubscript);
    }
}

TEST(SpreadProgID, TheSheetIsCreatedByItsProgID) {
    com::Ptr<com::Object> o = com::CreateObject("FPSpread.vaSpread");
    EXPECT_NE(dynamic_cast<vaSpread*>(o.get()), nullptr);
}

}  // namespace
