/*
 * Puts one CheckedRules object in place of the program's operation rules on first use. A single
 * flag decides its answers, and it counts operations begun inside another and refusals. The
 * namespace functions read, reset and switch that object.
 */
#include "ReaderOperationChecks.h"

#include "app/reader/ReaderOperationRules.h"

namespace {

class CheckedRules final : public ReaderOperationRules
{
public:
    bool beginsInsideAnother() const override { return !enforced; }
    bool holdsDuringAStep() const override { return enforced; }
    // One counter is chosen by the flag and then incremented.
    void askedInsideAnother(bool wasRefused) override { ++(wasRefused ? refused : insideAnother); }

    bool enforced = true;
    int32_t insideAnother = 0;
    int32_t refused = 0;
};

// In force from the first use of the checks on.
CheckedRules &rules()
{
    static CheckedRules checked;
    // A static local is initialized only once, so replace runs a single time; the comma expression
    // yields true.
    static const bool installed = (readeroperation_rules::replace(&checked), true);
    (void)installed;
    return checked;
}

} // namespace

namespace readeroperation_checks {

int32_t ranInsideAnother()
{
    return rules().insideAnother;
}

int32_t refusedCount()
{
    return rules().refused;
}

void resetCounts()
{
    rules().insideAnother = 0;
    rules().refused = 0;
}

void setEnforced(bool enforced)
{
    rules().enforced = enforced;
}

} // namespace readeroperation_checks
