// The keyword filter dialog offscreen: value cells by type, saved values,
// title marks, the look-up, confirm and cancel.
#include <gtest/gtest.h>

#include <QTableView>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/filterscheme/lookup.h"
#include "platform/ui/interaction.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "platform/vb/format.h"
#include "platform/win/settings.h"
#include "report_engine/frmsqlfilter.h"
#include "report_engine/modglobal.h"
#include "report_engine/tests/fixture.h"

namespace {

using namespace enginetest;
using com::Variant;
namespace script = ui::script;
namespace test = ui::test;

// Runs frmSQLFilter offscreen on lists of keyword records and checks its grid, its saved settings
// and the answers left in m_Result, Keywords and Titles. A Kw becomes one record and one grid row:
// Records packs them, Dialog loads the form on them, and the tests read cells by one-based column
// and row. Column 2 holds the value and column 3 the title mark; confirming turns them into
// Keywords and Titles. Replies to modal forms and message boxes have to be scripted before the
// step that opens them, because Show(vbModal) blocks until the form is done.
struct Kw {
    std::string keyword, caption;
    // Variants, so that a record can carry 0 or "0", "" or Null, and the non-numeric "x".
    Variant type, source;
};

Variant Records(const std::vector<Kw>& kws) {
    auto v = trellis::Vector::New();
    for (const Kw& k : kws) {
        auto d = trellis::Dictionary::New();
        d->Set("FKeyWord", k.keyword);
        d->Set("FCaption", k.caption);
        d->Set("FValueType", k.type);
        d->Set("FSourceField", k.source);
        v->Add(Variant(d));
    }
    return v;
}

// Keywords and RptKey are set before Load, because Load fills the cells from the settings saved
// under that key. A test that wants saved values must write them before calling this.
com::Ptr<eng::frmSQLFilter> Dialog(const std::vector<Kw>& kws, const std::string& key) {
    auto f = com::New<eng::frmSQLFilter>();
    f->SetKeywords(Records(kws));
    f->RptKey = key;
    f->Load();
    return f;
}

std::string Today() { return vb::Format(Variant(vb::Date()), "yyyy-mm-dd"); }

std::string CellText(eng::frmSQLFilter& f, int col, int row) { return f.vaKeywords->Text(col, row).toStdString(); }

// The message boxes shown since the script began.
std::vector<ui::ShownMessage> Boxes() {
    std::vector<ui::ShownMessage> r;
    for (const auto& m : script::Messages())
        if (m.kind == "MsgBox") r.push_back(m);
    return r;
}

// The user moves the grid's current cell.
void MoveTo(ui::vaSpread& g, int col, int row) { g.View()->setCurrentIndex(g.View()->model()->index(row - 1, col - 1)); }

TEST(KeywordDialog, ValueCellsFollowTheValueTypeAndSavedValues) {
    test::Script s;
    Forget("KC");
    // A setting is the value, a bar and the title mark. The split is at the last bar: "a|b|1" is
    // the value "a|b" with mark 1.
    win::SaveSetting("TEVReportCenter", "KC", "#d1#", "2024/03/05|1");
    win::SaveSetting("TEVReportCenter", "KC", "#d2#", "abc|1");
    win::SaveSetting("TEVReportCenter", "KC", "#n#", "abc|0");
    win::SaveSetting("TEVReportCenter", "KC", "#t#", "a|b|1");
    win::SaveSetting("TEVReportCenter", "KC", "#i1#", "x|1");
    win::SaveSetting("TEVReportCenter", "KC", "#i2#", "12|0");
    win::SaveSetting("TEVReportCenter", "KC", "#o#", "kept?|1");
    auto f = Dialog({{"#d1#", "日期1", 0, ""},
                     {"#d2#", "日期2", "0", Variant::Null()},
                     {"#n#", "数量", 1, ""},
                     {"#t#", "文本", 2, "46"},
                     {"#i1#", "整数1", 3, ""},
                     {"#i2#", "整数2", "3", ""},
                     {"#e#", "空类型", "", ""},
                     {"#x#", "非数字", "x", ""},
                     {"#o#", "其他", 5, ""}},
                    "KC");
    ui::vaSpread& g = *f->vaKeywords;
    ASSERT_EQ(g.MaxRows(), 9);
    EXPECT_EQ(g.MaxCols(), 9);
    EXPECT_TRUE(g.ColHidden(8));
    EXPECT_TRUE(g.ColHidden(4));
    EXPECT_FALSE(g.ColHidden(2));
    EXPECT_EQ(CellText(*f, 1, 0), "关键字");
    // Types 0, "0", "" and "x" all give the date cell 1; type 1 gives the number cell 2, type 3
    // the integer cell 3, and type 2 and the unlisted 5 give the text cell 0.
    const int kinds[] = {1, 1, 2, 0, 3, 3, 1, 1, 0};
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(g.CellTypeAt(2, r), kinds[r - 1]) << r;
    EXPECT_EQ(g.DecimalsAt(2, 3), 4);
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(g.CellTypeAt(3, r), ui::vaSpread::CellTypeCheckBox) << r;
    EXPECT_EQ(CellText(*f, 2, 1), "2024-03-05");
    // "abc" is no date, so the cell falls back to today, as do the rows with no saved value and an
    // empty or non-numeric type.
    EXPECT_EQ(CellText(*f, 2, 2), Today());
    EXPECT_EQ(CellText(*f, 2, 4), "a|b");
    EXPECT_EQ(CellText(*f, 3, 4), "1");
    // A saved "x" does not fit an integer cell, which stays empty instead of taking a default as
    // dates do.
    EXPECT_EQ(CellText(*f, 2, 5), "");
    EXPECT_EQ(CellText(*f, 2, 6), "12");
    EXPECT_EQ(CellText(*f, 2, 7), Today());
    EXPECT_EQ(CellText(*f, 2, 8), Today());
    // Type 5 gets a text cell but its saved "kept?" is dropped; the mark after the bar is still
    // restored, as the next line checks.
    EXPECT_EQ(CellText(*f, 2, 9), "");
    EXPECT_EQ(CellText(*f, 3, 9), "1");
    EXPECT_EQ(CellText(*f, 3, 3), "0");
    // The source was Null and shows as an empty string in the hidden column 8.
    EXPECT_EQ(CellText(*f, 8, 2), "");
    EXPECT_EQ(CellText(*f, 4, 1), "#d1#");
    // Shown modeless for the screenshot, then hidden again so that the same form can be shown
    // modally below.
    f->Show();
    test::Process();
    test::Screenshot(*f, "keywords");
    f->Hide();

    // Overwrites the number row, so the checks after confirming can tell an entered value from a
    // restored one.
    g.SetText(2, 3, "2.5");
    script::OnModal("frmSQLFilter", [&](ui::Form&) { test::Click(*f->cmdOK); });
    f->Show(ui::vbModal);
    EXPECT_TRUE(com::Get(f->m_Result, "Item", "OK").ToBool());
    Variant kw = f->Keywords();
    ASSERT_EQ(com::Get(kw, "Count").ToLong(), 9);
    auto value = [&](int i) { return com::Get(com::Get(kw, "Item", i), "Item", "FValue"); };
    // The answer writes the date with slashes, while the cell shows 2024-03-05.
    EXPECT_EQ(value(1).Str(), "2024/03/05");
    EXPECT_EQ(value(3).Type(), vb::vbDouble);
    EXPECT_DOUBLE_EQ(value(3).ToDouble(), 2.5);
    EXPECT_EQ(value(4).Str(), "a|b");
    EXPECT_EQ(com::Get(com::Get(kw, "Item", 4), "Item", "FKeyword").Str(), "#t#");
    Variant titles = f->Titles();
    // The saved title mark counts also where the saved value was not taken.
    ASSERT_EQ(com::Get(titles, "Count").ToLong(), 5);
    auto title = [&](int i, const char* k) { return com::Get(com::Get(titles, "Item", i), "Item", k).Str(); };
    EXPECT_EQ(title(1, "FCaption"), "日期1: 2024/03/05");
    EXPECT_EQ(title(1, "FIndex"), "0");
    EXPECT_EQ(title(3, "FCaption"), "文本: a|b");
    EXPECT_EQ(title(2, "FCaption"), "日期2: " + vb::Format(Variant(vb::Date()), "yyyy/mm/dd"));
    // FIndex is the zero-based place among the titles, not the grid row: the fourth title comes
    // from row 5 and has 3.
    EXPECT_EQ(title(4, "FIndex"), "3");
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "KC", "#t#"), "a|b|1");
    // Confirming saves the rows again: "abc|0" has become "2.5|0".
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "KC", "#n#"), "2.5|0");
    f->Unload();
    // The answers last only until the form is unloaded, so a caller has to read them before that.
    EXPECT_TRUE(f->Keywords().IsNothing());
    EXPECT_TRUE(f->Titles().IsNothing());
}

// The limit is tested from both sides in one modal run: twelve marks are refused and the form
// stays open, then one mark is taken off and the second confirm passes with eleven.
TEST(KeywordDialog, ElevenTitlesAreAcceptedTwelveRefused) {
    test::Script s;
    Forget("K12");
    std::vector<Kw> kws;
    for (int i = 0; i < 12; ++i) kws.push_back({"#k" + std::to_string(i) + "#", "K" + std::to_string(i), 2, ""});
    auto f = Dialog(kws, "K12");
    for (int r = 1; r <= 12; ++r) f->vaKeywords->SetText(3, r, "1");
    script::OnMsgBox("作为标题的关键字不能超过11个", ui::vbOK);
    script::OnModal("frmSQLFilter", [&](ui::Form&) {
        test::Click(*f->cmdOK);
        EXPECT_TRUE(f->Visible());
        EXPECT_FALSE(com::Get(f->m_Result, "Item", "OK").ToBool());
        f->vaKeywords->SetText(3, 12, "0");
        test::Click(*f->cmdOK);
    });
    f->Show(ui::vbModal);
    EXPECT_TRUE(com::Get(f->m_Result, "Item", "OK").ToBool());
    EXPECT_EQ(com::Get(f->Titles(), "Count").ToLong(), 11);
    EXPECT_EQ(Boxes().front().title, "Orvane提示");
    f->Unload();
}

// The row whose keyword is #FSortRule# is checked on confirm. Left empty it brings the first box,
// and text that is more than column names brings the second; neither confirm sets OK.
TEST(KeywordDialog, SortRulesMustBeColumnNames) {
    test::Script s;
    Forget("KS");
    auto f = Dialog({{"#a#", "A", 2, ""}, {"#FSortRule#", "排序", 2, ""}}, "KS");
    script::OnMsgBox("请输入排序规则。", ui::vbOK);
    script::OnMsgBox("排序规则只能是", ui::vbOK);
    script::OnModal("frmSQLFilter", [&](ui::Form&) {
        f->vaKeywords->SetText(2, 1, "x");
        test::Click(*f->cmdOK);
        f->vaKeywords->SetText(2, 2, "FName; drop table t_Item");
        test::Click(*f->cmdOK);
        EXPECT_FALSE(com::Get(f->m_Result, "Item", "OK").ToBool());
        // Closes the form as its control menu would, so that the modal Show returns without a
        // confirm.
        f->Unload(ui::vbFormControlMenu);
    });
    f->Show(ui::vbModal);
    // Closed after a refused confirm: a cancel.
    EXPECT_FALSE(com::Get(f->m_Result, "Item", "OK").ToBool());
    EXPECT_TRUE(f->Keywords().IsNothing());
    EXPECT_NE(Boxes()[0].title, "Orvane提示");
    EXPECT_EQ(Boxes()[0].flags, ui::vbOKOnly);
    // The value of row 1 was saved although both confirms were refused and the dialog ended as a
    // cancel.
    EXPECT_EQ(win::GetSetting("TEVReportCenter", "KS", "#a#"), "x|0");
}

TEST(KeywordDialog, TheLookUpOnlyInTheValueColumnOfARowWithASource) {
    test::Script s;
    Forget("KL");
    auto cn = Open(SmallFile("keywords"));
    // The look-up works on the engine's shared connection, so that has to be set before the first
    // key press.
    eng::SqlConn() = AsVariant(cn);
    auto f = Dialog({{"#shop#", "门店", 2, "46"}, {"#plain#", "普通", 2, ""}}, "KL");
    f->Show();
    ui::vaSpread& g = *f->vaKeywords;
    int key = 118, shift = 0;
    auto f7 = [&] {
        // A fresh copy for each press, so a handler that changes the key code cannot spoil the
        // next one.
        int k = key;
        g.Fire(g.KeyDown, "KeyDown", k, shift);
    };
    // Neither press may open a look-up, and none is scripted yet: the first is on a row with a
    // source but in column 1, the second in column 2 but on a row without a source.
    MoveTo(g, 1, 1);
    f7();
    MoveTo(g, 2, 2);
    EXPECT_FALSE(f->picShow->Visible());
    f7();
    int picked = 0;
    script::OnModalAs<ui::filter::frmLookup>("frmLookup", [&](ui::filter::frmLookup& p) {
        ++picked;
        ASSERT_GE(p.lstItems->ListCount(), 1);
        p.lstItems->ListIndex(0);
        test::Click(*p.cmdOK);
    });
    MoveTo(g, 2, 1);
    EXPECT_TRUE(f->picShow->Visible());
    const QRect cell = g.View()->visualRect(g.View()->model()->index(0, 1));
    // The button's right edge must meet the right edge of the value cell. Qt measures in pixels
    // and the form in twips, hence the factor 15; mapTo adds the viewport's offset inside the
    // view.
    EXPECT_EQ(f->picShow->Left() + f->picShow->Width(),
              g.Left() + (g.View()->viewport()->mapTo(g.View(), cell.topLeft()).x() + cell.width()) * 15);
    test::Screenshot(*f, "dropdown");
    f7();
    EXPECT_EQ(CellText(*f, 2, 1), "01");
    // A look-up answering "" clears the cell; the drop-down button does the same as F7.
    script::OnModalAs<ui::filter::frmLookup>("frmLookup", [&](ui::filter::frmLookup& p) {
        ++picked;
        test::Click(*p.cmdCancel);
    });
    f->picShow->Fire(f->picShow->Click, "Click");
    EXPECT_EQ(CellText(*f, 2, 1), "");
    EXPECT_EQ(picked, 2);
    EXPECT_TRUE(vb::Same(eng::SqlConn(), AsVariant(cn)));
    // Outside the value column the button must do nothing either, so no third look-up is scripted.
    MoveTo(g, 1, 1);
    f->picShow->Fire(f->picShow->Click, "Click");
    script::OnModal("frmSQLFilter", [&](ui::Form&) { test::Click(*f->cmdCacel); });
    f->Hide();
    f->Show(ui::vbModal);
    // Cancelling unloads the form by itself, unlike confirming, which leaves it loaded for the
    // caller to read.
    EXPECT_FALSE(f->IsLoaded());
    EXPECT_FALSE(com::Get(f->m_Result, "Item", "OK").ToBool());
    EXPECT_TRUE(f->Keywords().IsNothing());
    EXPECT_TRUE(f->Titles().IsNothing());
}

TEST(KeywordDialog, NoKeywordsGiveAnEmptyGridAndEmptyAnswers) {
    test::Script s;
    auto f = Dialog({}, "KE");
    EXPECT_EQ(f->vaKeywords->MaxRows(), 0);
    script::OnModal("frmSQLFilter", [&](ui::Form&) { test::Click(*f->cmdOK); });
    f->Show(ui::vbModal);
    EXPECT_TRUE(com::Get(f->m_Result, "Item", "OK").ToBool());
    // Confirming without keywords gives empty collections, not the Nothing that a cancel leaves.
    EXPECT_EQ(com::Get(f->Keywords(), "Count").ToLong(), 0);
    EXPECT_EQ(com::Get(f->Titles(), "Count").ToLong(), 0);
    f->Unload();
}

}  // namespace
