/*
 * Builds the hall's whole page as one HTML string. PageHtml writes the head and style, a Play link
 * when the game is served and a link to yesterday's tables or back to today's. It then calls
 * PlayingHtml for the live runs and TableHtml twice, for the shown day's challenge and for all
 * time. A hidden section for submitting a run and the two script tags come last. Players' names
 * and the table titles pass through EscapeHtml; ids, numbers and lengths are numbers turned to
 * text.
 */
#include "hall/Page.h"

#include <cstdio>

#include "hall/Days.h"
#include "shared/FramePacer.h"

// Replaces each of the five characters that end text or a quoted attribute and copies every other
// byte. UTF-8 sequences never hold these bytes, so they pass whole. "Tom & 'Jo'" becomes "Tom
// &amp; &#39;Jo&#39;".
std::string EscapeHtml(const std::string& text)
{
    std::string safe;
    for (const char c : text) {
        switch (c) {
        case '&':
            safe += "&amp;";
            break;
        case '<':
            safe += "&lt;";
            break;
        case '>':
            safe += "&gt;";
            break;
        case '"':
            safe += "&quot;";
            break;
        case '\'':
            safe += "&#39;";
            break;
        default:
            safe += c;
        }
    }
    return safe;
}

// "m:ss" of play at 60 frames a second: a game's (from the Enter that
// starts it) or a whole run's (the title screens too).
static std::string Length(int64_t frames)
{
    // Integer division drops part seconds, and minutes are not wrapped into hours. 7265 frames
    // make 121 s, which is "2:01"; three hours show as "180:00".
    const int64_t seconds = frames / kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

static std::string TableHtml(const std::string& id, const std::string& title,
                             const std::vector<StoredRun>& runs, const std::string& gamePath)
{
    std::string html = "<section id=\"" + id + "\">\n<h2>" + EscapeHtml(title) + "</h2>\n";
    // An empty table is one line of text, with no header row.
    if (runs.empty())
        return html + "<p>No runs yet.</p>\n</section>\n";
    html += "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Score</th><th>Game</th>"
            "<th>Run</th><th>Date</th><th></th></tr></thead>\n<tbody>\n";
    for (const StoredRun& run : runs) {
        const std::string number = std::to_string(run.id);
        // data-run carries the run's id for the page's script. Game is its best game's frames and
        // Run is all of its frames, each as m:ss.
        html +=
            "<tr data-run=\"" + number + "\"><td>" + std::to_string(run.rank) + "</td><td>" +
            EscapeHtml(run.name) + "</td><td>" + std::to_string(run.score) +
            (run.live ? " <span class=\"live\" title=\"sent as it was played\">live</span>" : "") +
            "</td><td>" + Length(run.bestFrames) + "</td><td>" + Length(run.frames) + "</td><td>" +
            DayOf(run.created) + "</td><td>";
        // Watch links go into the game, so they appear only when the hall serves it.
        if (!gamePath.empty())
            html += "<a class=\"watch\" href=\"" + gamePath + "/?watch=" + number + "\">Watch</a> ";
        // The download is offered under a name that holds the run's id, such as
        // rockjaw-run-42.rjr.
        html += "<a class=\"download\" href=\"/api/runs/" + number +
                ".rjr\" download=\"rockjaw-run-" + number + ".rjr\">Download</a></td></tr>\n";
    }
    return html + "</tbody>\n</table>\n</section>\n";
}

// The runs played now, each to watch (in the game, when the hall serves it).
static std::string PlayingHtml(const std::vector<LiveShown>& playing, const std::string& gamePath)
{
    std::string html = "<section id=\"playing\">\n<h2>Playing now</h2>\n";
    if (playing.empty())
        return html + "<p>Nobody is playing live.</p>\n</section>\n";
    html += "<ul>\n";
    for (const LiveShown& run : playing) {
        const std::string number = std::to_string(run.id);
        // data-live holds the live run's id, and the frames played so far are turned to int64_t
        // for Length.
        html += "<li data-live=\"" + number + "\">" + EscapeHtml(run.name) + ", seed " +
                std::to_string(run.seed) + ", " + Length(static_cast<int64_t>(run.frames)) +
                " played, " + std::to_string(run.watchers) + " watching";
        if (!gamePath.empty())
            html +=
                " <a class=\"watch-live\" href=\"" + gamePath + "/?live=" + number + "\">Watch</a>";
        html += "</li>\n";
    }
    return html + "</ul>\n</section>\n";
}

std::string PageHtml(const PageTables& tables)
{
    // The day is compared as text: on today's tables the nav offers yesterday's, and on any other
    // day a link back to today's.
    const bool today = tables.day == tables.today;
    std::string html =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Rockjaw: hall of fame</title>\n<link rel=\"icon\" href=\"data:,\">\n<style>\n"
        "body { font: 15px sans-serif; margin: 1em auto; max-width: 52em; padding: 0 1em; "
        "background: #111; color: #ddd; }\n"
        "a { color: #9cf; } table { border-collapse: collapse; width: 100%; }\n"
        "th, td { text-align: left; padding: 3px 8px; border-bottom: 1px solid #333; }\n"
        "td:nth-child(-n+5):not(:nth-child(2)) { text-align: right; }\n"
        "#drop.over { outline: 2px dashed #9cf; } [hidden] { display: none !important; }\n"
        ".live { font-size: 75%; color: #f96; border: 1px solid #f96; border-radius: 3px; "
        "padding: 0 3px; }\n"
        "</style>\n</head>\n<body>\n<h1>Rockjaw: hall of fame</h1>\n"
        "<p>Every score here was proved by playing its run again by the game's own rules.";
    if (!tables.gamePath.empty())
        html += " <a id=\"play\" href=\"" + tables.gamePath +
                "/\">Play</a> (today's challenge is "
                "under the game).";
    html += "</p>\n<nav>";
    html += today ? "<a href=\"/?day=" + tables.yesterday + "\">Yesterday's tables</a>"
                  : "<a href=\"/\">Today's tables</a>";
    html += "</nav>\n";
    html += PlayingHtml(tables.playing, tables.gamePath);
    // The heading is "Today's challenge, <day>" or "The challenge of <day>", escaped inside
    // TableHtml.
    html += TableHtml("today", (today ? "Today's challenge, " : "The challenge of ") + tables.day,
                      tables.ofDay, tables.gamePath);
    html += TableHtml("all-time", "All time", tables.allTime, tables.gamePath);
    // The section starts hidden, so without scripts the page shows only its tables.
    html += "<section id=\"drop\" hidden>\n<h2>Submit a run</h2>\n"
            "<p>Drop a replay file on this page (the desktop game keeps your best run as "
            "<code>best.rjr</code> beside its high score), or choose it.</p>\n"
            "<p><label>Name <input id=\"run-name\" autocomplete=\"nickname\">"
            "</label> <input id=\"run-file\" type=\"file\" accept=\".rjr\"></p>\n"
            "<p id=\"drop-note\" role=\"status\"></p>\n</section>\n"
            "<script src=\"" +
            std::string(kNamesScriptPath) + "\"></script>\n<script src=\"" +
            std::string(kPageScriptPath) + "\"></script>\n</body>\n</html>\n";
    return html;
}
