#include "platform/trellis/helpers.h"

#include "platform/vb/error.h"
#include "platform/win/registry.h"
#include "platform/win/settings.h"

namespace trellis {

namespace {

void Split(std::string_view keyPath, win::Hive& hive, std::string& path) {
    if (!win::ParseRegPath(keyPath, hive, path))
        vb::Raise(vb::errInvalidProcedureCall, "Trellis", "Not a registry key path: " + std::string(keyPath));
}

}  // namespace

void RegWriteValue(std::string_view keyPath, std::string_view name, const Variant& value) {
    win::Hive hive;
    std::string path;
    Split(keyPath, hive, path);
    const bool whole = value.Type() == vb::vbInteger || value.Type() == vb::vbLong || value.Type() == vb::vbByte;
    win::RegSetValue(hive, path, name,
                     whole ? win::RegValue::Dword(uint32_t(value.ToLong())) : win::RegValue::Sz(value.Str()));
}

Variant RegReadValue(std::string_view keyPath, std::string_view name, const Variant& def) {
    win::Hive hive;
    std::string path;
    Split(keyPath, hive, path);
    auto v = win::RegQueryValue(hive, path, name);
    if (!v) return def;
    if (v->type == win::REG_DWORD) return Variant::Long(int32_t(v->dword));
    return Variant(v->ToString());
}

void SaveSetting(std::string_view app, std::string_view section, std::string_view key, const Variant& value) {
    win::SaveSetting(app, section, key, value.ToString());
}

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key, std::string_view def) {
    return win::GetSetting(app, section, key, def);
}

Variant ValueOrDefault(const Variant& value, const Variant& def) {
    return value.IsNull() || value.IsEmpty() || value.IsMissing() ? def : value;
}

std::string FormatTemplate(std::string_view tpl, const std::vector<Variant>& values) {
    // The value a "%" at pos names, and how many digits name it: the longest
    // run of digits that names a value ("%12" with three values is %1 and "2").
    auto named = [&](size_t pos, size_t& digits) -> const Variant* {
        size_t end = pos + 1;
        while (end < tpl.size() && end - pos <= 9 && tpl[end] >= '0' && tpl[end] <= '9') ++end;
        for (digits = end - pos - 1; digits > 0; --digits) {
            const size_t n = std::stoul(std::string(tpl.substr(pos + 1, digits)));
            if (n >= 1 && n <= values.size()) return &values[n - 1];
        }
        return nullptr;
    };
    std::string out;
    out.reserve(tpl.size());
    for (size_t i = 0; i < tpl.size();) {
        size_t digits = 0;
        const Variant* v = tpl[i] == '%' ? named(i, digits) : nullptr;
        if (v) {
            out += v->Str();
            i += 1 + digits;
        } else {
            out += tpl[i++];
        }
    }
    return out;
}

}  // namespace trellis
