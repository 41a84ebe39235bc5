#pragma once
// VB's error model: an error carries its number, source and description, and
// re-raising keeps all three. The Err object of a routine is an Error value.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace vb {

class Error : public std::exception {
public:
    Error() = default;
    Error(int32_t number, std::string source, std::string description);
    int32_t Number() const { return number_; }
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }
    void SetSource(std::string s) { source_ = std::move(s); }
    void SetDescription(std::string d) { description_ = std::move(d); }
    const char* what() const noexcept override { return description_.c_str(); }
private:
    int32_t number_ = 0;
    std::string source_;
    std::string description_;
};

// Err.Raise: the description defaults to VB's text for the number.
[[noreturn]] void Raise(int32_t number, std::string source = {}, std::string description = {});
// VB's own message for a run-time error number ("Type mismatch" for 13 ...).
std::string ErrorText(int32_t number);

// Common run-time errors.
enum : int32_t {
    errInvalidProcedureCall = 5, errOverflow = 6, errOutOfMemory = 7, errSubscript = 9,
    errDivisionByZero = 11, errTypeMismatch = 13, errFileNotFound = 53,
    errObjectRequired = 424, errCantCreateObject = 429, errNoSuchMember = 438,
    errInvalidUseOfNull = 94, errObjectVariableNotSet = 91, errArgNotOptional = 449,
};

// The last error of the calling routine, as Err shows it after a failing step
// that was passed over. Cleared by Clear(); Number() 0 means no error.
struct ErrState {
    Error last;
    bool failed() const { return last.Number() != 0 || !last.Description().empty(); }
    void Clear() { last = Error(); }
};

// Inside a catch block: the exception being handled as a VB error. A
// vb::Error is returned unchanged; other exceptions get the nearest run-time
// error number and keep their own text.
Error CaughtError();

// "Errors ignored step by step": each step that raises is passed over and the
// error remembered; the routine goes on with the next step.
class StepRunner {
public:
    // Runs one step; returns false when it raised (the error is kept in Err()).
    bool Step(const std::function<void()>& step);
    const ErrState& Err() const { return err_; }
    ErrState& Err() { return err_; }
private:
    ErrState err_;
};

// "Stop at the first error": runs the body and returns the error it raised,
// or an Error with number 0 when it finished.
Error TryRun(const std::function<void()>& body);

}  // namespace vb
