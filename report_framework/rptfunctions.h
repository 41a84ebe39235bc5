#pragma once
// Routines shared by the report classes and filter forms of a component: the
// column builder, the filter-title builder, combo helpers, the SQL runner on
// the account set and two account-set look-ups.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report_framework/records.h"

namespace rpt {

// --- Column builder ---------------------------------------------------------
// Makes list the current column list (the same object); null empties it. A
// report calls it with its Header before its AddColumn calls and with null
// after them.
void SetColumns(const VectorPtr& list);
// Appends a ColumnRecord to the current column list (to a list of its own,
// which reaches no report, when none is set). "FForceHide" is True when the
// edition mask does not admit the running edition (mask AND AppType <> AppType).
void AddColumn(const std::string& caption, const std::string& headSecond, const std::string& colType,
               const std::string& colName, bool visible, int16_t mask);
// Appends a column record a component builds itself (its own variant of the
// ColumnRecord) to the current column list, as AddColumn does.
void AppendColumnRecord(const DictPtr& record);

// --- Filter-title builder -----------------------------------------------------
// The filter-summary lines of a report ("仓库编码从[01]到[05]", "收银员编码[全部]" ...)
// for its filter; sets "ShowInPreview" 1 in the property dictionary, making
// one when prop is null. For report 10414 the filter's item and stock number
// ranges are emptied first.
VectorPtr BuildFilterHeader(const DictPtr& filter, DictPtr& prop);
// Appends one line for the first of beginKeys and of endKeys that the filter
// holds, when the edition mask admits the running edition: the range form
// (range True) or the single form ("[" first "|" part of the begin value "]").
bool AddRangeCaption(VectorPtr& lines, DictPtr& filter, int32_t index, const std::string& caption,
                     std::initializer_list<std::string_view> beginKeys,
                     std::initializer_list<std::string_view> endKeys, bool range, int16_t mask);

// --- Dates ---------------------------------------------------------------------
// 1 when the report's begin date is bounded by the account set's start date
// (the id text trimmed of spaces), else 0.
int32_t IsStartDateLimitedRpt(std::string_view rptID);
// The first date of the inventory start period, as text in the default date
// format; errors reach the caller.
std::string GetPeriodStartDate();

// --- SQL on the account set -------------------------------------------------------
// Runs sql through QELMAppConnection.AppConnection with the login property
// string and gives its record set. Every error is raised again with its number
// and description and the source "QELMAppConnection.AppConnection:Execute".
// Callers put outside values into sql quoted or as numbers.
com::Variant ExecuteSQL(const std::string& sql);
// The deepest level of non-detail items of an item class (0 when none).
int32_t GetMaxItemLevel(int32_t itemClass);

// --- Combo boxes (any combo reached by member name) -------------------------------
struct ComboRow {
    int32_t itemData;
    std::string caption;
    int32_t mask;   // AppType bits of the editions that offer the row; 7 = every edition
};
// Clears the combo, adds the rows the running edition admits with their item
// data, and selects the first row whose item data is def (else the first row).
void FillCombo(const com::Variant& combo, std::span<const ComboRow> rows, int32_t def = 0);
// The index of the first entry whose item data is value; -1 when there is
// none, the combo is empty or no combo is given.
int16_t FindComboIndex(const com::Variant& combo, int32_t value);

}  // namespace rpt
