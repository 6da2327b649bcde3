// A form-encoded body (application/x-www-form-urlencoded) read into its fields in the order they
// came, which httplib's own parser (a sorted multimap) does not keep. Strict: a bad "%" escape,
// an empty field name or a name or value that is not UTF-8 makes the whole body malformed.
#pragma once

#include <string>
#include <string_view>

#include "CorvaneStore.h"

namespace corvane {

struct FormBody {
    Fields fields;
    std::string error; ///< why the body is malformed; empty when it was read

    /// Reads `body`.
    static FormBody Parse(std::string_view body);
};

/// True when `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

} // namespace corvane
