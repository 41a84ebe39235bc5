// The module flow arrows: each module's rows over items placed at known
// rectangles (a bare panel frame), and on the page the rows of every module
// of the demo account set drawn over its real diagram (screenshot).
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cmath>
#include <cstdio>

#include "console/page/flowarrows.h"
#include "page_fixture.h"
#include "platform/ui/small/common.h"

using namespace pagetest;
using console::page::ConnectorSink;
using console::page::DrawModuleConnectors;
using ui::frame::ViewItem;

namespace {

class Recorder : public ConnectorSink {
public:
    std::vector<std::string> calls;
    void Arrow(double measure, ViewItem& from, ViewItem& to) override {
        char m[32];
        std::snprintf(m, sizeof m, "%.1f", measure);
        calls.push_back("arrow " + from.Key() + ">" + to.Key() + " " + m);
    }
    void Fork(ViewItem& source, ViewItem& a, ViewItem& b) override {
        calls.push_back("fork " + source.Key() + ">" + a.Key() + "," + b.Key());
    }
    void Bracket(ViewItem& a, ViewItem& b, double offset) override {
        char m[32];
        std::snprintf(m, sizeof m, "%.1f", offset);
        calls.push_back("bracket " + a.Key() + "," + b.Key() + " " + m);
    }
};

struct Place {
    const char* key;
    int left, top;
};

// A diagram whose items are 80 x 30 pixels at (left, 24 + top): the panel's
// item picture gives the size, and the items show no text.
class Diagram {
public:
    explicit Diagram(std::initializer_list<Place> places) : frame_(com::New<ui::frame::PlatFrame>()) {
        frame_->Widget()->resize(900, 600);
        frame_->Initialize();
        QPixmap box(80, 30);
        box.fill(Qt::white);
        panel().View()->ItemPicture(0, ui::small::PictureFrom(box));
        for (const Place& p : places) {
            ViewItem* it = items().Add(p.key);
            it->NoText(true);
            it->Left(float(p.left));
            it->Top(float(p.top));
        }
        frame_->Layout();
    }
    ui::frame::FramePanel& panel() const { return *frame_->Item("SubFunction"); }
    ui::frame::ViewItems& items() const { return *panel().View()->Items(); }
    std::vector<std::string> Draw(const com::Variant& module) const {
        Recorder r;
        DrawModuleConnectors(items(), module, r);
        return r.calls;
    }

private:
    ui::frame::PlatFramePtr frame_;
};

const std::initializer_list<Place> kPurchase = {
    {"CG_QELRestock", 40, 0}, {"CG_Order", 40, 100},   {"CG_In", 200, 100},        {"CG_Invoice_M", 200, 0},
    {"Phurchase_Out", 200, 200}, {"PayBill", 360, 100}, {"Supply_Charge", 360, 200}, {"CG_LYJS", 40, 300},
    {"CG_LYFK", 200, 300}};

const std::vector<std::string> kPurchaseRows = {
    "arrow CG_QELRestock>CG_Order 38.4", "arrow CG_Order>CG_In 44.4",          "arrow CG_In>PayBill 44.4",
    "arrow CG_In>CG_Invoice_M 38.4",     "arrow CG_In>Phurchase_Out 38.4",     "arrow Supply_Charge>PayBill 38.4",
    "arrow CG_LYJS>CG_LYFK 44.4"};

}  // namespace

TEST(FlowArrows, ThePurchaseModuleInTheTablesOrder) {
    Diagram d(kPurchase);
    ASSERT_EQ(d.items().Item("CG_Order")->RectRight(), 120);
    EXPECT_EQ(d.Draw(0), kPurchaseRows);
    // No selected module reads as an empty id, which compares as module 0.
    EXPECT_EQ(d.Draw(com::Variant()), kPurchaseRows);
    EXPECT_EQ(d.Draw("0"), kPurchaseRows);
}

TEST(FlowArrows, ARowWhoseItemIsMissingIsSkippedAlone) {
    Diagram d({{"CG_QELRestock", 40, 0}, {"CG_Order", 40, 100}, {"CG_In", 200, 100}, {"CG_Invoice_M", 200, 0},
               {"Phurchase_Out", 200, 200}, {"Supply_Charge", 360, 200}, {"CG_LYJS", 40, 300}, {"CG_LYFK", 200, 300}});
    EXPECT_EQ(d.Draw(0), (std::vector<std::string>{"arrow CG_QELRestock>CG_Order 38.4", "arrow CG_Order>CG_In 44.4",
                                                   "arrow CG_In>CG_Invoice_M 38.4", "arrow CG_In>Phurchase_Out 38.4",
                                                   "arrow CG_LYJS>CG_LYFK 44.4"}));
}

TEST(FlowArrows, TouchingItemsGiveZeroOrNegativeMeasures) {
    Diagram close({{"CG_Order", 40, 100}, {"CG_In", 124, 100}});
    EXPECT_EQ(close.Draw(0), (std::vector<std::string>{"arrow CG_Order>CG_In -1.2"}));
    Diagram touching({{"CG_Order", 40, 100}, {"CG_In", 126, 100}});
    EXPECT_EQ(touching.Draw(0), (std::vector<std::string>{"arrow CG_Order>CG_In 0.0"}));
}

TEST(FlowArrows, ModulesWithoutRowsDrawNothing) {
    Diagram d(kPurchase);
    for (const com::Variant& module : {com::Variant(3), com::Variant(5), com::Variant(6), com::Variant(17),
                                       com::Variant(99), com::Variant(0.5), com::Variant("abc")})
        EXPECT_TRUE(d.Draw(module).empty()) << module.Str();
}

TEST(FlowArrows, TheMemberModulesCardRoadFollowsTheEnvironment) {
    Diagram d({{"SetMember", 40, 0}, {"CardType", 40, 100}, {"Card_Batch", 40, 200}, {"Member_Card", 200, 200},
               {"CardState_M", 360, 200}, {"JF_M", 360, 100}, {"CZ_M", 360, 300}});
    struct Case {
        bool branch, shared;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> separate = {"arrow SetMember>CardType 38.4", "arrow CardType>Card_Batch 38.4",
                                               "arrow Card_Batch>Member_Card 44.4", "arrow Member_Card>CardState_M 44.4",
                                               "fork Member_Card>JF_M,CZ_M"};
    const Case cases[] = {
        {true, true,
         {"arrow SetMember>CardType 38.4", "arrow CardType>Member_Card 44.4", "arrow Member_Card>CardState_M 44.4",
          "fork Member_Card>JF_M,CZ_M"}},
        {true, false, separate},
        {false, true, separate},
        {false, false, separate},
    };
    trellis::Dictionary& env = Environment();
    for (const Case& c : cases) {
        env.Set("ISBranch", c.branch);
        env.Set("SVCardShareType", c.shared);
        EXPECT_EQ(d.Draw(14), c.rows) << c.branch << c.shared;
    }
    env.Remove("ISBranch");
    env.Remove("SVCardShareType");
    EXPECT_EQ(d.Draw(14), separate);
}

TEST(FlowArrows, BracketsAndForks) {
    Diagram base({{"GoodsType", 40, 0}, {"Supplier", 40, 180}, {"Stcok", 200, 90}, {"GOODS_BOOKS", 360, 90},
                  {"HelpCodeUpdate", 360, 200}, {"EditPrice", 540, 0}, {"GOODS_COM", 540, 90},
                  {"GOODS_Disuse", 540, 180}});
    EXPECT_EQ(base.Draw(19), (std::vector<std::string>{
                                 "bracket GoodsType,Supplier 40.0", "arrow Stcok>GOODS_BOOKS 44.4",
                                 "arrow GOODS_BOOKS>HelpCodeUpdate 44.4", "bracket EditPrice,GOODS_Disuse 50.0",
                                 "arrow GOODS_BOOKS>GOODS_COM 56.4"}));
    Diagram stock({{"CheckStock_New", 40, 60}, {"CheckStock_Input", 200, 60}, {"CheckReport", 360, 60},
                   {"CheckStock_Over", 520, 20}, {"CheckStock_Low", 520, 110}});
    EXPECT_EQ(stock.Draw(2), (std::vector<std::string>{"arrow CheckStock_New>CheckStock_Input 44.4",
                                                       "arrow CheckStock_Input>CheckReport 44.4",
                                                       "fork CheckReport>CheckStock_Over,CheckStock_Low"}));
}

// How many pixels of a row, from x0 to x1, show the connectors' colour.
static int ConnectorPixels(const QImage& img, int y, int x0, int x1) {
    const QColor connector(70, 110, 170);
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        for (int dy : {-1, 0, 1}) {
            const QColor c = img.pixelColor(x, y + dy);
            if (std::abs(c.red() - connector.red()) + std::abs(c.green() - connector.green()) +
                    std::abs(c.blue() - connector.blue()) < 60) {
                ++n;
                break;
            }
        }
    return n;
}

TEST_F(PageTest, EveryModulesArrowsFindTheirItemsOnTheDemoDiagrams) {
    Exec("update t_UserMainIsShow set FSubFNCString='(0,1,2,3,4,5,6,11,14,17,18,19,24)' where FUserID=16394");
    ShowPage();
    const std::pair<const char*, size_t> modules[] = {
        {"采购管理", 7}, {"批发管理", 5}, {"库存管理", 3}, {"结算管理", 0}, {"财务管理", 6},
        {"零售管理", 3}, {"会员管理", 5}, {"百货专柜", 3}, {"连锁配送", 3}, {"基础资料", 5}};
    for (const auto& [caption, rows] : modules) {
        ClickModule(caption);
        Recorder r;
        DrawModuleConnectors(*Panel("SubFunction").View()->Items(), ModuleItem(caption).Data()->Item("FID"), r);
        EXPECT_EQ(r.calls.size(), rows) << caption;
        for (const std::string& call : r.calls) {
            if (call.rfind("arrow", 0) == 0) {
                EXPECT_EQ(call.find(" -"), std::string::npos) << caption << ": " << call;
            }
        }
    }

    // The purchase diagram on screen: an arrow in the gap between the order and the receipt.
    ClickModule("采购管理");
    ui::test::Process(20);
    ui::test::Screenshot(*main, "purchase-diagram");
    ui::frame::FramePanel& flow = Panel("SubFunction");
    QWidget* w = page->dfConsole->widget();
    const QImage frame = w->grab().toImage();
    ViewItem& order = *flow.View()->Items()->Item("CG_Order");
    ViewItem& in = *flow.View()->Items()->Item("CG_In");
    const int dx = flow.ContentLeft() - w->x(), dy = flow.ContentTop() - w->y();
    // The arrow runs along the middle of the items' common height.
    const int y = dy + (order.RectTop() + order.RectBottom()) / 2;
    EXPECT_GT(ConnectorPixels(frame, y, dx + order.RectRight() + 2, dx + in.RectLeft() - 3), 20);
    // No arrow where the table has none: between the restock request and the invoice.
    ViewItem& restock = *flow.View()->Items()->Item("CG_QELRestock");
    ViewItem& invoice = *flow.View()->Items()->Item("CG_Invoice_M");
    EXPECT_EQ(ConnectorPixels(frame, dy + (restock.RectTop() + restock.RectBottom()) / 2, dx + restock.RectRight() + 2,
                              dx + invoice.RectLeft() - 3),
              0);
}
