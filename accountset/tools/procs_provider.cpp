// The account set's stored procedures as a procedure provider: the data
// access layer loads this library from the program folder when a procedure
// is first called, as the server would have held them.
#include "accountset/accountset.h"

extern "C" __attribute__((visibility("default"))) void QelRegisterProcedures() {
    accountset::RegisterProcedures();
}
