// The panel frame: its panels and events, items with empty and repeated
// keys, children, hover and selection, clicks, and a painted function
// diagram with its connectors (screenshot under QEL_TEST_OUTPUT).
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/ui/form.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/ui/small/common.h"
#include "platform/ui/small/tests/errors.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/error.h"

using namespace ui::frame;
using com::Variant;

using ui::small::test::ErrorOf;

namespace {

Variant V(com::Object* o) { return Variant(o); }

struct Event {
    std::string name, panel, item;
    int value = -1;
};

// Records every event of the frame with its panel and item.
std::vector<Event>* Record(PlatFrame& f) {
    auto* log = new std::vector<Event>;
    f.Advise([log](std::string_view ev, com::Args& a) {
        Event e{std::string(ev), com::Get(a[0], "Name").ToString(), "", -1};
        if (ev == "ItemClick") {
            e.item = com::Get(a[1], "Caption").ToString();
            e.value = a[2].ToLong();
        }
        log->push_back(e);
    });
    return log;
}

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint Center(const FramePanel& p, const ViewItem& it) {
    return QPoint(p.ContentLeft() + (it.RectLeft() + it.RectRight()) / 2,
                  p.ContentTop() + (it.RectTop() + it.RectBottom()) / 2);
}

// True when a pixel of the area is within tol of the colour.
bool AnyPixelNear(const QImage& img, QRect area, QColor c, int tol = 40) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) <= tol)
                return true;
        }
    return false;
}

}  // namespace

TEST(PlatFrame, InitializeBuildsThePanelsThroughTheEvents) {
    PlatFramePtr frame = com::New<PlatFrame>();
    std::unique_ptr<std::vector<Event>> log(Record(*frame));
    frame->Initialize();
    std::vector<std::string> seen;
    for (const auto& e : *log) seen.push_back(e.name + ":" + e.panel);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "PanelSetup:MainFunction", "PanelSetup:SubFunction", "PanelSetup:BaseInfo",
                        "PanelSetup:Remark", "PanelSetup:Report", "PanelSetup:Alert",
                        "PanelItemsNeeded:MainFunction", "PanelItemsNeeded:SubFunction",
                        "PanelItemsNeeded:BaseInfo", "PanelItemsNeeded:Remark", "PanelItemsNeeded:Report",
                        "PanelItemsNeeded:Alert"}));

    // The default member finds a panel by key in any case; an unknown key gives Nothing.
    Variant f = V(frame.get());
    EXPECT_EQ(com::Get(f, "", "subfunction").ToObject().get(), frame->Item("SubFunction"));
    EXPECT_EQ(com::Get(com::Get(f, "", "REPORT"), "Name").ToString(), "Report");
    EXPECT_TRUE(com::Get(f, "", "DESKTOP").IsNothing());
    com::Let(f, "HostProps", "ConnectString={x};ProductID=R7R008R001;ProductVersion=4.2");
    EXPECT_EQ(frame->HostProps(), "ConnectString={x};ProductID=R7R008R001;ProductVersion=4.2");

    PlatFramePtr table = com::New<PlatFrame>();
    table->FrameTypeID(2);
    table->Initialize();
    EXPECT_NE(table->Item("SeqBook"), nullptr);
    EXPECT_NE(table->Item("pendingremind"), nullptr);
    EXPECT_EQ(table->Item("MainFunction"), nullptr);
}

TEST(PlatFrame, ItemsWithEmptyAndRepeatedKeys) {
    PlatFramePtr frame = com::New<PlatFrame>();
    frame->Initialize();
    ViewItems* items = frame->Item("Report")->View()->Items();
    items->Add("")->Caption("库存查询表");
    items->Add("")->Caption("零售汇总表");
    items->Add("Dup")->Caption("第一");
    items->Add("dup")->Caption("第二");
    EXPECT_EQ(items->Count(), 4);
    EXPECT_EQ(items->Item("DUP")->Caption(), "第一");
    EXPECT_EQ(items->Item(4)->Caption(), "第二");
    EXPECT_EQ(items->Item("")->Caption(), "库存查询表");
    EXPECT_TRUE(items->Contains("dup"));
    EXPECT_EQ(ErrorOf([&] { items->Item(5); }), 35600);
    EXPECT_EQ(ErrorOf([&] { items->Item(0); }), 35600);
    EXPECT_EQ(ErrorOf([&] { items->Item("none"); }), 35601);
    items->Remove(Variant("Dup"));
    EXPECT_EQ(items->Item("dup")->Caption(), "第二");

    // One selected item per collection.
    items->Item(1)->Selected(true);
    items->Item(2)->Selected(true);
    EXPECT_FALSE(items->Item(1)->Selected());
    EXPECT_EQ(items->SelectedItem(), items->Item(2));

    // Late-bound, as the console page fills it: Data, Children.
    Variant it = com::Call(com::Get(com::Get(V(frame.get()), "", "SubFunction"), "View"), "Items");
    Variant item = com::Call(it, "Add", "CG_Order");
    com::Let(item, "Caption", "采购订单");
    com::Args put;
    put.Add("FFuncID");
    put.Add(17);
    com::Invoke(com::Get(item, "Data"), "", com::PropLet, put);
    EXPECT_TRUE(com::Get(item, "Children").IsNothing());
    Variant kids = com::Call(item, "NewChildren");
    com::Call(kids, "Add", "");
    com::Call(kids, "Add", "");
    EXPECT_EQ(com::Get(com::Get(item, "Children"), "Count").ToLong(), 2);
    EXPECT_EQ(frame->Item("SubFunction")->View()->Items()->Item("CG_Order")->Data()->Item("FFuncID").ToLong(), 17);
    items->Clear();
    EXPECT_EQ(items->Count(), 0);
    EXPECT_EQ(items->SelectedItem(), nullptr);
}

TEST(PlatFrame, PaintsTheDiagramWithConnectors) {
    PlatFramePtr frame = com::New<PlatFrame>();
    QWidget* w = frame->Widget();
    w->resize(800, 560);
    frame->Initialize();
    FramePanel* flow = frame->Item("SubFunction");
    FramePanel* modules = frame->Item("MainFunction");
    flow->View()->ForeColor(0x323232);
    flow->Font()->Bold(true);

    struct Place { const char* key; const char* caption; int x, y; };
    const Place places[] = {
        {"CG_QELRestock", "采购申请", 20, 10}, {"CG_Order", "采购订单", 20, 90},   {"CG_In", "采购入库", 200, 90},
        {"CG_Invoice_M", "采购发票", 200, 10}, {"Phurchase_Out", "采购退货", 200, 170}, {"PayBill", "付款单", 360, 90},
        {"", "空键一", 20, 250},               {"", "空键二", 200, 250},              {"Note", "备注一", 360, 170},
        {"Note", "备注二", 360, 250},
    };
    ViewItems* items = flow->View()->Items();
    for (const Place& p : places) {
        ViewItem* it = items->Add(p.key);
        it->Caption(p.caption);
        it->Left(float(p.x));
        it->Top(float(p.y));
    }
    ViewItems* kids = items->Item("CG_Order")->NewChildren();
    kids->Add("")->Caption("订单变更");
    kids->Add("")->Caption("订单关闭");
    for (const char* m : {"采购管理", "批发管理", "库存管理"}) modules->View()->Items()->Add("")->Caption(m);
    modules->View()->Items()->Item(1)->Selected(true);

    // The module picture: magenta is the colour key and stays out.
    QPixmap modulePic(40, 20);
    modulePic.fill(Qt::green);
    {
        QPainter p(&modulePic);
        p.fillRect(0, 0, 20, 20, QColor(255, 0, 255));
    }
    const Variant picture = ui::small::PictureFrom(modulePic);

    int skipped = 0;
    frame->Advise([&](std::string_view ev, com::Args& a) {
        if (ev != "PanelPaint") return;
        const Variant panel = a[0];
        const int hdc = a[1].ToLong();
        const std::string name = com::Get(panel, "Name").ToString();
        Variant all = com::Get(com::Get(panel, "View"), "Items");
        if (name == "MainFunction") {
            Variant sel = com::Get(all, "SelectedItem");
            com::Call(panel, "DrawPicture", hdc, picture, 0, com::Get(sel, "RectTop"), 40, 20, 0, 0, 0, 0,
                      0xFF00FF);
            return;
        }
        if (name != "SubFunction") return;
        struct Row { const char* from; const char* to; char dir; };
        const Row rows[] = {{"CG_QELRestock", "CG_Order", 'd'}, {"CG_Order", "CG_In", 'r'}, {"CG_In", "PayBill", 'r'},
                            {"CG_In", "CG_Invoice_M", 'u'},     {"CG_In", "Phurchase_Out", 'd'},
                            {"Supply_Charge", "PayBill", 'u'}};
        for (const Row& r : rows) {
            try {
                Variant from = com::Get(all, "", r.from), to = com::Get(all, "", r.to);
                int gap = 0;
                if (r.dir == 'r') gap = com::Get(to, "RectLeft").ToLong() - com::Get(from, "RectRight").ToLong();
                if (r.dir == 'd') gap = com::Get(to, "RectTop").ToLong() - com::Get(from, "RectBottom").ToLong();
                if (r.dir == 'u') gap = com::Get(from, "RectTop").ToLong() - com::Get(to, "RectBottom").ToLong();
                com::Call(panel, "DrawConnector", hdc, (gap - 6) * 0.6, from, to);
            } catch (const vb::Error&) {
                ++skipped;   // an item the diagram lacks: that row only
            }
        }
        com::Call(panel, "DrawConnector", hdc, com::Get(all, "", "CG_In"), com::Get(all, "", 9),
                  com::Get(all, "", 10));
        com::Call(panel, "DrawConnector", hdc, com::Get(all, "", 7), com::Get(all, "", 8), 12.0);
    });

    w->show();
    const QImage shot = w->grab().toImage();
    const char* out = std::getenv("QEL_TEST_OUTPUT");
    const QString dir = out ? QString::fromLocal8Bit(out) : QDir::tempPath();
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(QDir(dir).filePath("platframe_console.png")));
    EXPECT_GT(skipped, 0);

    // Items stand where the host put them (below the title bar), children below their item.
    ViewItem* order = items->Item("CG_Order");
    ViewItem* in = items->Item("CG_In");
    EXPECT_EQ(in->RectLeft(), 200);
    EXPECT_EQ(in->RectTop(), 24 + 90);
    EXPECT_EQ(order->Children()->Item(1)->RectTop(), order->RectBottom() + 2);
    EXPECT_EQ(items->Item("Note")->Caption(), "备注一");

    const QColor connector(70, 110, 170);
    const int ox = flow->ContentLeft(), oy = flow->ContentTop();
    // The arrow across the gap from the order to the receipt, and the one down to the return.
    const int midX = ox + (order->RectRight() + in->RectLeft()) / 2;
    const int midY = oy + (in->RectTop() + in->RectBottom()) / 2;
    EXPECT_TRUE(AnyPixelNear(shot, QRect(midX - 3, midY - 3, 6, 6), connector));
    ViewItem* back = items->Item("Phurchase_Out");
    const int downY = oy + (in->RectBottom() + back->RectTop()) / 2;
    const int downX = ox + (in->RectLeft() + in->RectRight()) / 2;
    EXPECT_TRUE(AnyPixelNear(shot, QRect(downX - 3, downY - 3, 6, 6), connector));
    // Nothing drawn where no arrow runs.
    EXPECT_FALSE(AnyPixelNear(shot, QRect(ox + 120, oy + 300, 6, 6), connector, 10));

    // The module picture: its green half drawn, its magenta half left out.
    ViewItem* sel = modules->View()->Items()->SelectedItem();
    const int my = modules->ContentTop() + sel->RectTop() + 10, mx = modules->ContentLeft();
    EXPECT_EQ(shot.pixelColor(mx + 30, my), QColor(Qt::green));
    EXPECT_NE(shot.pixelColor(mx + 10, my), QColor(255, 0, 255));

    // Drawing outside a paint is refused.
    EXPECT_EQ(ErrorOf([&] { flow->DrawArrow(12345, 10, order, in); }), vb::errInvalidProcedureCall);
}

TEST(PlatFrame, HoverSelectionAndClicks) {
    PlatFramePtr frame = com::New<PlatFrame>();
    QWidget* w = frame->Widget();
    w->resize(800, 560);
    frame->Initialize();
    FramePanel* modules = frame->Item("MainFunction");
    ViewItem* first = modules->View()->Items()->Add("");
    first->Caption("采购管理");
    ViewItem* second = modules->View()->Items()->Add("");
    second->Caption("库存管理");
    FramePanel* flow = frame->Item("SubFunction");
    ViewItem* order = flow->View()->Items()->Add("CG_Order");
    order->Caption("采购订单");
    order->Left(20);
    order->Top(20);
    order->NewChildren()->Add("")->Caption("订单变更");
    FramePanel* report = frame->Item("Report");
    report->Commands()->Add("mnuOpen")->caption = "打开";
    report->Buttons()->Add("Refresh")->caption = "设置";
    ViewItem* rpt = report->View()->Items()->Add("");
    rpt->Caption("库存查询表");
    w->show();
    QApplication::processEvents();
    std::unique_ptr<std::vector<Event>> log(Record(*frame));

    // The item under the pointer is active; moving away clears it.
    Send(w, QEvent::MouseMove, Center(*modules, *second));
    EXPECT_TRUE(second->Active());
    EXPECT_FALSE(first->Active());
    Send(w, QEvent::MouseMove, QPoint(799, 1));
    EXPECT_FALSE(second->Active());

    // A click selects the item, then reports it with 0.
    Send(w, QEvent::MouseButtonPress, Center(*modules, *second), Qt::LeftButton);
    ASSERT_EQ(log->size(), 1u);
    EXPECT_EQ(log->back().name, "ItemClick");
    EXPECT_EQ(log->back().panel, "MainFunction");
    EXPECT_EQ(log->back().item, "库存管理");
    EXPECT_EQ(log->back().value, 0);
    EXPECT_EQ(modules->View()->Items()->SelectedItem(), second);

    // A child item is clicked on its own.
    ViewItem* child = order->Children()->Item(1);
    Send(w, QEvent::MouseButtonPress, Center(*flow, *child), Qt::LeftButton);
    EXPECT_EQ(log->back().item, "订单变更");

    // Right-click: the current item, then the event (the menu shows the commands).
    Send(w, QEvent::MouseButtonPress, Center(*report, *rpt), Qt::RightButton);
    EXPECT_EQ(log->back().name, "ItemRightClick");
    EXPECT_EQ(report->View()->Items()->CurrentItem(), rpt);
    Send(w, QEvent::MouseButtonPress,
         QPoint(report->ContentLeft() + 20, report->ContentTop() + report->ClientHeight() - 5), Qt::RightButton);
    EXPECT_EQ(report->View()->Items()->CurrentItem(), nullptr);

    // The title button.
    Send(w, QEvent::MouseButtonPress,
         QPoint(report->ContentLeft() + report->ClientWidth() - 4 - 20, report->ContentTop() + 12), Qt::LeftButton);
    EXPECT_EQ(log->back().name, "TitleButtonClick");
    EXPECT_EQ(log->back().panel, "Report");

    // Opening an item by code is the same as a click.
    report->OpenItem(rpt, 0);
    EXPECT_EQ(log->back().name, "ItemClick");
    EXPECT_EQ(log->back().item, "库存查询表");
}

// Rows past a panel's height scroll into view, by the wheel or the panel's
// scroll bar; the title bar stays, and a click finds the row where it shows.
TEST(PlatFrame, RowsPastThePanelScrollIntoView) {
    PlatFramePtr frame = com::New<PlatFrame>();
    QWidget* w = frame->Widget();
    w->resize(800, 560);
    frame->Initialize();
    FramePanel* report = frame->Item("Report");
    for (int i = 1; i <= 30; ++i) {
        std::string caption = "报表";
        caption += std::to_string(i);
        report->View()->Items()->Add(std::to_string(i))->Caption(caption);
    }
    ViewItem* last = report->View()->Items()->Item(30);
    FramePanel* alert = frame->Item("Alert");
    alert->View()->Items()->Add("A")->Caption("预警一");
    w->show();
    QApplication::processEvents();
    std::unique_ptr<std::vector<Event>> log(Record(*frame));

    // The last row lies below the panel: nothing of the panel answers there.
    ASSERT_GT(last->RectBottom(), report->ClientHeight());
    ASSERT_GT(report->MaxScrollTop(), 0);
    EXPECT_EQ(report->MaxScrollTop(), last->RectBottom() + 6 - report->ClientHeight());
    auto* bar = w->findChild<QScrollBar*>("PanelScroll_Report");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), report->MaxScrollTop());
    // Rows leave room for the bar.
    EXPECT_LE(last->RectRight(), report->ClientWidth() - bar->width());
    // A panel whose rows fit has no bar, and leaves the wheel to what holds it.
    auto* none = w->findChild<QScrollBar*>("PanelScroll_Alert");
    EXPECT_TRUE(!none || !none->isVisible());
    ui::test::Wheel(w, Center(*alert, *alert->View()->Items()->Item(1)), -120);
    EXPECT_EQ(alert->ScrollTop(), 0);

    // The wheel: three rows a notch, down to the end and no further.
    const QPoint inside = Center(*report, *report->View()->Items()->Item(2));
    ui::test::Wheel(w, inside, -120);
    EXPECT_EQ(report->ScrollTop(), 66);
    EXPECT_EQ(bar->value(), 66);
    for (int i = 0; i < 20; ++i) ui::test::Wheel(w, inside, -120);
    EXPECT_EQ(report->ScrollTop(), report->MaxScrollTop());
    // The last row shows whole, and a click on it where it shows opens it.
    const int shownBottom = report->ContentTop() + last->RectBottom() - report->ScrollTop();
    EXPECT_LE(shownBottom, report->ContentTop() + report->ClientHeight());
    const QPoint shown(report->ContentLeft() + 40, report->ContentTop() + (last->RectTop() + last->RectBottom()) / 2 -
                                                       report->ScrollTop());
    Send(w, QEvent::MouseButtonPress, shown, Qt::LeftButton);
    ASSERT_FALSE(log->empty());
    EXPECT_EQ(log->back().item, "报表30");
    // A row scrolled under the title bar is not clicked through it.
    const size_t clicks = log->size();
    Send(w, QEvent::MouseButtonPress, QPoint(report->ContentLeft() + 40, report->ContentTop() + 12), Qt::LeftButton);
    EXPECT_EQ(log->size(), clicks);
    // The scroll bar moves the rows as well; back at the top the first row is where it was laid out.
    bar->setValue(0);
    EXPECT_EQ(report->ScrollTop(), 0);
    Send(w, QEvent::MouseButtonPress, Center(*report, *report->View()->Items()->Item(1)), Qt::LeftButton);
    EXPECT_EQ(log->back().item, "报表1");
    // A row shows whole below the title bar, or not at all: the last row
    // shows from the scroll that brings its bottom edge into the panel, when
    // the first row has gone under the title bar.
    ViewItem* first = report->View()->Items()->Item(1);
    EXPECT_TRUE(report->Shows(*first));
    EXPECT_FALSE(report->Shows(*last));
    report->ScrollTop(last->RectBottom() - report->ClientHeight() - 1);
    EXPECT_FALSE(report->Shows(*last));
    report->ScrollTop(last->RectBottom() - report->ClientHeight());
    EXPECT_TRUE(report->Shows(*last));
    EXPECT_FALSE(report->Shows(*first));
    // Fewer rows: the range shrinks and the scroll stays within it.
    while (report->View()->Items()->Count() > 3) report->View()->Items()->Remove(4);
    EXPECT_EQ(report->MaxScrollTop(), 0);
    EXPECT_EQ(report->ScrollTop(), 0);
    EXPECT_FALSE(bar->isVisible());
}

TEST(PlatFrame, WorkTablePlaceholderDrawnOnAnEmptyPanel) {
    PlatFramePtr table = com::New<PlatFrame>();
    table->FrameTypeID(2);
    QWidget* w = table->Widget();
    w->resize(900, 600);
    table->Initialize();
    table->Item("PendingRemind")->View()->Items()->Add("")->Caption("待审核单据");
    table->Advise([&](std::string_view ev, com::Args& a) {
        if (ev != "PanelPaint") return;
        const std::string name = com::Get(a[0], "Name").ToString();
        if ((name != "Warning" && name != "PendingRemind") ||
            com::Get(com::Get(com::Get(a[0], "View"), "Items"), "Count").ToLong() != 0)
            return;
        com::Call(a[0], "DrawText", a[1], 10, 100, com::Get(a[0], "ClientWidth"), com::Get(a[0], "ClientHeight"),
                  "暂无预警信息或正在加载", 0x999694, "宋体", 12, true, false, false);
    });
    const QImage shot = w->grab().toImage();
    FramePanel* warning = table->Item("Warning");
    FramePanel* remind = table->Item("PendingRemind");
    const QColor grey(148, 150, 153);
    EXPECT_TRUE(AnyPixelNear(shot, QRect(warning->ContentLeft() + 10, warning->ContentTop() + 100, 200, 20), grey, 60));
    // A panel with items gets no placeholder.
    EXPECT_FALSE(AnyPixelNear(shot, QRect(remind->ContentLeft() + 10, remind->ContentTop() + 100, 200, 20), grey, 60));
}

TEST(PlatFrame, UsageRecorderKeepsTotals) {
    PlatFramePtr frame = com::New<PlatFrame>();
    Variant rec = com::Get(V(frame.get()), "UsageRecorder");
    UsageRecorder* r = frame->GetUsageRecorder();
    const int64_t before = r->Total("R7R008R001S008S001S005");
    com::Call(rec, "RecordUsage", "R7R008R001S008S001S005", "12");
    com::Call(rec, "RecordUsage", "R7R008R001S008S001S005", "3");
    com::Call(rec, "RecordUsage", "R7R008R001S008S001S005", "");
    EXPECT_EQ(r->Total("R7R008R001S008S001S005"), before + 15);
    EXPECT_EQ(ErrorOf([&] { com::Call(rec, "RecordUsage", "", "1"); }), vb::errInvalidProcedureCall);
}

namespace {
class frmMainConsoleTest : public ui::Form {
public:
    frmMainConsoleTest() : Form("frmMainConsoleTest") {
        ClientSize(12000, 9000);
        dfConsole = Add<PlatFrame>("dfConsole");
    }
    com::Ptr<PlatFrame> dfConsole;
};
}  // namespace

TEST(PlatFrame, OnAFormItMovesAndReportsPositionsInTheForm) {
    auto f = com::New<frmMainConsoleTest>();
    f->Show();
    f->dfConsole->Initialize();
    // Below a title bar of 120 pixels, as the console page lays it out.
    const int tpp = 15;
    f->dfConsole->Move(0, 120 * tpp, f->ScaleWidth(), f->ScaleHeight() - 120 * tpp);
    QApplication::processEvents();
    QWidget* w = f->dfConsole->widget();
    EXPECT_EQ(w->y(), 120);
    FramePanel* flow = f->dfConsole->Item("SubFunction");
    FramePanel* modules = f->dfConsole->Item("MainFunction");
    EXPECT_EQ(flow->ContentTop(), 120 + 4);
    EXPECT_EQ(flow->ContentLeft(), 4 + modules->ClientWidth() + 4);
    EXPECT_EQ(com::Get(Variant(static_cast<com::Object*>(flow)), "ContentLeft").ToLong(), flow->ContentLeft());
    f->Unload();
}

TEST(PlatFrame, CreatedByProgID) {
    com::Ptr<com::Object> o = com::CreateObject("TEV_QOLF.PlatFrame");
    EXPECT_NE(dynamic_cast<PlatFrame*>(o.get()), nullptr);
}

// A diagram wider than its panel keeps its places and scrolls sideways: its
// scroll bar along the bottom, or the wheel with Shift; a click lands on the
// item where it shows.
TEST(PlatFrame, ADiagramWiderThanItsPanelScrollsSideways) {
    PlatFramePtr frame = com::New<PlatFrame>();
    QWidget* w = frame->Widget();
    w->resize(800, 560);
    frame->Initialize();
    FramePanel* flow = frame->Item("SubFunction");
    ViewItem* near = flow->View()->Items()->Add("near");
    near->Caption("采购订单");
    near->Left(40);
    near->Top(40);
    ViewItem* far = flow->View()->Items()->Add("far");
    far->Caption("其他出库");
    far->Left(float(flow->ClientWidth() + 100));
    far->Top(40);
    w->show();
    QApplication::processEvents();
    std::unique_ptr<std::vector<Event>> log(Record(*frame));

    ASSERT_GT(far->RectRight(), flow->ClientWidth());
    EXPECT_EQ(flow->MaxScrollLeft(), far->RectRight() + 8 - flow->ViewWidth());
    EXPECT_FALSE(flow->Shows(*far));
    auto* bar = w->findChild<QScrollBar*>("PanelScrollX_SubFunction");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), flow->MaxScrollLeft());
    // The bar sits along the panel's bottom edge; the items' rows are clear of it.
    EXPECT_EQ(flow->ViewHeight(), flow->ClientHeight() - bar->height());
    // Panels whose rows take their width do not scroll sideways.
    EXPECT_EQ(frame->Item("Report")->MaxScrollLeft(), 0);

    // Shift and the wheel: three rows a notch, up to the end and no further.
    const QPoint inside = Center(*flow, *near);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(inside), QPointF(w->mapToGlobal(inside)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    };
    wheel(-120);
    EXPECT_EQ(flow->ScrollLeft(), 66);
    EXPECT_EQ(bar->value(), 66);
    for (int i = 0; i < 40; ++i) wheel(-120);
    EXPECT_EQ(flow->ScrollLeft(), flow->MaxScrollLeft());
    EXPECT_TRUE(flow->Shows(*far));
    ui::test::Screenshot(w, "diagram-scrolled-sideways");
    // A click where the far item now shows opens it.
    const QPoint shown(flow->ContentLeft() + (far->RectLeft() + far->RectRight()) / 2 - flow->ScrollLeft(),
                       flow->ContentTop() + (far->RectTop() + far->RectBottom()) / 2);
    Send(w, QEvent::MouseButtonPress, shown, Qt::LeftButton);
    ASSERT_FALSE(log->empty());
    EXPECT_EQ(log->back().item, "其他出库");
    // The bar moves the diagram back.
    bar->setValue(0);
    EXPECT_EQ(flow->ScrollLeft(), 0);
    EXPECT_TRUE(flow->Shows(*near));
    EXPECT_FALSE(flow->Shows(*far));
}
