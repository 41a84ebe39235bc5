#include "report_engine/core.h"

#include "platform/ado/dataerrors.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/app.h"
#include "platform/vb/convert.h"
#include "platform/vb/strings.h"
#include "report_engine/frmcondition.h"
#include "report_engine/modglobal.h"
#include "report_engine/sqlfill.h"

namespace eng {

using trellis::Dictionary;
using trellis::Vector;

Variant CreateByProgID(const std::string& progid) {
    com::Ptr<com::Object> o = com::CreateObject(progid);
    return Variant(static_cast<com::Object*>(o.get()));
}

ReportCore::ReportCore() = default;
ReportCore::~ReportCore() = default;

bool ReportCore::ClassExists(const std::string& progid) {
    try {
        return static_cast<bool>(com::CreateObject(progid));
    } catch (...) {
        return false;
    }
}

bool ReportCore::ExecuteSQL(const std::string& sql) {
    if (vb::Trim(sql).empty()) {
        ShowMsg("SQL语句为空!");
        return false;
    }
    // Without a data connection nothing was tested: that is no success.
    if (NoObject(SqlConn())) {
        ShowMsg("数据连接为空，无法执行SQL语句!");
        return false;
    }
    Variant conn = SqlConn();
    Variant errors;
    try {
        errors = com::Get(conn, "Errors");
        com::Call(errors, "Clear");
    } catch (...) {
    }
    try {
        com::Args args;
        args.Add(sql);
        args.Add(Variant::Missing());
        args.Add(-1);
        com::Invoke(conn, "Execute", com::Method, args);
    } catch (...) {
        if (NoObject(errors)) {
            ShowMsg(vb::CaughtError().Description() + "\r\n");
            return false;
        }
    }
    if (NoObject(errors)) return true;
    const int n = com::Get(errors, "Count").ToLong();
    if (n == 0) return true;
    std::string msg;
    for (int i = 0; i < n; ++i) msg += com::Get(com::Get(errors, "Item", i), "Description").Str() + "\r\n";
    ShowMsg(msg);
    return false;
}

std::string ReportCore::BuildSqlWithConditions(const Variant& cond, const std::string& key, std::string* unfilled) {
    if (unfilled) unfilled->clear();
    try {
        bool found = false;
        std::string text = ReportSqlText(key, &found);
        if (!found) return {};
        const std::string filter = com::Get(cond, "Item", "strFilter").ToString();
        if (!com::Call(cond, "Exists", "strFilter").ToBool()) vb::Raise(5);
        const std::vector<FilterItem> items = SplitFilter(filter);
        // Each item's step upper-cases the whole text, with the conditions
        // that the steps before it put in; the last condition keeps its case.
        std::vector<Slot> slots;
        for (size_t i = 0; i < items.size(); ++i)
            slots.push_back({std::string(1, '{').append(vb::UCase(items[i].name)).append(1, '}'),
                             i + 1 < items.size() ? vb::UCase(items[i].condition) : items[i].condition, Slot::Sql});
        return FillSlots(items.empty() ? text : vb::UCase(text), slots, unfilled);
    } catch (...) {
        return {};
    }
}

bool ReportCore::TestConditionSql(const Variant& cond, const std::string& key, std::string& sql) {
    std::string unfilled;
    sql = BuildSqlWithConditions(cond, key, &unfilled);
    if (!unfilled.empty()) {
        // A fault of the report's definition: the user learns which one, the
        // error log keeps the statement.
        std::string name = com::Get(cond, "Item", "Name").ToString();
        if (name.empty()) name = key;
        const std::string message = "报表[" + name + "]的SQL语句中的" + unfilled + "没有对应的过滤条件，请修改报表信息!";
        std::string where;
        try {
            where = com::Get(SqlConn(), "ConnectionString").Str();
        } catch (...) {
        }
        ado::LogDataError(where, message, sql);
        FailStep(message);
        return false;
    }
    return ExecuteSQL(sql);
}

std::string ReportCore::BuildSqlWithKeywords(const std::string& key, bool* reported) {
    if (reported) *reported = false;
    auto refuse = [&](const std::string& message) {
        ShowMsg(message);
        if (reported) *reported = true;
        return std::string();
    };
    try {
        bool found = false;
        std::string text = ReportSqlText(key, &found);
        if (!found) return {};
        std::vector<Slot> slots;
        if (!NoObject(m_Keywords)) {
            // The blocks of empty keywords are found in the report's own
            // text, before any value is in it.
            for (const Variant& kw : com::QueryInterface<Vector>(m_Keywords)->items()) {
                const std::string keyword = com::Get(kw, "Item", "FKeyword").Str();
                const std::string value = com::Get(kw, "Item", "FValue").Str();
                if (keyword.empty()) continue;
                if (vb::Trim(value).empty()) {
                    for (int32_t p = vb::InStr(text, keyword); p > 0; p = vb::InStr(text, keyword)) {
                        const int32_t open = vb::InStrRev(text, "{", p);
                        const int32_t close = vb::InStr(p, text, "}");
                        if (open <= 0 || close <= 0) return refuse("关键字" + keyword + "的值不能为空!");
                        text = vb::Replace(text, vb::Mid(text, open, close - open + 1), " 1=1 ");
                    }
                } else if (IsSortRuleKeyword(keyword)) {
                    if (!IsSortRule(value)) return refuse("排序规则只能是以逗号分隔的列名（可带ASC或DESC）!");
                    slots.push_back({keyword, value, Slot::Sql});
                } else {
                    slots.push_back({keyword, value, Slot::Value});
                }
            }
        }
        return FillSlots(text, slots, nullptr, true);
    } catch (...) {
        return {};
    }
}

Variant ReportCore::LoadSumColumns(const std::string& key) {
    auto map = Dictionary::New();
    Variant recs = OpenRecordset("Select * From T_RepHeadCaption Where FRepKey=" + Quote(key) + " Order by Findex");
    while (!AtEof(recs)) {
        map->Set(FieldValue(recs, "FRepColName").Str(), NullToValue(FieldValue(recs, "FSumCol"), "0"));
        com::Call(recs, "MoveNext");
    }
    return map;
}

Variant ReportCore::BuildResult(const Variant& records, const std::string& key) {
    try {
        if (NoObject(records) || AtEof(records)) return Variant::Nothing();
        auto sums = com::QueryInterface<Dictionary>(LoadSumColumns(key));
        Variant fields = com::Get(records, "Fields");
        const int n = com::Get(fields, "Count").ToLong();
        std::vector<std::string> names;
        std::vector<bool> summed;
        for (int i = 0; i < n; ++i) {
            names.push_back(com::Get(com::Get(fields, "Item", i), "Name").Str());
            summed.push_back(vb::Trim(sums->Item(names.back()).Str()) == "1");
        }
        std::vector<double> totals(size_t(n), 0.0);
        auto rows = Vector::New();
        auto total = Dictionary::New();
        bool any = false;
        while (!AtEof(records)) {
            auto row = Dictionary::New();
            for (int i = 0; i < n; ++i) {
                const std::string text = vb::Trim(FieldValue(records, i).Str());
                row->Set(names[size_t(i)], text);
                if (summed[size_t(i)]) {
                    totals[size_t(i)] += vb::Val(std::string_view(text));
                    total->Set(names[size_t(i)], totals[size_t(i)]);
                    any = true;
                }
            }
            rows->Add(Variant(row));
            com::Call(records, "MoveNext");
        }
        if (any) {
            total->Set(names[0], "合计：");
            rows->Add(Variant(total));
        }
        return rows;
    } catch (...) {
        ShowMsg(ErrorMessage(vb::CaughtError()));
        return Variant::Nothing();
    }
}

void ReportCore::FailStep(const std::string& message) {
    ShowMsg(message);
    if (auto result = com::QueryInterface<Dictionary>(Result)) {
        result->Set("OK", false);
        result->Set("Error", message);
    }
}

bool ReportCore::LoadProperties() {
    try {
        Property = Dictionary::New();
        Variant recs = OpenRecordset(
            "select FRepKey,FRepName,FRepDesc,FRepCategory,FRepFormWid,FRepFormHei,FRepType from T_RepList where "
            "frepkey=" + Quote(RptKey) + " order by findex");
        Property = RecordToDict(recs);
        auto p = com::QueryInterface<Dictionary>(Property);
        if (!p) vb::Raise(91);
        p->Set("Name", p->Item("FRepName"));
        p->Set("RptProperty", Variant::Integer(4));
        p->Set("DetailRptID", Variant::Integer(1075));
        p->Set("bLongNumber", true);
        p->Set("MegerCol", Variant::Integer(0));
        p->Set("MegerType", Variant::Integer(0));
        if (m_WithRptType) p->Set("RptType", Variant::Integer(1));
        return true;
    } catch (...) {
        FailStep(ErrorMessage(vb::CaughtError()));
        return false;
    }
}

bool ReportCore::LoadHeader() {
    try {
        std::string sql =
            "select FIndex,FRepKey,FRepColName,FRepColCaption,FRepColType,FRepColSecond,FRepColVisible from "
            "T_RepHeadCaption where frepkey=" + Quote(RptKey);
        if (m_FMulti == 1) sql += " and FRepSerial=" + Quote(m_ReturnSerial.Str());
        sql += " and FRepColVisible=1 order by findex";
        Variant recs = OpenRecordset(sql);
        if (NoObject(m_PluginHeader)) m_PluginHeader = Vector::New();
        auto plugin = com::QueryInterface<Vector>(m_PluginHeader);
        if (AtEof(recs)) {
            if (!plugin || plugin->Count() == 0) {
                FailStep("报表表头信息为空！");
                return false;
            }
            auto h = Vector::New();
            for (const Variant& v : plugin->items()) h->Add(v);
            Header = h;
            return true;
        }
        Header = Vector::New();
        while (!AtEof(recs)) {
            AddHeaderItem(FieldValue(recs, "FRepColCaption").Str(), FieldValue(recs, "FRepColSecond").Str(),
                          FieldValue(recs, "FRepColType").Str(), FieldValue(recs, "FRepColName").Str(),
                          vb::CInt(NullToValue(FieldValue(recs, "FRepColVisible"), 0)));
            com::Call(recs, "MoveNext");
        }
        if (plugin)
            for (const Variant& v : plugin->items()) com::QueryInterface<Vector>(Header)->Add(v);
        return true;
    } catch (...) {
        FailStep(ErrorMessage(vb::CaughtError()));
        return false;
    }
}

void ReportCore::AddHeaderItem(const std::string& caption, const std::string& second, const std::string& type,
                               const std::string& name, int16_t visible) {
    auto col = Dictionary::New();
    col->Set("FColCaption", caption);
    col->Set("FHeadSecond", second);
    col->Set("FColType", type);
    col->Set("FColName", name);
    col->Set("FVisible", Variant::Integer(visible));
    com::QueryInterface<Vector>(Header)->Add(Variant(col));
}

bool ReportCore::ReadListRow(const std::string& key, int32_t* id) {
    Variant recs = OpenRecordset("Select * From T_RepList Where FRepKey=" + Quote(key));
    if (AtEof(recs) && com::Get(recs, "BOF").ToBool()) {
        ShowMsg("报表不存在!");
        return false;
    }
    if (id) *id = vb::CLng(NullToValue(FieldValue(recs, "id"), 0));
    m_FDefaultFilter = vb::CInt(NullToValue(FieldValue(recs, "FDefaultFilter"), 0));
    m_FFilterPlugName = NullToValue(FieldValue(recs, "FFilterPlugName")).ToString();
    m_FRepSub = NullToValue(FieldValue(recs, "FRepSub"), "0").ToString();
    m_FRepPluginSvr = NullToValue(FieldValue(recs, "FRepPluginSvr")).ToString();
    m_FMulti = vb::CInt(NullToValue(FieldValue(recs, "FMulti"), 0));
    return true;
}

bool ReportCore::CheckPlugins() {
    if (m_FRepSub == "0") {
        if (vb::Trim(m_FRepPluginSvr).empty()) {
            ShowMsg("报表插件名不可为空，请修改报表信息!");
            return false;
        }
        if (!ClassExists(m_FRepPluginSvr)) {
            ShowMsg("插件类[" + m_FRepPluginSvr + "]不存在或插件未被注册！");
            return false;
        }
    }
    if (m_FDefaultFilter == 1) {
        if (vb::Trim(m_FFilterPlugName).empty()) {
            ShowMsg("报表过滤界面用到的插件名不可为空，请修改报表信息!");
            return false;
        }
        if (!ClassExists(m_FFilterPlugName)) {
            ShowMsg("报表过滤界面用到的插件类[" + m_FFilterPlugName + "]不存在或插件未被注册！");
            return false;
        }
    }
    return true;
}

bool ReportCore::ShowFilterPlugin(const Variant& plugin) {
    Variant loc = LocDBConn(), data = SqlConn();
    com::Args args;
    args.AddRef(loc);
    args.AddRef(data);
    com::Invoke(plugin, "ShowCondition", com::Method, args);
    LocDBConn() = loc;
    SqlConn() = data;
    return com::Get(plugin, "Sure").ToBool();
}

Variant ReportCore::GetRptVect(const Variant& plugin, Variant& cond) {
    if (NoObject(m_PluginHeader)) m_PluginHeader = Vector::New();
    {
        Variant c = cond, data = SqlConn(), header = m_PluginHeader;
        com::Args args;
        args.AddRef(c);
        args.AddRef(data);
        args.AddRef(header);
        bool ok = true;
        Variant rows;
        try {
            rows = com::Invoke(plugin, "GetRptVect", com::Method, args);
        } catch (...) {
            ok = false;
        }
        if (ok) {
            cond = c;
            SqlConn() = data;
            m_PluginHeader = header;
            return rows;
        }
    }
    Variant c = cond, data = SqlConn();
    com::Args args;
    args.AddRef(c);
    args.AddRef(data);
    Variant rows = com::Invoke(plugin, "GetRptVect", com::Method, args);
    cond = c;
    SqlConn() = data;
    return rows;
}

ReportCore::Conditions ReportCore::RunConditionDialog(const std::string& key) {
    Conditions r;
    com::Ptr<FrmCondition> dlg = com::New<FrmCondition>();
    std::string k = key, none;
    const bool ready = dlg->InitData(k, none);
    if (ready) {
        dlg->Show(ui::vbModal);
        if (dlg->Tag() == "OK") {
            r.cond = dlg->ReturnVal();
            r.title = dlg->ReturnFilterTitle();
            r.ok = !NoObject(r.cond);
        }
    }
    if (dlg->IsLoaded()) dlg->Unload();
    return r;
}

Variant ReportCore::KeywordRecords(const std::string& keywordQuery, const std::string& key) {
    auto list = Vector::New();
    Variant recs = com::Call(LocDBConn(), "Execute", keywordQuery);
    const std::string sql = ReportSqlText(key);
    while (!AtEof(recs)) {
        const std::string keyword = NullToValue(FieldValue(recs, "FKeyword")).ToString();
        if (!keyword.empty() && vb::InStr(sql, keyword) > 0) {
            auto rec = Dictionary::New();
            rec->Set("FKeyWord", FieldValue(recs, "FKeyword"));
            rec->Set("FCaption", FieldValue(recs, "FCaption"));
            rec->Set("FValueType", FieldValue(recs, "FValueType"));
            rec->Set("FSourceField", FieldValue(recs, "FSourceField"));
            list->Add(Variant(rec));
        }
        com::Call(recs, "MoveNext");
    }
    return list;
}

const com::Members* ReportCore::ReadMembers() {
    using com::NoArgs;
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<ReportCore>({
        {"Title", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.Title; }},
        {"RptID", PropGet, [](ReportCore& r, Args&) { return Variant(r.RptID); }},
        {"RptID", PropLet,
         [](ReportCore& r, Args& a) -> Variant {
             r.RptID = a.Value().ToLong();
             return {};
         }},
        {"RptKey", PropGet, [](ReportCore& r, Args&) { return Variant(r.RptKey); }},
        {"LocDBConn", PropGet | NoArgs, [](ReportCore&, Args&) { return LocDBConn(); }},
        {"Header", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.Header; }},
        {"Property", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.Property; }},
        {"rs", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.rs; }},
        {"VectRs", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.VectRs; }},
        {"Result", PropGet | NoArgs, [](ReportCore& r, Args&) { return r.Result; }},
    });
    return &m;
}

}  // namespace eng
