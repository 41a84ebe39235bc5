// QELErrReport.Reporter: the platform's error reporter. Shows an error that
// a component hands over through the message-box helper's error display, so
// that no failure goes unseen.
#include "platform/com/component.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"

namespace {

class Reporter : public com::Object {
    COM_DECLARE_MEMBERS(Reporter)
};

const com::Members* Reporter::GetMembers() const {
    static const com::Members m = com::MakeMembers<Reporter>({
        // ShowError(number, source, description)
        {"ShowError", com::Method,
         [](Reporter&, com::Args& a) -> com::Variant {
             ui::MessageHelper::ShowError(
                 vb::Error(a[0].ToLong(), a.Opt(1, "").ToString(), a.Opt(2, "").ToString()), "Orvane提示");
             return com::Variant();
         }},
    });
    return &m;
}

}  // namespace

QEL_COMPONENT("QELErrReport", {"Reporter", com::Create<Reporter>})
