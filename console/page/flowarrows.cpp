// The flow arrows of each module, drawn over its diagram at every paint.
#include "console/page/flowarrows.h"

#include <limits>
#include <optional>

#include "console/page/consolelink.h"
#include "platform/ui/platframe/platframe.h"
#include "platform/vb/error.h"

namespace console::page {

using ui::frame::ViewItem;

namespace {

enum class Form { Right, Down, Up, Fork, Bracket };
// The member module's card road depends on where cards are kept.
enum class When { Always, CardsShared, CardsNotShared };

struct Row {
    int module;
    Form form;
    const char* a;   // arrow: from; fork: source; bracket: first item
    const char* b;   // arrow: to; fork, bracket: second item
    const char* c;   // fork: third item; bracket: the left item of the offset
    const char* d;   // bracket: the right item of the offset
    When when = When::Always;
};

constexpr Row kRows[] = {
    {0, Form::Down, "CG_QELRestock", "CG_Order", nullptr, nullptr},
    {0, Form::Right, "CG_Order", "CG_In", nullptr, nullptr},
    {0, Form::Right, "CG_In", "PayBill", nullptr, nullptr},
    {0, Form::Up, "CG_In", "CG_Invoice_M", nullptr, nullptr},
    {0, Form::Down, "CG_In", "Phurchase_Out", nullptr, nullptr},
    {0, Form::Up, "Supply_Charge", "PayBill", nullptr, nullptr},
    {0, Form::Right, "CG_LYJS", "CG_LYFK", nullptr, nullptr},
    {1, Form::Right, "PF_Order", "PF_Sale", nullptr, nullptr},
    {1, Form::Right, "PF_Sale", "ReceiveBill", nullptr, nullptr},
    {1, Form::Up, "PF_Sale", "XS_Invoice_M", nullptr, nullptr},
    {1, Form::Down, "PF_Sale", "PF_Out", nullptr, nullptr},
    {1, Form::Up, "expense_Customer", "ReceiveBill", nullptr, nullptr},
    {2, Form::Right, "CheckStock_New", "CheckStock_Input", nullptr, nullptr},
    {2, Form::Right, "CheckStock_Input", "CheckReport", nullptr, nullptr},
    {2, Form::Fork, "CheckReport", "CheckStock_Over", "CheckStock_Low", nullptr},
    {4, Form::Down, "FINANCE_PZLR", "FINANCE_PZGL", nullptr, nullptr},
    {4, Form::Right, "FINANCE_PZGL", "FINANCE_PZGZ", nullptr, nullptr},
    {4, Form::Up, "FINANCE_PZZZ", "FINANCE_PZGL", nullptr, nullptr},
    {4, Form::Right, "FINANCE_PZGZ", "FINANCE_QMJZ", nullptr, nullptr},
    {4, Form::Up, "FINANCE_QMTH", "FINANCE_QMJZ", nullptr, nullptr},
    {4, Form::Down, "FINANCE_JZSY", "FINANCE_QMJZ", nullptr, nullptr},
    {11, Form::Right, "Set_POS", "POS_Machine", nullptr, nullptr},
    {11, Form::Right, "POS_Machine", "POS_PreSet", nullptr, nullptr},
    {11, Form::Right, "POS_RJ", "POS_YJ", nullptr, nullptr},
    {14, Form::Down, "SetMember", "CardType", nullptr, nullptr},
    {14, Form::Right, "CardType", "Member_Card", nullptr, nullptr, When::CardsShared},
    {14, Form::Down, "CardType", "Card_Batch", nullptr, nullptr, When::CardsNotShared},
    {14, Form::Right, "Card_Batch", "Member_Card", nullptr, nullptr, When::CardsNotShared},
    {14, Form::Right, "Member_Card", "CardState_M", nullptr, nullptr},
    {14, Form::Fork, "Member_Card", "JF_M", "CZ_M", nullptr},
    {24, Form::Right, "BHZL_ZLHT", "BHZL_ZKQR", nullptr, nullptr},
    {24, Form::Right, "BHZL_ZKQR", "BHZL_ZGFK", nullptr, nullptr},
    {24, Form::Up, "BHZL_ZGFY", "BHZL_ZGFK", nullptr, nullptr},
    {18, Form::Down, "STOCK_YHD", "STOCK_DCD", nullptr, nullptr},
    {18, Form::Right, "STOCK_DCD", "Data_Transmit", nullptr, nullptr},
    {18, Form::Right, "Data_Transmit", "STOCK_DRD", nullptr, nullptr},
    {19, Form::Bracket, "GoodsType", "Supplier", "Stcok", "GOODS_BOOKS"},
    {19, Form::Right, "Stcok", "GOODS_BOOKS", nullptr, nullptr},
    {19, Form::Down, "GOODS_BOOKS", "HelpCodeUpdate", nullptr, nullptr},
    {19, Form::Bracket, "EditPrice", "GOODS_Disuse", "GOODS_BOOKS", "GOODS_Disuse"},
    {19, Form::Right, "GOODS_BOOKS", "GOODS_COM", nullptr, nullptr},
};

// The difference of two edges as the 32-bit arithmetic gives it; nothing on
// overflow.
std::optional<int32_t> Gap(int32_t far, int32_t near, int32_t less = 0) {
    const int64_t g = int64_t(far) - int64_t(near) - less;
    if (g < std::numeric_limits<int32_t>::min() || g > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(g);
}

// The module id as the rows compare it: Empty is 0; a value that is no
// number matches no module.
std::optional<double> ModuleNumber(const vb::Variant& id) {
    if (id.IsEmpty()) return 0.0;
    try {
        return id.ToDouble();
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

void DrawRow(const Row& r, const ui::frame::ViewItems& items, ConnectorSink& sink) {
    ViewItem& a = *items.Item(r.a);   // an absent key raises and skips the row
    ViewItem& b = *items.Item(r.b);
    std::optional<int32_t> gap;
    switch (r.form) {
    case Form::Right: gap = Gap(b.RectLeft(), a.RectRight(), 6); break;
    case Form::Down: gap = Gap(b.RectTop(), a.RectBottom(), 6); break;
    case Form::Up: gap = Gap(a.RectTop(), b.RectBottom(), 6); break;
    case Form::Fork: sink.Fork(a, b, *items.Item(r.c)); return;
    case Form::Bracket: {
        const ViewItem& left = *items.Item(r.c);
        const ViewItem& right = *items.Item(r.d);
        const std::optional<int32_t> span = Gap(right.RectLeft(), left.RectRight());
        if (span) sink.Bracket(a, b, double(*span) / 2);
        return;
    }
    }
    if (gap) sink.Arrow(double(*gap) * 0.6, a, b);
}

}  // namespace

void DrawModuleConnectors(const ui::frame::ViewItems& items, const vb::Variant& moduleId, ConnectorSink& sink) {
    const std::optional<double> module = ModuleNumber(moduleId);
    if (!module) return;
    std::optional<bool> cardsShared;   // read once, only for the member module
    for (const Row& r : kRows) {
        if (double(r.module) != *module) continue;
        if (r.when != When::Always) {
            if (!cardsShared) cardsShared = Env::ISBranch() && Env::SVCardShareType();
            if ((r.when == When::CardsShared) != *cardsShared) continue;
        }
        try {
            DrawRow(r, items, sink);
        } catch (const std::exception&) {
            // This row only: the others of the module are still drawn.
        }
    }
}

void PanelConnectors::Arrow(double measure, ViewItem& from, ViewItem& to) {
    panel_.DrawArrow(hdc_, measure, &from, &to);
}
void PanelConnectors::Fork(ViewItem& source, ViewItem& a, ViewItem& b) { panel_.DrawFork(hdc_, &source, &a, &b); }
void PanelConnectors::Bracket(ViewItem& a, ViewItem& b, double offset) {
    panel_.DrawBracket(hdc_, &a, &b, offset);
}

}  // namespace console::page
