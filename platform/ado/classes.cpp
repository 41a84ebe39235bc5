// The data-access classes, served in process by their ProgIDs.
#include "platform/ado/ado.h"
#include "platform/com/factory.h"

namespace ado {

namespace {

template <class T>
void Serve(const char* progid) {
    com::RegisterClass(progid, [] { return com::Ptr<com::Object>(new T()); });
}

[[maybe_unused]] const bool registered = [] {
    Serve<Connection>("ADODB.Connection");
    Serve<Recordset>("ADODB.Recordset");
    Serve<Command>("ADODB.Command");
    Serve<Parameter>("ADODB.Parameter");
    return true;
}();

}  // namespace

}  // namespace ado
