#pragma once
// The rules the one-operation guard keeps to, and the seam through which the checks replace them. The
// program keeps to its own rules and never uses the seam: the checks that show what the guard prevents put
// rules of their own in its place (tests/app/ReaderOperationChecks.h), under which nothing is refused.

class ReaderOperationRules
{
public:
    virtual ~ReaderOperationRules() = default;

    // An operation asked while another one runs or is kept begins all the same, and the windows that
    // start operations open meanwhile.
    virtual bool beginsInsideAnother() const = 0;
    // While a handler talks to the reader, the user's input to the guarded windows waits for the end of
    // the step, and a close or a stop inside the wait waits for the handler's next step.
    virtual bool holdsDuringAStep() const = 0;
    // An operation was asked while another one ran or was kept, and was refused or began.
    virtual void askedInsideAnother(bool refused) = 0;
};

namespace readeroperation_rules {

// The rules in force from now on; null restores the program's own. The rules must outlive their use.
void replace(ReaderOperationRules *rules);

} // namespace readeroperation_rules
