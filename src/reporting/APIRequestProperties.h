// One REST route of the Corvane service: a path template relative to the service root (no
// leading "/", placeholders as "{fieldName}") and the HTTP method ("POST", "PUT" or "DELETE").
#pragma once

#include <string>

namespace velquin {

struct APIRequestProperties {
    std::string Path;
    std::string Method;
};

} // namespace velquin
