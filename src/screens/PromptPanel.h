// The prompt panel's widgets on the game screen: the card behind the sentence and the prompt
// label (the sentence itself carries its italics), with the panel's component and its fields.
// The game screen's builder creates and places the empty "Prompt Screen" panel and calls this.
#pragma once

namespace velquin {

namespace platform {
class GameObject;
}

/// Fills `promptScreen` with the prompt label "promptText" sized to the panel (a panel without a
/// size gets 1000 x 420), attaches ShowPromptScreen with its fields, and makes sure a prompt
/// manager lives (EnsurePromptManager).
void BuildPromptPanel(platform::GameObject& promptScreen);

} // namespace velquin
