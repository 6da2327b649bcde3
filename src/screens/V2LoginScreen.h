// The start screen ("V2-Login"): it carries the start-up routing and, with no stored sign-in
// (or when the adult comes back to it), the sign-in form: user name, masked password,
// remember-me, the sign-in button, forgot password, demo mode and the maker's web site.
#pragma once

namespace velquin {

/// Builds the start screen's tree; RegisterScreens() registers it.
void BuildV2Login();

} // namespace velquin
