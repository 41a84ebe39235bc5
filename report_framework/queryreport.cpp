#include "report_framework/queryreport.h"

#include "platform/ado/ado.h"
#include "platform/com/factory.h"
#include "platform/vb/error.h"
#include "report_framework/bar.h"
#include "report_framework/rptfunctions.h"
#include "report_framework/session.h"

namespace rpt {

using com::Variant;

namespace {

// While the data server reads, the progress window tells how many rows it
// has read so far: a long read is seen going on.
class ReadShown {
public:
    explicit ReadShown(Bar& bar)
        : before_(ado::SetReadProgress([&bar](int64_t rows) {
              try {
                  bar.ShowMsgNow("正在从服务器读取数据，已读取 " + std::to_string(rows) + " 行，请稍候...");
              } catch (...) {
                  // Told from inside the read: nothing may leave it here.
              }
          })) {}
    ~ReadShown() { ado::SetReadProgress(std::move(before_)); }
    ReadShown(const ReadShown&) = delete;
    ReadShown& operator=(const ReadShown&) = delete;

private:
    ado::ReadProgress before_;
};

}  // namespace

QueryReport::QueryReport(const QueryReportFrame& frame)
    : m_sRptID(std::to_string(frame.rptID)), m_lRptID(frame.rptID), frame_(frame) {}

QueryReport::~QueryReport() = default;

VectorPtr QueryReport::TitleLines(DictPtr& dctProperty) { return BuildFilterHeader(m_dctFilter, dctProperty); }

void QueryReport::BuiltRptTitleObject(DictPtr& dctResult, VectorPtr& dctTitle, DictPtr& dctProperty) {
    // A run without a filter has already failed in GetRptList.
    if (!m_dctFilter) return;
    DictPtr title = trellis::Dictionary::New();
    title->Set("ShowDateDiff", "BDate," + TitleDate(m_dctFilter->Item("BDate")) + "|EDate," +
                                   TitleDate(m_dctFilter->Item("EDate")));
    dctResult->Set("RptTitleObject", Variant(title));
    dctTitle = TitleLines(dctProperty);
}

Variant QueryReport::GetRptList(VectorPtr& m_header, com::Ptr<Bar>& m_ProgBar, Variant& m_Rs, DictPtr& m_Result) {
    try {
        // Without a filter the run fails with an empty message.
        if (!m_dctFilter) throw vb::Error(vb::errObjectVariableNotSet, "", "");
        if (!m_ProgBar) vb::Raise(vb::errObjectVariableNotSet);
        Variant data;
        if (frame_.dataFirst) data = Variant(com::CreateObject(frame_.dataServer));
        Run run(m_dctFilter);
        BeforeColumns(run);
        SetColumns(m_header);
        Columns(run);
        BeforeQuery();
        if (!frame_.dataFirst) data = Variant(com::CreateObject(frame_.dataServer));
        m_ProgBar->HideProgBar();
        m_ProgBar->SetMsg("正在从服务器读取数据，请稍候...");
        {
            ReadShown shown(*m_ProgBar);
            m_Rs = QueryRows(data);
        }
        RowColumns(m_Rs);
        SetColumns(nullptr);
        m_ProgBar->Unload();
        m_Result->Set("OK", true);
        m_Result->Set("Error", "");
    } catch (...) {
        const vb::Error e = vb::CaughtError();
        SetColumns(nullptr);
        m_Result->Set("OK", false);
        m_Result->Set("Error", e.Description());
        if (m_ProgBar) m_ProgBar->Unload();
    }
    return {};
}

Variant QueryReport::QueryRows(const Variant& data) {
    com::Let(data, "RptID", Variant::Long(m_lRptID));
    // The filter goes by reference; whatever the server leaves there is kept.
    Variant filter(m_dctFilter);
    Variant rows = com::Call(data, "GetRptData", PropsString(), com::ByRef(filter));
    if (DictPtr back = AsDict(filter)) m_dctFilter = back;
    return rows;
}

Variant QueryReport::SetRptProperty(DictPtr& m_Property) {
    if (frame_.title) m_Property->Set("Name", frame_.title);
    WriteProperties(frame_.properties, m_Property);
    return {};
}

}  // namespace rpt
