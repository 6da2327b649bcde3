/*
 * Inspects the live object tree and its drawn pixels for faults a person would notice on a screen.
 * Check drives the rest: the tree walks judge boxes, gaps, locks and canvas edges from the
 * objects' rectangles, while Measure draws the screen with and without its texts and compares the
 * two pictures. The walks go in drawing order and drop what they gathered when a full-screen panel
 * comes later. Open must come before anything that draws, and the screen should be built after it,
 * because it sets the display size the canvas follows.
 */
#include "support/ScreenLook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>

#include "platform/app/App.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/TextMeasure.h"
#include "platform/engine/Widgets.h"
#include "screens/ClippedTexts.h"
#include "screens/TextFlow.h"

namespace velquin::testing {

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted, green
// the most and blue the least. Black gives 0 and white 1.
double Luminance(unsigned rgb)
{
    auto channel = [](unsigned v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

// The largest difference in a single channel, not a sum: 0x102030 against 0x152031 gives 5.
int Distance(unsigned a, unsigned b)
{
    int d = 0;
    for (int shift : { 16, 8, 0 })
        d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return d;
}

// A label, or a text field with its typed text or its placeholder.
struct Shown {
    platform::GameObject* object;
    platform::Label* label;
    std::string path;
    bool covered { false };
    platform::TextInput* input { nullptr };
};

// The shown labels in drawing order; a full-screen panel or shade drawn later covers the ones
// before it (a parent does not read what lies under a dialog).
void Collect(platform::GameObject& object, float opacity, const std::string& parent, std::vector<Shown>& out)
{
    if (!object.ActiveSelf() || object.IsDestroyed())
        return;
    // Opacity multiplies down the tree, so a child at 0.1 inside a parent at 0.05 ends at 0.005
    // and is dropped with its whole subtree.
    opacity *= object.Opacity();
    if (opacity <= 0.01f)
        return;
    const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
    // Handled before the object's own label and children are added, so that a dialog's panel
    // covers the texts drawn earlier but not its own.
    if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled()) {
        const auto size = object.WorldRect().size;
        if (size.x >= platform::Display::Canvas().x && size.y >= platform::Display::Canvas().y && panel->background.a > 0.05f)
            for (auto& earlier : out)
                earlier.covered = true;
    }
    // A text of blanks alone draws no letters and would measure as a contrast of 1, so it is left
    // out.
    if (auto* label = object.GetComponent<platform::Label>(); label && label->Enabled() && label->color.a > 0.01f &&
                                                              label->text.find_first_not_of(" \t\n") != std::string::npos)
        out.push_back({ &object, label, path });
    if (auto* input = object.GetComponent<platform::TextInput>();
        input && input->Enabled() && input->DisplayText().find_first_not_of(" \t\n") != std::string::npos)
        out.push_back({ &object, nullptr, path, false, input });
    for (const auto& child : object.Children())
        Collect(*child, opacity, path, out);
}

} // namespace

// The exact comparison suits literal scales such as 1.0f. %g prints six significant digits, which
// hides the float's error: 1.3f comes out as "1.3", not 1.29999995.
std::string ScaleTag(float textScale)
{
    if (textScale == 1.0f)
        return {};
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", static_cast<double>(textScale));
    return std::string("_x") + scale;
}

std::string Reading::Prefix() const { return language + ScaleTag(textScale); }

// GoogleTest takes letters, digits and underscores in a parameterised test's name, so the dot of a
// scale has to go.
std::string Reading::TestName() const
{
    std::string name = Prefix();
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Writes to the app-wide settings and does not put the old values back; a later reading has to
// apply its own.
void Reading::Apply() const
{
    platform::App().systemLanguage = language;
    platform::App().accessibility.fontScale = textScale;
}

std::vector<Reading> LargerTextReadings()
{
    std::vector<Reading> readings;
    for (const char* language : { "English", "Spanish", "French", "German", "Chinese" })
        readings.push_back({ language, 2.0f });
    readings.push_back({ "German", 1.3f });
    readings.push_back({ "Chinese", 1.3f });
    return readings;
}

// Twelve readings in all: five at the normal size, then the seven larger ones.
std::vector<Reading> Readings()
{
    std::vector<Reading> readings;
    for (const char* language : { "English", "Spanish", "French", "German", "Chinese" })
        readings.push_back({ language, 1.0f });
    for (const Reading& larger : LargerTextReadings())
        readings.push_back(larger);
    return readings;
}

// The lighter colour is put on top, so the order of the arguments does not matter. Black on white
// gives 1.05 / 0.05 = 21, and two equal colours give 1.
double ContrastRatio(unsigned rgbA, unsigned rgbB)
{
    const double a = Luminance(rgbA), b = Luminance(rgbB);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool ScreenLook::Open(int width, int height)
{
    // Set first, because the canvas size read below is taken from the display.
    platform::Display::SetScreenSize(width, height);
    host::Renderer::Config config;
    config.headless = true;
    config.canvasWidth = static_cast<int>(platform::Display::Canvas().x);
    config.canvasHeight = static_cast<int>(platform::Display::Canvas().y);
    config.outputWidth = width;
    config.outputHeight = height;
    config.imagesFolder = platform::App().resourceFolder / "Images";
    return m_renderer.Open(config);
}

std::filesystem::path ScreenLook::Folder()
{
    const char* folder = std::getenv("VELQUIN_SCREENSHOTS");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path {};
}

// The picture is saved between Draw and Present, the same order in which Measure reads its pixels.
bool ScreenLook::Save(const std::string& file)
{
    m_renderer.Draw(platform::Engine::Get());
    const bool ok = m_renderer.SavePng(file);
    m_renderer.Present();
    return ok;
}

// Takes two pictures of the same screen, one with its texts and one without, and finds each text's
// letters where they differ. The texts are changed in the live objects for the second picture and
// put back before any pixel is compared, so the screen is left as it was. The focus is also taken
// away and given back.
std::vector<ScreenLook::Text> ScreenLook::Measure()
{
    auto& engine = platform::Engine::Get();
    std::vector<Shown> shown;
    engine.ForEachRoot([&](platform::GameObject& root) { Collect(root, 1.0f, "", shown); });

    std::vector<std::uint32_t> with, without;
    int w = 0, h = 0;
    // A field's caret moves when the field is emptied; with no focus neither picture has one.
    const platform::ObjectRef focused = engine.FocusedInput();
    engine.SetFocus(nullptr);
    m_renderer.Draw(engine);
    m_renderer.ReadPixels(with, w, h);
    m_renderer.Present();
    // Left out: a label made clear, a field emptied of its text and its placeholder.
    std::vector<platform::Color> colours;
    // Kept apart from the colours: labels and fields each have their own list, filled in the order
    // of shown.
    std::vector<std::pair<std::string, std::string>> fieldTexts;
    for (auto& s : shown) {
        if (s.input) {
            // The placeholder goes too, as an emptied field would otherwise show it and the second
            // picture would still hold letters.
            fieldTexts.emplace_back(std::exchange(s.input->text, {}), std::exchange(s.input->placeholder, {}));
            continue;
        }
        colours.push_back(s.label->color);
        // Only the alpha is cleared; the text stays, so the label keeps its content while it is
        // invisible.
        s.label->color.a = 0;
    }
    m_renderer.Draw(engine);
    m_renderer.ReadPixels(without, w, h);
    m_renderer.Present();
    // One cursor for each list, walked in the same order as they were filled. For a label, a field
    // and a label the restore reads colours[0], fieldTexts[0] and colours[1]. A change to one
    // loop's order or conditions needs the same change in the other.
    std::size_t nextColour = 0, nextField = 0;
    for (auto& s : shown)
        if (s.input)
            std::tie(s.input->text, s.input->placeholder) = std::move(fieldTexts[nextField++]);
        else
            s.label->color = colours[nextColour++];
    engine.SetFocus(focused.Get());

    std::vector<Text> texts;
    for (const auto& s : shown) {
        if (s.covered)
            continue;
        // The label's box, with room for letters that reach past it.
        const SDL_FRect r = m_renderer.CanvasToWindow(s.object->WorldRect());
        if (r.x < 0 || r.y < 0 || r.x + r.w > static_cast<float>(w) || r.y + r.h > static_cast<float>(h))
            continue; // scrolled (partly) out of the screen: measured once it is scrolled in

        const int pad = 12;
        // Clamped to the picture, so that the indices below stay inside the pixel vectors. A box
        // from x 100 with a width of 200 is searched from 88 up to, but not including, 312.
        const int x0 = std::max(0, static_cast<int>(r.x) - pad), x1 = std::min(w, static_cast<int>(r.x + r.w) + pad);
        const int y0 = std::max(0, static_cast<int>(r.y) - pad), y1 = std::min(h, static_cast<int>(r.y + r.h) + pad);
        // The letters are where the two pictures differ; their colour is where they differ most.
        std::vector<std::size_t> ink;
        std::size_t core = 0;
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x;
                const int d = Distance(with[at], without[at]);
                // Smaller differences are the faint rims of smoothed letters and do not count as
                // ink.
                if (d > 24)
                    ink.push_back(at);
                // Smoothed edges mix the letter with its background, so the pixel that changed
                // most is the closest to the letter's own colour. Whenever ink holds something,
                // core has been set, since a difference above 24 is also above 0.
                if (d > most) {
                    most = d;
                    core = at;
                }
            }
        // The contrast starts at 1, the lowest ratio there is, so a text that leaves no ink fails
        // in Check instead of passing unseen.
        Text text { s.path, s.input ? s.input->DisplayText() : s.label->text, 1.0 };
        if (!ink.empty()) {
            // Against the background under all of its letters, ignoring a few stray pixels.
            std::vector<double> ratios;
            ratios.reserve(ink.size());
            // The one letter colour is compared with the background at each ink pixel, taken from
            // the picture without texts. This way a text over a gradient or an image is judged
            // where it reads worst, not on an average. The mask drops the top byte, which is not
            // part of the colour.
            for (std::size_t at : ink)
                ratios.push_back(ContrastRatio(with[core] & 0xFFFFFF, without[at] & 0xFFFFFF));
            std::sort(ratios.begin(), ratios.end());
            // The ratio a twentieth of the way up from the worst: with 200 ink pixels it is index
            // 10, so the ten lowest are ignored. Below 20 pixels the index is 0 and the worst one
            // counts.
            text.contrast = ratios[ratios.size() / 20];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// Gathers the reachable buttons first and judges them afterwards, because a panel met late in the
// walk can still discard buttons found before it.
std::vector<std::string> ScreenLook::SmallTargets()
{
    struct Target {
        std::string path;
        platform::Rect rect;
    };
    std::vector<Target> targets;
    // A std::function, so that the lambda can call itself by name through its reference capture.
    std::function<void(platform::GameObject&, const std::string&)> visit = [&](platform::GameObject& object,
                                                                               const std::string& parent) {
        if (!object.ActiveSelf() || object.IsDestroyed() || object.Opacity() <= 0.01f)
            return;
        const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
        if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled() && panel->background.a > 0.05f) {
            const auto size = object.WorldRect().size;
            if (size.x >= platform::Display::Canvas().x && size.y >= platform::Display::Canvas().y)
                targets.clear(); // a finger cannot reach what is under it
        }
        if (const auto* button = object.GetComponent<platform::Button>(); button && button->Enabled())
            targets.push_back({ path, object.WorldRect() });
        for (const auto& child : object.Children())
            visit(*child, path);
    };
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) { visit(root, ""); });
    std::vector<std::string> small;
    // Half a pixel of slack absorbs rounding in the layout: a side of 143.5 still passes.
    for (const auto& [path, rect] : targets)
        if (rect.size.x < kMinimumTarget - 0.5f || rect.size.y < kMinimumTarget - 0.5f)
            small.push_back(path + " " + std::to_string(static_cast<int>(rect.size.x)) + "x" +
                            std::to_string(static_cast<int>(rect.size.y)));
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const platform::Rect& a = targets[i].rect;
            const platform::Rect& b = targets[j].rect;
            // The distance between centres less half of both widths is the free space between the
            // facing edges; it is negative where the two overlap on that axis.
            const float dx = std::fabs(a.centre.x - b.centre.x) - (a.size.x + b.size.x) / 2;
            const float dy = std::fabs(a.centre.y - b.centre.y) - (a.size.y + b.size.y) / 2;
            // The larger axis decides, since buttons apart on one axis do not touch. Two buttons
            // 200 wide and 150 high in one row, centres 210 apart, give dx 10 and dy -150: a gap
            // of 10, which is reported.
            const float gap = std::max(dx, dy);
            if (gap < kMinimumGap - 0.5f)
                small.push_back(targets[i].path + " and " + targets[j].path + " " + std::to_string(static_cast<int>(gap)) +
                                " px apart");
        }
    return small;
}

// Walks the tree as SmallTargets does, but needs no second pass: a button is judged when it is
// met, and a full-screen panel clears the findings made before it.
std::vector<std::string> ScreenLook::UnmarkedLocks()
{
    std::vector<std::string> unmarked;
    std::function<void(platform::GameObject&, const std::string&)> visit = [&](platform::GameObject& object,
                                                                               const std::string& parent) {
        if (!object.ActiveSelf() || object.IsDestroyed() || object.Opacity() <= 0.01f)
            return;
        const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
        if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled() && panel->background.a > 0.05f)
            if (object.WorldRect().size.x >= platform::Display::Canvas().x &&
                object.WorldRect().size.y >= platform::Display::Canvas().y)
                unmarked.clear(); // what is under it is not seen
        // A busy button is left out: it may refuse touches too, but it is not held to the padlock
        // rule.
        if (const auto* button = object.GetComponent<platform::Button>();
            button && button->Enabled() && !button->interactable && !button->busy) {
            // Its padlock follows it within the frame (a lock set between frames shows at the next).
            if (!object.FindChild("Lock"))
                unmarked.push_back(path);
        }
        for (const auto& child : object.Children())
            visit(*child, path);
    };
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) { visit(root, ""); });
    return unmarked;
}

std::vector<std::string> ScreenLook::OffCanvas()
{
    std::vector<std::string> cut;
    // Both flags hold for the whole screen and are gathered from every root before the walk
    // starts, because a text may be visited before the root that carries the flow.
    bool scrolls = false, scrolled = false;
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) {
        if (const auto* flow = root.GetComponent<kit::TextFlow>(); flow && root.ActiveSelf()) {
            scrolls = scrolls || flow->Overflow() > 0;
            scrolled = scrolled || flow->Scrolled() > 0;
        }
    });
    std::function<void(platform::GameObject&, const std::string&)> visit = [&](platform::GameObject& object,
                                                                               const std::string& parent) {
        if (!object.ActiveSelf() || object.IsDestroyed() || object.Opacity() <= 0.01f)
            return;
        const std::string path = parent.empty() ? object.Name() : parent + "/" + object.Name();
        const platform::Rect rect = object.WorldRect();
        const platform::Vec2 canvas = platform::Display::Canvas();
        if (const auto* panel = object.GetComponent<platform::Panel>(); panel && panel->Enabled() && panel->background.a > 0.05f)
            if (rect.size.x >= canvas.x && rect.size.y >= canvas.y)
                cut.clear(); // what is under it is not seen
        const auto* label = object.GetComponent<platform::Label>();
        const bool text = label && label->Enabled() && label->text.find_first_not_of(" \t\n") != std::string::npos;
        const auto* button = object.GetComponent<platform::Button>();
        if (text || (button && button->Enabled())) {
            // How far the box reaches past each edge, negative when inside. The canvas has its
            // origin in the middle and y pointing up: on a canvas 1920 high, a box 100 high
            // centred at y 950 has its top at 1000, and 1000 - 960 puts it 40 past the top. The
            // order must match the names in edges.
            const float past[4] = { rect.centre.y + rect.size.y / 2 - canvas.y / 2, -canvas.y / 2 - (rect.centre.y - rect.size.y / 2),
                                    -canvas.x / 2 - (rect.centre.x - rect.size.x / 2), rect.centre.x + rect.size.x / 2 - canvas.x / 2 };
            const char* edges[4] = { "top", "bottom", "left", "right" };
            for (int i = 0; i < 4; ++i)
                // What is scrolled out of sight, below or (scrolled) above, is not cut off.
                if (past[i] > 1 && !(i == 1 && scrolls) && !(i == 0 && scrolled))
                    cut.push_back(path + " past the " + edges[i] + " edge by " + std::to_string(static_cast<int>(past[i])) + " px");
        }
        for (const auto& child : object.Children())
            visit(*child, path);
    };
    platform::Engine::Get().ForEachRoot([&](platform::GameObject& root) { visit(root, ""); });
    return cut;
}

// The kit:: is needed: a bare ClippedTexts() here would name this method and call itself without
// end.
std::vector<std::string> ScreenLook::ClippedTexts() { return kit::ClippedTexts(); }

void ScreenLook::TimeDrawing(const std::string& name, const std::filesystem::path& file)
{
    constexpr int kDraws = 200;
    auto& engine = platform::Engine::Get();
    m_renderer.Draw(engine); // the state's first draw rasterises its new texts and sprites
    m_renderer.Present();
    // The thread's CPU time: drawing is single-threaded, and on a shared machine the wall clock
    // mostly measures the other programs.
    auto cpuMs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    std::vector<double> ms;
    for (int i = 0; i < kDraws; ++i) {
        // Runs outside the timed span, so that the engine's own work is not counted as drawing.
        engine.Frame(0);
        const double start = cpuMs();
        m_renderer.Draw(engine);
        m_renderer.Present();
        ms.push_back(cpuMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    // With 200 sorted samples these are index 100, the median, and index 198, the 99th percentile.
    // The file is opened for appending, so that each screen adds a line to those already there.
    std::ofstream(file, std::ios::app) << name << ' ' << ms[ms.size() / 2] << ' ' << ms[ms.size() * 99 / 100] << '\n';
}

// Uses failures that do not stop the test, so one run lists every problem of the screen at once.
// The name starts each message and is also the picture's file name.
void ScreenLook::Check(const std::string& name)
{
    if (const char* times = std::getenv("VELQUIN_DRAW_TIMES"); times && *times)
        TimeDrawing(name, times);
    for (const auto& text : ClippedTexts())
        ADD_FAILURE() << name << ": clipped text, " << text;
    for (const auto& target : SmallTargets())
        ADD_FAILURE() << name << ": the button " << target << " (at least " << kMinimumTarget << " px, "
                      << kMinimumGap << " px apart)";
    for (const auto& locked : UnmarkedLocks())
        ADD_FAILURE() << name << ": the locked button " << locked << " shows no padlock";
    for (const auto& cut : OffCanvas())
        ADD_FAILURE() << name << ": " << cut;
    if (const auto folder = Folder(); !folder.empty()) {
        // Does nothing when the folder is already there, so each screen can ask for it.
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(Save((folder / (name + ".png")).string())) << name;
    }
    for (const auto& text : Measure())
        EXPECT_GE(text.contrast, kMinimumContrast)
            << name << ": \"" << text.text << "\" at " << text.path << " has a contrast of " << text.contrast << ":1";
}

} // namespace velquin::testing
