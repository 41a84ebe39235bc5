// The filter-summary lines above a report: one line per pair of range keys
// that the filter holds, in a fixed order shared by every report component.
#include <algorithm>
#include <functional>

#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace rpt {

using com::Variant;

namespace {

std::string Trimmed(const Variant& v) { return v.IsNull() ? std::string() : vb::Trim(v.ToString()); }

// "C从[B]到[E]", or "C[全部]" when both ends are empty.
std::string RangeText(const std::string& caption, const std::string& b, const std::string& e) {
    if (b.empty() && e.empty()) return caption + "[全部]";
    return caption + "从[" + b + "]到[" + e + "]";
}

const std::string_view* FirstHeld(const trellis::Dictionary& filter, std::initializer_list<std::string_view> keys) {
    for (const std::string_view& k : keys)
        if (filter.Exists(k)) return &k;
    return nullptr;
}

bool AnyOf(int32_t id, std::initializer_list<int32_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

bool AddRangeCaption(VectorPtr& lines, DictPtr& filter, int32_t index, const std::string& caption,
                     std::initializer_list<std::string_view> beginKeys,
                     std::initializer_list<std::string_view> endKeys, bool range, int16_t mask) {
    try {
        if (!lines || !filter) return false;
        const std::string_view* b = FirstHeld(*filter, beginKeys);
        const std::string_view* e = FirstHeld(*filter, endKeys);
        if (!b || !e || !EditionAdmits(mask)) return false;
        const std::string begin = vb::Trim(filter->GetValue(*b, "").ToString());
        const std::string end = vb::Trim(filter->GetValue(*e, "").ToString());
        const std::string text = range ? RangeText(caption, begin, end)
                                       : caption + "[" + vb::Split(begin, "|")[0].ToString() + "]";
        lines->Add(Variant(NewTitleLine(index, text)));
        return true;
    } catch (...) {
        return false;
    }
}

VectorPtr BuildFilterHeader(const DictPtr& filterIn, DictPtr& prop) {
    if (!prop) prop = trellis::Dictionary::New();
    prop->Set("ShowInPreview", Variant::Integer(1));
    VectorPtr lines = trellis::Vector::New();
    if (!filterIn) return lines;
    DictPtr filter = filterIn;
    const int32_t id = filter->GetValue("RptID", 0).ToLong();

    int32_t n = 0;   // the next line's FIndex
    // Each step runs on its own: a value that cannot be read leaves its line out.
    auto step = [](const std::function<void()>& f) {
        try {
            f();
        } catch (...) {
        }
    };
    auto line = [&](const Variant& caption) {
        lines->Add(Variant(NewTitleLine(n, caption)));
        ++n;
    };
    auto pair = [&](std::string_view b, std::string_view e, const std::string& caption) {
        step([&] {
            if (!filter->Exists(b) || !filter->Exists(e)) return;
            line(RangeText(caption, Trimmed(filter->Item(b)), Trimmed(filter->Item(e))));
        });
    };
    auto ranged = [&](const std::string& caption, std::initializer_list<std::string_view> b,
                      std::initializer_list<std::string_view> e, int16_t mask) {
        if (AddRangeCaption(lines, filter, n, caption, b, e, true, mask)) ++n;
    };

    if (id == 10414)
        for (const char* key : {"BItemNumber", "EItemNumber", "BStockNumber", "EStockNumber"}) filter->Set(key, "");

    pair("BTypeIn", "ETypeIn", id == 10524 ? "支出类别" : "收入类别");
    if (AnyOf(id, {12015, 12016})) pair("BItemNo", "EItemNo", id == 10506 ? "往来单位" : "商品编码");
    else pair("BItemNumber", "EItemNumber", id == 10506 ? "往来单位" : "商品编码");
    if (!AnyOf(id, {10219, 10220})) pair("BCustNumber", "ECustNumber", "客户编码");
    pair("BDeptNumber", "EDeptNumber", "部门编码");
    if (id != 10413)
        pair("BEmpNumber", "EEmpNumber", AnyOf(id, {10501, 10506, 10522, 10524}) ? "经手人编码" : "业务员编码");
    step([&] {
        Variant branch;
        if (prop->Lookup("TitleBranchName", &branch)) line(branch);
    });
    if (id == 10354) pair("BStockNo", "EStockNo", "仓库编码");
    else pair("BStockNumber", "EStockNumber", "仓库编码");
    if (AnyOf(id, {10219, 10220})) pair("BCustNumber", "ECustNumber", "供应商编码");
    else if (id == 10229) pair("BSupply", "ESupply", "供应商编码");
    else pair("BSupplyNumber", "ESupplyNumber", "供应商编码");
    step([&] {
        if (AppType() == 1) return;
        if (id == 302) pair("BAuxNumber", "EAuxNumber", "辅助属性");
        else pair("BAuxPropNumber", "EAuxPropNumber", "辅助属性");
    });
    pair("BBatchNo", "EBatchNo", "批号");
    step([&] {
        const std::string caption = id == 10354 ? "单据编号" : "订单编号";
        if (caption == "订单编号" && AppType() == 1) return;
        if (AnyOf(id, {10227, 10325, 10351, 10352, 10354, 10357})) pair("BBillNo", "EBillNo", caption);
        else pair("BBillNumber", "EBillNumber", caption);
    });
    ranged("收银员编码", {"BCashier"}, {"eCASHIER"}, 7);
    ranged("POS机编码", {"BPos"}, {"ePOS"}, 7);
    ranged("班次编码", {"BShift"}, {"eSHIFT"}, 7);
    ranged("仓库编码", {"BStock", "BStore"}, {"eStock", "eSTORE"}, 7);
    ranged(id == 10810 ? "消费地" : "分支机构", {"BBranchShop"}, {"eBRANCHSHOP", "EndBranchShop"}, 6);
    ranged("会员卡号", {"BMCNumber"}, {"EMCNumber"}, 6);
    ranged("消费金额", {"BConsumeAmount"}, {"EConsumeAmount"}, 7);
    ranged("实收金额", {"BReceAmount"}, {"eReceAmount"}, 7);
    ranged(id == 10807 ? "会员积分" : "积分调整", {"BPoint"}, {"EPoint"}, 7);
    step([&] {
        Variant sumBy;
        if (!filter->Lookup("SumBy", &sumBy)) return;
        const std::string text = Trimmed(sumBy);
        if (text.empty()) return;
        line("汇总依据[" + vb::Trim(vb::Split(text, "|")[0].ToString()) + "]");
    });
    return lines;
}

}  // namespace rpt
