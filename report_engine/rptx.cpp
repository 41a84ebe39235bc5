#include "report_engine/rptx.h"

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"
#include "platform/ui/app.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/strings.h"
#include "report_engine/frmsqlfilter.h"
#include "report_engine/modglobal.h"
#include "report_framework/bar.h"

namespace eng {

using trellis::Dictionary;
using trellis::Vector;

rptX::rptX() = default;

rptX::~rptX() {
    if (m_ProgBar) m_ProgBar->Unadvise(barSink_);
    m_FilterPlugin = Variant::Nothing();
}

rpt::Bar* rptX::ProgressBar() const { return m_ProgBar.get(); }

bool rptX::GetReportData(Args& a) {
    const std::string sKey = a.Opt(0, std::string()).Str();
    Variant oSqlConn = a.Opt(1, Variant::Nothing());
    Variant oLocConn = a.Opt(2, Variant::Nothing());
    const bool full = !sKey.empty() || !NoObject(oSqlConn) || !NoObject(oLocConn);
    if (!full) {
        // A rerun: nothing to run again before a filter was accepted, and
        // nothing after the user cancelled the filter plug-in.
        if (!m_Cancelled && m_Ran) Refresh();
        return false;
    }
    m_Cancelled = false;
    try {
        RptKey = sKey;
        FRepType() = a.Opt(3, -1).ToLong();
        if (NoObject(oLocConn)) {
            oLocConn = oSqlConn;
            if (a.IsByRef(2)) a[2] = oSqlConn;
        }
        SqlConn() = oSqlConn;
        LocDBConn() = oLocConn;
        Result = Dictionary::New();
        if (!ReadListRow(sKey)) return false;
        {
            const std::string sql =
                "Select FInterID from ICReport \r\n"
                " where substring(cast(FProcedure as varchar(500)), \r\n" +
                std::string(17, ' ') + "charindex('/',cast(FProcedure as varchar(500)))+1, \r\n" +
                std::string(17, ' ') +
                "len(cast(FProcedure as varchar(500)))-charindex('/',cast(FProcedure as varchar(500))))=" +
                Quote(sKey) + " \r\n";
            com::Args args;
            args.Add(sql);
            args.Add(Variant::Missing());
            args.Add(-1);
            Variant ids = com::Invoke(SqlConn(), "Execute", com::Method, args);
            if (!AtEof(ids)) RptID = FieldValue(ids, "FInterID").ToLong();
            com::Call(ids, "Close");
        }
        if (!CheckPlugins()) return false;
        if (!ShowFilter(true)) return false;
        m_Ran = true;
        Refresh();
        // A window opens only on a report that was produced.
        return com::QueryInterface<Dictionary>(Result)->Item("OK").Bool();
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        if (auto r = com::QueryInterface<Dictionary>(Result)) r->Set("OK", false);
        ShowMsg(ErrorMessage(e));
        return false;
    }
}

bool rptX::ShowFilter(bool AutoFilter) {
    (void)AutoFilter;
    m_Cond = Dictionary::New();
    if (m_FDefaultFilter == 1) {
        m_FilterPlugin = CreateByProgID(m_FFilterPlugName);
        if (!ShowFilterPlugin(m_FilterPlugin)) {
            m_FilterPlugin = Variant::Nothing();
            m_Cancelled = true;
            return false;
        }
        m_Cancelled = false;
        return true;
    }
    if (m_FRepSub == "2") return ShowFilterAuto();
    Conditions run = RunConditionDialog(RptKey);
    if (!run.ok) return false;
    m_Cond = run.cond;
    if (m_FRepSub == "1") {
        if (!TestConditionSql(m_Cond, RptKey, m_CondSql)) return false;
    }
    Title = run.title;
    return true;
}

bool rptX::ShowFilterAuto() {
    try {
        auto result = com::QueryInterface<Dictionary>(Result);
        Variant keywords = KeywordRecords(
            "Select a.FCaption,a.FInterID,a.FKeyword,a.FValueType,a.FSourceField from ICReportKeywords a,T_RepFilter "
            "b \r\n where a.FKeyword=b.FCaption and b.FRepKey=" + Quote(RptKey) + " order by b.FIndex;",
            RptKey);
        if (com::QueryInterface<Vector>(keywords)->Count() == 0) {
            result->Set("OK", true);
            return true;
        }
        KeywordAnswer answer = AskKeywords(keywords, RptKey);
        if (NoObject(answer.result)) {
            result->Set("OK", false);
            result->Set("Error", "过滤条件有误，请重新过滤！");
            return false;
        }
        if (!com::Get(answer.result, "Item", "OK").Bool()) {
            result->Set("OK", false);
            return false;
        }
        result->Set("OK", true);
        result->Set("Error", "");
        m_Keywords = answer.keywords;
        Title = answer.titles;
        return true;
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        if (e.Number() != 0) ui::MsgBox(e.Description(), ui::vbCritical, "Orvane提示");
        return false;
    }
}

void rptX::Refresh() {
    if (!m_Ran) return;
    if (!m_ProgBar) {
        m_ProgBar = com::New<rpt::Bar>();
        barSink_ = m_ProgBar->Advise([this](std::string_view event, Args&) {
            if (event == "Active") m_ProgBar_Active();
        });
    }
    com::Ptr<rpt::Bar> bar = m_ProgBar;
    bar->Show();
}

void rptX::m_ProgBar_Active() {
    m_ProgBar->SetMsg("正在连接服务器");
    LoadData();
}

void rptX::CloseProgress() {
    if (m_ProgBar && m_ProgBar->Window()) m_ProgBar->Unload();
    else ui::DoEvents();
}

void rptX::LoadData() {
    if (m_Cancelled) {
        CloseProgress();
        return;
    }
    Variant plugin = Variant::Nothing();
    auto result = [this] { return com::QueryInterface<Dictionary>(Result); };
    try {
        m_ProgBar->SetMsg("正在从服务器读取数据...");
        if (m_FDefaultFilter == 1) {
            plugin = CreateByProgID(m_FRepPluginSvr);
            ui::DoEvents();
            // The rows of an earlier run must not stand for this one.
            VectRs = Variant::Nothing();
            rs = Variant::Nothing();
            Variant cond = com::Get(m_FilterPlugin, "ReturnCondition");
            Variant data = SqlConn();
            com::Args args;
            args.Add(cond);
            args.AddRef(data);
            VectRs = com::Invoke(plugin, "GetReportData", com::Method, args);
            SqlConn() = data;
            try {
                rs = com::Get(plugin, "rs");
            } catch (...) {
                rs = Variant::Nothing();
            }
            ui::DoEvents();
            if (m_FMulti == 1) m_ReturnSerial = com::Get(plugin, "ReturnSerial");
            Title = com::Get(plugin, "ReturnFilterTitle");
            plugin = Variant::Nothing();
        } else if (m_FRepSub == "2") {
            bool reported = false;
            const std::string sql = BuildSqlWithKeywords(RptKey, &reported);
            if (reported || !ExecuteSQL(sql)) {
                result()->Set("OK", false);
                CloseProgress();
                return;
            }
            ui::DoEvents();
            rs = OpenDataRecordset(sql);
            VectRs = BuildResult(rs, RptKey);
            ui::DoEvents();
        } else if (m_FRepSub == "1") {
            ui::DoEvents();
            rs = OpenDataRecordset(m_CondSql);
            VectRs = BuildResult(rs, RptKey);
            ui::DoEvents();
        } else {
            plugin = CreateByProgID(m_FRepPluginSvr);
            ui::DoEvents();
            VectRs = GetRptVect(plugin, m_Cond);
            ui::DoEvents();
            plugin = Variant::Nothing();
        }
        if (!LoadProperties() || !LoadHeader()) {
            CloseProgress();
            return;
        }
        CloseProgress();
        result()->Set("OK", true);
        result()->Set("Error", "");
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        if (auto r = result()) r->Set("OK", false);
        CloseProgress();
        plugin = Variant::Nothing();
        ShowMsg(ErrorMessage(e));
    }
}

const com::Members* rptX::GetMembers() const {
    using com::Method;
    static const com::Members m = com::MakeMembers<rptX>(
        {
            {"Refresh", Method, [](rptX& r, Args&) -> Variant { r.Refresh(); return {}; }},
            {"GetReportData", Method, [](rptX& r, Args& a) -> Variant { return r.GetReportData(a); }},
            {"ShowFilter", Method,
             [](rptX& r, Args& a) -> Variant { return r.ShowFilter(a.Opt(0, true).ToBool()); }},
            {"ShowFilterAuto", Method, [](rptX& r, Args&) -> Variant { return r.ShowFilterAuto(); }},
        },
        ReadMembers());
    return &m;
}

}  // namespace eng
