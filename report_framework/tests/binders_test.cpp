// The look-up edit binder and the date-range binder on a real form, with the
// maker's base-data components answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <map>

#include "platform/com/factory.h"
#include "platform/com/names.h"
#include "platform/com/tests/raised.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/dates.h"
#include "report_framework/dtpickerrange.h"
#include "report_framework/lookupedit.h"
#include "report_framework/tests/fixtures.h"

namespace {

using com::Args;
using com::Variant;
using Strings = std::vector<std::string>;

// What the base-data components were asked, in order.
Strings& Calls() {
    // One list shared by the fakes below. It outlives the single test, so SetUp empties it, and
    // tests with several steps clear it in between.
    static Strings calls;
    return calls;
}

Variant Record(const char* id, const char* number, const char* name) {
    auto d = trellis::Dictionary::New();
    d->Set("FItemID", id);
    d->Set("FNumber", number);
    d->Set("FName", name);
    return Variant(d);
}

// A look-up's answer: ReturnOK and ReturnObject; an object answering
// Properties(key) from a dictionary.
class Answer : public com::Object {
public:
    Answer(bool ok, Variant object) : ok_(ok), object_(std::move(object)) {}
    // ReturnObject and Properties read the same object: without an argument it is handed out
    // whole, with one the item under that key is returned.
    Variant Invoke(std::string_view name, com::CallType, Args& a) override {
        if (com::SameName(name, "ReturnOK")) return ok_;
        if (com::SameName(name, "ReturnObject")) return a.size() ? object_(a[0]) : object_;
        if (com::SameName(name, "Properties")) return a.size() ? object_(a[0]) : object_;
        // A member the fake does not know raises, so an unexpected request shows up as an error
        // instead of passing as Empty.
        vb::Raise(vb::errNoSuchMember);
    }
private:
    bool ok_;
    Variant object_;
};
Variant NewAnswer(bool ok, Variant object) { return Variant(com::Ptr<com::Object>(new Answer(ok, std::move(object)))); }

// The goods known to the base data, by number.
const std::map<std::string, Variant>& Goods() {
    // Other numbers, such as the 9999 used below, count as unknown.
    static const std::map<std::string, Variant> goods = {{"1001", Record("11", "1001", "矿泉水")},
                                                         {"1002", Record("12", "1002", "面包")}};
    return goods;
}

// One outside component answering by member name.
class Outside : public com::Object {
public:
    using Handler = std::function<Variant(std::string_view, Args&)>;
    explicit Outside(Handler h) : h_(std::move(h)) {}
    // The call type is dropped, so a property assignment and a method call reach the same handler,
    // which tells them apart by name.
    Variant Invoke(std::string_view name, com::CallType, Args& a) override { return h_(name, a); }
private:
    Handler h_;
};

// Each object created under the ProgID gets its own copy of the handler; what has to last between
// calls or objects is therefore kept in statics or globals.
void Serve(const char* progid, Outside::Handler h) {
    com::RegisterClass(progid, [h] { return com::Ptr<com::Object>(new Outside(h)); });
}

// The look-up dialogs choose this record.
Variant g_dialogChoice;

// The class number given to attach decides which fake is asked: 4 and 22 check numbers with
// ItemInfo and open their dialogs through GLView, 50 uses the member manager, 46 and 47 check with
// the retail component, and 46 opens the shop dialog. Each fake logs its calls as
// member(arguments), the form the tests compare.
void ServeBaseData() {
    rfwtest::SharedProps::Serve();
    rfwtest::SharedProps::Values()["PropsString"] = "{Provider=SQLite;Data Source=x.db};UserID=5;";
    Serve("QELJOSGLItem.ItemInfo", [](std::string_view name, Args& a) -> Variant {
        // In the calls the tests expect, the last two arguments are the class and the number, as
        // in GetDetailByNumber(4,1002); what comes before them is not logged.
        Calls().push_back(std::string(name) + "(" + a[a.size() - 2].ToString() + "," + a[a.size() - 1].ToString() + ")");
        // The existence check answers 1 or 0; other members answer the record itself, or Nothing
        // for an unknown number.
        if (name == "SubMsgExistenceCheck") return Goods().count(a[3].ToString()) ? 1 : 0;
        auto it = Goods().find(a[a.size() - 1].ToString());
        return it == Goods().end() ? Variant::Nothing() : it->second;
    });
    Serve("QELJOCGLView.GLView", [](std::string_view name, Args& a) -> Variant {
        Calls().push_back(std::string(name) + "(" + a[0].ToString() + (a.size() > 1 ? "," + a[1].ToString() : "") + ")");
        // With no choice set the dialog counts as cancelled: ReturnOK is False and there is no
        // object.
        if (g_dialogChoice.IsEmpty()) return NewAnswer(false, Variant::Nothing());
        // Two layers: the outer one is the dialog's result, the inner one the chosen item, whose
        // properties come from the record.
        return NewAnswer(true, NewAnswer(true, g_dialogChoice));
    });
    Serve("QELMemberMgr.Application", [](std::string_view name, Args& a) -> Variant {
        Calls().push_back(std::string(name) + "(" + a[0].ToString() + "," + a[1].ToString() + ")");
        auto members = trellis::Vector::New();
        auto m = trellis::Dictionary::New();
        m->Set("FItemID", 501);
        m->Set("FNumber", "VIP0001");
        // With this name empty, MembersHaveOnlyTheDialog expects the number in its place.
        m->Set("FMemberName", "");
        members->Add(Variant(m));
        return NewAnswer(true, Variant(members));
    });
    Serve("QELLSMBaseData.BaseDataMaintain", [](std::string_view name, Args& a) -> Variant {
        // BaseNumber is assigned in one call and needed in the next, so it is kept in between. It
        // appears in brackets in the log, as in ExistCheck[46](FItemID,01).
        static std::string base;
        if (name == "BaseNumber") { base = a.Value().ToString(); return {}; }
        Calls().push_back(std::string(name) + "[" + base + "](" + a[0].ToString() + "," + a[1].ToString() + ")");
        auto list = trellis::Vector::New();
        // A till of base 47 is described by PosID and HostName, other bases by the usual three
        // keys. Text other than "01" gives an empty list, still with ReturnOK True, so the binder
        // has to look at the list as well.
        if (a[1].ToString() == "01" && base == "47") {
            auto till = trellis::Dictionary::New();
            till->Set("PosID", "P01");
            till->Set("HostName", "收银台一");
            list->Add(Variant(till));
        } else if (a[1].ToString() == "01") {
            list->Add(Record("3", "01", "总店"));
        }
        return NewAnswer(true, Variant(list));
    });
    Serve("QELLSShop.BaseDataManage", [](std::string_view name, Args& a) -> Variant {
        Calls().push_back(std::string(name) + "(" + a[0].ToString() + "," + a[1].ToString() + ")");
        return NewAnswer(true, Record("4", "02", "东门店"));
    });
}

class frmLookUp : public ui::Form {
public:
    frmLookUp() : Form("frmLookUp") {
        ClientSize(6000, 2400);
        txtItem = Add<ui::TextBox>("txtItem");
        txtItem->Move(200, 200, 2000, 300);
        cmdItem = Add<ui::CommandButton>("cmdItem");
        cmdItem->Move(2300, 200, 300, 300);
        // The place the focus goes to when a test leaves txtItem; the box would not lose the focus
        // otherwise.
        txtOther = Add<ui::TextBox>("txtOther");
        txtOther->Move(200, 700, 2000, 300);
        dtpBDate = Add<ui::DTPicker>("dtpBDate");
        dtpBDate->Move(200, 1200, 2000, 300);
        dtpEDate = Add<ui::DTPicker>("dtpEDate");
        dtpEDate->Move(2400, 1200, 2000, 300);
    }
    com::Ptr<ui::TextBox> txtItem, txtOther;
    com::Ptr<ui::CommandButton> cmdItem;
    com::Ptr<ui::DTPicker> dtpBDate, dtpEDate;
};

class LookUpEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServeBaseData();
        Calls().clear();
        // The dialog choice is a global, so a record chosen in one test would otherwise still be
        // picked in the next.
        g_dialogChoice = Variant();
        form = com::New<frmLookUp>();
        form->Show();
        ui::test::Process();
        binder->Advise([this](std::string_view event, Args& a) {
            if (event == "itemIdChanged") ++changes;
            // The event's first argument is the cancel flag; writing True into it tells the binder
            // to leave out the check.
            if (event == "beforeLostFocus" && cancelLeaving) a[0] = true;
        });
    }
    void TearDown() override { form->Unload(); }
    void Attach(const char* cls, bool validate, bool dynamic, bool withEvents = true) {
        // Starts from goods 1001 with id 11, so a test that finds this triple again knows the item
        // was left alone. 115 is the key code of F4, the key ShortcutKeyOpensTheDialog presses.
        binder->attach(form->txtItem, form->cmdItem, cls, "11", "1001", "矿泉水", validate, dynamic, 115, withEvents);
    }
    void Enter() {
        form->txtItem->SetFocus();
        ui::test::Process();
    }
    void Leave() {
        form->txtOther->SetFocus();
        ui::test::Process();
    }
    // Sends real keystrokes, which the binder takes as an edit, in contrast to programmerSetText.
    // The whole text is selected first so that typing replaces it, and an empty argument deletes
    // the selection.
    void TypeAndLeave(const std::string& text) {
        Enter();
        form->txtItem->SelStart(0);
        form->txtItem->SelLength(int(form->txtItem->Text().size()));
        ui::SendKeys(text.empty() ? "{DEL}" : text, true);
        Leave();
    }
    Strings NewItem() const { return {binder->NewItemID(), binder->NewNumber(), binder->NewName()}; }

    ui::test::Script script;
    com::Ptr<frmLookUp> form;
    com::Ptr<rpt::clsLookUpEdit> binder = com::New<rpt::clsLookUpEdit>();
    int changes = 0;
    bool cancelLeaving = false;
};

// After a successful check the New values hold the item found and the Old values the one before
// it. The second visit to the box changes no text, so the base data is not asked again.
TEST_F(LookUpEditTest, TypedNumberIsChecked) {
    Attach("4", true, false);
    binder->programmerSetText("1001");
    TypeAndLeave("1002");
    EXPECT_EQ(Calls(), Strings{"GetDetailByNumber(4,1002)"});
    EXPECT_EQ(NewItem(), (Strings{"12", "1002", "面包"}));
    EXPECT_EQ((Strings{binder->OldItemId(), binder->OldNumber(), binder->OldName()}), (Strings{"11", "1001", "矿泉水"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form->txtItem->Text(), "1002");
    // Leaving again without typing checks nothing.
    Enter();
    Leave();
    EXPECT_EQ(Calls().size(), 1u);
}

// The box shows 1002 while the item stays 1001: text set through the binder does not mark the box
// as edited, so leaving it starts no look-up.
TEST_F(LookUpEditTest, ProgrammaticTextIsNoEdit) {
    Attach("4", true, false);
    binder->programmerSetText("1002");
    Enter();
    Leave();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(NewItem(), (Strings{"11", "1001", "矿泉水"}));
}

// In dynamic mode the box shows the number while it has the focus and the name otherwise. If
// writing the name counted as typing, each change of focus would start a look-up.
TEST_F(LookUpEditTest, DynamicTextShowsTheNameOutsideTheBox) {
    Attach("4", true, true);
    TypeAndLeave("1002");
    EXPECT_EQ(form->txtItem->Text(), "面包");
    Enter();
    EXPECT_EQ(form->txtItem->Text(), "1002");
    Leave();
    EXPECT_EQ(form->txtItem->Text(), "面包");
    EXPECT_EQ(Calls().size(), 1u);   // the switches are no edits
}

// The flag stops the number check but not the switch of the text, so the typed 1002 gives way to
// the name of the item that is still set.
TEST_F(LookUpEditTest, CancelledLeavingSkipsTheCheck) {
    Attach("4", true, true);
    cancelLeaving = true;
    TypeAndLeave("1002");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(form->txtItem->Text(), "矿泉水");   // still switched to the name
    EXPECT_EQ(NewItem(), (Strings{"11", "1001", "矿泉水"}));
}

// An emptied box clears id, number and name without asking the base data. It raises no
// itemIdChanged either, so a listener that follows only this event does not learn of it.
TEST_F(LookUpEditTest, ClearedBoxEmptiesTheItem) {
    Attach("4", true, false);
    binder->programmerSetText("1001");
    TypeAndLeave("");
    EXPECT_EQ(NewItem(), (Strings{"", "", ""}));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Calls().empty());
}

// A number the base data does not know clears the item and the text, then brings the focus back
// for another try; itemIdChanged is not raised.
TEST_F(LookUpEditTest, UnknownNumberEmptiesAndReturnsToTheBox) {
    Attach("4", true, false);
    TypeAndLeave("9999");
    EXPECT_EQ(Calls(), Strings{"GetDetailByNumber(4,9999)"});
    EXPECT_EQ(NewItem(), (Strings{"", "", ""}));
    EXPECT_EQ(form->txtItem->Text(), "");
    EXPECT_EQ(QApplication::focusWidget(), form->txtItem->widget());   // the focus is back in the box
    EXPECT_EQ(changes, 0);
}

// Class 50 has no check by number: leaving the box after typing goes straight to the dialog, and
// the first argument logged is empty, so the typed "VIP" is not passed there.
TEST_F(LookUpEditTest, MembersHaveOnlyTheDialog) {
    Attach("50", true, false);
    TypeAndLeave("VIP");
    EXPECT_EQ(Calls(), Strings{"ShowFormReturn(,False)"});
    EXPECT_EQ(NewItem(), (Strings{"501", "VIP0001", "VIP0001"}));   // no name: the number stands for it
    EXPECT_EQ(changes, 1);
}

// A binder with events searches with the number of its item, even though the box reads 10. One
// attached without events does not follow the box and takes the text found there at the click.
TEST_F(LookUpEditTest, ButtonSearchesWithTheNumberOrThePlainBoxText) {
    g_dialogChoice = Record("12", "1002", "面包");
    Attach("4", true, false);
    form->txtItem->Text("10");
    ui::test::Click(*form->cmdItem);
    EXPECT_EQ(Calls(), Strings{"ItemLookUp(4,1001)"});   // the item's number, not the box
    EXPECT_EQ(form->txtItem->Text(), "1002");
    EXPECT_EQ(changes, 1);

    Calls().clear();
    auto plain = com::New<rpt::clsLookUpEdit>();
    plain->attach(form->txtItem, form->cmdItem, "4", "11", "1001", "矿泉水", true, false, 115, false);
    // Both binders are attached to the same button; with the first one still alive, a click would
    // concern both.
    binder = com::New<rpt::clsLookUpEdit>();   // the first binder lets go of the controls
    form->txtItem->Text("10");
    TypeAndLeave("9999");                        // the box raises nothing to a plain binder
    EXPECT_TRUE(Calls().empty());
    form->txtItem->Text("10");
    ui::test::Click(*form->cmdItem);
    EXPECT_EQ(Calls(), Strings{"ItemLookUp(4,10)"});
    EXPECT_EQ(plain->NewNumber(), "1002");
}

// The dialog did open, as the one logged call shows, but it returned id 11 for id 11;
// itemIdChanged stands for a different id, not for a completed look-up.
TEST_F(LookUpEditTest, SameItemAgainRaisesNothing) {
    g_dialogChoice = Record("11", "1001", "矿泉水");
    Attach("4", true, false);
    ui::test::Click(*form->cmdItem);
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_EQ(changes, 0);
}

// SetUp left the dialog choice Empty, which the fake answers as a cancelled dialog; id, number and
// name stay as they were.
TEST_F(LookUpEditTest, CancelledDialogChangesNothing) {
    Attach("22", true, false);
    ui::test::Click(*form->cmdItem);
    EXPECT_EQ(Calls(), Strings{"SubMesLookup(22)"});
    EXPECT_EQ(NewItem(), (Strings{"11", "1001", "矿泉水"}));
    // The number check of class 22 asks whether the number exists first.
    TypeAndLeave("1002");
    EXPECT_EQ(Calls(), (Strings{"SubMesLookup(22)", "SubMsgExistenceCheck(22,1002)", "GetSubMesDetailByNumber(22,1002)"}));
    EXPECT_EQ(binder->NewItemID(), "12");
}

// The number check is switched off here, so the one logged call can only come from the key.
TEST_F(LookUpEditTest, ShortcutKeyOpensTheDialog) {
    g_dialogChoice = Record("12", "1002", "面包");
    Attach("4", false, false);
    Enter();
    ui::SendKeys("{F4}", true);
    ui::test::Process();
    EXPECT_EQ(Calls(), Strings{"ItemLookUp(4,1001)"});
    EXPECT_EQ(binder->NewItemID(), "12");
}

TEST_F(LookUpEditTest, RetailBaseData) {
    binder->attach(form->txtItem, form->cmdItem, "46", "", "", "", true, false, 0, false);
    form->txtItem->Text("01");
    ui::test::Click(*form->cmdItem);
    // The text is first resolved to a record, whose id 3 then goes to the dialog as its starting
    // item; the item finally taken is the one the dialog returns, id 4.
    EXPECT_EQ(Calls(), (Strings{"ExistCheck[46](FItemID,01)", "LookupBaseData(46,3)"}));
    EXPECT_EQ(NewItem(), (Strings{"4", "02", "东门店"}));
    // Without a match the dialog starts at no item.
    Calls().clear();
    form->txtItem->Text("zz");
    ui::test::Click(*form->cmdItem);
    EXPECT_EQ(Calls(), (Strings{"ExistCheck[46](FItemID,zz)", "LookupBaseData(46,-1)"}));
    // Class 47 names no dialog component: the creation error reaches the caller.
    auto pos = com::New<rpt::clsLookUpEdit>();
    pos->attach(form->txtOther, nullptr, "47", "", "", "", true, false, 0, false);
    // This binder has no button, so the look-up is started by calling its click handler directly.
    EXPECT_EQ(ErrorOf([&] { pos->cmdLookUp_Click(); }), vb::errCantCreateObject);
}

// Class 47 is checked by PosID instead of FItemID. PosID then serves as both id and number,
// HostName as the name, and the box ends up with the number found, P01, not the 01 that was typed.
TEST_F(LookUpEditTest, RetailNumberCheck) {
    binder->attach(form->txtItem, form->cmdItem, "47", "", "", "", true, false, 0, true);
    TypeAndLeave("01");
    EXPECT_EQ(Calls(), Strings{"ExistCheck[47](PosID,01)"});
    EXPECT_EQ(NewItem(), (Strings{"P01", "P01", "收银台一"}));
    EXPECT_EQ(form->txtItem->Text(), "P01");
    EXPECT_EQ(changes, 1);
}

// The date-range binder, counting its checks.
class CountingRange : public rpt::ClsDtpickerRange {
public:
    // The check is virtual, so the binder's own calls arrive here too; each is recorded with its
    // argument and then passed to the real check.
    bool DTPickerValidateAfterLostFocus(bool blnShowMsg) override {
        checks.push_back(blnShowMsg);
        return rpt::ClsDtpickerRange::DTPickerValidateAfterLostFocus(blnShowMsg);
    }
    std::vector<bool> checks;
};

TEST(DateRange, AttachReadsTheReportAndTheMinimum) {
    ui::test::Script script;
    auto form = com::New<frmLookUp>();
    form->dtpBDate->MinDate(Variant(vb::DateSerial(2020, 1, 1)));
    auto range = com::New<CountingRange>();
    // The blanks around the id do no harm: report 10412 is recognised and sets StartDateLimited to
    // 1, while 10417 further down gives 0.
    range->attach(form->dtpBDate, form->dtpEDate, " 10412 ", true);
    EXPECT_EQ(range->StartDateLimited(), 1);
    EXPECT_TRUE(range->CheckSysMinDate());
    EXPECT_EQ(range->MinDate(), vb::DateSerial(2020, 1, 1).serial);
    EXPECT_EQ(range->MinDateCaption(), "控件最小时间");
    // Attaching runs the check once by itself, with False so that no message is shown.
    EXPECT_EQ(range->checks, std::vector<bool>{false});
    range->attach(form->dtpBDate, form->dtpEDate, "10417", false);
    EXPECT_EQ(range->StartDateLimited(), 0);
    EXPECT_FALSE(range->DTPickerValidateAfterLostFocus(true));
    EXPECT_FALSE(range->DTPickerValidateAfterLostFocus(false));
    // Without a begin picker MinDate cannot be read: the error reaches the caller.
    EXPECT_EQ(ErrorOf([&] { range->attach(nullptr, form->dtpEDate, "302", false); }), vb::errObjectVariableNotSet);
}

// Only the begin picker is watched: leaving the end picker records nothing, and leaving the begin
// picker runs the check exactly once, this time with messages allowed.
TEST(DateRange, LeavingTheBeginPickerRunsTheCheck) {
    ui::test::Script script;
    auto form = com::New<frmLookUp>();
    form->Show();
    auto range = com::New<CountingRange>();
    range->attach(form->dtpBDate, form->dtpEDate, "302", false);
    // Attaching may already have run the check, so the list is emptied to count just what the
    // focus changes cause.
    range->checks.clear();
    form->dtpEDate->SetFocus();
    ui::test::Process();
    form->txtOther->SetFocus();   // leaving the end picker runs nothing
    ui::test::Process();
    EXPECT_TRUE(range->checks.empty());
    form->dtpBDate->SetFocus();
    ui::test::Process();
    form->txtOther->SetFocus();
    ui::test::Process();
    EXPECT_EQ(range->checks, std::vector<bool>{true});
    form->Unload();
}

}  // namespace
