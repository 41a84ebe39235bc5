// QELLangInfo: the language of the user interface. The product is built with
// Chinese texts only, so the current language is simplified Chinese.
#include "platform/com/component.h"

namespace {

class LangInfo : public com::Object {
    COM_DECLARE_MEMBERS(LangInfo)
};

const com::Members* LangInfo::GetMembers() const {
    static const com::Members m = com::MakeMembers<LangInfo>({
        {"CurrentLanguage", com::PropGet, [](LangInfo&, com::Args&) -> com::Variant { return "chs"; }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELLangInfo", {"LangInfo", com::Create<LangInfo>})
