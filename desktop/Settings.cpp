#include "desktop/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "desktop/Links.h"
#include "desktop/Options.h"
#include "desktop/UserFolders.h"
#include "shared/SafeFile.h"
#include "shared/Switches.h"

Settings settings;

const char* const kSettingsFile = "settings.conf";

static const char* const kActionNames[kActionCount] = {
    "key-up",         "key-down",       "key-left",  "key-right", "key-top-row",
    "key-middle-row", "key-bottom-row", "key-pause", "key-mute"};

// A file this size is no settings file: nothing more of it is read.
static const std::streamsize kLongestFile = 64 * 1024;

// The switches as last seen: only a switch that changed is saved, the other
// keeps the file's value, so that --fullscreen or --window stays an answer for
// one run.
struct Store {
    std::string path;
    int fullscreen = 0;
    int muted = 0;
    SaidOnce saveFailure;
};
static Store store;

std::string ChooseSettingsPath(const char* xdgConfigHome, const char* home, const char* accountHome)
{
    const std::string folder = UserFolder(xdgConfigHome, ".config", home, accountHome);
    return folder.empty() ? "" : folder + "/rockjaw/" + kSettingsFile;
}

static std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

SDLKey KeyNamed(const std::string& name)
{
    const std::string wanted = Lowered(name);
    for (int key = SDLK_FIRST + 1; key < SDLK_LAST; ++key) {
        const char* known = SDL_GetKeyName(static_cast<SDLKey>(key));
        if (known && wanted == Lowered(known) && wanted != "unknown key")
            return static_cast<SDLKey>(key);
    }
    return SDLK_UNKNOWN;
}

// The yes/no words, the scale's and the key names are read in any case.
static int YesOrNo(const std::string& value, const char* on, const char* off)
{
    const std::string word = Lowered(value);
    if (word == on)
        return 1;
    if (word == off)
        return 0;
    return -1;
}

static int ScaleNamed(const std::string& value)
{
    if (Lowered(value) == "fit")
        return 0;
    if (value.size() == 1 && value[0] >= '1' && value[0] <= '0' + kMaxScale)
        return value[0] - '0';
    return -1;
}

static int ActionNamed(const std::string& name)
{
    for (int action = 0; action < kActionCount; ++action)
        if (name == kActionNames[action])
            return action;
    return -1;
}

// What one line means to the game.
enum LineMeaning { kUnderstood, kNotNameValue, kNotUnderstood, kNoSuchKey, kNewerVersion };

// The file's version: the number, or -1 when the value is none.
static int VersionNamed(const std::string& value)
{
    const int kMostDigits = 9;
    if (value.empty() || value.size() > kMostDigits ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(value);
}

// Reads one `name = value` (the name lowered) into *read.
static LineMeaning ReadSetting(const std::string& name, const std::string& value, Settings* read)
{
    if (name == "version") {
        const int version = VersionNamed(value);
        if (version > kSettingsVersion)
            return kNewerVersion;
        return version == kSettingsVersion ? kUnderstood : kNotUnderstood;
    }
    int known = -1;
    if (name == "fullscreen" && (known = YesOrNo(value, "yes", "no")) >= 0)
        read->fullscreen = known;
    if (name == "sound" && (known = YesOrNo(value, "on", "off")) >= 0)
        read->muted = !known;
    if (name == "scale" && (known = ScaleNamed(value)) >= 0)
        read->scale = known;
    if (known >= 0)
        return kUnderstood;
    const int action = ActionNamed(name);
    if (action < 0 || value.empty())
        return kNotUnderstood;
    const SDLKey key = KeyNamed(value);
    if (key == SDLK_UNKNOWN)
        return kNoSuchKey;
    read->keys[action] = key;
    return kUnderstood;
}

static const char kSpaces[] = " \t\r";
static const std::string kByteOrderMark = "\xEF\xBB\xBF";

// A line that is neither blank nor a comment, and where its value lies in the
// whole text, so that it can be changed in place.
struct SettingLine {
    int number = 0;
    std::string text; // without the spaces around it
    bool hasEquals = false;
    std::string name; // lowered
    std::string value;
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

// A '#' after a space or a tab ends the value ("yes # mine"); the value itself
// may be '#', a key's name.
static size_t ValueEnd(const std::string& text, size_t valueBegin, size_t end)
{
    size_t valueEnd = end;
    for (size_t i = valueBegin + 1; i < end; ++i)
        if (text[i] == '#' && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
            valueEnd = i;
            break;
        }
    while (valueEnd > valueBegin && std::strchr(kSpaces, text[valueEnd - 1]))
        --valueEnd;
    return valueEnd;
}

static std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// The lines of the text that say something; a byte-order mark before the first
// is no part of it.
static std::vector<SettingLine> SplitLines(const std::string& text)
{
    std::vector<SettingLine> lines;
    size_t begin =
        text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    for (int number = 1; begin < text.size(); ++number) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        SettingLine line;
        line.number = number;
        line.text = Trimmed(text.substr(begin, end - begin));
        const size_t equals =
            std::find(text.begin() + begin, text.begin() + end, '=') - text.begin();
        line.hasEquals = equals < end;
        if (!line.text.empty() && line.text[0] != '#') {
            if (line.hasEquals) {
                line.name = Lowered(Trimmed(text.substr(begin, equals - begin)));
                line.valueBegin = std::min(text.find_first_not_of(kSpaces, equals + 1), end);
                line.valueEnd = ValueEnd(text, line.valueBegin, end);
                line.value = text.substr(line.valueBegin, line.valueEnd - line.valueBegin);
            }
            lines.push_back(line);
        }
        begin = end + 1;
    }
    return lines;
}

// A line as the player may see it in one line of a message: printable,
// and not too long.
static std::string Shown(const std::string& text)
{
    const size_t kLongestShown = 40;
    size_t length = text.size();
    if (length > kLongestShown) {
        length = kLongestShown;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length; // not inside a character of several bytes
    }
    std::string shown = text.substr(0, length);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
            c = '?';
    return length < text.size() ? shown + "..." : shown;
}

static std::string WhatIsWrong(const SettingLine& line, LineMeaning meaning)
{
    const std::string named = "line " + std::to_string(line.number) + " (" + Shown(line.text) + ")";
    if (meaning == kNotNameValue)
        return named + " is not 'name = value'";
    if (meaning == kNoSuchKey)
        return named + " names no key SDL knows";
    return named + " is not understood";
}

// The lines skipped, the first few named, in one line.
static std::string SkippedLines(const std::vector<std::string>& skipped)
{
    const size_t kMostNamed = 3;
    if (skipped.empty())
        return "";
    std::string said;
    for (size_t i = 0; i < skipped.size() && i < kMostNamed; ++i)
        said += (i ? ", " : "") + skipped[i];
    if (skipped.size() > kMostNamed)
        said += " and " + std::to_string(skipped.size() - kMostNamed) + " more";
    return said + ": skipped, the rest applies";
}

SettingsRead ParseSettings(const std::string& text)
{
    SettingsRead read;
    std::vector<std::string> skipped;
    for (const SettingLine& line : SplitLines(text)) {
        const LineMeaning meaning =
            line.hasEquals ? ReadSetting(line.name, line.value, &read.settings) : kNotNameValue;
        if (meaning == kNewerVersion)
            read.newer = 1;
        else if (meaning != kUnderstood)
            skipped.push_back(WhatIsWrong(line, meaning));
    }
    const std::string newer =
        read.newer ? "written by a newer version of the game: what this one understands "
                     "applies, and it leaves the file as it is"
                   : "";
    const std::string lines = SkippedLines(skipped);
    read.problem = newer + (!newer.empty() && !lines.empty() ? "; " : "") + lines;
    return read;
}

std::string FullscreenValue(int fullscreen)
{
    return fullscreen ? "yes" : "no";
}

std::string SoundValue(int muted)
{
    return muted ? "off" : "on";
}

std::string ScaleValue(int scale)
{
    return scale ? std::to_string(scale) : "fit";
}

std::string FormatSettings(const Settings& chosen)
{
    std::string text = "# Rockjaw's settings, saved when you change fullscreen or the sound.\n"
                       "# Keys are SDL key names; see 'rockjaw --help'.\n";
    text += "version = " + std::to_string(kSettingsVersion) + "\n";
    text += "fullscreen = " + FullscreenValue(chosen.fullscreen) + "\n";
    text += "sound = " + SoundValue(chosen.muted) + "\n";
    text += "scale = " + ScaleValue(chosen.scale) + "\n";
    for (int action = 0; action < kActionCount; ++action)
        text +=
            std::string(kActionNames[action]) + " = " + SDL_GetKeyName(chosen.keys[action]) + "\n";
    return text;
}

std::string WithSetting(const std::string& text, const std::string& name, const std::string& value)
{
    const std::vector<SettingLine> lines = SplitLines(text);
    const SettingLine* last = nullptr;
    Settings scratch;
    for (const SettingLine& line : lines)
        if (line.hasEquals && line.name == name &&
            ReadSetting(line.name, line.value, &scratch) == kUnderstood)
            last = &line;
    if (last)
        return text.substr(0, last->valueBegin) + value + text.substr(last->valueEnd);
    const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const bool ended = text.empty() || text == kByteOrderMark || text.back() == '\n';
    return text + (ended ? "" : lineEnd) + name + " = " + value + lineEnd;
}

// The file's text: 1 when read, 0 when there is none (nothing at the path, or
// a link to nothing), -1 with what is wrong in *problem.
static int LoadSettingsText(const std::string& path, std::string* text, std::string* problem)
{
    // A file that cannot be looked at (missing, or in a folder closed to the
    // player, as root's HOME kept through su) is none; one that is there but
    // is no regular file is looked at without opening it: a FIFO's open would
    // wait for a writer.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES)
            return 0;
        *problem = std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        *problem = "not a file";
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    text->assign(kLongestFile + 1, '\0');
    in.read(&(*text)[0], text->size());
    if (in.bad() || (!in && !in.eof())) {
        *problem = std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    if (in.gcount() > kLongestFile) {
        *problem = "too long for a settings file";
        return -1;
    }
    text->resize(in.gcount());
    return 1;
}

std::string ReadSettingsFile(const std::string& path, SettingsRead* read)
{
    std::string text, problem;
    const int found = LoadSettingsText(path, &text, &problem);
    if (found < 0)
        return problem + "; playing with the defaults";
    *read = found ? ParseSettings(text) : SettingsRead();
    return read->problem;
}

static int FullscreenNow()
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_FULLSCREEN) ? 1 : 0;
}

static void ReportSaveFailure(const std::string& reason)
{
    store.saveFailure.Say("save the settings to", store.path, reason.c_str());
}

// Before the file is replaced: a file its owner could not read or write (mode
// 000 saved by root) is rewritten so that its owner can.
static void LetOwnerReadAndWrite(const std::string& path)
{
    const mode_t kOwnerReadsAndWrites = S_IRUSR | S_IWUSR;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & kOwnerReadsAndWrites) != kOwnerReadsAndWrites)
        chmod(path.c_str(), (status.st_mode & 07777) | kOwnerReadsAndWrites);
}

// Writes the text through the path's links: the file they name changes.
static void WriteSettingsText(const std::string& text)
{
    const std::string target = FollowLinks(store.path);
    if (target.empty())
        return ReportSaveFailure(std::strerror(errno));
    MakeFolderOf(target);
    LetOwnerReadAndWrite(target);
    if (!WriteFileSafely(target.c_str(), text.data(), text.size()))
        ReportSaveFailure(std::strerror(errno));
}

// Saves the values given into the file as it stands now, read again just
// before: what the player changed meanwhile stays. A missing file is written
// whole, with every setting's default but these.
static void SaveSettings(const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text, problem;
    const int found = LoadSettingsText(store.path, &text, &problem);
    if (found < 0)
        return ReportSaveFailure(problem);
    if (found == 0)
        text = FormatSettings(Settings());
    else if (ParseSettings(text).newer)
        return; // a newer game's file: start-up said that it stays as it is
    std::string changed = text;
    for (const auto& [name, value] : values)
        changed = WithSetting(changed, name, value);
    if (found == 0 || changed != text)
        WriteSettingsText(changed);
}

void KeepSettingsIn(const std::string& path)
{
    store = Store();
    store.path = path;
}

void LoadSettings(const Options& options)
{
    KeepSettingsIn(
        ChooseSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), AccountHome()));
    SettingsRead read;
    const std::string problem = store.path.empty() ? "" : ReadSettingsFile(store.path, &read);
    if (!problem.empty())
        std::fprintf(stderr, "rockjaw: the settings file \"%s\": %s\n", store.path.c_str(),
                     problem.c_str());
    settings = read.settings;
    UseSettingsSwitchKeys();
    if (options.screenChosen)
        settings.fullscreen = options.fullscreen;
    if (options.scale != 0 && options.scale != settings.scale && !store.path.empty()) {
        settings.scale = options.scale;
        SaveSettings({{"scale", ScaleValue(options.scale)}});
    }
}

// A key's name as the paused screen shows it: SDL's, capitalised ("Space").
static std::string ShownKeyName(SDLKey key)
{
    std::string name = SDL_GetKeyName(key);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void UseSettingsSwitchKeys()
{
    switches.pauseKey = settings.keys[kPauseAction];
    switches.pauseKeyName = ShownKeyName(switches.pauseKey);
    switches.muteKey = settings.keys[kMuteAction];
}

void ApplySettings()
{
    if (settings.fullscreen)
        ToggleFullscreen();
    if (settings.muted)
        SetMuted(1);
    store.fullscreen = FullscreenNow();
    store.muted = switches.muted;
}

void RememberSwitches()
{
    if (store.path.empty())
        return;
    const int fullscreen = FullscreenNow();
    std::vector<std::pair<std::string, std::string>> changed;
    if (fullscreen != store.fullscreen)
        changed.push_back({"fullscreen", FullscreenValue(fullscreen)});
    if (switches.muted != store.muted)
        changed.push_back({"sound", SoundValue(switches.muted)});
    store.fullscreen = fullscreen;
    store.muted = switches.muted;
    if (!changed.empty())
        SaveSettings(changed);
}
