// The persistent object that report routines run on: first attempts, removals of sent files and
// resend passes, so that no screen change cuts one off between sending and storing. When the app
// is paused or quits it stores the first attempts still waiting for an answer. Not the policy of
// when to resend (ReportResender).
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace velquin {

class ReportHost : public platform::Component {
public:
    /// The live object's component (created on first use).
    static ReportHost& Instance();
    /// Starts `routine` on the persistent object.
    static void Run(platform::Routine routine);
    /// Starts `routine` under `name`, so that Stop(name) ends it.
    static void Run(const std::string& name, platform::Routine routine);
    static void Stop(const std::string& name);

    /// Stores the first attempts still waiting for an answer, so that none is lost.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
};

} // namespace velquin
