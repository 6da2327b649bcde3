/*
 * Plays the glass's side of a game from two inputs: OnEvent turns what the link reports into state
 * and replies, and Tick sends the lines that have fallen due. A round is drawn up whole in
 * StartRound and waits in m_pending, so ending it early means clearing that list. Both calls must
 * use the same clock, as the times in the list are compared with the `now` of Tick.
 */
#include "AutoGlass.h"

#include <algorithm>

#include "GlassVocabulary.h"

namespace velquin::glasssim {

// The seed is read from m_options because the parameter has been moved from by then; this relies
// on m_options being declared before m_random.
AutoGlass::AutoGlass(GlassLink& link, Transcript& transcript, AutoOptions options)
    : m_link(link), m_transcript(transcript), m_options(std::move(options)), m_random(m_options.seed)
{
}

// Delays and outcomes draw from the one m_random, so adding, dropping or reordering draws changes
// what a seed plays.
double AutoGlass::Delay(double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(m_random) * m_options.timeScale;
}

int AutoGlass::Draw(int low, int highInclusive) { return std::uniform_int_distribution<int>(low, highInclusive)(m_random); }

bool AutoGlass::Chance(double p) { return std::bernoulli_distribution(p)(m_random); }

void AutoGlass::Send(const std::string& line)
{
    if (m_link.Send(line))
        m_transcript.Sent(line);
    else
        m_transcript.Note("not sent (no link): " + line);
}

// Appends without sorting. Tick sorts, and its stable sort keeps lines of equal time, as with a
// timeScale of 0, in the order they were scheduled.
void AutoGlass::Schedule(double at, std::string line) { m_pending.push_back({ at, std::move(line) }); }

void AutoGlass::CancelRound() { m_pending.clear(); }

void AutoGlass::OnEvent(const LinkEvent& event, double now)
{
    switch (event.kind) {
    case LinkEvent::Kind::Connected:
        m_transcript.Note(event.text);
        // Heart rate now stays off until MobileConnected, even if a round arrives first, since
        // only that line sets this flag.
        m_onGameScreen = false;
        m_gameOver = false;
        m_playing = false;
        CancelRound();
        Send(vocabulary::KvConnected);
        break;
    case LinkEvent::Kind::Line:
        m_transcript.Received(event.text);
        OnLine(event.text, now);
        break;
    case LinkEvent::Kind::Disconnected:
        m_transcript.Note(event.text + "; waiting for the phone again");
        m_onGameScreen = false;
        m_playing = false;
        CancelRound();
        break;
    case LinkEvent::Kind::Note:
        m_transcript.Note(event.text);
        break;
    }
}

void AutoGlass::OnLine(const std::string& line, double now)
{
    using namespace vocabulary;
    if (line == MobileConnected) {
        // The phone shows its game screen now: only there does it record who we are.
        m_onGameScreen = true;
        m_playing = true;
        m_gameOver = false;
        m_gems = 0;
        ++m_sessions;
        Send(std::string(AppVersionIs) + Kelvo + ",2");
        // Who plays before the session id: the phone reports the session's player when the id comes.
        Send(std::string(CurrentUserIs) + m_options.userId);
        // The count keeps session ids apart within a run: seed 7 gives sim-7-1, then sim-7-2.
        Send(std::string(SessionIdIs) + "sim-" + std::to_string(m_options.seed) + "-" + std::to_string(m_sessions));
        Send(std::string(GlassIdIs) + m_options.glassId);
        Send(std::string(BuildIdIs) + m_options.buildId);
        m_nextHeartRate = now + Delay(2, 4);
    } else if (m_gameOver && (line.rfind(EmotionsAre, 0) == 0 || line == SkipRound)) {
        // A glass whose game has ended plays no more rounds until the phone starts another.
        m_transcript.Note("the game is over; ignored: " + line);
    } else if (line.rfind(EmotionsAre, 0) == 0) {
        // Resumes the heart rate after ParentDisconnected, which clears this flag but leaves
        // m_onGameScreen set.
        m_playing = true;
        StartRound(now);
    } else if (line == SkipRound) {
        m_transcript.Note("round skipped");
        CancelRound();
    } else if (line == Quit) {
        m_transcript.Note("game over with " + std::to_string(m_gems) + " gems");
        CancelRound();
        m_playing = false;
        m_gameOver = true;
        ++m_gamesPlayed;
    } else if (line == RestartGame) {
        m_transcript.Note("game restarted");
        CancelRound();
        m_gems = 0;
        m_playing = true;
        m_gameOver = false;
    } else if (line.rfind(GemIs, 0) == 0) {
        m_transcript.Note("gem awarded by the adult: " + line.substr(4));
    } else if (line == ParentDisconnected) {
        m_transcript.Note("the phone app went away; pausing");
        CancelRound();
        m_playing = false;
    }
}

// A new round replaces one still waiting. `at` runs forward through the round: with now = 100,
// delays of 1, 2 and 2 seconds and no lost face, the lines fall due at 101, 103 and 105.
void AutoGlass::StartRound(double now)
{
    using namespace vocabulary;
    CancelRound();
    double at = now + Delay(0.8, 1.2);
    Schedule(at, FaceDetected);
    if (Chance(0.15)) {
        at += Delay(0.5, 1.5);
        Schedule(at, FaceLost);
        at += Delay(0.5, 1.5);
        Schedule(at, FaceDetected);
    }
    at += Delay(1.5, 4.0);
    Schedule(at, EmotionConfirmed);
    at += Delay(1.0, 3.0);
    if (Chance(m_options.correctChance)) {
        // Correct carries the new total, GemPlus only the extra: from 4 gems, a right answer sends
        // 5, and an extra of 2 sends 2 and leaves the total at 7.
        m_gems += 1;
        Schedule(at, std::string(Correct) + std::to_string(m_gems));
        if (Chance(0.3)) {
            const int extra = Draw(1, 3);
            m_gems += extra;
            Schedule(at + Delay(0.4, 0.8), std::string(GemPlus) + std::to_string(extra));
        }
    } else {
        Schedule(at, IncorrectAnswer);
    }
}

void AutoGlass::Leave()
{
    if (m_link.IsConnected())
        Send(vocabulary::KvDisconnected);
}

void AutoGlass::Tick(double now)
{
    if (!m_link.IsConnected())
        return;
    // Due lines go out in the order they fall due.
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    std::size_t sent = 0;
    while (sent < m_pending.size() && m_pending[sent].at <= now)
        Send(m_pending[sent++].line);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(sent));
    if (m_onGameScreen && m_playing && now >= m_nextHeartRate) {
        Send(std::string(vocabulary::HeartRateIs) + std::to_string(Draw(72, 118)));
        // Counting from `now` rather than from the missed time means a late Tick sends one
        // reading, not a burst.
        m_nextHeartRate = now + Delay(4, 6);
    }
}

} // namespace velquin::glasssim
