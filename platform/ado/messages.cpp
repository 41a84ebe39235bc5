// The errors the data-access objects raise in common.
#include "platform/ado/messages.h"

#include <string>

#include "platform/ado/constants.h"
#include "platform/vb/error.h"

namespace ado::detail {

void RaiseClosed(const char* source) {
    vb::Raise(adErrObjectClosed, source, "Operation is not allowed when the object is closed.");
}

void RaiseOpen(const char* source) {
    vb::Raise(adErrObjectOpen, source, "Operation is not allowed when the object is open.");
}

void RaiseItemNotFound(const char* source) {
    vb::Raise(adErrItemNotFound, source,
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

void RaiseNoConnection(const char* source) {
    vb::Raise(adErrInvalidConnection, source,
              "The connection cannot be used to perform this operation. It is either closed or invalid in this "
              "context.");
}

void RaiseNoCurrentRecord(const char* source) {
    vb::Raise(adErrNoCurrentRecord, source,
              "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
              "current record.");
}

void RaiseInvalidArgument(const char* source, std::string_view what) {
    vb::Raise(adErrInvalidArgument, source,
              "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another (" +
                  std::string(what) + ").");
}

}  // namespace ado::detail
