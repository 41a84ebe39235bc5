// Intrinsic controls: Click from code and Change from typing, control arrays
// loaded at run time, twips geometry, lists, validation and timers.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <map>

#include "platform/com/object.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"

using namespace ui;

namespace {

// Counts the events each control raises, by control and event name.
class frmEvents : public Form {
public:
    frmEvents() : Form("frmEvents") {
        ClientSize(6000, 4000);
        chk = Add<CheckBox>("chk");
        chk->Move(100, 100, 2000, 300);
        fraA = Add<Frame>("fraA");
        fraA->Move(100, 500, 2800, 1000);
        optA1 = Add<OptionButton>("optA1", fraA);
        optA1->Move(100, 250, 1200, 300);
        optA2 = Add<OptionButton>("optA2", fraA);
        optA2->Move(1400, 250, 1200, 300);
        optB = Add<OptionButton>("optB");
        optB->Move(3100, 600, 1200, 300);
        cboList = Add<ComboBox>("cboList");
        cboList->Style(vbComboDropdownList);
        cboList->Move(100, 1700, 2000, 300);
        cboEdit = Add<ComboBox>("cboEdit");
        cboEdit->Move(2300, 1700, 2000, 300);
        lst = Add<ListBox>("lst");
        lst->Move(100, 2100, 2000, 1200);
        txt = Add<TextBox>("txt");
        txt->Move(2300, 2100, 2000, 300);
        for (ListControl* l : {static_cast<ListControl*>(cboList.get()), static_cast<ListControl*>(cboEdit.get()),
                               static_cast<ListControl*>(lst.get())}) {
            l->AddItem("仓库");
            l->AddItem("供应商");
            l->AddItem("品牌");
        }
        Count(chk.get(), chk->Click, "Click");
        Count(optA1.get(), optA1->Click, "Click");
        Count(optA2.get(), optA2->Click, "Click");
        Count(optB.get(), optB->Click, "Click");
        Count(cboList.get(), cboList->Click, "Click");
        Count(cboList.get(), cboList->Change, "Change");
        Count(cboEdit.get(), cboEdit->Click, "Click");
        Count(cboEdit.get(), cboEdit->Change, "Change");
        Count(lst.get(), lst->Click, "Click");
        Count(txt.get(), txt->Change, "Change");
        Count(txt.get(), txt->Click, "Click");
    }
    com::Ptr<CheckBox> chk;
    com::Ptr<Frame> fraA;
    com::Ptr<OptionButton> optA1, optA2, optB;
    com::Ptr<ComboBox> cboList, cboEdit;
    com::Ptr<ListBox> lst;
    com::Ptr<TextBox> txt;
    std::map<std::string, int> counts;
    int N(const std::string& k) { return counts[k]; }
    void Reset() { counts.clear(); }
private:
    void Count(Control* c, Event<>& ev, const std::string& name) {
        std::string key = c->Name() + "_" + name;
        ev = [this, key] { ++counts[key]; };
    }
};

TEST(ClickAndChange, ValuesSetByCodeRaiseClickOnlyWhenTheyChange) {
    auto f = com::New<frmEvents>();
    f->Show();
    test::Process();

    f->chk->Value(vbChecked);
    f->chk->Value(vbChecked);
    f->chk->Value(vbGrayed);
    EXPECT_EQ(f->N("chk_Click"), 2);

    f->optA1->Value(true);
    EXPECT_EQ(f->N("optA1_Click"), 1);
    f->optA2->Value(true);
    EXPECT_EQ(f->N("optA2_Click"), 1);
    EXPECT_FALSE(f->optA1->Value());              // cleared by its group, without a Click
    EXPECT_EQ(f->N("optA1_Click"), 1);
    f->optB->Value(true);                          // another container, another group
    EXPECT_TRUE(f->optA2->Value());
    f->optA2->Value(false);
    EXPECT_FALSE(f->optA2->Value());
    EXPECT_EQ(f->N("optA2_Click"), 1);

    f->cboList->ListIndex(1);
    f->cboList->ListIndex(1);
    f->cboEdit->ListIndex(2);
    f->lst->ListIndex(0);
    EXPECT_EQ(f->N("cboList_Click"), 1);
    EXPECT_EQ(f->N("cboEdit_Click"), 1);
    EXPECT_EQ(f->N("lst_Click"), 1);
    EXPECT_EQ(f->N("cboList_Change"), 0);
    EXPECT_EQ(f->N("cboEdit_Change"), 0);
    EXPECT_EQ(f->cboEdit->Text(), "品牌");
    EXPECT_EQ(f->lst->Text(), "仓库");
    f->Unload();
}

TEST(ClickAndChange, TypingRaisesChangeAndNoClick) {
    auto f = com::New<frmEvents>();
    f->Show();
    test::Process();
    test::Type(*f->txt, "ab");
    EXPECT_EQ(f->N("txt_Change"), 2);
    EXPECT_EQ(f->N("txt_Click"), 0);
    test::Type(*f->cboEdit, "x");
    EXPECT_EQ(f->N("cboEdit_Change"), 1);
    EXPECT_EQ(f->N("cboEdit_Click"), 0);
    EXPECT_EQ(f->cboEdit->ListIndex(), -1);      // a typed text selects no item
    f->Unload();
}

TEST(ClickAndChange, TextSetByCodeRaisesChangeWhenItDiffers) {
    auto f = com::New<frmEvents>();
    f->txt->Text("A");
    f->txt->Text("A");
    f->txt->Text("");
    EXPECT_EQ(f->N("txt_Change"), 2);
    f->cboEdit->Text("自定义");
    EXPECT_EQ(f->N("cboEdit_Change"), 1);
    EXPECT_EQ(f->cboEdit->ListIndex(), -1);
    f->cboList->Text("供应商");                   // a drop-down list selects the item
    EXPECT_EQ(f->cboList->ListIndex(), 1);
    EXPECT_EQ(f->N("cboList_Click"), 1);
    EXPECT_EQ(f->N("cboList_Change"), 0);
    try {
        f->cboList->Text("不在列表中");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 383);
    }
}

TEST(ClickAndChange, UserChoicesRaiseClick) {
    auto f = com::New<frmEvents>();
    f->Show();
    test::Process();
    test::Click(*f->chk);
    EXPECT_EQ(f->chk->Value(), vbChecked);
    EXPECT_EQ(f->N("chk_Click"), 1);
    test::Click(*f->optB);
    EXPECT_TRUE(f->optB->Value());
    EXPECT_EQ(f->N("optB_Click"), 1);
    f->cboList->SetFocus();
    test::Process();
    SendKeys("{DOWN}", true);
    EXPECT_EQ(f->cboList->ListIndex(), 0);
    EXPECT_EQ(f->N("cboList_Click"), 1);
    f->Unload();
}

TEST(Lists, AddItemNewIndexItemDataAndRemoval) {
    auto f = com::New<frmEvents>();
    ComboBox& c = *f->cboList;
    EXPECT_EQ(c.ListIndex(), -1);                 // adding selects nothing
    c.AddItem("分店", 0);
    EXPECT_EQ(c.NewIndex(), 0);
    c.ItemData(c.NewIndex(), 5);
    EXPECT_EQ(c.ListCount(), 4);
    EXPECT_EQ(c.List(0), "分店");
    EXPECT_EQ(c.List(9), "");
    EXPECT_EQ(c.ItemData(0), 5);
    EXPECT_EQ(c.ItemData(1), 0);
    c.ListIndex(0);
    c.RemoveItem(0);
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), "");
    c.Clear();
    EXPECT_EQ(c.ListCount(), 0);
    EXPECT_EQ(c.NewIndex(), -1);
    struct Bad {
        std::function<void()> call;
        int error;
    } bad[] = {
        {[&] { c.ItemData(0); }, 381},
        {[&] { c.ListIndex(0); }, 380},
        {[&] { c.RemoveItem(0); }, 5},
        {[&] { c.AddItem("x", 3); }, 5},
    };
    for (auto& b : bad) {
        try {
            b.call();
            ADD_FAILURE() << "no error for " << b.error;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), b.error);
        }
    }
}

// A drop-down list is as wide as its box: an entry padded with blanks to
// push its key out of sight keeps the key out of sight.
TEST(Lists, TheDropDownListIsNoWiderThanItsBox) {
    auto f = com::New<frmEvents>();
    f->Show();
    test::Process();
    for (ComboBox* c : {f->cboList.get(), f->cboEdit.get()}) {
        c->AddItem("库存查询表" + std::string(100, ' ') + "|RPT0001");
        auto* box = static_cast<QComboBox*>(c->widget());
        box->showPopup();
        test::Process();
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(popup->isVisible()) << c->Name();
        EXPECT_LE(popup->width(), box->width()) << c->Name();
        EXPECT_EQ(popup->x(), box->mapToGlobal(QPoint(0, 0)).x()) << c->Name();
        EXPECT_LE(box->view()->viewport()->width(), box->width()) << c->Name();
        // The entry's right part is its blanks: nothing of the key is drawn there.
        QWidget* port = box->view()->viewport();
        const QRect row = box->view()->visualRect(box->model()->index(c->ListCount() - 1, 0))
                              .translated(port->mapTo(popup, QPoint(0, 0)));
        const QImage shown = popup->grab().toImage();
        int dark = 0;
        for (int x = popup->width() * 6 / 10; x < popup->width() - 3; ++x)
            for (int y = row.top() + 2; y < row.bottom() - 1; ++y) dark += qGray(shown.pixel(x, y)) < 128;
        EXPECT_EQ(dark, 0) << c->Name();
        test::Screenshot(popup, "dropdown-" + c->Name());
        box->hidePopup();
        test::Process();
    }
    f->Unload();
}

TEST(Lists, SortedListsKeepTheOrderOfTheirTexts) {
    auto f = com::New<frmEvents>();
    ListBox& l = *f->lst;
    l.Clear();
    l.Sorted(true);
    for (const char* t : {"banana", "Apple", "cherry", "apple2"}) l.AddItem(t);
    EXPECT_EQ(l.List(0), "Apple");
    EXPECT_EQ(l.List(1), "apple2");
    EXPECT_EQ(l.List(2), "banana");
    EXPECT_EQ(l.List(3), "cherry");
    l.AddItem("avocado");
    EXPECT_EQ(l.NewIndex(), 2);
}

TEST(Lists, CheckBoxListKeepsTicksAsSelected) {
    auto f = com::New<frmEvents>();
    ListBox& l = *f->lst;
    l.Style(vbListBoxCheckbox);
    l.Selected(1, true);
    EXPECT_TRUE(l.Selected(1));
    EXPECT_FALSE(l.Selected(0));
    EXPECT_EQ(l.SelCount(), 1);
}

// ---------------------------------------------------------------- control arrays

class frmArrays : public Form {
public:
    frmArrays() : Form("frmArrays") {
        ClientSize(6000, 3000);
        fraItem = Add<Frame>("fraItem");
        fraItem->Move(120, 120, 5000, 2000);
        txtItem = Array<TextBox>("txtItem");
        txtItem.Add(0, fraItem)->Move(1200, 255, 1365, 270);
        txtItem(0)->Tag("from");
        txtItem(0)->Text("元素0");
        txtItem.On(&TextBox::KeyDown, [this](int Index, int& KeyCode, int&) { keys.emplace_back(Index, KeyCode); });
        txtItem.On(&TextBox::Change, [this](int Index) { changes.push_back(Index); });
    }
    com::Ptr<Frame> fraItem;
    ControlArray<TextBox> txtItem;
    std::vector<std::pair<int, int>> keys;
    std::vector<int> changes;
};

TEST(ControlArray, ElementLoadedAtRunTimeCarriesItsIndexInEvents) {
    auto f = com::New<frmArrays>();
    f->Show();
    test::Process();
    TextBox* t3 = f->txtItem.Load(3);
    EXPECT_FALSE(t3->Visible());                  // loaded hidden
    EXPECT_EQ(t3->Container(), f->fraItem.get()); // in the container of element 0
    EXPECT_EQ(t3->Left(), 1200);
    EXPECT_EQ(t3->Top(), 255);
    EXPECT_EQ(t3->Width(), 1365);
    EXPECT_EQ(t3->Height(), 270);
    EXPECT_EQ(t3->Tag(), "from");
    EXPECT_EQ(t3->Index(), 3);
    EXPECT_EQ(f->txtItem.Count(), 2);
    EXPECT_EQ(f->txtItem.UBound(), 3);
    t3->Top(f->txtItem(0)->Top() + 300);
    t3->Visible(true);
    test::Type(*t3, "K");
    ASSERT_FALSE(f->keys.empty());
    EXPECT_EQ(f->keys.back(), std::make_pair(3, int('K')));
    ASSERT_FALSE(f->changes.empty());
    EXPECT_EQ(f->changes.back(), 3);
    f->txtItem(0)->Text("x");
    EXPECT_EQ(f->changes.back(), 0);
    com::Variant v(static_cast<com::Object*>(t3));
    EXPECT_EQ(com::Get(v, "index").ToLong(), 3);  // the late-bound Index the look-up reads
    com::Variant form(static_cast<com::Object*>(f.get()));
    EXPECT_EQ(com::Get(form, "txtItem", 3).RawObject().get(), static_cast<com::Object*>(t3));
    f->Unload();
}

TEST(ControlArray, LoadAndUnloadErrors) {
    auto f = com::New<frmArrays>();
    f->txtItem.Load(1);
    struct Bad {
        std::function<void()> call;
        int error;
    } bad[] = {
        {[&] { f->txtItem.Load(1); }, 360},      // already loaded
        {[&] { f->txtItem(5); }, 340},           // no such element
        {[&] { f->txtItem.Unload(0); }, 362},    // designed, not loaded
    };
    for (auto& b : bad) {
        try {
            b.call();
            ADD_FAILURE() << "no error for " << b.error;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), b.error);
        }
    }
    f->txtItem.Unload(1);
    EXPECT_FALSE(f->txtItem.Exists(1));
    EXPECT_EQ(f->txtItem.Count(), 1);
    EXPECT_EQ(f->FindControl("txtItem", 1), nullptr);
}

TEST(ControlArray, ElementsLoadedAtRunTimeGoWithTheForm) {
    auto f = com::New<frmArrays>();
    f->Load();
    f->txtItem.Load(1);
    f->txtItem.Load(2);
    EXPECT_EQ(f->txtItem.Count(), 3);
    f->Unload();
    EXPECT_EQ(f->txtItem.Count(), 1);
    f->Load();
    EXPECT_NO_THROW(f->txtItem.Load(1));
    f->Unload();
}

// ---------------------------------------------------------------- twips

TEST(Twips, GeometryReadsBackAsSet) {
    EXPECT_EQ(Screen::TwipsPerPixelX(), 15);
    EXPECT_EQ(Screen::TwipsPerPixelY(), 15);
    auto f = com::New<frmArrays>();
    TextBox& t = *f->txtItem(0);
    for (int v : {0, 15, 100, 255, 285, 740, 1370, 6045}) {
        t.Move(v, v + 7, v + 30, v + 1);
        EXPECT_EQ(t.Left(), v);
        EXPECT_EQ(t.Top(), v + 7);
        EXPECT_EQ(t.Width(), v + 30);
        EXPECT_EQ(t.Height(), v + 1);
        EXPECT_EQ(t.widget()->x(), TwipsToPixelsX(v));
        EXPECT_EQ(t.widget()->width(), TwipsToPixelsX(v + 30));
    }
    t.widget()->resize(50, 20);                   // the window changed by other means
    EXPECT_EQ(t.Width(), 750);
    EXPECT_EQ(t.Height(), 300);
    f->ClientSize(6465, 5925);
    EXPECT_EQ(f->ScaleWidth(), 6465);
    EXPECT_EQ(f->ScaleHeight(), 5925);
    f->Move(1200, 900, 7000, 5000);
    EXPECT_EQ(f->Left(), 1200);
    EXPECT_EQ(f->Top(), 900);
    EXPECT_EQ(f->Width(), 7000);
    EXPECT_EQ(f->Height(), 5000);
    EXPECT_EQ(PixelsToTwipsX(TwipsToPixelsX(740)), 735);   // in whole pixels
}

// ---------------------------------------------------------------- focus, validation

class frmValidate : public Form {
public:
    frmValidate() : Form("frmValidate") {
        ClientSize(4000, 2000);
        txtA = Add<TextBox>("txtA");
        txtA->Move(100, 100, 2000, 300);
        txtB = Add<TextBox>("txtB");
        txtB->Move(100, 500, 2000, 300);
        txtA->Validate = [this](bool& Cancel) { ++validates; Cancel = txtA->Text().empty(); };
        txtA->LostFocus = [this] { ++lost; };
        txtB->GotFocus = [this] { ++gotB; };
    }
    com::Ptr<TextBox> txtA, txtB;
    int validates = 0, lost = 0, gotB = 0;
};

TEST(Focus, ValidateCancelKeepsTheFocus) {
    auto f = com::New<frmValidate>();
    f->Show();
    test::Process();
    f->txtA->SetFocus();
    test::Process();
    SendKeys("{TAB}", true);
    test::Process(20);
    EXPECT_EQ(f->validates, 1);
    EXPECT_EQ(f->lost, 0);
    EXPECT_EQ(f->ActiveControl(), f->txtA.get());
    EXPECT_TRUE(f->txtA->widget()->hasFocus());
    SendKeys("x{TAB}", true);
    test::Process(20);
    EXPECT_EQ(f->validates, 2);
    EXPECT_EQ(f->lost, 1);
    EXPECT_EQ(f->gotB, 1);
    EXPECT_EQ(f->ActiveControl(), f->txtB.get());
    f->Unload();
}

TEST(Focus, SetFocusOnAHiddenControlRaises5) {
    auto f = com::New<frmValidate>();
    f->Show();
    f->txtB->Visible(false);
    try {
        f->txtB->SetFocus();
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 5);
    }
    f->Unload();
}

TEST(TabIndex, OrdersTheFocusChain) {
    auto f = com::New<frmValidate>();
    f->txtA->Text("a");
    f->txtB->TabIndex(0);
    EXPECT_EQ(f->txtB->TabIndex(), 0);
    EXPECT_EQ(f->txtA->TabIndex(), 1);
    f->Show();
    test::Process();
    f->txtB->SetFocus();
    test::Process();
    SendKeys("{TAB}", true);
    test::Process();
    EXPECT_EQ(f->ActiveControl(), f->txtA.get());
    f->Unload();
}

// ---------------------------------------------------------------- other controls

TEST(Timer, RaisesItsEventWhileEnabled) {
    struct frmTimer : Form {
        frmTimer() : Form("frmTimer") {
            tmr = Add<Timer>("tmr");
            tmr->TimerEvent = [this] {
                if (++ticks == 2) tmr->Enabled(false);
            };
        }
        com::Ptr<Timer> tmr;
        int ticks = 0;
    };
    auto f = com::New<frmTimer>();
    test::Process(30);
    EXPECT_EQ(f->ticks, 0);                       // Interval 0: no ticks
    f->tmr->Interval(5);
    // Until its event has turned it off, however busy the machine.
    while (f->tmr->Enabled()) test::Process(5);
    EXPECT_EQ(f->ticks, 2);
    EXPECT_FALSE(f->tmr->Enabled());
}

TEST(Label, AutoSizeFitsTheCaption) {
    struct frmLabel : Form {
        frmLabel() : Form("frmLabel") {
            l = Add<Label>("lblDateFrom");
            l->Move(120, 285, 1050, 180);
            l->AutoSize(true);
            l->Caption("起始日期:");
        }
        com::Ptr<Label> l;
    };
    auto g = com::New<frmLabel>();
    QLabel* q = static_cast<QLabel*>(g->l->widget());
    EXPECT_EQ(q->size(), q->sizeHint());
    int shortWidth = g->l->Width();
    g->l->Caption("起始日期和截止日期:");
    EXPECT_GT(g->l->Width(), shortWidth);
}

// Each form made anew fits its labels as the first did, and a label that
// differs in font, border or access key from one fitted before gets its own
// size.
TEST(Label, AutoSizeOfLabelsMadeAgainFollowsEachLabel) {
    struct frmLabels : Form {
        frmLabels() : Form("frmLabels") {
            const char* captions[] = {"物料类别：", "物料类别：", "物料类别：", "&打印", "&打印"};
            for (int i = 0; i < 5; ++i) {
                l[i] = Add<Label>("lbl" + std::to_string(i));
                l[i]->AutoSize(true);
                if (i == 1) l[i]->FontSize(18);
                if (i == 2) l[i]->BorderStyle(1);
                l[i]->Caption(captions[i]);
            }
        }
        com::Ptr<Label> l[5];
    };
    for (int round = 0; round < 2; ++round) {
        auto f = com::New<frmLabels>();
        for (int i = 0; i < 5; ++i) {
            QLabel* q = static_cast<QLabel*>(f->l[i]->widget());
            // The label's own answer, measured afresh.
            q->setText(q->text() + QStringLiteral(" "));
            q->setText(q->text().chopped(1));
            EXPECT_EQ(q->size(), q->sizeHint()) << "round " << round << ", label " << i;
        }
        auto* plain = static_cast<QLabel*>(f->l[0]->widget());
        EXPECT_GT(static_cast<QLabel*>(f->l[1]->widget())->width(), plain->width());
        EXPECT_GT(static_cast<QLabel*>(f->l[2]->widget())->width(), plain->width());
        f->Unload();
    }
}

TEST(TextBox, MultiLineTextUsesCrLfAndCountsItInPositions) {
    struct frmMemo : Form {
        frmMemo() : Form("frmMemo") {
            t = Add<TextBox>("txtMemo");
            t->MultiLine(true);
            t->Move(0, 0, 3000, 1500);
        }
        com::Ptr<TextBox> t;
    };
    auto f = com::New<frmMemo>();
    f->t->Text("第一行\r\n第二行");
    EXPECT_EQ(f->t->Text(), "第一行\r\n第二行");
    f->t->SelStart(5);
    f->t->SelLength(3);
    EXPECT_EQ(f->t->SelText(), "第二行");
}

TEST(TextBox, MaxLengthAndLocked) {
    auto f = com::New<frmEvents>();
    f->Show();
    test::Process();
    f->txt->MaxLength(3);
    test::Type(*f->txt, "abcdef");
    EXPECT_EQ(f->txt->Text(), "abc");
    f->txt->Locked(true);
    test::Type(*f->txt, "{BS}");
    EXPECT_EQ(f->txt->Text(), "abc");
    f->Unload();
}

}  // namespace

namespace {

TEST(Colours, DefaultsAndColoursSetByCode) {
    auto f = com::New<frmEvents>();
    EXPECT_EQ(f->txt->BackColor(), vbWindowBackground);
    EXPECT_EQ(f->txt->ForeColor(), vbWindowText);
    EXPECT_EQ(f->chk->BackColor(), vbButtonFace);
    f->txt->BackColor(RGB(248, 249, 250));
    f->txt->ForeColor(RGB(203, 206, 212));
    EXPECT_EQ(f->txt->BackColor(), RGB(248, 249, 250));
    EXPECT_EQ(f->txt->widget()->palette().color(QPalette::Base), QColor(248, 249, 250));
    EXPECT_EQ(f->txt->widget()->palette().color(QPalette::Text), QColor(203, 206, 212));
    f->txt->FontName("宋体");
    f->txt->FontSize(9.75);
    f->txt->FontItalic(true);
    EXPECT_EQ(f->txt->FontSize(), 9.75);
    EXPECT_TRUE(f->txt->FontItalic());
}

}  // namespace
