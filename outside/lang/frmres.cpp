// The form-resource loader FrmResLoader (QELFrmRes, TEVFrmRes): puts the
// captions of a form and its controls into the wanted language. The
// built-in language leaves the form as it is; another language takes its
// texts from the resource file of the group and language.
#include <memory>
#include <vector>

#include "outside/common/resources.h"
#include "platform/com/component.h"
#include "platform/trellis/dictionary.h"
#include "platform/vb/error.h"

#ifndef FRMRES_COMPONENT
#define FRMRES_COMPONENT "QELFrmRes"
#endif

using com::Args;
using com::Variant;

namespace {

// The list of texts a load gave: LBound, UBound and the items by index.
class TextList : public com::Object {
    COM_DECLARE_MEMBERS(TextList)
public:
    std::vector<std::string> items;
};

const com::Members* TextList::GetMembers() const {
    static const com::Members m = com::MakeMembers<TextList>({
        {"Item", com::PropGet | com::Default,
         [](TextList& l, Args& a) -> Variant {
             int32_t i = a[0].ToLong();
             if (i < 0 || size_t(i) >= l.items.size()) vb::Raise(vb::errSubscript, FRMRES_COMPONENT ".FrmResLoader");
             return l.items[size_t(i)];
         }},
        {"LBound", com::PropGet, [](TextList&, Args&) -> Variant { return 0; }},
        {"UBound", com::PropGet, [](TextList& l, Args&) -> Variant { return int(l.items.size()) - 1; }},
        {"Count", com::PropGet, [](TextList& l, Args&) -> Variant { return int(l.items.size()); }},
    });
    return &m;
}

class FrmResLoader : public com::Object {
    COM_DECLARE_MEMBERS(FrmResLoader)
public:
    // Translates the Caption of obj when the table has it; notes what it set.
    static void Translate(const Variant& obj, const outside::ResourceTable& table, TextList& done) {
        if (!obj.IsObject() || obj.IsNothing() || !obj.RawObject()->HasMember("Caption")) return;
        std::string caption = com::Get(obj, "Caption").Str();
        if (const std::string* t = table.Find(caption)) {
            com::Let(obj, "Caption", *t);
            done.items.push_back(*t);
        }
    }

    com::Ptr<TextList> LoadFrmResStrings(const Variant& form, const std::string& language, const std::string& dir,
                                         const std::string& group) {
        auto list = com::New<TextList>();
        if (outside::IsBuiltinLanguage(language)) return list;
        auto table = outside::ResourceTable::Load(outside::ResourceFile(dir, group, language));
        Translate(form, *table, *list);
        if (form.IsObject() && !form.IsNothing() && form.RawObject()->HasMember("Controls"))
            for (const Variant& c : com::Get(form, "Controls").RawObject()->Enumerate()) Translate(c, *table, *list);
        return list;
    }
};

const com::Members* FrmResLoader::GetMembers() const {
    static const com::Members m = com::MakeMembers<FrmResLoader>({
        // LoadFrmResStrings(form, language, folder, group [, options])
        {"LoadFrmResStrings", com::Method,
         [](FrmResLoader& l, Args& a) -> Variant {
             return l.LoadFrmResStrings(a[0], a.Opt(1, "").ToString(), a.Opt(2, "").ToString(),
                                        a.Opt(3, "M8Base").ToString());
         }},
        // The font of the language's texts: the Chinese font the forms are
        // designed with ("Font.Name", and "Font.Charset" 134, GB2312).
        {"GetM8FontProps", com::Method,
         [](FrmResLoader&, Args&) -> Variant {
             auto d = trellis::Dictionary::New();
             d->Set("Font.Name", "宋体");
             d->Set("Font.Charset", 134);
             return d;
         }},
        // SetFrmFont(form, language): gives the form that font.
        {"SetFrmFont", com::Method,
         [](FrmResLoader&, Args& a) -> Variant {
             const Variant& form = a[0];
             if (form.IsObject() && !form.IsNothing() && form.RawObject()->HasMember("FontName"))
                 com::Let(form, "FontName", "宋体");
             return Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT(FRMRES_COMPONENT, {"FrmResLoader", com::Create<FrmResLoader>})
