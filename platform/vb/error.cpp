#include "platform/vb/error.h"

#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

namespace vb {

Error::Error(int32_t number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

void Raise(int32_t number, std::string source, std::string description) {
    if (description.empty()) description = ErrorText(number);
    throw Error(number, std::move(source), std::move(description));
}

std::string ErrorText(int32_t number) {
    switch (number) {
    case 0: return {};
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 16: return "Expression too complex";
    case 17: return "Can't perform requested operation";
    case 18: return "User interrupt occurred";
    case 20: return "Resume without error";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 47: return "Too many DLL application clients";
    case 48: return "Error in loading DLL";
    case 49: return "Bad DLL calling convention";
    case 51: return "Internal error";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 59: return "Bad record length";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 74: return "Can't rename with different drive";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 92: return "For loop not initialized";
    case 93: return "Invalid pattern string";
    case 94: return "Invalid use of Null";
    case 380: return "Invalid property value";
    case 381: return "Invalid property array index";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 430: return "Class does not support Automation or does not support expected interface";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 445: return "Object doesn't support this action";
    case 446: return "Object doesn't support named arguments";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Property let procedure not defined and property get procedure did not return an object";
    case 457: return "This key is already associated with an element of this collection";
    case 458: return "Variable uses an Automation type not supported in Visual Basic";
    case 462: return "The remote server machine does not exist or is unavailable";
    default: return "Application-defined or object-defined error";
    }
}

Error CaughtError() {
    try {
        throw;
    } catch (const Error& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return Error(errOutOfMemory, {}, ErrorText(errOutOfMemory));
    } catch (const std::filesystem::filesystem_error& e) {
        return Error(75, {}, e.what());
    } catch (const std::out_of_range& e) {
        return Error(errSubscript, {}, e.what());
    } catch (const std::overflow_error& e) {
        return Error(errOverflow, {}, e.what());
    } catch (const std::range_error& e) {
        return Error(errOverflow, {}, e.what());
    } catch (const std::invalid_argument& e) {
        return Error(errInvalidProcedureCall, {}, e.what());
    } catch (const std::domain_error& e) {
        return Error(errInvalidProcedureCall, {}, e.what());
    } catch (const std::exception& e) {
        // A failure from below the runtime reaches the routine as an automation error.
        std::string text = e.what();
        return Error(440, {}, text.empty() ? ErrorText(440) : text);
    } catch (...) {
        return Error(440, {}, ErrorText(440));
    }
}

bool StepRunner::Step(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (...) {
        err_.last = CaughtError();
        return false;
    }
}

Error TryRun(const std::function<void()>& body) {
    try {
        body();
        return Error();
    } catch (...) {
        return CaughtError();
    }
}

}  // namespace vb
