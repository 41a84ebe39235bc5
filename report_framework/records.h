#pragma once
// The records that a report run passes around, each a Trellis dictionary (or
// a vector of them). Keys of a dictionary match without regard to case, which
// the filters rely on: forms write "eStock" where the drill-down reads
// "EStock".
//   FilterDict      the filter of one run (range keys "B..."/"E...", "RptID", "OK", "OpenNew", "BranchID")
//   ResultDict      the status of a filter step or a run: "OK", "Error", "OpenNew", "RptTitleObject"
//   PropertyDict    the report's display properties ("DetailRptID", "TitleBranchName", "ShowInPreview" ...)
//   ColumnRecord    one report column (keys below, in this order)
//   TitleLineRecord one filter-summary line: "FIndex", "FCaption"
#include <cstdint>
#include <string>

#include "platform/trellis/dictionary.h"
#include "platform/trellis/vector.h"

namespace rpt {

using DictPtr = com::Ptr<trellis::Dictionary>;
using VectorPtr = com::Ptr<trellis::Vector>;

// A ResultDict as Application and ReportFilter start it: "OK" False, "Error" "".
DictPtr NewResultDict();

// A ColumnRecord: "FColCaption", "FHeadSecond", "FColType", "FColName",
// "FVisible" (16-bit 1 or 0), "FForceHide".
DictPtr NewColumnRecord(const std::string& caption, const std::string& headSecond, const std::string& colType,
                        const std::string& colName, bool visible, bool forceHide);

// A TitleLineRecord: "FIndex" (the line's position from 0) and "FCaption".
DictPtr NewTitleLine(int32_t index, const com::Variant& caption);

// The dictionary (or vector) held by a Variant; Nothing, Empty and objects
// of other classes give null.
DictPtr AsDict(const com::Variant& v);
VectorPtr AsVector(const com::Variant& v);

}  // namespace rpt
