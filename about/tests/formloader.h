#pragma once
// The form-resource loader of the test program: the about component keeps
// the first loader it creates for its whole life, so every test of this
// program shares one recording fake, served before the first window loads.
#include "console/tests/fakes.h"

namespace about::test {

inline com::Ptr<console::test::FakeObject> FormLoader() {
    static com::Ptr<console::test::FakeObject> fake = [] {
        auto f = console::test::Serve("QELFrmRes.FrmResLoader");
        auto empty = com::New<console::test::FakeObject>("List");
        empty->Returns("LBound", com::Variant::Long(0)).Returns("UBound", com::Variant::Long(-1));
        f->On("LoadFrmResStrings", [empty](com::Args&) { return com::Variant(com::Ptr<com::Object>(empty)); });
        return f;
    }();
    return fake;
}

}  // namespace about::test
