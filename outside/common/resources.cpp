#include "outside/common/resources.h"

#include <fstream>

#include "platform/com/names.h"
#include "platform/vb/error.h"
#include "platform/win/paths.h"

namespace outside {

std::string DefaultResourceDir() { return win::ProgramDir() + "/res"; }

std::string ResourceFile(std::string_view dir, std::string_view group, std::string_view language) {
    std::string d = dir.empty() ? DefaultResourceDir() : std::string(dir);
    for (char& c : d)
        if (c == '\\') c = '/';
    if (!d.empty() && d.back() != '/') d += '/';
    return d + std::string(group) + "." + com::FoldName(language) + ".txt";
}

bool IsBuiltinLanguage(std::string_view language) { return language.empty() || com::SameName(language, "chs"); }

std::shared_ptr<const ResourceTable> ResourceTable::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) vb::Raise(vb::errFileNotFound, "M8ResLoader.Loader", "找不到语言资源文件：" + file);
    auto t = std::make_shared<ResourceTable>();
    t->file_ = file;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        t->entries_.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return t;
}

const std::string* ResourceTable::Find(std::string_view text) const {
    auto it = entries_.find(text);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace outside
