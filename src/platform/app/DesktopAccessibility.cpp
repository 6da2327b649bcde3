/*
 * Settles the app's text scale and reduced motion from up to three sources.
 * ReadDesktopAccessibility asks GSettings and leaves an optional empty for whatever the desktop
 * lacks; ResolveAccessibility takes that result together with the command line's values. It
 * decides the two facts apart, so the scale can come from the desktop while the motion comes from
 * the command line. Nothing is kept between calls.
 */
#include "platform/app/DesktopAccessibility.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/app/Log.h"

namespace velquin::platform {

namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";

// GIO's own notes (such as falling back to its in-memory store on a machine without dconf) go
// to the app's log, not to the terminal.
void ToLog(const gchar* /*domain*/, GLogLevelFlags /*level*/, const gchar* message, gpointer /*data*/)
{
    GetLog().Write(std::string("\nDesktop settings: ") + (message ? message : ""));
}

} // namespace

DesktopAccessibility ReadDesktopAccessibility()
{
    DesktopAccessibility found;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return found;
    // GSettings aborts the process for a schema that is not installed, so it is looked up first;
    // TRUE searches the parent sources too.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema)
        return found;
    const guint handler = g_log_set_handler("GLib-GIO", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                                            ToLog, nullptr);
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    // Reading a key that the schema lacks aborts as well, hence a check before each read.
    if (g_settings_schema_has_key(schema, "text-scaling-factor"))
        found.textScalingFactor = g_settings_get_double(settings, "text-scaling-factor");
    if (g_settings_schema_has_key(schema, "enable-animations"))
        found.enableAnimations = g_settings_get_boolean(settings, "enable-animations") != FALSE;
    g_object_unref(settings);
    g_log_remove_handler("GLib-GIO", handler);
    g_settings_schema_unref(schema);
    return found;
}

AccessibilityFacts ResolveAccessibility(const DesktopAccessibility& desktop, std::optional<double> fontScale,
                                        std::optional<bool> reduceMotion, std::string* said)
{
    AccessibilityFacts facts;
    const char* scaleFrom = "default";
    if (fontScale) {
        facts.fontScale = static_cast<float>(*fontScale);
        scaleFrom = "command line";
    } else if (desktop.textScalingFactor && !std::isfinite(*desktop.textScalingFactor)) {
        // std::clamp would hand a NaN straight through, so it stops here and the scale keeps its
        // default.
        GetLog().Write("\nDEVELOPER WARNING: Desktop settings: a text scaling factor that is not a number, left out");
    } else if (desktop.textScalingFactor) {
        facts.fontScale = static_cast<float>(std::clamp(*desktop.textScalingFactor, double { AccessibilityFacts::kMinFontScale },
                                                        double { AccessibilityFacts::kMaxFontScale }));
        scaleFrom = "desktop";
    }
    const char* motionFrom = "default";
    if (reduceMotion) {
        facts.reduceMotion = *reduceMotion;
        motionFrom = "command line";
    } else if (desktop.enableAnimations) {
        // The two switches have opposite senses: animations off on the desktop means reduced
        // motion on here.
        facts.reduceMotion = !*desktop.enableAnimations;
        motionFrom = "desktop";
    }
    if (said) {
        char line[160];
        // Gives, for example, "Accessibility: text scale 1.25 (desktop), reduced motion off
        // (default)".
        std::snprintf(line, sizeof line, "Accessibility: text scale %.2f (%s), reduced motion %s (%s)", facts.fontScale,
                      scaleFrom, facts.reduceMotion ? "on" : "off", motionFrom);
        *said = line;
    }
    return facts;
}

} // namespace velquin::platform
