// The fixture of the report process tests: AppProcessTest's fresh folder and link address, the
// stored reports' folder, and one headless run against a service from a UI script, which is what
// most of these tests do once or twice.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Utils.h"
#include "support/AppProcessTest.h"
#include "support/TestEngine.h"

namespace velquin::testing {

class ReportAppTest : public AppProcessTest {
protected:
    struct Run {
        int exit { -1 };
        std::string log;    ///< FOLDER/NAME.log
        std::string output; ///< what it wrote to its standard output and error
    };

    /// FOLDER/data/ReportingFailures.
    std::filesystem::path Stored() const { return folder / "data" / "ReportingFailures"; }

    /// Runs the app NAME (ServiceAppArgs) with `script` as its UI script until it ends, at most a
    /// minute.
    Run RunApp(const std::string& name, const std::string& script, const std::string& serverRoot,
               const std::string& startScreen = Utils::V2CorvaneIntroScene) const
    {
        std::ofstream(folder / (name + ".ui")) << script;
        ChildProcess app(VELQUIN_BINARY, ServiceAppArgs(folder, name, serverRoot, startScreen), folder / (name + ".out"));
        Run run;
        run.exit = app.Wait(60);
        run.log = ReadFile(folder / (name + ".log"));
        run.output = app.Output();
        return run;
    }
};

} // namespace velquin::testing
