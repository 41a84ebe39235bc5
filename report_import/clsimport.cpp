#include "report_import/clsimport.h"

#include <filesystem>
#include <fstream>

#include "platform/ado/ado.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"
#include "report_import/modbasic.h"

namespace report_import {

using com::Args;
using com::Variant;

std::optional<int16_t> EditionOfProduct(const std::string& id) {
    if (id.empty()) return State().edition;
    if (id == "R7R002R001") return 0;
    // Ordinal comparison: any id between the first and the last commerce id.
    if (id >= "R7R005R001" && id <= "R7R005R005") return 1;
    if (id == "R7R008R001") return 2;
    return std::nullopt;
}

namespace {

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string clsImport::FileName() {
    // Each step on its own: a cancelled dialog raises, and that is no error here.
    vb::StepRunner steps;
    steps.Step([&] { com::Let(m_dlgX, "DialogTitle", Variant("请选择报表文件")); });
    steps.Step([&] { com::Let(m_dlgX, "CancelError", Variant(true)); });
    steps.Step([&] { com::Let(m_dlgX, "Filter", Variant("压缩文件(*.zip)|*.zip")); });
    steps.Step([&] { com::Let(m_dlgX, "FileName", Variant("")); });
    steps.Step([&] { com::Call(m_dlgX, "ShowOpen"); });
    std::string name;
    steps.Step([&] { name = com::Get(m_dlgX, "FileName").ToString(); });
    if (name.empty() || !IsFile(name)) return "";
    return vb::Trim(name);
}

bool clsImport::CheckData() {
    try {
        if (vb::Trim(m_filepath).empty()) {
            modBasic::ShowMsg("导入文件路径不可为空！");
            return false;
        }
        if (IsFile(m_filepath)) return true;
        modBasic::ShowMsg("选定的导入文件不存在！");
        return false;
    } catch (const vb::Error& e) {
        modBasic::ShowMsg(modBasic::ErrorText(e));
        return false;
    }
}

bool clsImport::ExecuteScript(const std::string& path) {
    if (!IsFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    ado::Connection* cn = nullptr;
    try {
        cn = &modBasic::Cn();
        cn->BeginTrans();
        std::string batch, line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (vb::UCase(vb::Trim(line)) == "GO") {
                if (!batch.empty()) cn->Execute(batch);
                batch.clear();
            } else {
                batch += batch.empty() ? line + kCrLf : kCrLf + line;
            }
        }
        cn->CommitTrans();
        return true;
    } catch (const vb::Error&) {
        if (cn && cn->InTransaction()) cn->RollbackTrans();
        return false;
    }
}

const com::Members* clsImport::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsImport>({
        {"m_dlgX", com::PropGet | com::PropSet,
         [](clsImport& c, Args& a) -> Variant {
             if (a.size() > 0) {
                 c.m_dlgX = a.Value();
                 return Variant();
             }
             return c.m_dlgX;
         }},
        {"m_filepath", com::PropGet | com::PropLet,
         [](clsImport& c, Args& a) -> Variant {
             if (a.size() > 0) {
                 c.m_filepath = a.Value().ToString();
                 return Variant();
             }
             return Variant(c.m_filepath);
         }},
        {"Dlg", com::PropLet | com::PropSet,
         [](clsImport& c, Args& a) -> Variant {
             c.m_dlgX = a.Value();
             return Variant();
         }},
        {"FilePath", com::PropLet,
         [](clsImport& c, Args& a) -> Variant {
             c.m_filepath = a.Value().ToString();
             return Variant();
         }},
        {"FileName", com::Method, [](clsImport& c, Args&) -> Variant { return Variant(c.FileName()); }},
        {"CheckData", com::Method, [](clsImport& c, Args&) -> Variant { return Variant(c.CheckData()); }},
    });
    return &m;
}

}  // namespace report_import
