#pragma once
// The string resources of the maker's loaders: one file per resource group
// and language, "<folder>/<group>.<language>.txt", each line a built-in text,
// a tab and its translation (blank lines and lines beginning with "#" are
// skipped). Chinese ("chs") is the built-in language and needs no file.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace outside {

// The folder the loaders look in when they are given none: "res" in the
// program folder.
std::string DefaultResourceDir();
std::string ResourceFile(std::string_view dir, std::string_view group, std::string_view language);
// True for the built-in language (also for an empty code).
bool IsBuiltinLanguage(std::string_view language);

// One loaded resource file.
class ResourceTable {
public:
    // Reads the file; raises 53 naming it when it cannot be read.
    static std::shared_ptr<const ResourceTable> Load(const std::string& file);
    // The translation, or nullptr when the file has none.
    const std::string* Find(std::string_view text) const;
    const std::string& File() const { return file_; }
private:
    std::string file_;
    std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace outside
