/*
 * Builds the keyed dictionaries that a run hands around, each call filling a fresh object so that
 * no two records share state, and turns a Variant back into a typed pointer by asking the held
 * object for that class.
 */
#include "report_framework/records.h"

namespace rpt {

DictPtr NewResultDict() {
    DictPtr d = trellis::Dictionary::New();
    d->Set("OK", false);
    d->Set("Error", "");
    return d;
}

DictPtr NewColumnRecord(const std::string& caption, const std::string& headSecond, const std::string& colType,
                        const std::string& colName, bool visible, bool forceHide) {
    DictPtr d = trellis::Dictionary::New();
    d->Set("FColCaption", caption);
    d->Set("FHeadSecond", headSecond);
    d->Set("FColType", colType);
    d->Set("FColName", colName);
    // Stored as a 16-bit number, unlike FForceHide below, which goes in as a Boolean.
    d->Set("FVisible", com::Variant::Integer(visible ? 1 : 0));
    d->Set("FForceHide", forceHide);
    return d;
}

DictPtr NewTitleLine(int32_t index, const com::Variant& caption) {
    DictPtr d = trellis::Dictionary::New();
    d->Set("FIndex", com::Variant::Long(index));
    d->Set("FCaption", caption);
    return d;
}

DictPtr AsDict(const com::Variant& v) { return com::QueryInterface<trellis::Dictionary>(v); }
VectorPtr AsVector(const com::Variant& v) { return com::QueryInterface<trellis::Vector>(v); }

}  // namespace rpt
