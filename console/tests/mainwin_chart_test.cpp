// A chart from the chart wizard in the real main window, on the demo account
// set's store sales report: a pie of the stores' sales amounts, one slice
// per store with its name and share, and every chart window opening inside
// the main window's work area.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QMdiArea>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

#include <cmath>
#include <map>
#include <set>

#include "console/callfunc.h"
#include "console/tests/mainwin_fixture.h"
#include "platform/ado/sqlsafe.h"
#include "platform/ui/grid/grid_state.h"
#include "platform/ui/grid/gridmere.h"
#include "platform/ui/grid/spread.h"
#include "platform/ui/comctl.h"
#include "platform/ui/tests/harness.h"
#include "platform/vb/convert.h"

namespace console::test {
namespace {

using com::Variant;
using ui::test::ControlNamed;

std::vector<ui::Form*> FormsNamed(const std::string& name) {
    std::vector<ui::Form*> r;
    for (const ui::FormPtr& f : ui::Forms())
        if (f->Name() == name && f->IsLoaded()) r.push_back(f.get());
    return r;
}

class ChartInMainWindow : public MainWindowTest {
protected:
    // 门店销售汇总（自定义） from its function row, its keyword dialog
    // answered as it opens: every store, from the first sales day to the last.
    ui::Form* OpenStoreSales() {
        auto item = FunctionItem("VOSKReportLyr.Rpt/QEL_STORESALES");
        auto cn = DemoDb();
        auto days = ado::Query(*cn, "SELECT MIN(FOperDate), MAX(FOperDate) FROM t_POS_Salelist", {});
        const QString first = QString::fromStdString(days->Value(0).Str()).left(10);
        const QString last = QString::fromStdString(days->Value(1).Str()).left(10);
        ui::script::OnModal("frmSQLFilter", [first, last](ui::Form& f) {
            auto* keywords = dynamic_cast<ui::vaSpread*>(f.FindControl("vaKeywords"));
            ASSERT_NE(keywords, nullptr);
            keywords->SetText(2, 1, first);
            keywords->SetText(2, 2, last);
            keywords->SetText(2, 3, QString());
            ui::test::Click(*f.FindControl("cmdOK"));
        });
        CallFunc::RunFuncItem(Variant(item.get()));
        ui::test::Process(100);
        auto shown = FormsNamed("frmReportData");
        return shown.empty() ? nullptr : shown.back();
    }
};

// The colour of a screen pixel matched to the nearest slice colour, or -1
// when no slice is near.
int SliceOf(const QColor& c, const std::vector<QColor>& colours) {
    int best = -1, bestDistance = 60;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int d = std::abs(c.red() - colours[i].red()) + std::abs(c.green() - colours[i].green()) +
                      std::abs(c.blue() - colours[i].blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

TEST_F(ChartInMainWindow, APieOfTheStoresHasASlicePerStoreAndChartsOpenInTheWorkArea) {
    ui::test::Script s;
    MDIMain& main = Open();
    main.Move(0, 0, ui::PixelsToTwipsX(1024), ui::PixelsToTwipsY(740));
    ui::test::Process();
    ui::Form* w = OpenStoreSales();
    ASSERT_NE(w, nullptr);
    auto& grid = ControlNamed<ui::Gridmere>(*w, "ldgMain");
    const auto& st = grid.State();
    // The report's columns, by caption; the stores' rows (a total row aside).
    int nameCol = 0, amountCol = 0;
    for (int c = 1; c <= st.cols; ++c) {
        const QString caption = grid.CellText(1, c);
        if (caption == QStringLiteral("门店名称")) nameCol = c;
        if (caption == QStringLiteral("销售金额")) amountCol = c;
    }
    ASSERT_GT(nameCol, 0);
    ASSERT_GT(amountCol, 0);
    std::vector<int> stores;
    for (int r = st.fixedRows + 1; r <= st.rows; ++r)
        if (!grid.CellText(r, nameCol).isEmpty() && !grid.CellText(r, 1).contains(QStringLiteral("合计")) &&
            !grid.CellText(r, nameCol).contains(QStringLiteral("合计")))
            stores.push_back(r);
    ASSERT_GE(stores.size(), 2u) << "the demo account set has sales of several stores";
    ::ui::test::ClickRow(grid, stores.front());
    ::ui::test::ClickRow(grid, stores.back(), Qt::ShiftModifier);
    ASSERT_EQ(grid.SelectedRows(), stores);
    std::map<QString, double> amounts;
    double total = 0;
    for (int r : stores) {
        const double v = vb::Val(std::string_view(grid.CellText(r, amountCol).remove(',').toStdString()));
        amounts[grid.CellText(r, nameCol)] = v;
        total += v;
    }
    ASSERT_GT(total, 0);

    // A new plan in the wizard: a pie, the series along the rows, the store
    // name as the row key and the sales amount as the data; it is opened,
    // and opened again from the dialog that comes back, for a second chart.
    ui::script::OnModal("frmCustomChart", [&](ui::Form& d) {
        ui::script::OnModal("frmWizard", [&](ui::Form& wz) {
            ControlNamed<ui::TextBox>(wz, "txtPlan").Text("门店销售饼图");
            ControlNamed<ui::ListBox>(wz, "lstChart").ListIndex(0);   // 饼图
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
            auto& rowKey = ControlNamed<ui::ComboBox>(wz, "cboRowKey");
            for (int i = 0; i < rowKey.ListCount(); ++i)
                if (rowKey.List(i) == "门店名称") rowKey.ListIndex(i);
            ASSERT_EQ(rowKey.Text(), "门店名称");
            ControlNamed<ui::OptionButton>(wz, "OptSerial", 0).Value(true);   // 行
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 3));
            auto& source = ControlNamed<ui::ListBox>(wz, "lstSource");
            for (int i = 0; i < source.ListCount(); ++i)
                if (source.List(i) == "销售金额") source.ListIndex(i);
            ASSERT_EQ(source.Text(), "销售金额");
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdSelect", 0));
            ui::test::Click(ControlNamed<ui::CommandButton>(wz, "cmdNav", 4));
        });
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 2));
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 0));
    });
    ui::script::OnModal("frmCustomChart", [](ui::Form& d) {
        auto& plans = ControlNamed<ui::ListView>(d, "lvwProject");
        auto plan = plans.FindItem("门店销售饼图");
        ASSERT_TRUE(plan);
        plans.SelectedItem(plan);
        ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 0));
    });
    ui::script::OnModal("frmCustomChart", [](ui::Form& d) { ui::test::Click(ControlNamed<ui::CommandButton>(d, "cmdFun", 4)); });
    auto& bar = ControlNamed<ui::bars::ActiveBar>(*w, "BarList");
    ASSERT_TRUE(bar.ClickTool(bar.GetTools()->Item("iShowChart")));
    ui::test::Process(100);

    const std::vector<ui::Form*> charts = FormsNamed("frmChart");
    ASSERT_EQ(charts.size(), 2u);
    // Both open inside the main window's work area, not over its menus, and
    // the second does not hide the first.
    auto* area = main.widget()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const QRect work(area->mapToGlobal(QPoint(0, 0)), area->size());
    for (ui::Form* c : charts) {
        const QRect frame = c->widget()->frameGeometry();
        EXPECT_TRUE(work.contains(frame.topLeft())) << "chart at " << frame.x() << "," << frame.y();
        EXPECT_TRUE(work.contains(c->widget()->geometry().bottomRight()));
    }
    EXPECT_NE(charts[0]->widget()->pos(), charts[1]->widget()->pos());

    auto* view = charts[0]->widget()->findChild<QChartView*>();
    ASSERT_NE(view, nullptr);
    auto* pie = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
    ASSERT_NE(pie, nullptr);
    // One slice per store, named and with its share.
    ASSERT_EQ(pie->count(), int(stores.size()));
    std::vector<QColor> colours;
    for (QPieSlice* slice : pie->slices()) {
        const QString label = slice->label();
        const QString name = label.left(label.lastIndexOf(u' '));
        ASSERT_TRUE(amounts.count(name)) << label.toStdString();
        const double share = amounts[name] / total * 100;
        EXPECT_EQ(label, QStringLiteral("%1 %2%").arg(name).arg(share, 0, 'f', 1));
        EXPECT_TRUE(slice->isLabelVisible());
        colours.push_back(slice->brush().color());
    }
    // On screen: walking round the pie, each slice's colour is met in a run
    // of its own, as wide as its share (a slice of one store in a circle of
    // one colour would show one run).
    charts[0]->widget()->resize(900, 640);
    ui::test::Process(100);
    const QImage shot = view->grab().toImage();
    ui::test::Screenshot(view, "store-sales-pie");
    const QRectF plot = view->chart()->plotArea();
    const QPointF centre = view->mapFromScene(view->chart()->mapToScene(plot.center()));
    const double radius = std::min(plot.width(), plot.height()) * pie->pieSize() / 2 * 0.6;
    // The smoothed edge between two slices blends their colours, and a blend
    // can lie nearest a third slice's colour for a sample or two: a run counts
    // once its colour holds for three samples (a slice of 2 % spans 14).
    std::vector<int> seen(colours.size(), 0);
    int runs = 0, last = -2, current = -2, held = 0;
    for (int step = 0; step < 720; ++step) {
        const double a = step * M_PI / 360;
        const QPoint at(int(centre.x() + radius * std::cos(a)), int(centre.y() + radius * std::sin(a)));
        const int slice = SliceOf(shot.pixelColor(at), colours);
        if (slice >= 0) ++seen[size_t(slice)];
        held = slice == current ? held + 1 : 1;
        current = slice;
        if (slice >= 0 && held == 3 && slice != last) {
            ++runs;
            last = slice;
        }
    }
    for (size_t i = 0; i < colours.size(); ++i) {
        const double share = pie->slices()[int(i)]->percentage();
        if (share >= 0.02) EXPECT_GT(seen[i], 0) << pie->slices()[int(i)]->label().toStdString();
        if (share >= 0.02) EXPECT_NEAR(seen[i] / 720.0, share, 0.03) << pie->slices()[int(i)]->label().toStdString();
    }
    EXPECT_LE(runs, int(colours.size()) + 1);
    for (ui::Form* c : charts) c->Unload();
    w->Unload();
}

}  // namespace
}  // namespace console::test
