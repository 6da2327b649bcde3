/*
 * Shows a line on a screen while stored reports wait to be sent, with their count and a button
 * that requests a resend. AddPendingReportsLine builds the widgets and hands references to a
 * component on the canvas, which then refreshes them at start, on a timer and after each press.
 * The component keeps no count or sending state of its own: each refresh asks ReportProperties and
 * ReportResender afresh.
 */
#include "screens/PendingReportsLine.h"

#include <string>

#include "localization/LocalizationManager.h"
#include "reporting/ReportProperties.h"
#include "reporting/ReportResender.h"
#include "screens/ScreenKit.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using platform::GameObject;

/// How often the count is read again from the folder while the line's screen is shown.
constexpr double kRefreshSeconds = 0.5;

// Sits on the canvas rather than on the line, so hiding the line does not deactivate the object
// this component belongs to.
class PendingReports : public platform::Component {
public:
    platform::ObjectRef line;
    // Optional widget that gives way to the line: shown at a count of zero, hidden otherwise.
    platform::ObjectRef replaces;
    platform::Ref<platform::Label> text;
    platform::Ref<platform::Button> sendNow;

    void Start() override
    {
        // The timer first fires after kRefreshSeconds, so this call settles what is visible
        // without that wait.
        Refresh();
        InvokeRepeating("Refresh", kRefreshSeconds, kRefreshSeconds, [this] { Refresh(); });
    }

    void SendNow()
    {
        ReportResender::RequestResend();
        // Updates the count and the button's state at once instead of at the next timer tick.
        Refresh();
    }

    void Refresh()
    {
        const std::size_t count = ReportProperties::CountSendableStoredReports();
        if (line)
            line->SetActive(count > 0);
        if (replaces)
            replaces->SetActive(count == 0);
        // The hidden line keeps its last text and button state; the next non-zero count rewrites
        // both.
        if (count == 0)
            return;
        std::string pattern = count == 1
                                  ? LocalizationManager::Localized("chooser_pending_report_one", "1 report waits to be sent")
                                  : LocalizationManager::Localized("chooser_pending_reports", "%s reports wait to be sent");
        // Only the first "%s" is filled in, so 3 gives "3 reports wait to be sent"; a text without
        // the placeholder is shown unchanged.
        if (auto at = pattern.find("%s"); at != std::string::npos)
            pattern.replace(at, 2, std::to_string(count));
        platform::SetLabelText(text, pattern);
        // One pass at a time: the button rests, busy, while one runs.
        if (sendNow) {
            sendNow->interactable = !ReportResender::IsResending();
            sendNow->busy = ReportResender::IsResending();
        }
    }
};

} // namespace

void AddPendingReportsLine(GameObject& canvas, const PendingReportsLineDef& def)
{
    constexpr float kHeight = kit::kTouchTarget, kButtonWidth = 300;
    auto& pending = canvas.AddComponent<PendingReports>();
    GameObject& line = kit::AddPanel(canvas, { .name = "PendingReports",
                                               .at = def.at,
                                               .size = { def.width, kHeight },
                                               .colour = Theme::SurfaceTint,
                                               .radius = Theme::CardRadius,
                                               .anchor = def.anchor });
    // The 90 is a 40 left margin, a 30 gap and a 20 right margin. At width 960 the text is 570
    // wide, from -440 to 130, and the button runs from 160 to 460.
    const float textWidth = def.width - kButtonWidth - 90;
    pending.text = kit::AddLabel(line, { .name = "PendingReportsText",
                                         .at = { -def.width / 2 + 40 + textWidth / 2, 0 },
                                         .size = { textWidth, kHeight - 20 },
                                         .fontSize = Theme::CaptionSize + 2,
                                         .colour = Theme::Text,
                                         .align = platform::TextAlign::Left,
                                         .fit = kit::TextFit::Shrink })
                       .GetRef<platform::Label>();
    pending.sendNow = kit::AddButton(line, { .name = "SendNowButton",
                                             .text = "Send now",
                                             .key = "chooser_send_now_button",
                                             .at = { def.width / 2 - 20 - kButtonWidth / 2, 0 },
                                             .size = { kButtonWidth, kHeight },
                                             .fontSize = Theme::CaptionSize + 4,
                                             .onClick = { kit::Call("SendNow", pending, &PendingReports::SendNow) } })
                          .GetRef<platform::Button>();
    pending.line = line.GetRef();
    if (def.replaces)
        pending.replaces = def.replaces->GetRef();
    // Hidden until the first Refresh has a count to show.
    line.SetActive(false);
}

} // namespace velquin
