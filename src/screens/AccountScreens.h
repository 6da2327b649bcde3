// The account screens besides the start screen: the password reset ("ForgotPassword"), the
// message dialog ("ErrorDialog"), the child picker ("MultiUser") and the feedback form
// ("Feedback"). One builder each, in a file of its own; RegisterScreens() registers them.
#pragma once

namespace velquin {

void BuildForgotPassword();
void BuildErrorDialog();
void BuildMultiUser();
void BuildFeedback();

} // namespace velquin
