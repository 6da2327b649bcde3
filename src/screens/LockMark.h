// A padlock on a button, shown exactly while the button is locked (and not busy): with the
// renderer's greys, a locked button is told by a sign of its own, never by its colours alone.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Types.h"
#include "platform/engine/Widgets.h"

namespace velquin::kit {

/// Where a padlock sits: on the button's face, or on its shoulder across its outline (on a disc
/// of its own).
enum class LockPlace { Face,
                       Shoulder };

/// Puts a padlock `size` wide at `at` (about the button's centre) on `button`'s object, shown
/// while the button is locked and hidden while it can be used or is busy; the padlock.
platform::GameObject& AddLockMark(platform::Button& button, platform::Vec2 at, float size = 64,
                                  LockPlace place = LockPlace::Face);

} // namespace velquin::kit
