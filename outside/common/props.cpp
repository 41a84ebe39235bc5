#include "outside/common/props.h"

#include <charconv>

#include "platform/ado/ado.h"
#include "platform/com/names.h"
#include "platform/vb/error.h"

namespace outside {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// One item; braces when the value would otherwise end early.
void AppendItem(std::string& out, std::string_view key, std::string_view value) {
    const bool braced = value.find(';') != std::string_view::npos || (!value.empty() && value.front() == '{');
    if (braced && value.find('}') != std::string_view::npos)
        vb::Raise(vb::errInvalidProcedureCall, "QELLogin",
                  "属性串的值不能同时包含“;”和“}”：" + std::string(key));
    out += key;
    out += '=';
    if (braced) out += '{';
    out += value;
    if (braced) out += '}';
    out += ';';
}

bool IsProductItem(std::string_view key) {
    return com::SameName(key, "ProductID") || com::SameName(key, "ProductVersion");
}

}  // namespace

std::string BuildPropsString(const LoginProps& p) {
    if (p.connection.find('}') != std::string::npos)
        vb::Raise(vb::errInvalidProcedureCall, "QELLogin", "账套连接串不能包含“}”：" + p.connection);
    std::string s = "ConnectString={" + p.connection + "};";
    AppendItem(s, "UserName", p.userName);
    AppendItem(s, "UserID", std::to_string(p.userID));
    AppendItem(s, "DBMS Name", ado::DbmsName(p.connection));
    AppendItem(s, "AcctType", p.acctType);
    AppendItem(s, "SetupType", p.setupType);
    AppendItem(s, "SubID", p.subID);
    AppendItem(s, "UUID", p.uuid);
    AppendItem(s, "ProductID", p.productID);
    return s;
}

namespace {

// Hands each item to take(key, value) in turn until it answers false.
template <class Take>
void WalkProps(std::string_view props, Take&& take) {
    std::string_view rest = props;
    while (!rest.empty()) {
        size_t eq = rest.find('=');
        size_t semi = rest.find(';');
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // An item without "=": no value; skip it.
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
            continue;
        }
        const std::string_view key = TrimBlanks(rest.substr(0, eq));
        rest.remove_prefix(eq + 1);
        std::string_view v = TrimBlanks(rest);
        std::string_view value;
        if (!v.empty() && v.front() == '{') {
            size_t close = v.find('}');
            if (close == std::string_view::npos) {
                value = v.substr(1);
                rest = {};
            } else {
                value = v.substr(1, close - 1);
                std::string_view after = v.substr(close + 1);
                size_t next = after.find(';');
                rest = next == std::string_view::npos ? std::string_view{} : after.substr(next + 1);
            }
        } else {
            semi = rest.find(';');
            value = TrimBlanks(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        }
        if (!key.empty() && !take(key, value)) return;
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseProps(std::string_view props) {
    std::vector<std::pair<std::string, std::string>> items;
    WalkProps(props, [&items](std::string_view key, std::string_view value) {
        items.emplace_back(key, value);
        return true;
    });
    return items;
}

// (Read on every call of a report's data server: the items after the one
// asked for are not read.)
std::string PropItem(std::string_view props, std::string_view key) {
    std::string found;
    WalkProps(props, [&](std::string_view k, std::string_view value) {
        if (!com::SameName(k, key)) return true;
        found = value;
        return false;
    });
    return found;
}

std::string ConnectionText(std::string_view props) {
    size_t open = props.find('{');
    if (open == std::string_view::npos) return {};
    size_t close = props.find('}', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(props.substr(open + 1, close - open - 1));
}

int32_t PropsUserID(std::string_view props) {
    std::string v = PropItem(props, "UserID");
    int32_t id = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), id);
    if (ec != std::errc() || ptr != v.data() + v.size()) return 0;
    return id;
}

std::string ContextText(std::string_view props) {
    std::string out;
    for (auto& [k, v] : ParseProps(props)) {
        if (IsProductItem(k)) continue;
        if (!out.empty()) out += ';';
        if (com::SameName(k, "ConnectString") || v.find(';') != std::string::npos)
            out += k + "={" + v + "}";
        else
            out += k + "=" + v;
    }
    return out;
}

}  // namespace outside
