#include "about/about.h"

#include "about/frmabouttev.h"

namespace about {

using com::Args;
using com::Variant;

void About::Show(const Variant& obj) {
    auto form = com::New<frmAboutTEV>();
    if (obj.IsObject() && !obj.IsNothing()) form->ThisApp = obj;
    form->Show(ui::vbModal);
    form->Unload();
}

const com::Members* About::GetMembers() const {
    static const com::Members m = com::MakeMembers<About>({
        {"Show", com::Method,
         [](About& a, Args& args) -> Variant {
             a.Show(args.Opt(0, Variant::Nothing()));
             return Variant();
         }},
        {"ShowDWAbout", com::Method, [](About&, Args&) -> Variant { return Variant(); }},
    });
    return &m;
}

}  // namespace about
