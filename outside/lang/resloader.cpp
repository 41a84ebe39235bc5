// M8ResLoader: the string-resource loader. The built-in language needs no
// translation; for another language the loader reads the resource file of
// its group and language and raises when it holds no translation, so the
// caller keeps its own text.
#include <memory>

#include "outside/common/resources.h"
#include "platform/com/component.h"
#include "platform/vb/error.h"

using com::Args;
using com::Variant;

namespace {

class Loader : public com::Object {
    COM_DECLARE_MEMBERS(Loader)
public:
    std::string dir, baseName, language;

    std::string Load(const std::string& text) {
        if (outside::IsBuiltinLanguage(language)) return text;
        if (!table_) table_ = outside::ResourceTable::Load(outside::ResourceFile(dir, baseName, language));
        if (const std::string* t = table_->Find(text)) return *t;
        vb::Raise(vb::errInvalidProcedureCall, "M8ResLoader.Loader",
                  "资源文件中没有此文本的译文：" + text + " (" + table_->File() + ")");
    }
    // A changed setting takes effect with the next text.
    void Reset() { table_.reset(); }

private:
    std::shared_ptr<const outside::ResourceTable> table_;
};

Variant Setting(Loader& l, Args& a, std::string& field) {
    if (a.size() == 0) return field;
    field = a.Value().ToString();
    l.Reset();
    return Variant();
}

const com::Members* Loader::GetMembers() const {
    static const com::Members m = com::MakeMembers<Loader>({
        {"ResDirectory", com::PropGet | com::PropLet, [](Loader& l, Args& a) { return Setting(l, a, l.dir); }},
        {"ResFileBaseName", com::PropGet | com::PropLet,
         [](Loader& l, Args& a) { return Setting(l, a, l.baseName); }},
        {"LanguageID", com::PropGet | com::PropLet, [](Loader& l, Args& a) { return Setting(l, a, l.language); }},
        {"LoadString", com::Method, [](Loader& l, Args& a) -> Variant { return l.Load(a[0].ToString()); }},
        {"LoadString2", com::Method, [](Loader& l, Args& a) -> Variant { return l.Load(a[0].ToString()); }},
        {"Unload", com::Method,
         [](Loader& l, Args&) -> Variant {
             l.Reset();
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("M8ResLoader", {"Loader", com::Create<Loader>})
