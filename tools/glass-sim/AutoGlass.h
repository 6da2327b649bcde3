// The glass playing whole games by itself (--auto): it announces itself when the link comes up,
// sends its identity once the phone shows the game screen ("MobileConnected"), answers each round
// ("emo:") with a face seen about a second later, the target emotion recognised, then the
// child's answer, reports gems and heart rate, and follows the phone's "skp:", "qui:" (the game
// ends: no rounds, no heart rate until "res:" or a new game screen), "res:",
// "gem:" and "ParentDisconnected". Outcomes and delays come from a seeded generator, so a seed
// replays the same game.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "GlassLink.h"
#include "Transcript.h"

namespace velquin::glasssim {

struct AutoOptions {
    std::uint32_t seed { 1 };
    /// Multiplies every delay (0.1 plays ten times faster).
    double timeScale { 1.0 };
    /// Chance that the child answers a round correctly.
    double correctChance { 0.75 };
    std::string userId { "1" };
    std::string glassId { "GLASS-SIM-0001" };
    std::string buildId { "kelvo-glass-sim-1.0" };
    /// Ends the simulator after this many games (a "qui:" ends one); 0: never.
    int games { 0 };
};

class AutoGlass {
public:
    AutoGlass(GlassLink& link, Transcript& transcript, AutoOptions options);

    /// Reacts to what the link reported.
    void OnEvent(const LinkEvent& event, double now);
    /// Sends what is due by `now` (seconds on the transcript's clock).
    void Tick(double now);
    /// Says goodbye ("KvDisconnected") when the simulator is ending on its own or is asked to.
    void Leave();
    /// True once the asked-for number of games has been played.
    bool Finished() const { return m_options.games > 0 && m_gamesPlayed >= m_options.games; }

private:
    struct Pending {
        double at;
        std::string line;
    };

    void OnLine(const std::string& line, double now);
    void StartRound(double now);
    void CancelRound();
    void Schedule(double at, std::string line);
    void Send(const std::string& line);
    double Delay(double low, double high);
    int Draw(int low, int highInclusive);
    bool Chance(double p);

    GlassLink& m_link;
    Transcript& m_transcript;
    AutoOptions m_options;
    std::mt19937 m_random;
    std::vector<Pending> m_pending;
    bool m_onGameScreen { false };
    bool m_playing { false };
    /// "qui:" ended the game: rounds wait for "res:" or a new game screen ("MobileConnected").
    bool m_gameOver { false };
    int m_sessions { 0 };
    int m_gems { 0 };
    int m_gamesPlayed { 0 };
    double m_nextHeartRate { 0 };
};

} // namespace velquin::glasssim
