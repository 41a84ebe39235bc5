/*
 * Gives the host a scriptable object that runs the maintenance dialog. Edition, import kind, host
 * frame and connection text go into the shared State(), while only the change flag stays in the
 * object, so the host sets the properties first, calls Import and then reads HasChanged.
 */
#include "report_import/clsmain.h"

#include "report_import/frmadd.h"
#include "report_import/modbasic.h"

namespace report_import {

using com::Args;
using com::Variant;

// An import kind left by an earlier object is cleared; the edition and host frame in State() stay
// as they are.
clsMain::clsMain() { State().whichImport = 0; }

int16_t clsMain::Version() const { return State().edition; }
void clsMain::Version(int16_t v) { State().edition = v; }
int16_t clsMain::WhichImport() const { return State().whichImport; }
void clsMain::WhichImport(int16_t v) { State().whichImport = v; }
void clsMain::PlatFrame(const Variant& frame) { State().hostFrame = frame; }

void clsMain::Import(const std::string& strSqlConn, const std::string&) {
    State().connText = strSqlConn;
    auto form = com::New<frmAdd>();
    form->Show(ui::vbModal);
    // Show is modal and returns once the dialog is closed or hidden. The flag is fetched before
    // Unload, while the form still has its values.
    hasChanged_ = form->HasChanged();
    if (form->IsLoaded()) form->Unload();
}

const com::Members* clsMain::GetMembers() const {
    static const com::Members m = com::MakeMembers<clsMain>({
        {"Version", com::PropGet | com::PropLet,
         [](clsMain& c, Args& a) -> Variant {
             // One handler serves both reading and assignment: an argument is present only when
             // the host assigns.
             if (a.size() > 0) {
                 c.Version(a.Value().ToInteger());
                 return Variant();
             }
             return Variant::Integer(c.Version());
         }},
        {"WhichImport", com::PropGet | com::PropLet,
         [](clsMain& c, Args& a) -> Variant {
             if (a.size() > 0) {
                 c.WhichImport(a.Value().ToInteger());
                 return Variant();
             }
             return Variant::Integer(c.WhichImport());
         }},
        {"HasChanged", com::PropGet, [](clsMain& c, Args&) -> Variant { return Variant(c.HasChanged()); }},
        {"PlatFrame", com::PropSet,
         [](clsMain& c, Args& a) -> Variant {
             c.PlatFrame(a.Value());
             return Variant();
         }},
        {"Import", com::Method,
         [](clsMain& c, Args& a) -> Variant {
             // The second argument may be left out by the host and then arrives as an empty text.
             c.Import(a[0].ToString(), a.Opt(1, Variant("")).ToString());
             return Variant();
         }},
    });
    return &m;
}

}  // namespace report_import
