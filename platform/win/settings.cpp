#include "platform/win/settings.h"

#include "platform/vb/error.h"
#include "platform/win/registry.h"

namespace win {

namespace {

std::string SectionKey(std::string_view app, std::string_view section) {
    return SettingsKey(app) + "\\" + std::string(section);
}

void Require(std::string_view part) {
    if (part.empty())
        vb::Raise(vb::errInvalidProcedureCall);
}

}  // namespace

std::string SettingsKey(std::string_view app) {
    return "Software\\VB and VBA Program Settings\\" + std::string(app);
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view setting) {
    Require(app);
    Require(section);
    Require(key);
    RegSetValue(Hive::CurrentUser, SectionKey(app, section), key, RegValue::Sz(std::string(setting)));
}

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def) {
    if (app.empty() || section.empty() || key.empty())
        return std::string(def);
    const std::optional<RegValue> v = RegQueryValue(Hive::CurrentUser, SectionKey(app, section), key);
    return v ? v->ToString() : std::string(def);
}

void DeleteSetting(std::string_view app, std::string_view section) {
    Require(app);
    Require(section);
    if (!RegDeleteKey(Hive::CurrentUser, SectionKey(app, section)))
        vb::Raise(vb::errInvalidProcedureCall);
}

void DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    Require(app);
    Require(section);
    Require(key);
    if (!RegDeleteValue(Hive::CurrentUser, SectionKey(app, section), key))
        vb::Raise(vb::errInvalidProcedureCall);
}

vb::Variant GetAllSettings(std::string_view app, std::string_view section) {
    if (app.empty() || section.empty())
        return {};
    const auto values = RegEnumValues(Hive::CurrentUser, SectionKey(app, section));
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [name, value] : values)
        if (!name.empty())
            rows.emplace_back(name, value.ToString());
    if (rows.empty())
        return {};
    vb::Array a({{0, int32_t(rows.size()) - 1}, {0, 1}});
    for (size_t i = 0; i < rows.size(); ++i) {
        a.At({int32_t(i), 0}) = vb::Variant(rows[i].first);
        a.At({int32_t(i), 1}) = vb::Variant(rows[i].second);
    }
    return vb::Variant(std::move(a));
}

}  // namespace win
