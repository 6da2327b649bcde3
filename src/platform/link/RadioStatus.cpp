/*
 * Holds one process-wide radio problem, None at the start and after a static reset, and maps each
 * value to a text key and an English default.
 */
#include "platform/link/RadioStatus.h"

#include "platform/engine/StaticReset.h"

namespace velquin::platform {

namespace {
RadioProblem s_problem { RadioProblem::None };
StaticReset s_reset([] { s_problem = RadioProblem::None; });
} // namespace

RadioProblem CurrentRadioProblem() { return s_problem; }

void SetRadioProblem(RadioProblem problem) { s_problem = problem; }

const char* RadioProblemTextKey(RadioProblem problem)
{
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // new one here; None leaves the switch and gives the empty text.
    switch (problem) {
    case RadioProblem::NoBluetoothStack:
        return "pairmobile_no_bluetooth_text";
    case RadioProblem::NoAdapter:
        return "pairmobile_no_adapter_text";
    case RadioProblem::AdapterOff:
        return "pairmobile_adapter_off_text";
    case RadioProblem::None:
        break;
    }
    return "";
}

// Covers the same problems as RadioProblemTextKey, so a key and its default are both present or
// both empty.
const char* RadioProblemDefaultText(RadioProblem problem)
{
    switch (problem) {
    case RadioProblem::NoBluetoothStack:
        return "BLUETOOTH IS NOT RUNNING ON THIS COMPUTER";
    case RadioProblem::NoAdapter:
        return "NO BLUETOOTH ADAPTER FOUND";
    case RadioProblem::AdapterOff:
        return "BLUETOOTH IS SWITCHED OFF";
    case RadioProblem::None:
        break;
    }
    return "";
}

} // namespace velquin::platform
