// The desktop's own accessibility settings, the defaults of the app's: the text scaling factor
// and whether animations are on, read through GIO from "org.gnome.desktop.interface" when that
// schema is installed. A desktop without the schema (or without either key) gives nothing, never
// an abort.
#pragma once

#include <optional>
#include <string>

#include "platform/app/App.h"

namespace velquin::platform {

struct DesktopAccessibility {
    std::optional<double> textScalingFactor; ///< as the desktop stores it (1.0 is normal)
    std::optional<bool> enableAnimations;
};

/// Reads the desktop's settings now.
DesktopAccessibility ReadDesktopAccessibility();

/// The app's settings: what the command line gives, else the desktop's, else the defaults. A
/// desktop text scale outside 1 to 2 is brought into it (the screens are laid out from 1 up); one
/// that is not a number is warned about and left out. `said` gets a line for the log.
AccessibilityFacts ResolveAccessibility(const DesktopAccessibility& desktop, std::optional<double> fontScale,
                                        std::optional<bool> reduceMotion, std::string* said = nullptr);

} // namespace velquin::platform
