#include "stock_data/gldata.h"

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"
#include "report_framework/records.h"
#include "report_framework/session.h"
#include "stock_data/publicbranch.h"

namespace stockdata {

using com::Args;
using com::Variant;

namespace {

// The maker's platform keeps one application-context holder per process.
constexpr const char* kContextHolder = "QELAppContext.Holder";

Variant CurrentContext() { return com::Get(Variant(com::CreateObject(kContextHolder)), "CurrentContext"); }

Variant CreateByFactory(const char* progid) {
    return com::Call(Variant(com::ObjectFactory()), "CreateObject", progid, "");
}

bool HasSeparator(const std::string& text) { return text.find_first_of("$|") != std::string::npos; }

}  // namespace

std::string BuildParaString(const trellis::Dictionary* filter) {
    if (!filter) vb::Raise(vb::errObjectVariableNotSet);
    std::string text;
    const int16_t count = Variant(filter->Count()).ToInteger();
    for (int i = 1; i <= count; ++i) {
        const std::string& key = filter->Key(i);
        const std::string value = vb::Concat(filter->Item(key), "").ToString();
        if (value.empty()) continue;
        // The procedure splits the text at these characters: an entry that
        // holds one would reach it as other keys and values than the user chose.
        if (HasSeparator(key) || HasSeparator(value))
            vb::Raise(vb::errInvalidProcedureCall, kGetRptDataSource,
                      "过滤条件“" + key + "”的值“" + value + "”含有不能使用的字符“$”或“|”，请修改过滤条件后重新查询。");
        text += "$" + key + "$" + value + "|";
    }
    return text;
}

std::string GetProcName(int32_t rptID) {
    switch (rptID) {
    case 302:
    case 3021: return "pr_GetReportData302";
    case 303:
    case 304:
    case 305:
    case 10412:
    case 10413:
    case 10415:
    case 10416:
    case 10418:
    case 10419:
    case 10420:
    case 10421: return "pr_GetReportData" + std::to_string(rptID);
    default: return "";
    }
}

GLData::GLData() : context_(CurrentContext()) {}

GLData::~GLData() = default;

void GLData::InitContext(const std::string& sDsn) {
    Variant context = CurrentContext();
    com::Call(context, "InitContext", sDsn);
    context_ = context;
}

std::string GLData::ContextText() const { return com::Get(context_, "ContextText").ToString(); }

Variant GLData::GetRptData(const std::string& sDsn, const Variant& dctFilter) {
    com::Ptr<ado::Recordset> rs;
    try {
        const std::string paraString = BuildParaString(rpt::AsDict(dctFilter).get());
        const std::string procName = GetProcName(rptID_);
        auto cmd = com::New<ado::Command>();
        InitContext(sDsn);
        if (rpt::ISBranch() && rptID_ == 3021) {
            // Another branch's stock is answered by the POS saving server.
            com::Ptr<ado::Connection> pos = modPublicBranch::GetPosSavingConnection();
            if (!pos) vb::Raise(vb::errObjectVariableNotSet);
            pos->SetCursorLocation(ado::adUseClient);
            cmd->SetActiveConnection(Variant(pos));
        } else {
            cmd->SetActiveConnection(com::Get(context_, "Connection"));
        }
        cmd->commandText = procName;
        cmd->commandTimeout = 0;
        cmd->commandType = ado::adCmdStoredProc;
        cmd->Parameters()->Append(cmd->CreateParameter("ReturnMsg", ado::adVarChar, ado::adParamOutput, 500, ""));
        cmd->Parameters()->Append(
            cmd->CreateParameter("ParaString", ado::adVarChar, ado::adParamInput, 2000, paraString));
        rs = cmd->Execute();
        const Variant returnMsg = cmd->Parameters()->Item(Variant("ReturnMsg"))->value;
        if (!returnMsg.IsNull() && !returnMsg.Str().empty())
            vb::Raise(kReportDataError, kGetRptDataSource, returnMsg.Str());
        if (!rs) vb::Raise(vb::errObjectVariableNotSet);
        rs->SetActiveConnection(Variant::Nothing());
        return Variant(rs);
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        throw vb::Error(kReportDataError, kGetRptDataSource, modPublicBranch::HidePassword(e.Description()));
    }
}

Variant GLData::Getdata(const std::string& strSql) {
    try {
        Variant server = CreateByFactory("QELMClass.ClassInfo");
        Variant rs = com::Call(server, "Getdata", ContextText(), strSql);
        return rs.IsObject() ? rs : Variant::Nothing();
    } catch (...) {
        return Variant::Nothing();
    }
}

void GLData::ExecuteSQLNoReturn(const std::string& strSql) {
    Variant statements(vb::Array({Variant(strSql)}));
    Variant server = CreateByFactory("QELMClass.ClassUpdate");
    com::Call(server, "UpdateBatch", ContextText(), com::ByRef(statements));
}

const com::Members* GLData::GetMembers() const {
    using com::Method;
    using com::PropGet;
    using com::PropLet;
    static const com::Members m = com::MakeMembers<GLData>({
        {"GetRptData", Method, [](GLData& g, Args& a) -> Variant { return g.GetRptData(a[0].ToString(), a[1]); }, 1},
        {"Getdata", Method, [](GLData& g, Args& a) -> Variant { return g.Getdata(a[0].ToString()); }, 2},
        {"ExecuteSQLNoReturn", Method, [](GLData& g, Args& a) -> Variant {
             g.ExecuteSQLNoReturn(a[0].ToString());
             return {};
         }, 3},
        {"RptID", PropGet | PropLet, [](GLData& g, Args& a) -> Variant {
             if (a.size() == 1) {
                 g.RptID(a.Value().ToInteger());
                 return {};
             }
             return Variant::Integer(g.RptID());
         }, 4},
        {"TransMode", PropGet, [](GLData& g, Args&) -> Variant { return g.TransMode(); }, 5},
    });
    return &m;
}

}  // namespace stockdata
