// The game's cues as a parent with a colour vision deficiency sees them: the face indicator's
// three ring colours (face seen, emotion recognised, right answer), as the ring legend draws
// them, stay apart under simulated protanopia, deuteranopia and tritanopia (Machado, Oliveira
// and Fernandes 2009, full severity, in linear RGB); in the game itself each pair of the
// indicator's states (none, face seen, recognised, right answer) differs in shape under each
// simulation and in grey; and the right and wrong marks, and the three award gems, differ by
// their shape when the colour is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/GameFixture.h"
#include "game/PromptTestSupport.h"
#include "platform/engine/Widgets.h"
#include "support/HeadlessCanvas.h"
#include "support/TestEngine.h"

namespace velquin {
namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Rgb LinearOf(std::uint32_t argb)
{
    return { Linear(((argb >> 16) & 0xFF) / 255.0), Linear(((argb >> 8) & 0xFF) / 255.0), Linear((argb & 0xFF) / 255.0) };
}

Rgb Simulated(const Rgb& linear, const Matrix& m)
{
    Rgb out {};
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * linear[0] + m[i][1] * linear[1] + m[i][2] * linear[2], 0.0, 1.0);
    return out;
}

/// CIELAB (D65) of a linear RGB colour.
Rgb Lab(const Rgb& c)
{
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return { 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z)) };
}

double DeltaE(const Rgb& a, const Rgb& b)
{
    const Rgb la = Lab(a), lb = Lab(b);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

struct Deficiency {
    const char* name;
    Matrix matrix;
};
constexpr Deficiency kDeficiencies[] = {
    { "protanopia", { { { 0.152286, 1.052583, -0.204868 }, { 0.114503, 0.786281, 0.099216 }, { -0.003882, -0.048116, 1.051998 } } } },
    { "deuteranopia", { { { 0.367322, 0.860646, -0.227968 }, { 0.280085, 0.672501, 0.047413 }, { -0.011820, 0.042940, 0.968881 } } } },
    { "tritanopia", { { { 1.255528, -0.076749, -0.178779 }, { -0.078411, 0.930809, 0.147602 }, { 0.004733, 0.691367, 0.303900 } } } },
};
/// Two colours this far apart (CIE76) are told apart at a glance.
constexpr double kDistinct = 15;

class ColourBlindCuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!canvas.Open())
            GTEST_SKIP() << canvas.Error();
        t.LoadScreen("KelvoGame");
        t.Frame();
        t.Get("Welcome Screen").SetActive(false);
    }
    /// The drawn pixel on the ring `path`, in the middle of one of its strokes (a dash of the
    /// broken ring is centred 7.5 degrees below its right end).
    std::uint32_t RingColourOf(const std::string& path)
    {
        const platform::Rect rect = t.Get(path).WorldRect();
        const double r = rect.size.x * 88 / 220, angle = 7.5 * 3.14159265358979 / 180;
        return canvas.At(static_cast<int>(std::lround(540 + rect.centre.x + r * std::cos(angle))),
                         static_cast<int>(std::lround(960 - rect.centre.y + r * std::sin(angle))));
    }

    testing::TestEngine t;
    std::shared_ptr<prompttest::PromptOfflineHttp> offline = prompttest::GoOffline();
    testing::HeadlessCanvas canvas;
};

TEST_F(ColourBlindCuesTest, TheRingStatesStayApartInEveryDeficiency)
{
    t.Get("ringLegend").SetActive(true);
    t.Frame();
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    const char* states[] = { "FaceSeen", "Recognised", "Correct" };
    Rgb ring[3];
    for (int i = 0; i < 3; ++i)
        ring[i] = LinearOf(RingColourOf(std::string("ringLegend/") + states[i] + "/Ring"));
    for (const auto& deficiency : kDeficiencies)
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                const double distance = DeltaE(Simulated(ring[a], deficiency.matrix), Simulated(ring[b], deficiency.matrix));
                EXPECT_GE(distance, kDistinct) << deficiency.name << ": " << states[a] << " and " << states[b];
            }
}

TEST_F(ColourBlindCuesTest, RightAndWrongMarksDifferInShapeWithoutColour)
{
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    // The two counters' icons in grey: lighter than the page inside the mark, darker outside.
    auto mask = [&](const std::string& path) {
        const platform::Rect rect = t.Get(path).WorldRect();
        std::vector<bool> light;
        for (int dy = -40; dy < 40; ++dy)
            for (int dx = -40; dx < 40; ++dx) {
                const Rgb c = LinearOf(canvas.At(static_cast<int>(540 + rect.centre.x) + dx, static_cast<int>(960 - rect.centre.y) + dy));
                light.push_back(0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2] > 0.6);
            }
        return light;
    };
    const auto right = mask("HUD/Persistent Objects/correctCounter/Icon");
    const auto wrong = mask("HUD/Persistent Objects/incorrectCounter/Icon");
    int differing = 0;
    for (std::size_t i = 0; i < right.size(); ++i)
        differing += right[i] != wrong[i];
    EXPECT_GT(differing, 400) << "a tick and a cross, not two colours of one mark";
}

TEST_F(ColourBlindCuesTest, TheThreeAwardGemsHaveThreeSilhouettes)
{
    t.Get("HUD/gemScreen").SetActive(true);
    t.Frame();
    ASSERT_TRUE(canvas.Draw(t.engine(), true));
    // Each gem's silhouette: where it is drawn on its tile at all, whatever its colours.
    auto silhouette = [&](int type) {
        const std::string button = "HUD/gemScreen/ClickOnGemButton" + std::to_string(type);
        const platform::Rect tile = t.Get(button).WorldRect(), icon = t.Get(button + "/Icon").WorldRect();
        const Rgb page = LinearOf(canvas.At(static_cast<int>(540 + tile.centre.x - tile.size.x / 2 + 8), static_cast<int>(960 - tile.centre.y)));
        std::vector<bool> shape;
        for (int dy = static_cast<int>(-icon.size.y / 2); dy < static_cast<int>(icon.size.y / 2); ++dy)
            for (int dx = static_cast<int>(-icon.size.x / 2); dx < static_cast<int>(icon.size.x / 2); ++dx)
                shape.push_back(DeltaE(LinearOf(canvas.At(static_cast<int>(540 + icon.centre.x) + dx, static_cast<int>(960 - icon.centre.y) + dy)), page) > 10);
        return shape;
    };
    const std::vector<bool> gems[3] = { silhouette(1), silhouette(2), silhouette(3) };
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            std::size_t differing = 0;
            for (std::size_t i = 0; i < gems[a].size(); ++i)
                differing += gems[a][i] != gems[b][i];
            EXPECT_GT(differing, gems[a].size() / 20) << "gems " << a + 1 << " and " << b + 1 << " are one shape in two colours";
        }
}

/// A picture in a deficiency's eyes: CIELAB of each pixel under the simulation; no matrix: grey
/// (the lightness alone, as a person who sees no hue at all).
std::vector<Rgb> SeenAs(const std::vector<std::uint32_t>& pixels, const Matrix* matrix)
{
    std::vector<Rgb> seen;
    seen.reserve(pixels.size());
    for (std::uint32_t argb : pixels) {
        Rgb lab = Lab(matrix ? Simulated(LinearOf(argb), *matrix) : LinearOf(argb));
        if (!matrix)
            lab[1] = lab[2] = 0;
        seen.push_back(lab);
    }
    return seen;
}

/// The game's face indicator in each state of a round, drawn by the real screen.
class ColourBlindRingStatesTest : public testing::GameFixture {
protected:
    void SetUp() override
    {
        if (!canvas.Open())
            GTEST_SKIP() << canvas.Error();
    }

    /// The pixels of the indicator's box, once as drawn and once with the indicator left out:
    /// where they differ is what the indicator shows.
    struct State {
        const char* name;
        std::vector<std::uint32_t> with, without;
    };
    State Capture(const char* name)
    {
        platform::GameObject& ring = t.Get("cursor");
        const platform::Rect rect = ring.WorldRect();
        auto box = [&] {
            EXPECT_TRUE(canvas.Draw(t.engine(), true));
            std::vector<std::uint32_t> pixels;
            const int x0 = static_cast<int>(540 + rect.centre.x - rect.size.x / 2);
            const int y0 = static_cast<int>(960 - rect.centre.y - rect.size.y / 2);
            for (int y = 0; y < static_cast<int>(rect.size.y); ++y)
                for (int x = 0; x < static_cast<int>(rect.size.x); ++x)
                    pixels.push_back(canvas.At(x0 + x, y0 + y));
            return pixels;
        };
        State state { name, box(), {} };
        const bool shown = ring.ActiveSelf();
        ring.SetActive(false);
        state.without = box();
        ring.SetActive(shown);
        return state;
    }

    /// Where `state` shows its indicator as `matrix` sees it: more than kSeen CIELAB units from
    /// what lies under it.
    static std::vector<bool> CueOf(const State& state, const Matrix* matrix)
    {
        constexpr double kSeen = 10;
        const auto with = SeenAs(state.with, matrix), without = SeenAs(state.without, matrix);
        std::vector<bool> cue(with.size());
        for (std::size_t i = 0; i < with.size(); ++i)
            cue[i] = std::hypot(with[i][0] - without[i][0], with[i][1] - without[i][1], with[i][2] - without[i][2]) > kSeen;
        return cue;
    }

    testing::HeadlessCanvas canvas;
};

TEST_F(ColourBlindRingStatesTest, EachPairOfStatesDiffersInShapeInEveryDeficiencyAndInGrey)
{
    StartGame();
    t.Run(1.0);
    std::vector<State> states;
    states.push_back(Capture("no face"));
    Glass(Shared::FaceDetected);
    t.Run(1.2);
    states.push_back(Capture("face seen"));
    Glass(Shared::EmotionConfirmed);
    t.Run(1.2);
    states.push_back(Capture("emotion recognised"));
    Glass(Shared::CorrectAnswer);
    t.Run(1.2);
    states.push_back(Capture("right answer"));

    const std::size_t area = states[0].with.size();
    std::vector<std::pair<const char*, const Matrix*>> views { { "grey", nullptr } };
    for (const auto& deficiency : kDeficiencies)
        views.emplace_back(deficiency.name, &deficiency.matrix);
    for (const auto& [view, matrix] : views) {
        std::vector<std::vector<bool>> cues;
        for (const auto& state : states)
            cues.push_back(CueOf(state, matrix));
        // Each shown indicator stands out from the card behind it.
        for (std::size_t a = 1; a < states.size(); ++a)
            EXPECT_GT(std::count(cues[a].begin(), cues[a].end(), true), static_cast<long>(area / 10)) << view << ": " << states[a].name;
        // The silhouettes, not their colours: a ring of one shape in two hues would pass the
        // check above and fail this one.
        for (std::size_t a = 0; a < states.size(); ++a)
            for (std::size_t b = a + 1; b < states.size(); ++b) {
                std::size_t differing = 0;
                for (std::size_t i = 0; i < area; ++i)
                    differing += cues[a][i] != cues[b][i];
                EXPECT_GT(differing, area / 50) << view << ": " << states[a].name << " and " << states[b].name;
            }
    }
}

} // namespace
} // namespace velquin
