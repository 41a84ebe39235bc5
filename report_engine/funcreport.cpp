#include "report_engine/funcreport.h"

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/strings.h"
#include "report_engine/modglobal.h"

namespace eng {

using trellis::Dictionary;
using trellis::Vector;

FuncReport::FuncReport() { m_WithRptType = false; }

FuncReport::~FuncReport() {
    try {
        if (m_KeywordDialog && m_KeywordDialog->IsLoaded()) m_KeywordDialog->Unload();
    } catch (...) {
    }
}

void FuncReport::SetResult(const std::string& key, const Variant& value) {
    auto r = com::QueryInterface<Dictionary>(Result);
    if (!r) vb::Raise(vb::errObjectVariableNotSet, "FuncReport", "Object variable or With block variable not set");
    r->Set(key, value);
}

bool FuncReport::GetReportData(const std::string& sKey, const Variant& oSqlConn, const Variant& oLocConn,
                               int32_t repType) {
    RptKey = sKey;
    FRepType() = repType;
    SqlConn() = oSqlConn;
    LocDBConn() = oLocConn;
    Result = Dictionary::New();
    // Past the report plug-in's rows, errors of the run reach the caller.
    bool caught = true;
    try {
        if (!ReadListRow(sKey, &RptID)) return false;
        if (!CheckPlugins()) return false;
        if (m_FDefaultFilter == 1) {
            Variant filter = CreateByProgID(m_FFilterPlugName);
            if (!ShowFilterPlugin(filter)) return false;
            Variant plugin = CreateByProgID(m_FRepPluginSvr);
            ui::DoEvents();
            Variant cond = com::Get(filter, "ReturnCondition");
            Variant data = SqlConn();
            com::Args args;
            args.Add(cond);
            args.AddRef(data);
            VectRs = com::Invoke(plugin, "GetReportData", com::Method, args);
            SqlConn() = data;
            try {
                rs = com::Get(plugin, "rs");
            } catch (...) {
            }
            caught = false;
            ui::DoEvents();
            if (m_FMulti == 1) m_ReturnSerial = com::Get(plugin, "ReturnSerial");
            Title = com::Get(plugin, "ReturnFilterTitle");
        } else if (m_FRepSub == "2") {
            if (!ShowFilter(sKey)) return false;
            bool reported = false;
            const std::string sql = BuildSqlWithKeywords(sKey, &reported);
            if (reported || !ExecuteSQL(sql)) return false;
            ui::DoEvents();
            rs = OpenDataRecordset(sql);
            VectRs = BuildResult(rs, sKey);
            ui::DoEvents();
        } else {
            Conditions run = RunConditionDialog(sKey);
            if (!run.ok) return false;
            if (m_FRepSub == "1") {
                std::string sql;
                if (!TestConditionSql(run.cond, sKey, sql)) return false;
                Title = run.title;
                ui::DoEvents();
                rs = OpenDataRecordset(sql);
                VectRs = BuildResult(rs, sKey);
                ui::DoEvents();
            } else {
                Title = run.title;
                Variant plugin = CreateByProgID(m_FRepPluginSvr);
                ui::DoEvents();
                VectRs = GetRptVect(plugin, run.cond);
                ui::DoEvents();
            }
        }
        if (!LoadProperties()) return false;
        if (!LoadHeader()) return false;
        SetResult("OK", true);
        SetResult("Error", "");
        return true;
    } catch (...) {
        if (!caught) throw;
        const vb::Error e = vb::CaughtError();
        if (auto r = com::QueryInterface<Dictionary>(Result)) r->Set("OK", false);
        ShowMsg(ErrorMessage(e));
        return false;
    }
}

bool FuncReport::ShowFilter(const std::string& strKey) {
    try {
        Variant keywords = KeywordRecords(
            "Select FCaption,FInterID,FKeyword,FValueType,FSourceField from ICReportKeywords order by FInterID", strKey);
        if (com::QueryInterface<Vector>(keywords)->Count() == 0) {
            SetResult("OK", true);
            return false;
        }
        if (m_KeywordDialog && m_KeywordDialog->IsLoaded()) m_KeywordDialog->Unload();
        KeywordAnswer answer = AskKeywords(keywords, strKey, &m_KeywordDialog);
        if (NoObject(answer.result)) {
            SetResult("OK", false);
            SetResult("Error", "过滤条件有误，请重新过滤！");
            return false;
        }
        if (!com::Get(answer.result, "Item", "OK").Bool()) {
            SetResult("OK", false);
            return false;
        }
        SetResult("OK", true);
        SetResult("Error", "");
        m_Keywords = answer.keywords;
        Title = answer.titles;
        return true;
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        if (e.Number() != 0) ui::MsgBox(e.Description(), ui::vbCritical, "Orvane提示");
        return false;
    }
}

Variant FuncReport::CheckSumControl(const std::string& controlList, const std::string& fieldText, vb::Array& names,
                                    vb::Array& values) {
    const std::string inner = SplitItem(SplitItem(fieldText, "{", 1), "}", 0);
    const vb::Array controls = vb::Split(controlList, ",");
    const vb::Array fields = vb::Split(inner, ",");
    if (controls.UBound() != fields.UBound()) {
        ui::MsgBox("汇总的控制字符串与字段串不匹配", ui::vbOKOnly, "Orvane提示");
        return Variant::Nothing();
    }
    auto map = Dictionary::New();
    for (int32_t i = 0; i <= controls.UBound(); ++i) {
        const std::string field = fields[i].Str();
        map->Set(controls[i].Str(), field);
        if (vb::InStr(1, field, "Sum", vb::vbTextCompare) > 0) {
            const int32_t n = names.UBound() + 1;
            names.Redim(names.LBound(), n, true);
            names[n] = vb::Trim(SplitItem(SplitItem(field, "(", 1), ")", 0));
            const int32_t m = values.UBound() + 1;
            values.Redim(values.LBound(), m, true);
            values[m] = 0.0;
        }
    }
    if (names.UBound() >= 1) return Variant(map);
    return Variant::Nothing();
}

std::string FuncReport::GetRepConfig(const std::string& key) {
    return GetFirstValue("Select FRepConfig From T_RepConfig Where FRepKey=" + Quote(key) + " order by FIndex",
                         LocDBConn());
}

const com::Members* FuncReport::GetMembers() const {
    static const com::Members m = com::MakeMembers<FuncReport>(
        {
            {"GetReportData", com::Method,
             [](FuncReport& r, Args& a) -> Variant {
                 return r.GetReportData(a[0].Str(), a[1], a[2], a.Opt(3, -1).ToLong());
             }},
            {"ShowFilter", com::Method, [](FuncReport& r, Args& a) -> Variant { return r.ShowFilter(a[0].Str()); }},
        },
        ReadMembers());
    return &m;
}

}  // namespace eng
