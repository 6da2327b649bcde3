#include "reporting/Reporting.h"

namespace velquin {

platform::Routine Reporting::SendSessionUser(const std::string&, int) { return {}; }
platform::Routine Reporting::SendGlassDeviceUser(const std::string&, int) { return {}; }

} // namespace velquin
