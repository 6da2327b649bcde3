/*
 * Builds pieces shared by the account screens: a captioned text field, a toggle with its caption
 * beside it, and the logo with the app name. The two input builders place their objects under the
 * given parent, tie the control to its caption with kit::NameBy and return the control, so the
 * caller can set it up further. Positions are centres, so the sums below add half sizes to reach
 * an edge.
 */
#include "screens/AccountWidgets.h"

#include "screens/Theme.h"

namespace velquin::account_widgets {

using platform::GameObject;
using platform::TextAlign;

platform::TextInput& AddTextField(GameObject& parent, const TextFieldDef& def)
{
    // The offset of half the field's height plus 36 leaves a gap of 8 between the field and the
    // caption, whose 56-high box reaches 28 from its centre.
    platform::Label& caption = kit::AddLabel(parent, { .name = def.name + "Label",
                                                       .text = def.caption,
                                                       .key = def.key,
                                                       .at = { 0, def.y + kTouchHeight / 2 + 36 },
                                                       .size = { def.width, 56 },
                                                       .fontSize = Theme::CaptionSize,
                                                       .align = TextAlign::Left,
                                                       .weight = kit::Weight::Bold,
                                                       .anchor = def.anchor });
    auto& input = kit::Place(parent, { def.name, { 0, def.y }, { def.width, kTouchHeight }, def.anchor })
                      .AddComponent<platform::TextInput>();
    // The size is set directly on the component, so the text scale has to be multiplied in here.
    input.fontSize = (Theme::BodySize + 4) * kit::TextScale();
    input.maxLength = def.maxLength;
    // Comes last because it needs both objects to exist.
    kit::NameBy(input.Object(), caption.Object());
    return input;
}

platform::Toggle& AddToggleRow(GameObject& parent, const ToggleRowDef& def)
{
    const float toggleWidth = 140;
    // Aligns the toggle with the row's left edge: for a width of 900 its centre is -450 + 70 =
    // -380, so it spans -450 to -310.
    auto& toggle = kit::Place(parent, { def.name, { -def.width / 2 + toggleWidth / 2, def.y }, { toggleWidth, kTouchHeight } })
                       .AddComponent<platform::Toggle>();
    // The caption takes what the toggle and a gap of 20 leave. For a width of 900 that is 740,
    // centred at 80 and spanning -290 to 450. The row must be wider than 160 for the caption to
    // have any room.
    const float labelWidth = def.width - toggleWidth - 20;
    platform::Label& caption = kit::AddLabel(parent, { .name = def.name + "Label",
                                                       .text = def.caption,
                                                       .key = def.key,
                                                       .at = { def.width / 2 - labelWidth / 2, def.y },
                                                       .size = { labelWidth, kTouchHeight },
                                                       .align = TextAlign::Left });
    kit::NameBy(toggle.Object(), caption.Object());
    return toggle;
}

void AddBrandHeader(GameObject& canvas)
{
    // Adding 44, half the logo's width, puts its left edge exactly one margin in from -540.
    kit::AddImage(canvas, { .name = "Logo",
                            .sprite = "common/velquin_logo",
                            .at = { -540 + Theme::Margin + 44, 830 },
                            .size = { 88, 88 },
                            .anchor = kit::Anchor::Top });
    // The 112 is the logo's 88 plus a gap of 24, and 200 is half the label's width, so the name
    // starts 24 after the logo. Resizing the logo means changing this sum too.
    kit::AddLabel(canvas, { .name = "AppName",
                            .text = "Velquin",
                            .at = { -540 + Theme::Margin + 112 + 200, 830 },
                            .size = { 400, 70 },
                            .fontSize = 46,
                            .colour = Theme::PrimaryDark,
                            .align = TextAlign::Left,
                            .weight = kit::Weight::Bold,
                            .anchor = kit::Anchor::Top });
}

} // namespace velquin::account_widgets
