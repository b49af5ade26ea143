#pragma once

// The error state shared by every reader and writer of bytes. Failure is a value: an
// implementation records a text with `add_error` and returns 0 or false from then on. A stream
// whose list is not empty is failed; nothing removes an entry, so it stays failed until it is
// destroyed. Callers run a whole sequence of operations and test the list once at the end.

#include <string>
#include <vector>

namespace fundo {

class ErrorBase {
public:
    ErrorBase() = default;
    virtual ~ErrorBase() = default;

    // Appends text to the error list.
    virtual void add_error(const std::u16string& text);

    // The texts recorded so far, in the order recorded. Virtual, like add_error, so that an
    // object whose sides share one list answers the same through either side.
    virtual const std::vector<std::u16string>& errors() const { return errors_; }

    // True once any error was recorded.
    bool failed() const { return !errors().empty(); }

private:
    std::vector<std::u16string> errors_;
};

} // namespace fundo
