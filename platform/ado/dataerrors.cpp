#include "platform/ado/dataerrors.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/win/paths.h"

namespace ado {

namespace {

constexpr std::string_view kHidden = "******";

bool StartsItem(std::string_view text, size_t at) {
    if (at == 0) return true;
    const char c = text[at - 1];
    return c == ';' || c == ' ' || c == '\t' || c == '{' || c == '"' || c == '\'' || c == '\n' || c == ':';
}

bool SameLetters(std::string_view text, size_t at, std::string_view key) {
    if (text.size() - at < key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != key[i]) return false;
    return true;
}

}  // namespace

std::string MaskPasswords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t valueAt = std::string_view::npos;
        if (StartsItem(text, i))
            for (std::string_view key : {std::string_view("password="), std::string_view("pwd=")})
                if (SameLetters(text, i, key)) {
                    valueAt = i + key.size();
                    break;
                }
        if (valueAt == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        out.append(text.substr(i, valueAt - i));
        size_t end = text.find_first_of(";}\r\n", valueAt);
        if (end == std::string_view::npos) end = text.size();
        if (end > valueAt) out += kHidden;
        i = end;
    }
    return out;
}

std::string ErrorLogPath() { return win::DataDir() + "/QELError.log"; }

void LogDataError(const std::string& file, const std::string& message, const std::string& statement) {
    // The log is a help for whoever looks into a failure: writing it never
    // becomes a failure of its own.
    std::error_code ec;
    std::filesystem::create_directories(win::DataDir(), ec);
    std::ofstream log(ErrorLogPath(), std::ios::app);
    if (!log) return;
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    log << when << "  " << MaskPasswords(file) << "\n  " << MaskPasswords(message) << "\n";
    if (!statement.empty()) log << "  SQL: " << MaskPasswords(statement) << "\n";
}

}  // namespace ado
