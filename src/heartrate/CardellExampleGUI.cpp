/*
 * Draws a small test menu for a Cardell and shows its heart rate once a second. Awake registers
 * the object for immediate-mode drawing, Start keeps the display awake and starts the repeating
 * update, and OnGUI handles drawing and button presses together. The static Result carries the
 * message text from one drawing call to the next.
 */
#include "heartrate/CardellExampleGUI.h"

#include "foundation/Shared.h"
#include "platform/app/Display.h"
#include "platform/engine/ImmediateGui.h"
#include "platform/engine/StaticReset.h"

namespace velquin {

std::string CardellExampleGUI::Result { Shared::Result };

namespace {
platform::StaticReset s_reset([] { CardellExampleGUI::Result = Shared::Result; });

std::string WindowText(const platform::Ref<Cardell>& cardell)
{
    return cardell ? Cardell::GeneralNumber(cardell->windowDuration) : std::string {};
}
} // namespace

void CardellExampleGUI::Awake() { platform::ImmediateGui::Register(*this); }

void CardellExampleGUI::Start()
{
    platform::Display::SetSleepTimeout(platform::SleepTimeout::NeverSleep);
    InvokeRepeating("ShowRate", 1, 1, [this] { ShowRate(); });
}

void CardellExampleGUI::ShowRate()
{
    if (HRtext && cardell)
        HRtext->SetText(cardell->GetHR());
}

void CardellExampleGUI::OnGUI()
{
    using platform::GuiRect;
    using platform::ImmediateGui;
    const int nWidth = ImmediateGui::ScreenWidth();
    // The screen is cut into ten rows by whole-number division: a height of 1085 gives rows of
    // 108, and the text field in row 9 starts at 972.
    const int nRow = ImmediateGui::ScreenHeight() / 10;
    ImmediateGui::TextField({ 0, static_cast<float>(9 * nRow), static_cast<float>(nWidth), static_cast<float>(nRow) },
                            Result);
    // On this device no buttons are drawn; the field just follows the window length.
    if (Shared::RunningOnGoogleGlass1()) {
        Result = WindowText(cardell);
        return;
    }
    const auto row = [&](int n) {
        return GuiRect { 0, static_cast<float>(n * nRow), static_cast<float>(nWidth / 3), static_cast<float>(nRow) };
    };
    if (!showMenu) {
        if (ImmediateGui::Button(row(0), "Show Menu")) {
            showMenu = true;
            Result = Shared::MoreButtons;
        }
        // Returns even after a press, so the menu's own buttons first appear on the next call.
        return;
    }
    if (ImmediateGui::Button(row(0), "Hide Menu")) {
        showMenu = false;
        Result = Shared::MenuHid;
        return;
    }
    if (ImmediateGui::Button(row(1), "Button 1"))
        Result = WindowText(cardell);
    if (ImmediateGui::Button(row(2), "Button 2"))
        Result = "Button 2 Pressed!";
}

} // namespace velquin
