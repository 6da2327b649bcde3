// The message dialog ("ErrorDialog") through which sign-in, password reset and sign-out talk to
// the adult. Another screen sets the text, the type and the return target, then opens the
// dialog; they keep their last values between uses. The dialog's box is fitted to 0.85 of the
// screen's width when it opens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace velquin {

class ErrorMessage : public platform::Component {
public:
    /// Where the exit button leads.
    enum class Scene : std::int32_t { LOGIN = 0,
                                      FORGOT = 1,
                                      LOGOUT = 2 };
    /// Which extra buttons the dialog shows.
    enum class ErrorType : std::int32_t { NORMAL = 0,
                                          FORGOT = 1,
                                          LOGOUT = 2 };

    /// Names the screen layout gives and the dialog looks up.
    static constexpr const char* ERROR_TEXT_NAME = "ErrorText";
    static constexpr const char* EXIT_BUTTON_NAME = "OptionScreenExitButton";
    /// Width of the screen the box is fitted to, in canvas pixels.
    static constexpr float SCREEN_WIDTH = 1080;
    static constexpr float BOX_WIDTH_SHARE = 0.85f;

    /// The text to show; setting it marks the label for refresh.
    static void SetMessage(std::string text);
    static const std::string& message() { return m_strMessage; }

    static std::string m_strMessage;
    static bool s_bUpdateTextFromMessage;
    static Scene goTo;
    static ErrorType errorType;
    static platform::ObjectRef errorText;
    static platform::ObjectRef exitScene;

    platform::ObjectRef forgetButton;
    platform::ObjectRef yesButton;
    platform::ObjectRef noButton;
    platform::ObjectRef errorDialogBox;

    /// Gives the exit button the one action toLogin (LOGIN) or toForgot (FORGOT); LOGOUT leaves
    /// its actions as they are.
    static void toScene(Scene scene);
    /// Clears the gems and opens "ForgotPassword".
    static void toForgot();
    /// Clears the gems and opens the login screen.
    static void toLogin();

    /// Fits the box, finds the label and the exit button, sets the exit's target and the extra
    /// buttons of the type.
    void Start() override;
    /// Refreshes the label from `message` when it was set.
    void Update() override;
};

} // namespace velquin
