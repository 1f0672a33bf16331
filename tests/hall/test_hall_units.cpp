// The hall's parts that need no server: names, tokens and the day's seed,
// days, the page's escaping, and the rate limits.
#include <gtest/gtest.h>

#include "hall/Days.h"
#include "hall/Limits.h"
#include "hall/Names.h"
#include "hall/Page.h"
#include "hall/Tokens.h"

TEST(HallNames, AreTrimmedUtf8OfOneTo32CharactersThatShowAsWritten)
{
    // The 32 and 33 x cases mark the edge of the length limit; every refusal case, whether
    // control, format, invisible or private-use characters or malformed UTF-8, must yield a
    // non-empty fault.
    const struct {
        std::string given;
        std::string name; // "" when refused
    } cases[] = {
        {"ann", "ann"},
        {"  ann b  ", "ann b"},
        {"\xe3\x80\x80"
         "ann\xc2\xa0",
         "ann"}, // ideographic and no-break spaces trimmed
        {std::string(32, 'x'), std::string(32, 'x')},
        {std::string(33, 'x'), ""},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, // été
        {"\xf0\x9f\x90\x9b", "\xf0\x9f\x90\x9b"},   // a bug, four bytes
        // An emoji of several, joined: its joiners and selectors belong.
        {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x9a\x80",
         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x9a\x80"},
        {"\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4\xef\xb8\x8f"},
        {"", ""},
        {"   ", ""},
        {"a\nb", ""},
        {"a\x7f", ""},
        {"\xc2\x9b", ""}, // C1
        {"a\xe2\x80\xa8"
         "b",
         ""}, // a line separator
        {"\xe2\x80\xae"
         "ecila",
         ""},                      // a right-to-left override
        {"al\xe2\x81\xa6ice", ""}, // a left-to-right isolate
        {"al\xe2\x80\x8bice", ""}, // a zero-width space
        {"al\xe2\x80\x8dice", ""}, // a joiner between letters
        {"al\xc2\xad"
         "ice",
         ""},                     // a soft hyphen
        {"\xee\x80\x80", ""},     // private use
        {"\xc3", ""},             // cut short
        {"\xe0\x80\xaf", ""},     // overlong
        {"\xed\xa0\x80", ""},     // a surrogate
        {"\xf4\x90\x80\x80", ""}, // past U+10FFFF
        {std::string("a\0b", 3), ""},
    };
    for (const auto& check : cases) {
        // The name starts as "untouched" so a refusal can be seen to leave it unchanged, while an
        // accepted check must replace shown with the trimmed name.
        Name name{"untouched", ""};
        const std::string fault = CheckName(check.given, &name);
        if (check.name.empty()) {
            EXPECT_NE(fault, "") << '"' << check.given << '"';
            EXPECT_EQ(name.shown, "untouched");
        } else {
            EXPECT_EQ(fault, "") << '"' << check.given << '"';
            EXPECT_EQ(name.shown, check.name);
        }
    }
}

TEST(HallNames, AreToldApartAsPeopleReadThem)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } pairs[] = {
        {"Alice", "alice", true},
        {"Alice", "ALICE", true},
        {"Alice", "\xd0\x90lice", true},          // a Cyrillic А
        {"alice", "\xef\xbd\x81lice", true},      // a fullwidth a
        {"paypal", "p\xd0\xb0yp\xd0\xb0l", true}, // Cyrillic а twice
        {"Stra\xc3\x9f"
         "e",
         "STRASSE", true}, // ß folds to ss
        {"Alice", "Alicia", false},
        {"ann", "anne", false},
        {"\xf0\x9f\x90\x9b", "\xf0\x9f\x90\x9c", false}, // two bugs, two names
    };
    // NameKey must give equal keys for names a reader would take as one: case changes, look-alike
    // letters from another script, fullwidth forms and a sharp s against SS all match, while two
    // different emoji stay apart.
    for (const auto& pair : pairs)
        EXPECT_EQ(NameKey(pair.a) == NameKey(pair.b), pair.same) << pair.a << " / " << pair.b;
}

TEST(HallTokens, HoldOnlyUnderTheSecretThatSignedThem)
{
    const std::string secret(kSecretBytes, 's');
    const int64_t issued = 1767225600 + 3600; // 2026-01-01 01:00 UTC
    const std::string token = MakeToken(secret, issued);
    int64_t read = 0;
    EXPECT_EQ(ReadToken(secret, token, &read), "");
    // ReadToken must give back exactly the second the token was made for, one hour past the start
    // of a UTC day here.
    EXPECT_EQ(read, issued);

    // Two tokens for the same secret and second must differ, so MakeToken puts something into a
    // token beyond the secret and the time.
    EXPECT_NE(MakeToken(secret, issued), token) << "no two tokens alike, even in one second";

    // later keeps everything from the first dot on and puts issued + 1 in front, so the number
    // before the dot must be bound by what follows it; flipped toggles the low bit of the
    // third-last character and otherPart that of the first character after the dot.
    const std::string later = std::to_string(issued + 1) + token.substr(token.find('.'));
    std::string flipped = token, otherPart = token;
    flipped[flipped.size() - 3] ^= 1;
    otherPart[token.find('.') + 1] ^= 1;
    // Each forgery here, signed under another secret, with its time or signature edited, cut short
    // or lengthened, a bare dot, an empty string or a negative time, must be refused with this one
    // message.
    for (const std::string& bad :
         {MakeToken(std::string(kSecretBytes, 't'), issued), later, flipped, otherPart,
          token.substr(1), token + "0", std::string("."), std::string(""),
          "-1" + token.substr(token.find('.'))})
        EXPECT_EQ(ReadToken(secret, bad, &read), "the token is not one this hall gave") << bad;
}

TEST(HallTokens, TheDaysSeedIsTheSameAllDayAndDiffersBetweenDaysAndHalls)
{
    const std::string secret(kSecretBytes, 's');
    // DaySeed depends on the secret and the day's text: the same pair always gives the same seed,
    // and changing either one changes it.
    EXPECT_EQ(DaySeed(secret, "2026-01-01"), DaySeed(secret, "2026-01-01"));
    EXPECT_NE(DaySeed(secret, "2026-01-01"), DaySeed(secret, "2026-01-02"));
    EXPECT_NE(DaySeed(secret, "2026-01-01"), DaySeed(std::string(kSecretBytes, 't'), "2026-01-01"));
    // MakeKey gives a new key on each call, while KeyHash is repeatable and must not contain the
    // key as plain text.
    EXPECT_NE(MakeKey(), MakeKey());
    const std::string key = MakeKey();
    EXPECT_EQ(KeyHash(key), KeyHash(key));
    EXPECT_EQ(KeyHash(key).find(key), std::string::npos);
}

TEST(HallDays, AreUtcDaysThatExist)
{
    EXPECT_EQ(DayOf(0), "1970-01-01");
    // 1767225600 is the first second of a UTC day, so the second before it still falls on the
    // previous day.
    EXPECT_EQ(DayOf(1767225600 - 1), "2025-12-31");
    EXPECT_EQ(DayOf(1767225600), "2026-01-01");
    for (const char* day : {"2026-01-01", "2024-02-29", "1999-12-31"})
        EXPECT_TRUE(IsDay(day)) << day;
    // IsDay refuses dates that do not exist, such as February 29th outside a leap year or April
    // 31st, months 00 and 13, unpadded fields, trailing text, words and the empty string.
    for (const char* notDay : {"2026-02-29", "2026-04-31", "2026-13-01", "2026-1-1", "today",
                               "2026-01-01x", "", "2026-00-10"})
        EXPECT_FALSE(IsDay(notDay)) << notDay;
}

TEST(HallPage, EscapesWhatHtmlReads)
{
    EXPECT_EQ(EscapeHtml("<a href=\"x\">Tom & 'Jerry'</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
    PageTables tables;
    tables.today = tables.day = "2026-01-01";
    StoredRun run;
    run.id = 7;
    run.rank = 1;
    run.name = "</td><script>x()</script>";
    tables.allTime = {run};
    const std::string page = PageHtml(tables);
    // The run's name tries to close the table cell and open a script, so it may appear on the page
    // only in escaped form.
    EXPECT_EQ(page.find("<script>x()"), std::string::npos);
    EXPECT_NE(page.find("&lt;/td&gt;&lt;script&gt;x()"), std::string::npos);
    // Without a gamePath no watch link is written; with one, the link is that path, a slash and
    // ?watch= followed by the run's id, 7 here.
    EXPECT_EQ(page.find("Watch"), std::string::npos) << "no game served, nothing to watch in";
    tables.gamePath = "/play";
    EXPECT_NE(PageHtml(tables).find("href=\"/play/?watch=7\""), std::string::npos);

    // A one-second game after four seconds of title: its game's length, and the run's.
    tables.allTime[0].bestFrames = 60;
    tables.allTime[0].frames = 300;
    // At 60 frames a second, bestFrames 60 shows as 0:01 and frames 300 as 0:05, in minutes and
    // two-digit seconds, with the best game's length before the whole run's.
    EXPECT_NE(PageHtml(tables).find("<td>0:01</td><td>0:05</td>"), std::string::npos);
}

TEST(HallLimits, CountEachAddressForAMinute)
{
    RateLimits limits;
    limits.requestsAMinute = 3;
    limits.submissionsAMinute = 1;
    const int64_t start = 1000;
    // Admit returns 0 when it lets a request in, otherwise the seconds left in that address's
    // minute: the second submission at 1010 is told 50, as the minute began at 1000 and ends at
    // 1060.
    EXPECT_EQ(limits.Admit("a", true, start), 0);
    EXPECT_EQ(limits.Admit("a", true, start + 10), 50) << "a second submission";
    EXPECT_EQ(limits.Admit("b", true, start + 10), 0) << "another address";
    EXPECT_EQ(limits.Admit("a", false, start + 20), 0);
    // The expectations show the refused submission still counts as a request: 1000, 1010 and 1020
    // make three, so the one at 1059 is refused with 1 second left, and at 1060 a fresh minute
    // admits a submission again.
    EXPECT_EQ(limits.Admit("a", false, start + 59), 1);
    EXPECT_EQ(limits.Admit("a", true, start + 60), 0) << "a new minute";
}
