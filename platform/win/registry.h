#pragma once
// The registry: the HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// trees, each kept in one file. Key and value names match without regard to
// case and keep the spelling they were created with; the value named "" is
// the key's default value.
//
// Files: HKEY_CLASSES_ROOT in ClassesDir(), the other two in ConfigDir()
// (platform/win/paths.h). Every change re-reads the file under a lock shared
// by all processes, applies the change and replaces the file atomically, so
// concurrent writers (the build registers components in parallel) lose
// nothing and a crash never leaves a half-written file. A damaged file
// raises kErrRegistryDamaged naming the file and is never overwritten.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

enum RegType : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4 };

// Error number raised for a registry file that cannot be read.
constexpr int32_t kErrRegistryDamaged = 1015;

struct RegValue {
    RegType type = REG_SZ;
    std::string text;            // REG_SZ, REG_EXPAND_SZ
    uint32_t dword = 0;          // REG_DWORD
    std::vector<uint8_t> bytes;  // REG_BINARY

    static RegValue Sz(std::string s) { RegValue v; v.text = std::move(s); return v; }
    static RegValue ExpandSz(std::string s) { RegValue v; v.type = REG_EXPAND_SZ; v.text = std::move(s); return v; }
    static RegValue Dword(uint32_t d) { RegValue v; v.type = REG_DWORD; v.dword = d; return v; }
    static RegValue Binary(std::vector<uint8_t> b) { RegValue v; v.type = REG_BINARY; v.bytes = std::move(b); return v; }
    // The value as text: strings as they are, a DWORD in decimal, binary data
    // as its bytes.
    std::string ToString() const;
    friend bool operator==(const RegValue& a, const RegValue& b) = default;
};

// One key with its values and subkeys, as held while a hive is read or edited.
// Paths are backslash-separated and relative to the node.
class RegNode {
public:
    explicit RegNode(std::string name = {}) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    RegNode* Find(std::string_view path);
    const RegNode* Find(std::string_view path) const;
    RegNode& Create(std::string_view path);       // creates the missing keys
    bool Remove(std::string_view path);           // the key and all below it

    const RegValue* Value(std::string_view name) const;
    void SetValue(std::string_view name, RegValue v);
    bool DeleteValue(std::string_view name);

    std::vector<std::string> SubKeys() const;     // in creation order
    const std::vector<std::pair<std::string, RegValue>>& Values() const { return values_; }
    const std::vector<std::unique_ptr<RegNode>>& Children() const { return children_; }

private:
    RegNode* Child(std::string_view name) const;
    std::string name_;
    std::vector<std::pair<std::string, RegValue>> values_;
    std::vector<std::unique_ptr<RegNode>> children_;
};

// The file a hive is kept in.
std::string HiveFile(Hive hive);

// Reads a hive as it is in its file now (kept in memory while the file does
// not change).
void RegRead(Hive hive, const std::function<void(const RegNode& root)>& read);
// Changes a hive as one step: the edit sees the latest file and its result is
// written before another process may change the hive. An edit that raises
// changes nothing.
void RegEdit(Hive hive, const std::function<void(RegNode& root)>& edit);

bool RegKeyExists(Hive hive, std::string_view path);                          // RegOpenKey
void RegCreateKey(Hive hive, std::string_view path);
std::optional<RegValue> RegQueryValue(Hive hive, std::string_view path, std::string_view name);
void RegSetValue(Hive hive, std::string_view path, std::string_view name, RegValue value);  // creates the key
bool RegDeleteKey(Hive hive, std::string_view path);                          // with its subkeys
bool RegDeleteValue(Hive hive, std::string_view path, std::string_view name);
std::vector<std::string> RegEnumKeys(Hive hive, std::string_view path);
std::vector<std::pair<std::string, RegValue>> RegEnumValues(Hive hive, std::string_view path);

// Splits a full key path such as "HKEY_LOCAL_MACHINE\SOFTWARE\Orvane" (or
// with HKLM, HKCU, HKCR) into its hive and the path below it.
bool ParseRegPath(std::string_view full, Hive& hive, std::string& path);

}  // namespace win
