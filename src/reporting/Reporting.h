// The report builders the game calls. (Being built: only the signatures other subsystems use.)
#pragma once

#include <string>

#include "platform/Routine.h"

namespace velquin {

class Reporting {
public:
    /// The session-user report as a routine to run, or an empty routine when nothing is sent.
    static platform::Routine SendSessionUser(const std::string& strSessionId, int nUserId);
    /// The device-user report as a routine to run, or an empty routine when nothing is sent.
    static platform::Routine SendGlassDeviceUser(const std::string& strGlassId, int nUserId);
};

} // namespace velquin
