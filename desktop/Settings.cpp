#include "desktop/Settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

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

// What the file holds (as last read or written) and the switches as last
// seen: a change of one switch is saved, the other keeps the file's value, so
// that --fullscreen or --window stays an answer for one run.
struct Store {
    std::string path;
    Settings stored;
    int fullscreen = 0;
    int muted = 0;
    int failureReported = 0;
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

static std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// One line's value for a yes/no setting: 1 or 0, -1 when it is neither.
static int YesOrNo(const std::string& value, const char* on, const char* off)
{
    if (value == on)
        return 1;
    if (value == off)
        return 0;
    return -1;
}

static int ScaleNamed(const std::string& value)
{
    if (value == "fit")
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

// Reads one `name = value`; returns false when the line is damaged.
static bool ReadSetting(const std::string& name, const std::string& value, Settings* read,
                        std::string* unknownKeys)
{
    if (name == "version")
        return value == std::to_string(kSettingsVersion);
    if (name == "fullscreen")
        return (read->fullscreen = YesOrNo(value, "yes", "no")) >= 0;
    if (name == "sound") {
        const int on = YesOrNo(value, "on", "off");
        read->muted = !on;
        return on >= 0;
    }
    if (name == "scale")
        return (read->scale = ScaleNamed(value)) >= 0;
    const int action = ActionNamed(name);
    if (action < 0 || value.empty())
        return false;
    const SDLKey key = KeyNamed(value);
    if (key == SDLK_UNKNOWN)
        *unknownKeys += std::string(unknownKeys->empty() ? "" : ", ") + "'" + value + "' for " +
                        name + " (it stays " + SDL_GetKeyName(read->keys[action]) + ")";
    else
        read->keys[action] = key;
    return true;
}

static std::string LineProblem(int number, const std::string& line)
{
    const size_t equals = line.find('=');
    const std::string name = Trimmed(line.substr(0, equals));
    if (equals == std::string::npos)
        return "line " + std::to_string(number) + " is not 'name = value'";
    if (name == "version")
        return "written by another version of the game";
    return "line " + std::to_string(number) + " is not understood";
}

Settings ParseSettings(const std::string& text, std::string* problem)
{
    Settings read;
    std::string unknownKeys;
    std::istringstream lines(text);
    std::string line;
    problem->clear();
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        const size_t equals = content.find('=');
        const bool understood =
            equals != std::string::npos &&
            ReadSetting(Trimmed(content.substr(0, equals)), Trimmed(content.substr(equals + 1)),
                        &read, &unknownKeys);
        if (!understood) {
            *problem = LineProblem(number, content) + "; playing with the defaults";
            return Settings();
        }
    }
    if (!unknownKeys.empty())
        *problem = "names unknown keys: " + unknownKeys;
    return read;
}

std::string FormatSettings(const Settings& chosen)
{
    std::string text = "# Rockjaw's settings, saved when you change fullscreen or the sound.\n"
                       "# Keys are SDL key names; see 'rockjaw --help'.\n";
    text += "version = " + std::to_string(kSettingsVersion) + "\n";
    text += std::string("fullscreen = ") + (chosen.fullscreen ? "yes" : "no") + "\n";
    text += std::string("sound = ") + (chosen.muted ? "off" : "on") + "\n";
    text += "scale = " + (chosen.scale ? std::to_string(chosen.scale) : "fit") + "\n";
    for (int action = 0; action < kActionCount; ++action)
        text +=
            std::string(kActionNames[action]) + " = " + SDL_GetKeyName(chosen.keys[action]) + "\n";
    return text;
}

std::string ReadSettingsFile(const std::string& path, Settings* chosen)
{
    // A file that cannot be looked at (missing, or in a folder closed to the
    // player) is no file; one that is there but is no regular file is looked
    // at without opening it: a FIFO's open would wait for a writer.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return "";
    if (!S_ISREG(status.st_mode))
        return "not a file; playing with the defaults";
    std::ifstream in(path, std::ios::binary);
    std::string text(kLongestFile + 1, '\0');
    in.read(&text[0], text.size());
    if (in.bad() || (!in && !in.eof()))
        return std::string("cannot be read: ") + std::strerror(errno) +
               "; playing with the defaults";
    if (in.gcount() > kLongestFile)
        return "too long for a settings file; playing with the defaults";
    text.resize(in.gcount());
    std::string problem;
    *chosen = ParseSettings(text, &problem);
    return problem;
}

static int FullscreenNow()
{
    const SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_FULLSCREEN) ? 1 : 0;
}

static void SaveStored()
{
    std::error_code ignored;
    std::filesystem::create_directories(FolderOf(store.path), ignored);
    const std::string text = FormatSettings(store.stored);
    if (WriteFileSafely(store.path.c_str(), text.data(), text.size()))
        return;
    if (!store.failureReported)
        std::fprintf(stderr, "rockjaw: cannot save the settings to \"%s\": %s\n",
                     store.path.c_str(), std::strerror(errno));
    store.failureReported = 1;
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
    settings = Settings();
    const std::string problem = store.path.empty() ? "" : ReadSettingsFile(store.path, &settings);
    if (!problem.empty())
        std::fprintf(stderr, "rockjaw: the settings file \"%s\": %s\n", store.path.c_str(),
                     problem.c_str());
    store.stored = settings;
    UseSettingsSwitchKeys();
    if (options.screenChosen)
        settings.fullscreen = options.fullscreen;
    if (options.scale != 0 && options.scale != store.stored.scale && !store.path.empty()) {
        store.stored.scale = settings.scale = options.scale;
        SaveStored();
    }
}

void UseSettingsSwitchKeys()
{
    switches.pauseKey = settings.keys[kPauseAction];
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
    if (fullscreen == store.fullscreen && switches.muted == store.muted)
        return;
    if (fullscreen != store.fullscreen)
        store.stored.fullscreen = store.fullscreen = fullscreen;
    if (switches.muted != store.muted)
        store.stored.muted = store.muted = switches.muted;
    SaveStored();
}
