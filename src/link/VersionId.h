// The messaging versions of the link: a message that only newer builds understand is sent only
// when both sides have announced at least its version.
#pragma once

#include <cstdint>

namespace velquin {

enum class VersionId : std::int32_t {
    /// First release; also the version of an app that has announced none.
    InitialRelease = 1,
    /// The phone sends its build version in a "bld:" line.
    VqReporting = 2,
};

} // namespace velquin
