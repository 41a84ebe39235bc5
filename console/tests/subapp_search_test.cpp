// The keyword search window against a search component of the test that
// gives a chosen number of hits, and the result opener against recording
// stand-ins of the voucher view and the bill window.
#include <gtest/gtest.h>

#include <QWidget>

#include "console/frmsearch.h"
#include "console/mainpage.h"
#include "console/searchopen.h"
#include "console/tests/subapp_fixture.h"
#include "platform/ado/ado.h"
#include "platform/ui/app.h"
#include "platform/ui/comctl.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

using console::frmSearch;
using subapp::test::CallsTo;
using subapp::test::Journal;
using subapp::test::Recorder;

namespace {

// ---------------------------------------------------------------- the search component of the test

struct FakeSearch {
    std::vector<std::pair<std::string, std::string>> hits;   // text, key
    std::vector<std::pair<std::string, std::string>> calls;  // props, text
    bool fail = false;
};

FakeSearch& Fake() {
    static FakeSearch f;
    return f;
}

class SearchStub : public com::Object {
    COM_DECLARE_MEMBERS(SearchStub)
};

const com::Members* SearchStub::GetMembers() const {
    static const com::Members m = com::MakeMembers<SearchStub>({
        {"SearchKeyWord", com::Method,
         [](SearchStub&, com::Args& a) -> com::Variant {
             Fake().calls.emplace_back(a[0].ToString(), a[1].ToString());
             if (Fake().fail) vb::Raise(vb::errInvalidProcedureCall, "QELMSearchInfo.SearchInfo", "搜索服务不可用");
             auto rs = com::New<ado::Recordset>();
             rs->Fields()->Append("FSearchText", ado::adLongVarWChar);
             rs->Fields()->Append("Fkey", ado::adVarWChar, 255);
             rs->Open();
             for (const auto& [text, key] : Fake().hits) {
                 rs->AddNew();
                 rs->SetValue(0, text);
                 rs->SetValue(1, key);
                 rs->Update();
             }
             if (rs->RecordCount() > 0) rs->MoveFirst();
             return com::Variant(static_cast<com::Object*>(rs.get()));
         }},
    });
    return &m;
}

// n hits "第i条单据 ..." with keys BillID=i.
void Hits(int n) {
    Fake().hits.clear();
    for (int i = 1; i <= n; ++i)
        Fake().hits.emplace_back("第" + std::to_string(i) + "条单据 采购入库单，金额：" + std::to_string(i * 10) + "，经手人：张三",
                                 "ClassTypeID=21|BillID=" + std::to_string(i));
}

class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override {
        com::RegisterClass("QELMSearchInfo.SearchInfo", [] { return com::Ptr<com::Object>(com::New<SearchStub>()); });
        subapp::test::ServeRecorder("QELUDAGL.Application", [] {
            auto app = com::New<Recorder>("QELUDAGL.Application");
            app->returns.emplace_back("ShowForm", com::Variant(com::New<Recorder>("QELVoucherEditLib.VoucherEdit")));
            return app;
        });
        subapp::test::ServeRecorder("QELClassTpl.DataSrv");
        subapp::test::ServeRecorder("QELSingleClassBill.ClassInfoManager");
        Fake() = FakeSearch();
        Journal().clear();
        subapp::test::PublishPropsString("ConnectString={Provider=SQLite;Data Source=x.db};UserName=administrator;UserID=16394;SubID=super;");
    }
    void TearDown() override {
        if (f && f->IsLoaded()) f->Unload();
        ui::test::Process();
    }
    // A new window, searched for text and shown.
    void Open(int hits, const std::string& text = "采购") {
        Hits(hits);
        f = com::New<frmSearch>();
        f->SearchKeyWord(text);
        f->Show();
        ui::test::Process();
    }
    std::vector<std::string> VisibleLabels() const {
        std::vector<std::string> out;
        for (int i = 0; i < 15; ++i)
            if (f->lblStep(i)->Visible()) out.push_back(f->lblStep(i)->Caption());
        return out;
    }
    int VisibleRows() const {
        int n = 0;
        for (int i : f->txtTitle.Indexes()) n += f->txtTitle(i)->Visible() ? 1 : 0;
        return n;
    }
    void GoTo(int page) {
        // The label whose Tag names the page, clicked as the user clicks it.
        for (int i = 0; i < 15; ++i) {
            if (f->lblStep(i)->Visible() && f->lblStep(i)->Tag() == std::to_string(page)) {
                ui::test::Click(*f->lblStep(i));
                ui::test::Process();
                return;
            }
        }
        FAIL() << "no page label for page " << page;
    }
    com::Ptr<frmSearch> f;
};

// ---------------------------------------------------------------- hit texts

TEST(SearchTexts, SearchWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"AB CD", {"AB", "CD"}},
        {"A=B", {"A", "B"}},
        {"A B=C", {"A", "B=C"}},
        {"A  B", {"A", "", "B"}},
        {"配送单", {"配送单"}},
    };
    for (const auto& c : cases) EXPECT_EQ(console::SplitKeyWords(c.text), c.words) << c.text;
}

TEST(SearchTexts, TitleIsAlways44CharactersAndDots) {
    EXPECT_EQ(console::HitTitle("配送出库单 PSCK"), "配送出库单 PSCK...");
    const std::string long_ = std::string(40, 'x') + "甲乙丙丁戊己";
    EXPECT_EQ(console::HitTitle(long_), std::string(40, 'x') + "甲乙丙丁...");
}

TEST(SearchTexts, Excerpts) {
    const std::string a80(80, 'a');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> words;
        std::string excerpt;
    } cases[] = {
        {"158 characters stay whole", std::string(158, 'x'), {"Q"}, std::string(158, 'x')},
        {"159 characters with the word early", "KEY" + std::string(156, 'x'), {"KEY"}, "KEY" + std::string(147, 'x') + "..."},
        {"the word only after 150 rebuilds", a80 + std::string(80, 'b') + "KEY" + std::string(40, 'c'), {"KEY"},
         a80 + "," + "KEY" + std::string(27, 'c') + "..."},
        {"each word from where the last one ended",
         a80 + std::string(80, 'b') + "ONE" + std::string(40, 'c') + "TWO" + std::string(10, 'd'), {"ONE", "TWO"},
         a80 + "," + "ONE" + std::string(27, 'c') + "TWO" + std::string(10, 'd') + "..."},
        {"a word that falls into the part taken by the one before is not found again",
         a80 + std::string(80, 'b') + "ONE" + std::string(5, 'c') + "TWO" + std::string(40, 'd'), {"ONE", "TWO"},
         a80 + "," + "ONE" + std::string(5, 'c') + "TWO" + std::string(19, 'd') + "..."},
        {"the word only in lower case rebuilds without it", a80 + std::string(80, 'b') + "key" + std::string(40, 'c'),
         {"KEY"}, a80 + ",..."},
        {"an empty word counts as found", std::string(200, 'z'), {"A", ""}, std::string(150, 'z') + "..."},
        {"the handler's line on a line of its own", "采购入库单 CG001，经手人：张三。", {"CG"},
         "采购入库单 CG001，经手人：张三。\r\n经手人：张三。"},
        {"the salesperson before the handler", "批发销售单，业务员：李四，经手人：张三", {"X"},
         "批发销售单，业务员：李四，经手人：张三\r\n业务员：李四，经手人：张三"},
    };
    for (const auto& c : cases) EXPECT_EQ(console::HitExcerpt(c.text, c.words), c.excerpt) << c.what;
}

TEST(SearchTexts, ExcerptCountsCharactersNotBytes) {
    const std::string han = vb::String(159, "货");
    EXPECT_EQ(console::HitExcerpt(vb::String(158, "货"), {"X"}), vb::String(158, "货"));
    EXPECT_EQ(console::HitExcerpt(han, {"货"}), vb::String(150, "货") + "...");
}

TEST(SearchTexts, ResultText) {
    EXPECT_EQ(console::ResultCountText(1234), "找到相关记录1,234条");
    EXPECT_EQ(console::ResultCountText(1234567), "找到相关记录1,234,567条");
    EXPECT_EQ(console::ResultCountText(0), "找到相关记录0条");
}

// ---------------------------------------------------------------- the window

TEST_F(SearchWindow, FirstPageOfTwelveHits) {
    Open(12, "采购 入库");
    ASSERT_EQ(Fake().calls.size(), 1u);
    EXPECT_EQ(Fake().calls[0].second, "采购 入库");
    EXPECT_NE(Fake().calls[0].first.find("UserID=16394"), std::string::npos);
    EXPECT_EQ(f->Caption(), "搜索结果");
    EXPECT_EQ(f->ResultText(), "找到相关记录12条");
    EXPECT_EQ(f->PageSize(), 4);
    EXPECT_EQ(f->PageCount(), 3);
    EXPECT_FALSE(f->lblMsg->Visible());
    EXPECT_EQ(VisibleRows(), 4);
    EXPECT_EQ(f->txtTitle(0)->Text(), console::HitTitle(Fake().hits[0].first));
    EXPECT_EQ(f->txtTitle(3)->Tag(), "ClassTypeID=21|BillID=4");
    EXPECT_EQ(f->txtValue(0)->Text(), Fake().hits[0].first + "\r\n经手人：张三");
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{" 1", "[2]", "[3]"}));
    EXPECT_FALSE(f->lblMove(0)->Visible());
    ASSERT_TRUE(f->lblMove(1)->Visible());
    // "下一页" stands where the fourth page label would be.
    EXPECT_EQ(f->lblMove(1)->Left(), f->lblStep(3)->Left());
    EXPECT_EQ(f->lblMove(1)->Top(), f->lblStep(3)->Top());
    EXPECT_FALSE(f->lblStep(0)->FontUnderline());
    EXPECT_TRUE(f->lblStep(1)->FontUnderline());
    ui::test::Screenshot(*f, "search-first-page");
}

TEST_F(SearchWindow, LastPageAndBack) {
    Open(12);
    GoTo(2);
    EXPECT_EQ(f->CurrentPage(), 2);
    EXPECT_EQ(f->txtTitle(0)->Tag(), "ClassTypeID=21|BillID=9");
    EXPECT_EQ(VisibleRows(), 4);
    EXPECT_TRUE(f->lblMove(0)->Visible());
    EXPECT_FALSE(f->lblMove(1)->Visible());
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"[1]", "[2]", " 3"}));
    // The label of the page left behind looks like a link again.
    EXPECT_TRUE(f->lblStep(0)->FontUnderline());
    EXPECT_EQ(f->lblStep(0)->ForeColor(), f->lblMove(0)->ForeColor());
    EXPECT_FALSE(f->lblStep(2)->FontUnderline());
    ui::test::Click(*f->lblMove(0));
    ui::test::Process();
    EXPECT_EQ(f->CurrentPage(), 1);
    EXPECT_EQ(f->txtTitle(0)->Tag(), "ClassTypeID=21|BillID=5");
}

TEST_F(SearchWindow, OneHitOnePage) {
    Open(1);
    EXPECT_EQ(f->PageCount(), 1);
    EXPECT_EQ(VisibleRows(), 1);
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{" 1"}));
    EXPECT_FALSE(f->lblMove(0)->Visible());
    EXPECT_FALSE(f->lblMove(1)->Visible());
}

TEST_F(SearchWindow, PageLabelsOfFortyPages) {
    Open(160);
    ASSERT_EQ(f->PageCount(), 40);
    struct Case {
        int page;
        std::vector<std::string> labels;
    } cases[] = {
        {0, {" 1", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[10]"}},
        {5, {"[1]", "[2]", "[3]", "[4]", "[5]", " 6", "[7]", "[8]", "[9]", "[10]", "[11]", "[12]", "[13]", "[14]", "[15]"}},
        {12, {"[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[10]", "[11]", "[12]", " 13", "[14]", "[15]", "[16]", "[17]", "[18]"}},
    };
    for (const auto& c : cases) {
        if (c.page) GoTo(c.page);
        EXPECT_EQ(f->CurrentPage(), c.page);
        EXPECT_EQ(VisibleLabels(), c.labels) << "page " << c.page;
    }
    // All fifteen shown: "下一页" stands right of the last one.
    EXPECT_EQ(f->lblMove(1)->Left(), f->lblStep(14)->Left() + 450);
    EXPECT_EQ(f->CurrentStep(), 9);
    EXPECT_EQ(f->txtTitle(0)->Tag(), "ClassTypeID=21|BillID=49");
}

TEST_F(SearchWindow, SlidingLabelsNearTheEnd) {
    Open(48);
    ASSERT_EQ(f->PageCount(), 12);
    GoTo(9);
    EXPECT_EQ(f->CurrentStep(), 9);
    // "下一页" on page 9 takes page 10 from label 10 and slides the numbers.
    ui::test::Click(*f->lblMove(1));
    ui::test::Process();
    EXPECT_EQ(f->CurrentPage(), 10);
    EXPECT_EQ(VisibleLabels(),
              (std::vector<std::string>{"[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[10]", " 11", "[12]"}));
    EXPECT_FALSE(f->lblStep(11)->Visible());
    EXPECT_EQ(f->lblMove(1)->Left(), f->lblStep(11)->Left());
    EXPECT_TRUE(f->lblMove(1)->Visible());
    ui::test::Click(*f->lblMove(1));
    ui::test::Process();
    EXPECT_EQ(f->CurrentPage(), 11);
    EXPECT_FALSE(f->lblMove(1)->Visible());
}

TEST_F(SearchWindow, ASearchWithoutHitsEmptiesTheList) {
    Open(12);
    GoTo(1);
    f->txtKeyWord->Text("没有的东西");
    Fake().hits.clear();
    ui::test::Click(*f->ImgSearchButton);
    ui::test::Process();
    ASSERT_EQ(Fake().calls.size(), 2u);
    EXPECT_EQ(Fake().calls[1].second, "没有的东西");
    EXPECT_TRUE(f->lblMsg->Visible());
    EXPECT_EQ(f->lblMsg->Caption(), "抱歉，您输入的内容不在查询范围内。");
    EXPECT_EQ(f->ResultText(), "找到相关记录0条");
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_TRUE(VisibleLabels().empty());
    EXPECT_FALSE(f->lblMove(0)->Visible());
    EXPECT_FALSE(f->HasResults());
    // A resize shows what the last search found: nothing.
    f->widget()->resize(f->widget()->width() + 40, f->widget()->height() + 200);
    ui::test::Process();
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_FALSE(f->lblMove(1)->Visible());

    f->SearchKeyWord("");
    EXPECT_EQ(f->lblMsg->Caption(), "请输入要搜索的内容。");
    EXPECT_EQ(Fake().calls.size(), 2u);
}

TEST_F(SearchWindow, ResizeCountsThePagesAgain) {
    Open(12);
    GoTo(2);
    // Room for six rows: two pages, and the window stays within them.
    f->widget()->resize(f->widget()->width(), ui::TwipsToPixelsY(11200));
    ui::test::Process();
    EXPECT_EQ(f->PageSize(), 6);
    EXPECT_EQ(f->PageCount(), 2);
    EXPECT_EQ(f->CurrentPage(), 1);
    EXPECT_EQ(VisibleRows(), 6);
    EXPECT_EQ(f->txtTitle(0)->Tag(), "ClassTypeID=21|BillID=7");
    EXPECT_EQ(VisibleLabels(), (std::vector<std::string>{"[1]", " 2"}));
    // A window tall enough for every row shows eleven.
    f->widget()->resize(f->widget()->width(), ui::TwipsToPixelsY(20000));
    ui::test::Process();
    EXPECT_EQ(f->PageSize(), 11);
    EXPECT_EQ(f->PageCount(), 2);
    ui::test::Screenshot(*f, "search-tall");
}

TEST_F(SearchWindow, SearchWordsAreColoured) {
    Fake().hits = {{"key单据 KEY 标题", "BillID=1"},
                   {std::string(160, 'a') + "key" + std::string(20, 'b') + " Key", "BillID=2"}};
    f = com::New<frmSearch>();
    f->SearchKeyWord("Key");
    f->Show();
    ui::test::Process();
    auto colourAt = [](ui::RichTextBox* box, int pos) {
        box->SelStart(pos);
        box->SelLength(1);
        return box->SelColor();
    };
    const int32_t red = ui::RGB(255, 0, 0), blue = ui::RGB(0, 0, 255);
    ui::RichTextBox* title = f->txtTitle(0);
    EXPECT_EQ(colourAt(title, 0), red);       // the first occurrence, in any case
    EXPECT_EQ(colourAt(title, 2), red);
    EXPECT_EQ(colourAt(title, 3), blue);
    EXPECT_EQ(colourAt(title, 6), blue);      // later occurrences in the title stay blue
    EXPECT_TRUE(title->SelProtected());
    ui::RichTextBox* excerpt = f->txtValue(0);
    EXPECT_EQ(colourAt(excerpt, 0), red);
    EXPECT_EQ(colourAt(excerpt, 6), red);     // every occurrence in the excerpt
    EXPECT_NE(colourAt(excerpt, 4), red);
    // The long text holds the word only in lower case: its excerpt is rebuilt
    // from the first 80 characters, and the colouring still finds nothing
    // more there but the title's letters stay blue.
    EXPECT_EQ(f->txtValue(1)->Text(), std::string(80, 'a') + ",...");
    EXPECT_EQ(colourAt(f->txtTitle(1), 0), blue);
}

TEST_F(SearchWindow, KeywordBox) {
    Open(3);
    ui::TextBox* box = f->txtKeyWord.get();
    EXPECT_EQ(box->Text(), "请输入搜索关键字");
    EXPECT_TRUE(box->FontItalic());
    box->SetFocus();
    ui::test::Process();
    EXPECT_EQ(box->Text(), "");
    EXPECT_FALSE(box->FontItalic());
    EXPECT_EQ(f->shpSearch->BorderColor(), ui::RGB(85, 180, 214));
    EXPECT_EQ(box->ForeColor(), ui::RGB(51, 51, 51));
    // Leaving it empty brings the placeholder back in italics.
    f->widget()->setFocus();
    ui::test::Process();
    ui::test::Process();
    EXPECT_EQ(box->Text(), "请输入搜索关键字");
    EXPECT_TRUE(box->FontItalic());
    EXPECT_EQ(f->shpSearch->BorderColor(), ui::RGB(194, 199, 206));
    // Typed text stays, in the light grey, when the box is left.
    ui::test::Type(*box, "入库");
    EXPECT_EQ(box->Text(), "入库");
    Hits(2);
    ui::SendKeys("{ENTER}", true);
    ui::test::Process();
    ASSERT_EQ(Fake().calls.size(), 2u);
    EXPECT_EQ(Fake().calls[1].second, "入库");
    EXPECT_EQ(f->PageCount(), 1);
    f->widget()->setFocus();
    ui::test::Process();
    EXPECT_EQ(box->Text(), "入库");
    EXPECT_EQ(box->ForeColor(), ui::RGB(203, 206, 212));
}

TEST_F(SearchWindow, ButtonPictureFollowsThePointer) {
    Open(1);
    EXPECT_FALSE(f->ButtonHot());
    f->ImgSearchButton->MouseMove(0, 0, 30.0f, 30.0f);
    EXPECT_TRUE(f->ButtonHot());
    // Held outside the button (as while a mouse button is pressed).
    f->ImgSearchButton->MouseMove(1, 0, -15.0f, 30.0f);
    EXPECT_FALSE(f->ButtonHot());
}

TEST_F(SearchWindow, AFailingSearchComponentIsShown) {
    Open(2);
    ui::test::Script s;
    ui::script::OnMsgBox("搜索服务不可用", ui::vbOK);
    Fake().fail = true;
    f->txtKeyWord->Text("入库");
    ui::test::Click(*f->ImgSearchButton);
    ui::test::Process();
    // The earlier hits stay listed.
    EXPECT_EQ(VisibleRows(), 2);
    // Called by code, the error goes to the caller.
    try {
        f->SearchKeyWord("入库");
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Description(), "搜索服务不可用");
    }
}

TEST_F(SearchWindow, TheConsolePageOpensANewWindowPerSearch) {
    // The console page the main window makes gets the search window as its
    // search; each search opens a window of its own.
    com::Ptr<ui::Form> page = console::ConsolePage();
    Hits(5);
    com::Call(com::Variant(page), "SearchBill", "入库");
    com::Call(com::Variant(page), "SearchBill", "出库", 3);
    ui::test::Process();
    std::vector<frmSearch*> windows;
    for (auto& w : ui::Forms())
        if (auto* s = dynamic_cast<frmSearch*>(w.get())) windows.push_back(s);
    ASSERT_EQ(windows.size(), 2u);
    for (frmSearch* w : windows) {
        EXPECT_TRUE(w->Visible());
        EXPECT_EQ(w->ResultText(), "找到相关记录5条");
    }
    ASSERT_EQ(Fake().calls.size(), 2u);
    EXPECT_EQ(Fake().calls[1].second, "出库");
    for (frmSearch* w : windows) w->Unload();
}

// ---------------------------------------------------------------- opening a hit

TEST_F(SearchWindow, OpeningAVoucherHit) {
    Fake().hits = {{"凭证 收款单 SK001", "System=GL|ClassTypeID=5000|BillID=123|BillTypeID=2010001"}};
    f = com::New<frmSearch>();
    f->SearchKeyWord("SK");
    f->Show();
    ui::test::Process();
    EXPECT_FALSE(f->GetVisible());
    bool enabledDuringOpen = true;
    com::Ptr<Recorder> probe;
    Journal().clear();
    // The title is disabled while the voucher view opens.
    subapp::test::ServeRecorder("QELUDAGL.Application", [&] {
        auto app = com::New<Recorder>("QELUDAGL.Application");
        app->returns.emplace_back("ShowForm", com::Variant(com::New<Recorder>("QELVoucherEditLib.VoucherEdit")));
        app->onCall = [&](const subapp::test::Recorded&) { enabledDuringOpen = f->txtTitle(0)->Enabled(); };
        return app;
    });
    ui::test::Click(*f->txtTitle(0));
    ui::test::Process();
    EXPECT_TRUE(f->GetVisible());
    EXPECT_TRUE(f->VoucherShown());
    EXPECT_FALSE(enabledDuringOpen);
    EXPECT_TRUE(f->txtTitle(0)->Enabled());
    auto shows = CallsTo("ShowForm");
    ASSERT_EQ(shows.size(), 1u);
    ASSERT_EQ(shows[0].args.size(), 4u);
    EXPECT_EQ(shows[0].args[0].ToString(), "QELVoucherEditLib.VoucherEdit");
    EXPECT_EQ(shows[0].args[1].ToString(), "VoucherViewName");
    EXPECT_TRUE(shows[0].args[2].ToBool());
    EXPECT_EQ(shows[0].args[3].ToString(), "凭证查询");
    auto loads = CallsTo("LoadVoucher");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].object, "QELVoucherEditLib.VoucherEdit");
    ASSERT_EQ(loads[0].args.size(), 3u);
    EXPECT_EQ(loads[0].args[0].Lng(), 1);
    EXPECT_EQ(loads[0].args[1].Type(), vb::vbLong);
    EXPECT_EQ(loads[0].args[1].Lng(), 123);
    EXPECT_TRUE(loads[0].args[2].IsNothing());

    // After a voucher, resizing keeps the row layout (and the page size).
    f->widget()->resize(f->widget()->width(), ui::TwipsToPixelsY(20000));
    ui::test::Process();
    EXPECT_EQ(f->PageSize(), 4);
}

TEST_F(SearchWindow, OpeningABillHit) {
    Fake().hits = {{"采购入库单 CG001", "System=IC|ClassTypeID=21|BillID=456|BillTypeID=21"}};
    f = com::New<frmSearch>();
    f->SearchKeyWord("CG");
    f->Show();
    ui::test::Process();
    Journal().clear();
    ui::test::Click(*f->txtTitle(0));
    ui::test::Process();
    EXPECT_FALSE(f->VoucherShown());
    const auto& j = Journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].object, "QELClassTpl.DataSrv");
    EXPECT_EQ(j[0].member, "ClassTypeID");
    EXPECT_EQ(j[0].type, com::PropLet);
    EXPECT_EQ(j[0].args[0].Type(), vb::vbLong);
    EXPECT_EQ(j[0].args[0].Lng(), 21);
    EXPECT_EQ(j[1].object, "QELSingleClassBill.ClassInfoManager");
    EXPECT_EQ(j[1].member, "DataSrv");
    EXPECT_EQ(j[1].type, com::PropSet);
    EXPECT_EQ(j[1].args[0].RawObject()->TypeName(), "QELClassTpl.DataSrv");
    EXPECT_EQ(j[2].member, "Show");
    ASSERT_EQ(j[2].args.size(), 3u);
    EXPECT_EQ(j[2].args[0].Type(), vb::vbString);
    EXPECT_EQ(j[2].args[0].ToString(), "456");
    EXPECT_TRUE(j[2].byRef[0]);
    EXPECT_TRUE(j[2].missing[1]);
    EXPECT_EQ(j[2].args[2].Lng(), 0);
}

TEST(ResultKeys, Reading) {
    struct Case {
        const char* key;
        int32_t classType;
        std::string billID;
        std::string system;
        int32_t billType;
    } cases[] = {
        {"ClassTypeID=5000|BillID=123", 5000, "123", "", 0},
        {"classtypeid=5000|billid=123", 5000, "123", "", 0},
        {"System=IC|ClassTypeID=21|BillID=456|BillTypeID=1020002", 21, "456", "IC", 1020002},
        {"BillID=7", 0, "7", "", 0},
        {"ClassTypeID=abc|BillID=7", 0, "7", "", 0},
        {"ClassTypeID=21| BillID=9", 21, "", "", 0},
        {"ClassTypeID=21|BillID=1|BillID=2", 21, "2", "", 0},
        {"ClassTypeID=21|BillID|Other=3", 21, "", "", 0},
        {"BillID=a=b", 0, "a", "", 0},
    };
    for (const auto& c : cases) {
        const console::ResultKey k = console::ParseResultKey(c.key);
        EXPECT_EQ(k.ClassTypeID, c.classType) << c.key;
        EXPECT_EQ(k.BillID, c.billID) << c.key;
        EXPECT_EQ(k.System, c.system) << c.key;
        EXPECT_EQ(k.BillTypeID, c.billType) << c.key;
    }
}

TEST_F(SearchWindow, OpenerRoads) {
    struct Case {
        const char* key;
        bool voucher;
        std::vector<std::string> members;
    } cases[] = {
        {"classtypeid=5000|billid=123", true, {"ShowForm", "LoadVoucher"}},
        // A bill id that is not a number loads no voucher.
        {"ClassTypeID=5000|BillID=abc", true, {"ShowForm"}},
        {"BillID=77", false, {"ClassTypeID", "DataSrv", "Show"}},
    };
    for (const auto& c : cases) {
        Journal().clear();
        bool shown = !c.voucher;
        console::OpenResult(c.key, shown);
        EXPECT_EQ(shown, c.voucher) << c.key;
        std::vector<std::string> members;
        for (const auto& r : Journal()) members.push_back(r.member);
        EXPECT_EQ(members, c.members) << c.key;
    }
    // Without a class type the bill road gets class type 0.
    Journal().clear();
    bool shown = true;
    console::OpenResult("BillID=77", shown);
    EXPECT_EQ(CallsTo("ClassTypeID")[0].args[0].Lng(), 0);
    // A component that cannot be created is passed over, silently.
    shown = false;
    com::RegisterClass("QELUDAGL.Application", []() -> com::Ptr<com::Object> {
        vb::Raise(vb::errCantCreateObject, "QELUDAGL.Application");
    });
    Journal().clear();
    console::OpenResult("ClassTypeID=5000|BillID=1", shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Journal().empty());
}

}  // namespace
