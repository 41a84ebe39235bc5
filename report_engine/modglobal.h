#pragma once
// modGlobal: the state every class and dialog of the engine shares during a
// report run (the data connection, the definition connection and the report
// type) and the small data helpers they all use.
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/vb/error.h"

namespace trellis { class Dictionary; }

namespace eng {

using com::Variant;

// Engine state, one set for the process (the engine runs on the one UI
// thread). The connections are held as values: plug-ins and look-ups may
// hand back any object.
Variant& SqlConn();
Variant& LocDBConn();
int32_t& FRepType();

// A connection value that holds no object.
bool NoObject(const Variant& v);

Variant NullToValue(const Variant& v, const Variant& def = Variant(std::string()));
// The item of a text split at every sep; "" past the last item.
std::string SplitItem(std::string_view text, std::string_view sep, int index);
// A text literal: apostrophes doubled.
std::string Quote(std::string_view text);
// An information box titled "Orvane提示".
void ShowMsg(const std::string& text);
// "错误编号:" number ",错误描述:" description.
std::string ErrorMessage(const vb::Error& e);

// Record sets on the definition and on the data connection.
Variant OpenRecordset(const std::string& sql);
Variant OpenDataRecordset(const std::string& sql);
// The first field of the first row ("" for none or Null); errors shown plainly.
std::string GetFirstValue(const std::string& sql, const Variant& conn);
// The current row as trimmed texts, or Nothing at the end.
Variant RecordToDict(const Variant& rs);
// Field value of the current row by name or position.
Variant FieldValue(const Variant& rs, const Variant& field);
bool AtEof(const Variant& rs);
// Adds a missing column (Varchar(200) null) to a definition table.
void EnsureColumn(const Variant& conn, const std::string& table, const std::string& column);
// The condition dialog's item look-up: the outside look-up with the key and
// both connections; "" when nothing was chosen or it failed.
std::string LookUpItem(const std::string& key);

// The SQL text of a report: every T_RepSql row of the key, in FIndex order,
// joined. found tells whether the key has any row.
std::string ReportSqlText(const std::string& key, bool* found = nullptr);

}  // namespace eng
