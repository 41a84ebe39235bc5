// The grid setting dialogs on real widgets, their members set as the report
// window sets them: columns on a real grid, decimals, frozen columns, keywords.
#include <gtest/gtest.h>

#include <map>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/grid/gridmere.h"
#include "viewer/dialogs/griddialogs.h"
#include "viewer/dialogs/tests/dialogsfixture.h"

namespace viewer::test {
namespace {

// A report grid: its header rows (cells joined by "|") and each column's
// ColumnRecord with FForceHide.
struct GridCase {
    // One string for each fixed row. Every cell ends with "|", and a cell holding only a space or
    // nothing counts as having no caption.
    std::vector<std::string> headerRows;
    // One flag per column; its length also sets the number of grid columns, so it must match the
    // cells of the header rows.
    std::vector<bool> forceHide;
};

// Works on a grid alone and needs no account set, so it does not build on DialogTest. Make has to
// run before NewDialog, which hands the grid and the column records to the dialog.
class ColumnDialog : public ::testing::Test {
protected:
    void Make(const GridCase& c) {
        grid = com::New<ui::Gridmere>();
        rows = c.headerRows;
        // The grid asks for its text row by row, counting from 1. Rows beyond the header, the two
        // data rows added below, come back empty.
        grid->GetRowText = [this](int r, std::string& text, int32_t&) {
            text = r >= 1 && r <= int(rows.size()) ? rows[size_t(r - 1)] : std::string();
        };
        grid->SetCols(int(c.forceHide.size()));
        grid->SetFixedRows(int(rows.size()));
        grid->SetRows(int(rows.size()) + 2);
        grid->RefreshRows();
        header = trellis::Vector::New();
        for (bool hide : c.forceHide) {
            auto rec = trellis::Dictionary::New();
            // The record's caption is a dummy on purpose: the tests expect the captions of the
            // grid's header cells in the list, so an "x" there would show that the wrong source
            // was read.
            rec->Set("FColCaption", "x");
            rec->Set("FForceHide", hide);
            header->Add(Variant(rec));
        }
    }
    // The dialog receives the grid as a Variant and reaches it by member name. The helpers below
    // go the same way, so they see the state the dialog sets.
    Variant Grid() const { return Variant(static_cast<com::Object*>(grid.get())); }
    bool Hidden(int col) const { return com::Get(com::Get(Grid(), "Col", col), "Switch", 16).ToBool(); }
    void Hide(int col, bool on) {
        // For a property assignment the new value follows the index, so 16 picks the switch and
        // the flag is what it is set to.
        com::Args a = com::Args::Of(16, on);
        com::Invoke(com::Get(Grid(), "Col", col), "Switch", com::PropLet, a);
    }
    com::Ptr<frmSetColume> NewDialog() {
        auto f = com::New<frmSetColume>();
        f->Ledger = Grid();
        f->Header = Variant(header);
        return f;
    }
    // The listed captions with their column and tick.
    static std::vector<std::tuple<std::string, int, bool>> Listed(frmSetColume& f) {
        // ItemData carries the grid column, which differs from the list position as soon as a
        // column is left out: in the next test 数量 is third in the list but column 4.
        std::vector<std::tuple<std::string, int, bool>> r;
        for (int i = 0; i < f.ColList->ListCount(); ++i)
            r.emplace_back(f.ColList->List(i), f.ColList->ItemData(i), f.ColList->Selected(i));
        return r;
    }
    com::Ptr<ui::Gridmere> grid;
    std::vector<std::string> rows;
    com::Ptr<trellis::Vector> header;
    ui::test::Script script_;
};

using Entry = std::tuple<std::string, int, bool>;

TEST_F(ColumnDialog, OneHeaderRowListsCaptionedColumnsNotForcedHidden) {
    // Column 3 has a blank caption and column 5 is forced hidden, so both are left out of the
    // list. Column 2 is hidden beforehand and must appear without a tick.
    Make({{"代码|名称| |数量|成本|"}, {false, false, false, false, true}});
    Hide(2, true);
    Hide(5, true);
    auto f = NewDialog();
    ui::script::OnModalAs<frmSetColume>("frmSetColume", [&](frmSetColume& d) {
        EXPECT_EQ(d.Caption(), "显示/隐藏列");
        EXPECT_EQ(Listed(d), (std::vector<Entry>{{"代码", 1, true}, {"名称", 2, false}, {"数量", 4, true}}));
        // Apply stays open: 名称 shown, 数量 hidden; the forced column keeps its state.
        d.ColList->Selected(1, true);
        // List index 2 is column 4, because the blank column 3 is not listed; index 1 is column 2.
        d.ColList->Selected(2, false);
        // Command(1) applies and keeps the dialog open, Command(0) applies and closes it, and
        // Command(2) closes it without a change.
        ui::test::Click(*d.Command(1));
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_FALSE(Hidden(2));
        EXPECT_TRUE(Hidden(4));
        EXPECT_TRUE(Hidden(5));
        d.ColList->Selected(0, false);
        ui::test::Click(*d.Command(0));
    });
    f->Show(ui::vbModal);
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_TRUE(Hidden(1));
    EXPECT_TRUE(Hidden(4));
    EXPECT_TRUE(Hidden(5));
    EXPECT_FALSE(Hidden(3));   // no caption: never listed, never changed
}

TEST_F(ColumnDialog, TwoHeaderRowsTakeTheGroupCaption) {
    // 数量 groups 入库 and 出库; 金额's second-row cell is empty.
    Make({{"代码|数量||金额|单价|", " |入库|出库| |含税|"}, {false, false, false, false, true}});
    // The captions of both rows are joined. Column 3 has an empty first-row cell and takes 数量 from
    // column 2, giving 数量出库; a blank second-row cell adds nothing, so columns 1 and 4 keep their
    // plain names.
    auto f = NewDialog();
    ui::script::OnModalAs<frmSetColume>("frmSetColume", [&](frmSetColume& d) {
        EXPECT_EQ(Listed(d), (std::vector<Entry>{{"代码", 1, true}, {"数量入库", 2, true}, {"数量出库", 3, true},
                                                  {"金额", 4, true}}));
        ui::test::Click(*d.Command(2));
    });
    f->Show(ui::vbModal);
    for (int c = 1; c <= 5; ++c) EXPECT_FALSE(Hidden(c)) << c;   // cancel changes nothing
}

TEST_F(ColumnDialog, ForcedHiddenColumnStaysHiddenAfterOK) {
    Make({{"代码|成本|"}, {false, true}});
    // The forced column starts out shown. If OK wrote to columns it does not list, the change
    // would be seen after the dialog closes.
    Hide(2, false);
    auto f = NewDialog();
    ui::script::OnModalAs<frmSetColume>("frmSetColume", [&](frmSetColume& d) {
        EXPECT_EQ(d.ColList->ListCount(), 1);
        ui::test::Click(*d.Command(0));
    });
    f->Show(ui::vbModal);
    EXPECT_FALSE(Hidden(2));   // its state is the grid's, not the dialog's
}

TEST_F(ColumnDialog, ResizeKeepsButtonsAtTheRightAndTheListBeside) {
    Make({{"代码|"}, {false}});
    auto f = NewDialog();
    ui::script::OnModalAs<frmSetColume>("frmSetColume", [&](frmSetColume& d) {
        // The layout follows the resize event, so the events are processed before anything is
        // measured.
        d.Move(d.Left(), d.Top(), 7200, 6000);
        ui::test::Process();
        // The right margin is 200: in the form of width 7200, a button 1200 wide would sit at 7200
        // - 1200 - 200 = 5800. The tolerance of 15 allows for rounding.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d.Command(i)->Left(), d.Width() - d.Command(i)->Width() - 200, 15);
        // The list fills the space up to the buttons, less a gap of 200, so its width depends on
        // the buttons having been placed first.
        EXPECT_NEAR(d.ColList->Width(), d.Command(0)->Left() - d.ColList->Left() - 200, 15);
        EXPECT_NEAR(d.ColList->Height(), d.Height() - d.ColList->Top() - 400, 15);
        ui::test::Screenshot(d, "frmSetColume");
        ui::test::Click(*d.Command(2));
    });
    f->Show(ui::vbModal);
}

// ---------------------------------------------------------------- decimals

struct DecimalCase {
    // The number of decimals, or -1 for automatic, followed by the texts the two boxes must show
    // for them.
    int16_t qty, price;
    std::string qtyShown, priceShown;
};

TEST(SetDecimal, ShowsTheGivenDecimalsAndReturnsTheChosenOnes) {
    ui::test::Script script;
    // The shared instance is used throughout, so each case sets both members before showing it;
    // otherwise it would start with the values of the case before.
    auto& d = frmSetDecimal::Shared();
    for (const DecimalCase& c : {DecimalCase{-1, 3, "自动", "3"}, DecimalCase{0, 10, "0", "10"}}) {
        d.QtyDecimal = c.qty;
        d.PriceDecimal = c.price;
        ui::script::OnModalAs<frmSetDecimal>("frmSetDecimal", [&](frmSetDecimal& f) {
            EXPECT_EQ(f.Caption(), "汇总行精度设置 ");
            // Twelve entries: 自动 first, then 0 to 10. The list index is therefore one more than
            // the number of decimals, and index 0 stands for -1.
            EXPECT_EQ(f.cmbQtyDecimal(0)->ListCount(), 12);
            EXPECT_EQ(f.cmbQtyDecimal(0)->Text(), c.qtyShown);
            EXPECT_EQ(f.cmbPricedecimal(0)->Text(), c.priceShown);
            ui::test::Click(*f.cmdCancel);
        });
        d.Show(ui::vbModal);
        EXPECT_EQ(d.QtyDecimal, c.qty);   // cancel keeps what was given
        EXPECT_EQ(d.PriceDecimal, c.price);
    }
    // "0" is 0 decimals, not automatic; "自动" is -1.
    ui::script::OnModalAs<frmSetDecimal>("frmSetDecimal", [&](frmSetDecimal& f) {
        // Index 1 gives 0 decimals and index 0 gives -1. Confusing the index with the value would
        // return 1 and 0.
        f.cmbQtyDecimal(0)->ListIndex(1);
        f.cmbPricedecimal(0)->ListIndex(0);
        ui::test::Screenshot(f, "frmSetDecimal");
        ui::test::Click(*f.cmdOK);
    });
    d.Show(ui::vbModal);
    EXPECT_EQ(d.QtyDecimal, 0);
    EXPECT_EQ(d.PriceDecimal, -1);
    // The shared instance keeps them for the next report window.
    EXPECT_EQ(&frmSetDecimal::Shared(), &d);
    ui::script::OnModalAs<frmSetDecimal>("frmSetDecimal", [&](frmSetDecimal& f) {
        EXPECT_EQ(f.cmbQtyDecimal(0)->Text(), "0");
        EXPECT_EQ(f.cmbPricedecimal(0)->Text(), "自动");
        ui::test::Click(*f.cmdOK);
    });
    // Nothing is assigned before this second showing, so the boxes can only get their texts from
    // what the last OK left in the instance.
    frmSetDecimal::Shared().Show(ui::vbModal);
    EXPECT_EQ(frmSetDecimal::Shared().QtyDecimal, 0);
}

// ---------------------------------------------------------------- frozen columns

TEST(FrozenColumn, OffersZeroToTheTotalAndPreselectsTheCurrentCount) {
    ui::test::Script script;
    struct Case {
        int32_t current;
        std::string preselected;
        int choose;   // -1: cancel
        int32_t result;
    };
    // A current count beyond the total, 7 of 5, preselects 0. Cancelling that case returns -1
    // rather than the 7 passed in, so a caller must test for -1 before using the number.
    for (const Case& c : {Case{3, "3", 5, 5}, Case{7, "0", -1, -1}, Case{0, "0", 2, 2}}) {
        auto f = com::New<frmFrozenColumn>();
        f->lColumnTotalNumber = 5;
        f->lColumnNumber = c.current;
        ui::script::OnModalAs<frmFrozenColumn>("frmFrozenColumn", [&](frmFrozenColumn& d) {
            EXPECT_EQ(d.Caption(), "冻结列设置");
            EXPECT_EQ(d.lblNote->Caption(), "冻结列数：");
            ASSERT_EQ(d.cobColNumber->ListCount(), 6);
            EXPECT_EQ(d.cobColNumber->List(0), "0");
            EXPECT_EQ(d.cobColNumber->List(5), "5");
            EXPECT_EQ(d.cobColNumber->Text(), c.preselected);
            if (c.choose < 0) {
                ui::test::Click(*d.cmdCancel);
            } else {
                d.cobColNumber->ListIndex(c.choose);
                ui::test::Click(*d.cmdOK);
            }
        });
        f->Show(ui::vbModal);
        EXPECT_EQ(f->lColumnNumber, c.result);
        EXPECT_TRUE(f->IsLoaded());   // it only hides; the caller unloads it
        // Both buttons only hide the dialog, so the test unloads it, as a caller has to.
        f->Unload();
    }
}

// ---------------------------------------------------------------- keywords

TEST(KeywordDialog, ListsTheKeywordsAndLeavesClosingToItsCaller) {
    ui::test::Script script;
    auto f = com::New<frmDlg>();
    ui::script::OnModalAs<frmDlg>("frmDlg", [&](frmDlg& d) {
        EXPECT_EQ(d.x, 2);
        EXPECT_EQ(d.KeyWord, "");
        // Four fixed keywords at index 0 to 3, then FTitle1 to FTitle11 at index 4 to 14. The
        // title number is the index less 3, so index 5 below is FTitle2.
        ASSERT_EQ(d.lstKeyWord->ListCount(), 15);
        EXPECT_EQ(d.lstKeyWord->List(0), "当前日期");
        EXPECT_EQ(d.lstKeyWord->List(3), "总页");
        EXPECT_EQ(d.lstKeyWord->List(4), "FTitle1");
        EXPECT_EQ(d.lstKeyWord->List(14), "FTitle11");
        d.lstKeyWord->ListIndex(1);
        ui::test::Click(*d.cmdOK);
        EXPECT_TRUE(d.IsLoaded());
        EXPECT_EQ(d.x, 1);
        EXPECT_EQ(d.KeyWord, "当前操作员");
        ui::test::Click(*d.cmdCancel);
        EXPECT_EQ(d.x, 0);
        // Cancelling clears the keyword chosen before, so an earlier OK cannot be mistaken for the
        // answer.
        EXPECT_EQ(d.KeyWord, "");
        d.lstKeyWord->ListIndex(5);
        // A double click on an entry counts as choosing it with OK.
        d.lstKeyWord->Fire(d.lstKeyWord->DblClick, "DblClick");
        EXPECT_EQ(d.x, 1);
        EXPECT_EQ(d.KeyWord, "FTitle2");
        ui::test::Screenshot(d, "frmDlg");
        // The test does the closing itself, right after a keyword was chosen. The empty KeyWord
        // checked after Show shows that unloading discards that choice, so a caller has to read it
        // while the dialog is still loaded.
        d.Unload();
    });
    f->Show(ui::vbModal);
    EXPECT_EQ(f->x, 0);   // unloading is a cancel
    EXPECT_EQ(f->KeyWord, "");
}

}  // namespace
}  // namespace viewer::test
