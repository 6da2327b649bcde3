/*
 * Builds the page that shows the current player's results from the game history and lets them be
 * exported as a CSV file. BuildProgress lays out the fixed frame with empty or provisional labels
 * and hands their references to a ProgressPage component. When that component starts, a routine
 * reads the player's games through HistoryWriter, reduces them to a ProgressSummary and passes it
 * to Show. Show then adds either one card for an empty history or three cards for the chart, the
 * emotions and the last games. Export runs as a second routine and reports through its own label,
 * so it does not depend on the page being filled.
 */
#include "screens/ProgressScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "account/ButtonHandlers.h"
#include "account/PersistentVariables.h"
#include "foundation/Ellipsis.h"
#include "foundation/Shared.h"
#include "foundation/Utils.h"
#include "game/GameManager.h"
#include "history/HistoryCsv.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "history/ProgressSummary.h"
#include "localization/LocalizationManager.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"
#include "platform/store/Files.h"
#include "screens/GameHistory.h"
#include "screens/ScreenKit.h"
#include "screens/SharedManagers.h"
#include "screens/Theme.h"

namespace velquin {

namespace {

using kit::Call;
using kit::TextFit;
using kit::Weight;
using platform::GameObject;
using platform::Label;
using platform::TextAlign;

// Every card has this width, and kInner leaves 40 on each side for the contents. Positions inside
// a card count from its centre, so the contents run from -440 to 440.
constexpr float kCardWidth = 960;
constexpr float kInner = kCardWidth - 80;
constexpr const char* kExportName = "history.csv";

/// `pattern` with its "%s" replaced by `value` (appended when it has none).
std::string Fill(std::string pattern, const std::string& value)
{
    // Just the first "%s" is replaced, and by plain text replacement instead of printf. Other
    // percent signs in a translation or in the value therefore come through unchanged.
    if (auto at = pattern.find("%s"); at != std::string::npos)
        pattern.replace(at, 2, value);
    else
        pattern += value;
    return pattern;
}

// Looks the text up at the moment of the call, with the English text as the fallback. The result
// is a plain copy, so a label filled with it does not follow a later change of language by itself.
std::string Text(const char* key, const char* fallback) { return LocalizationManager::Localized(key, fallback); }

std::string PlayerName(const Player& player)
{
    // An empty name stands for the parent account and gets a translated label. Other names are
    // shortened with a limit of 24, because they are put into headings and sentences of limited
    // width.
    return player.name.empty() ? Text("chooser_no_user_name", "Parent account") : Ellipsized(player.name, 24);
}

/// "2026-12-25" over "08:10" of an ISO stamp.
std::string ShortDate(const std::string& iso)
{
    // The cut below needs 16 characters, up to the minutes. A shorter stamp is shown as it is,
    // since substr throws when its start lies past the end of the string.
    if (iso.size() < 16)
        return iso;
    // Takes characters 0 to 9 and 11 to 15 and skips the separator at 10: "2026-12-25T08:10:00"
    // gives "2026-12-25" and "08:10" on two lines. The seconds are dropped.
    return iso.substr(0, 10) + "\n" + iso.substr(11, 5);
}

std::string EndedText(GameEndedBy endedBy)
{
    // There is no default case. Unfinished leaves the switch and gets the text after it, as would
    // a value outside the listed ones, so the function returns a text on all paths.
    switch (endedBy) {
    case GameEndedBy::TimeUp:
        return Text("progress_ended_time_up", "Time up");
    case GameEndedBy::Parent:
        return Text("progress_ended_parent", "By you");
    case GameEndedBy::Glass:
        return Text("progress_ended_glass", "By the glass");
    case GameEndedBy::Unfinished:
        break;
    }
    return Text("progress_ended_unfinished", "Cut off");
}

// Takes a share from 0 to 1 and rounds to the nearest whole percent, halves away from zero: 2 of 3
// is 0.667 and gives "67%". A very small share can therefore read "0%".
std::string Percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100))) + "%"; }

Label& AddText(GameObject& parent, const kit::LabelDef& def) { return kit::AddLabel(parent, def); }

/// A card of the page with its title on one line along the top.
GameObject& AddSection(GameObject& page, const std::string& name, const char* key, const char* title, float y,
                       float height)
{
    // `y` is the centre of the card on the page, not its top edge; callers that know the top
    // subtract half the height first. The title's centre sits 50 under the top edge: in a card 380
    // high that is 140, so the title takes 110 to 170 and the contents must stay below it.
    GameObject& card = kit::AddCard(page, { .name = name, .at = { 0, y }, .size = { kCardWidth, height } });
    AddText(card, { .name = "Title",
                    .text = Text(key, title),
                    .at = { 0, height / 2 - 50 },
                    .size = { kInner, 60 },
                    .fontSize = Theme::CaptionSize + 8,
                    .align = TextAlign::Left,
                    .weight = Weight::Bold,
                    .fit = TextFit::Shrink });
    return card;
}

/// The page's component: reads the history on its I/O thread and fills the page in.
class ProgressPage : public platform::Component {
public:
    // Set by BuildProgress right after the component is added, as are the references below. Load
    // needs the id and the headings need the name, so all of them must be in place before Start
    // runs.
    Player player;
    // The parent of the cards that Show adds. It stays empty until the history has been read.
    platform::ObjectRef content;
    platform::Ref<Label> loading;
    platform::Ref<Label> heading;
    platform::Ref<Label> week;
    platform::Ref<Label> exportStatus;
    platform::Ref<ButtonHandlers> nav;

    // The read is a routine, so the frame of the page is on screen with its loading text while the
    // history is fetched.
    void Start() override { StartRoutine("Load", Load()); }
    // Runs each frame while the page exists, so warnings that HistoryWriter holds are logged from
    // here and not from the code that reads.
    void Update() override { HistoryWriter::LogWarnings(); }

    void Export()
    {
        // Set before the routine starts, so the busy text also replaces the result of an earlier
        // export. WriteExport overwrites it on success and on failure alike.
        platform::SetLabelText(exportStatus, Text("progress_export_busy", "Saving..."));
        StartRoutine("Export", WriteExport());
    }

private:
    platform::Routine Load()
    {
        // Copied so that the lambda carries the bare id and not `this`. The lambda runs on the
        // history's thread and must not touch the page or its labels.
        const std::int32_t id = player.id;
        auto games = HistoryWriter::Read<std::vector<GameRecord>>(
            HistoryRecorder::DefaultFile(), [id](HistoryStore& store) { return store.Games(id); });
        // The routine pauses here until the read is done; the value may be taken only after this.
        // The page can have changed in the meantime, which is why `loading` and `content` are
        // tested before use.
        co_await games;
        if (loading)
            loading->Object().SetActive(false);
        // The current local time goes into the summary, which has a total for this week. It is
        // taken after the read, so a slow read does not make it stale.
        Show(Summarize(games.Value(), platform::LocalTicksNow()));
    }

    platform::Routine WriteExport()
    {
        // Worked out before the read and captured by value, so the lambda owns its path. The name
        // is fixed, so each export goes to the same path in the data folder.
        const auto file = platform::Files::DataFolder() / kExportName;
        // The export runs inside a history read, with the store at hand. Unlike Load it passes no
        // player id, so the choice of games is not narrowed to the player on the page.
        auto result = HistoryWriter::Read<ExportResult>(HistoryRecorder::DefaultFile(),
                                                        [file](HistoryStore& store) { return ExportHistory(store, file); });
        co_await result;
        const ExportResult& done = result.Value();
        // A failed export is an ordinary result with its reason in `problem`, not an exception.
        // Both branches write to the log and replace the busy text.
        if (done.ok) {
            Shared::AlwaysTrace("Progress: exported " + std::to_string(done.games) + " games to " + file.string());
            platform::SetLabelText(exportStatus, Fill(Text("progress_export_done", "Saved to %s"), file.string()));
        } else {
            Shared::Warn("Progress: the history could not be exported: " + done.problem);
            platform::SetLabelText(exportStatus, Fill(Text("progress_export_failed", "Could not save: %s"), done.problem));
        }
    }

    void Show(const ProgressSummary& summary)
    {
        // The content object may be gone by the time the read ends; then there is nothing to fill.
        if (!content)
            return;
        // The texts of a first screen arrive after it was built: the heading is filled now.
        platform::SetLabelText(heading, Fill(Text("progress_heading", "%s's progress"), PlayerName(player)));
        platform::SetLabelText(week, Fill(Text("progress_week_text", "Time played this week: %s"),
                                          GameManager::TimeText(static_cast<float>(summary.secondsThisWeek))));
        // Without games there are no shares or rows to draw, so one card with a way into the game
        // takes the place of the three. The heading and the week's time are already set at this
        // point.
        if (summary.games == 0) {
            AddEmpty(*content);
            return;
        }
        AddChart(*content, summary);
        // This card grows with the number of emotions, so the next one is placed from its returned
        // bottom edge, with a gap of 20. Six emotions give a height of 130 + 6 * 52 = 442 and a
        // bottom at 120 - 442 = -322, so the games start at -342.
        const float bottom = AddEmotions(*content, summary);
        AddGames(*content, summary, bottom - 20);
    }

    // The button goes through `nav`, the handlers component that BuildProgress stored in this
    // page, so that reference must be set before the card is made.
    void AddEmpty(GameObject& page)
    {
        GameObject& card = kit::AddCard(page, { .name = "NoGames", .at = { 0, 160 }, .size = { kCardWidth, 580 } });
        AddText(card, { .name = "NoGamesText",
                        .text = Fill(Text("progress_empty_text",
                                          "No games yet. Play Kelvo with %s and the progress shows here."),
                                     PlayerName(player)),
                        .at = { 0, 140 },
                        .size = { kInner, 200 },
                        .fontSize = Theme::HeadingSize - 8 });
        kit::AddImage(card, { .name = "KelvoIcon", .sprite = "chooser/kelvo", .at = { 0, -20 }, .size = { 120, 120 } });
        kit::AddButton(card, { .name = "HandleKelvo",
                               .text = "Play Kelvo",
                               .key = "progress_play_kelvo",
                               .at = { 0, -190 },
                               .size = { kInner, kit::kTouchTarget },
                               .onClick = { Call("HandleKelvo", nav, &ButtonHandlers::HandleKelvo) } });
    }

    // The share of right answers in each of the last ten games, oldest on the left.
    void AddChart(GameObject& page, const ProgressSummary& summary)
    {
        // Centred at 340 with a height of 380, the card reaches from 530 down to 150. That leaves
        // 30 above the emotions card, whose top is fixed at 120; a taller chart needs that top
        // moved too.
        GameObject& card = AddSection(page, "RightChart", "progress_chart_title", "Right answers, last ten games", 340, 380);
        // The tallest bar goes from the base at -150 to 50, and its value label then takes 54 to
        // 98. The title begins at 110, so a larger kBarMax soon runs into it.
        constexpr float kBarMax = 200;
        constexpr float kBase = -150;
        const float slot = kInner / ProgressSummary::kChartGames;
        kit::AddPanel(card, { .name = "Axis", .at = { 0, kBase - 2 }, .size = { kInner, 4 }, .colour = Theme::TextMuted });
        for (std::size_t i = 0; i < summary.lastTen.size(); ++i) {
            // The half step puts the bar in the middle of its slot: with slots 88 wide, the first
            // centre is -440 + 44 = -396.
            const float x = -kInner / 2 + slot * (static_cast<float>(i) + 0.5f);
            const std::optional<double> share = summary.lastTen[i];
            // A share of 0 still gets a bar 6 high, which sets it apart from a slot with no share,
            // where no bar is drawn and a "-" stands just above the axis. A share of 0.75 gives a
            // height of 150.
            const float height = share ? std::max(6.0f, static_cast<float>(*share) * kBarMax) : 0.0f;
            // Panels are placed by their centre, so half the height is added to the base to make
            // the bar grow upwards from the axis.
            if (share)
                kit::AddPanel(card, { .name = "Bar" + std::to_string(i + 1),
                                      .at = { x, kBase + height / 2 },
                                      .size = { slot - 24, height },
                                      .colour = Theme::Primary,
                                      .radius = 8 });
            AddText(card, { .name = "Value" + std::to_string(i + 1),
                            .text = share ? Percent(*share) : "-",
                            .at = { x, kBase + height + 26 },
                            .size = { slot, 44 },
                            .fontSize = 28,
                            .colour = Theme::Text,
                            .fit = TextFit::Shrink });
        }
    }

    // How often each emotion was right, as bars of its share with the count beside them.
    /// Returns the card's bottom edge.
    float AddEmotions(GameObject& page, const ProgressSummary& summary)
    {
        // A row is the name, the track and the count, with gaps of 10 between them. kTop is the
        // card's top edge on the page.
        constexpr float kNameWidth = 250, kCountWidth = 170, kRow = 52, kTop = 120;
        // As tall as its rows: the card's top stays under the chart.
        const float height = 130 + kRow * static_cast<float>(summary.emotions.size());
        GameObject& card =
            AddSection(page, "EmotionRates", "progress_emotions_title", "Right answers by emotion", kTop - height / 2, height);
        // What the two text columns and the gaps leave over: 880 - 250 - 170 - 20 = 440. Centred
        // at 40, the track spans -180 to 260, and the count begins at 270.
        const float track = kInner - kNameWidth - kCountWidth - 20;
        const float trackX = -kInner / 2 + kNameWidth + 10 + track / 2;
        // The first row starts 100 under the card's top edge, clear of the title, and `y` is its
        // centre, half a row lower. The remaining 30 of the card's fixed 130 is the margin under
        // the last row.
        float y = height / 2 - 100 - kRow / 2;
        for (const EmotionRate& rate : summary.emotions) {
            GameObject& row = kit::Place(card, { .name = "Emotion_" + rate.emotion, .at = { 0, y }, .size = { kInner, kRow } });
            // The translation key is made from the stored emotion name, and the name itself is
            // shown when there is no translation. The temporary string behind c_str() lives until
            // the whole statement ends, so the pointer is valid during the lookup.
            AddText(row, { .name = "Name",
                           .text = Text(("game_emotion_" + rate.emotion).c_str(), rate.emotion.c_str()),
                           .at = { -kInner / 2 + kNameWidth / 2, 0 },
                           .size = { kNameWidth, kRow },
                           .fontSize = Theme::CaptionSize,
                           .align = TextAlign::Left,
                           .fit = TextFit::Shrink });
            kit::AddPanel(row, { .name = "Track", .at = { trackX, 0 }, .size = { track, 30 }, .colour = Theme::SurfaceTint, .radius = 15 });
            // The filled length is the same share of the track: a rate of 0.5 gives 220, centred
            // at -70, so that it begins at the track's left end. A rate of 0 draws no fill at all.
            const float filled = static_cast<float>(rate.Rate()) * track;
            if (filled > 0)
                kit::AddPanel(row, { .name = "Fill",
                                     .at = { trackX - track / 2 + filled / 2, 0 },
                                     .size = { std::max(filled, 30.0f), 30 },
                                     .colour = Theme::Primary,
                                     .radius = 15 });
            // The second number is the total of answers, not the wrong ones: 3 right and 1 wrong
            // end in "3/4".
            AddText(row, { .name = "Count",
                           .text = Percent(rate.Rate()) + "  " + std::to_string(rate.right) + "/" +
                                   std::to_string(rate.right + rate.wrong),
                           .at = { kInner / 2 - kCountWidth / 2, 0 },
                           .size = { kCountWidth, kRow },
                           .fontSize = Theme::CaptionSize - 4,
                           .align = TextAlign::Right,
                           .fit = TextFit::Shrink });
            y -= kRow;
        }
        // The bottom edge in the page's coordinates, not the card's, so the caller can place the
        // next card from it.
        return kTop - height;
    }

    // The last games: date, length, right and wrong, gems, how it ended.
    void AddGames(GameObject& page, const ProgressSummary& summary, float top)
    {
        constexpr float kHeight = 540;
        // `top` is the card's upper edge, while a card is placed by its centre, hence the half
        // height.
        GameObject& card = AddSection(page, "LastGames", "progress_games_title", "Last games", top - kHeight / 2, kHeight);
        // The widths below add up to 880, which is kInner. Widening one column means narrowing
        // another, or the last one leaves the card.
        struct Column {
            const char* key;
            const char* heading;
            float width;
        };
        // Each cell wraps and shrinks to its box: a long translation never runs into the next.
        const Column columns[] = { { "progress_col_date", "Date", 180 },
                                   { "progress_col_length", "Length", 110 },
                                   { "progress_col_answers", "Right / wrong", 150 },
                                   { "progress_col_gems", "Gems", 170 },
                                   { "progress_col_ended", "Ended", 270 } };
        // Lays out the heading and the game rows with the same columns, which keeps them aligned.
        // Cells are matched to columns by position, so a row must not have more cells than there
        // are columns.
        auto addRow = [&](const std::string& name, float y, const std::vector<std::string>& cells, bool heading) {
            GameObject& row = kit::Place(card, { .name = name, .at = { 0, y }, .size = { kInner, 70 } });
            // Walks from the left edge and places each cell by its centre: the date column is 180
            // wide, so its centre is -440 + 90 = -350. The text box is 10 narrower than the
            // column, which keeps neighbours apart.
            float left = -kInner / 2;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const float width = columns[i].width;
                AddText(row, { .name = std::string("Cell") + std::to_string(i + 1),
                               .text = cells[i],
                               .at = { left + width / 2, 0 },
                               .size = { width - 10, heading ? 40.0f : 62.0f },
                               .fontSize = heading ? Theme::CaptionSize - 6 : Theme::CaptionSize - 4,
                               .colour = heading ? Theme::TextMuted : Theme::Text,
                               .align = TextAlign::Left,
                               .weight = heading ? Weight::Bold : Weight::Regular,
                               .fit = TextFit::Shrink });
                left += width;
            }
        };
        std::vector<std::string> headings;
        for (const Column& column : columns)
            headings.push_back(Text(column.key, column.heading));
        addRow("Heading", 165, headings, true);
        float y = 100;
        // Rows are 66 apart with text boxes 62 high. Five rows have centres from 100 to -164 and
        // end at -195, just above the line about more games, whose top is at -203; a sixth would
        // run into it.
        for (std::size_t i = 0; i < summary.lastGames.size(); ++i) {
            const GameRecord& game = summary.lastGames[i];
            // The order of these cells must follow `columns`: date, length, right and wrong, gems,
            // ending. The date holds a line break, so it takes two lines of its cell.
            addRow("Game" + std::to_string(i + 1), y,
                   { ShortDate(game.startedAt), GameManager::TimeText(static_cast<float>(game.seconds)),
                     std::to_string(game.Count(RoundOutcome::Right)) + " / " + std::to_string(game.Count(RoundOutcome::Wrong)),
                     std::to_string(game.Gems()), EndedText(game.endedBy) },
                   false);
            y -= 66;
        }
        // Shown only when the summary counts more games than the card lists, so the player learns
        // that the list is not complete.
        if (summary.games > summary.lastGames.size())
            AddText(card, { .name = "MoreGames",
                            .text = Fill(Text("progress_more_games", "%s games in all; Export has every one."),
                                         std::to_string(summary.games)),
                            .at = { 0, -228 },
                            .size = { kInner, 50 },
                            .fontSize = Theme::CaptionSize - 4,
                            .colour = Theme::TextMuted });
    }
};

// Shared by the Back button and the phone's back key. It goes to a fixed screen and does not use
// the prev_scene that OpenProgress stores.
void LeaveProgress()
{
    PersistentVariables::ClearGems();
    platform::Screens::Load(Utils::V2CorvaneIntroScene);
}

} // namespace

void OpenProgress()
{
    PersistentVariables::ClearGems();
    // Read before Load, while the active screen is still the one that the player comes from.
    PersistentVariables::prev_scene = platform::Screens::ActiveName();
    platform::Screens::Load(kProgressScreen);
}

void BuildProgress()
{
    AddSharedManagers();
    GameObject& canvas = kit::AddScreen("Canvas");
    auto& nav = canvas.AddComponent<ButtonHandlers>();
    auto& page = canvas.AddComponent<ProgressPage>();
    // Must come before the heading is built below, which takes the name from here. It is a copy,
    // so the page keeps its player even if the current one changes.
    page.player = CurrentPlayer();
    page.nav = nav.GetRef<ButtonHandlers>();

    // The height shared by Back, the title and Export. The buttons' positions are centres: the
    // screen's edge at 540, less the margin and half the button's width, which is 120 for Back and
    // 140 for Export.
    constexpr float barY = 840;
    kit::BindBack(canvas, Call("LeaveProgress", LeaveProgress));
    kit::AddButton(canvas, { .name = "BackButton",
                             .text = "Back",
                             .key = "chooser_back_button",
                             .at = { -540 + Theme::Margin + 120, barY },
                             .size = { 240, kit::kTouchTarget },
                             .style = kit::ButtonStyle::Outlined,
                             .fontSize = Theme::CaptionSize + 4,
                             .onClick = { Call("LeaveProgress", LeaveProgress) },
                             .anchor = kit::Anchor::Top });
    kit::AddLabel(canvas, { .name = "Title",
                            .text = "Progress",
                            .key = "progress_title",
                            .at = { 0, barY },
                            .size = { 300, 70 },
                            .fontSize = 44,
                            .colour = Theme::PrimaryDark,
                            .weight = Weight::Bold,
                            .fit = TextFit::Shrink,
                            .anchor = kit::Anchor::Top });
    kit::AddButton(canvas, { .name = "ExportButton",
                             .text = "Export",
                             .key = "progress_export_button",
                             .at = { 540 - Theme::Margin - 140, barY },
                             .size = { 280, kit::kTouchTarget },
                             .style = kit::ButtonStyle::Outlined,
                             .fontSize = Theme::CaptionSize + 4,
                             .onClick = { Call("Export", page, &ProgressPage::Export) },
                             .anchor = kit::Anchor::Top });

    // Filled at once so that the player's name shows while the history loads; Show writes the same
    // text again later.
    page.heading = kit::AddLabel(canvas, { .name = "Heading",
                                           .text = Fill(Text("progress_heading", "%s's progress"), PlayerName(page.player)),
                                           .at = { 0, 700 },
                                           .size = { kCardWidth, 80 },
                                           .fontSize = Theme::HeadingSize,
                                           .align = TextAlign::Left,
                                           .weight = Weight::Bold,
                                           .fit = TextFit::Shrink,
                                           .anchor = kit::Anchor::Top })
                       .GetRef<Label>();
    // Has no text until Show knows the time played.
    page.week = kit::AddLabel(canvas, { .name = "WeekText",
                                        .at = { 0, 630 },
                                        .size = { kCardWidth, 56 },
                                        .colour = Theme::Text,
                                        .align = TextAlign::Left,
                                        .fit = TextFit::Shrink,
                                        .anchor = kit::Anchor::Top })
                    .GetRef<Label>();
    // Stays empty until Export is pressed, then holds the busy text and after it the path or the
    // reason for the failure.
    page.exportStatus = kit::AddLabel(canvas, { .name = "ExportStatus",
                                                .at = { 0, 570 },
                                                .size = { kCardWidth, 56 },
                                                .fontSize = Theme::CaptionSize - 4,
                                                .colour = Theme::TextMuted,
                                                .align = TextAlign::Left,
                                                .fit = TextFit::Shrink,
                                                .anchor = kit::Anchor::Top })
                            .GetRef<Label>();
    // Stands where the cards will be, and Load hides it as soon as the read is done, before Show
    // adds them.
    page.loading = kit::AddLabel(canvas, { .name = "LoadingText",
                                           .text = "Loading...",
                                           .key = "progress_loading",
                                           .at = { 0, 200 },
                                           .size = { kCardWidth, 80 },
                                           .colour = Theme::TextMuted })
                       .GetRef<Label>();
    // The cards go down from under the heading.
    page.content = kit::Place(canvas, { .name = "Content", .size = kit::kCanvas, .anchor = kit::Anchor::Top }).GetRef();
}

} // namespace velquin
