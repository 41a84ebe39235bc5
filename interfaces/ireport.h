#pragma once
// The report contracts of the report components.
//
// IQueryReport is what every report class implements: the component's
// Application drives it, always in the same order, through Filter (write),
// SetRptProperty, [GetReportData and ItemID for item-by-item reports], then,
// inside the modal progress window, GetRptList and BuiltRptTitleObject.
// Every parameter is by reference: a report may put a new object in its place
// (GetRptList hands back the result set in m_Rs, BuiltRptTitleObject replaces
// dctTitle with the filter-summary lines).
//
// IReportFilter is declared for filter forms; no form implements it and no
// code calls it.
#include <cstdint>

#include "platform/com/object.h"
#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"

namespace rpt {

class Bar;   // the modal progress window's facade (report_framework/bar.h)

class IQueryReport : public virtual com::Object {
public:
    // Stores the report's title settings under "RptTitleObject" in dctResult
    // and sets dctTitle to the filter-summary lines.
    virtual void BuiltRptTitleObject(com::Ptr<trellis::Dictionary>& dctResult, com::Ptr<trellis::Vector>& dctTitle,
                                     com::Ptr<trellis::Dictionary>& dctProperty) = 0;
    // Runs inside the progress window: fills m_header, puts the result set
    // into m_Rs, sets m_Result "OK"/"Error", and always ends with
    // m_ProgBar->Unload(), on success and on failure.
    virtual com::Variant GetRptList(com::Ptr<trellis::Vector>& m_header, com::Ptr<Bar>& m_ProgBar,
                                    com::Variant& m_Rs, com::Ptr<trellis::Dictionary>& m_Result) = 0;
    // Item-by-item reports build their item list here (rows "FItemID",
    // "FNumber", "FName") and select the first item; m_ProgBar may be empty.
    // Other reports keep the empty body.
    virtual com::Variant GetReportData(com::Ptr<Bar>& m_ProgBar, com::Variant& m_RsItem,
                                       com::Ptr<trellis::Dictionary>& m_Result) {
        (void)m_ProgBar; (void)m_RsItem; (void)m_Result;
        return {};
    }
    // Writes the report's display properties into m_Property.
    virtual com::Variant SetRptProperty(com::Ptr<trellis::Dictionary>& m_Property) = 0;
    // The filter dictionary itself, never a copy: the caller writes "RptID"
    // into the same object after handing it over.
    virtual com::Ptr<trellis::Dictionary> Filter() = 0;
    virtual void Filter(const com::Ptr<trellis::Dictionary>& filter) = 0;
    // The report's own record set of the last run (Nothing when it keeps none).
    virtual com::Variant rs() { return com::Variant::Nothing(); }
    // The item list of an item-by-item report (Nothing for the others).
    virtual com::Variant RsItem() { return com::Variant::Nothing(); }
    // The item shown; the next GetRptList shows the item written here.
    virtual int32_t ItemID() { return 0; }
    virtual void ItemID(int32_t id) { (void)id; }
};

class IReportFilter : public virtual com::Object {
public:
    virtual bool CheckFilter() = 0;
    virtual void InitControls() = 0;
};

}  // namespace rpt
