#ifndef ROCKJAW_DESKTOP_SETTINGS_H
#define ROCKJAW_DESKTOP_SETTINGS_H

#include <SDL.h>

#include <string>

#include "shared/GameKeys.h"

struct Options;

// The actions a player may give other keys. The first seven are the game-key
// byte's bits; Enter, Esc, F11 and Alt+Enter stay as they are.
enum Action {
    kUpAction = kUpBit,
    kDownAction = kDownBit,
    kLeftAction = kLeftBit,
    kRightAction = kRightBit,
    kTopRowAction = kQBit,
    kMiddleRowAction = kABit,
    kBottomRowAction = kZBit,
    kPauseAction,
    kMuteAction,
    kActionCount
};

// The player's choices kept from one run to the next.
struct Settings {
    int fullscreen = 0;
    int muted = 0;
    int scale = 0; // 0 fits the window to the screen
    SDLKey keys[kActionCount] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_q,
                                 SDLK_a,  SDLK_z,    SDLK_p,    SDLK_m};
};

// The choices in force: read at start-up, the command line's over them.
extern Settings settings;

// The settings file, "settings.conf" under XDG_CONFIG_HOME/rockjaw/ (by
// default HOME/.config/rockjaw/). Plain `name = value` lines; blank lines and
// lines starting with '#' are skipped, and a setting left out keeps its
// default:
//   version = 1
//   fullscreen = yes|no
//   sound = on|off
//   scale = 1..8, or fit
//   key-up, key-down, key-left, key-right, key-top-row, key-middle-row,
//   key-bottom-row, key-pause, key-mute = an SDL key name ("up", "q", "[1]")
extern const char* const kSettingsFile;
const int kSettingsVersion = 1;

// The file's path for these variables (any may be null); empty when neither
// names an absolute folder.
std::string ChooseSettingsPath(const char* xdgConfigHome, const char* home,
                               const char* accountHome);

// Reads a file's text. A damaged text (a line that is not `name = value`, a
// name or value the game does not know, another version) gives the defaults
// and the reason in *problem. A key name SDL does not know leaves that action
// its default and is named in *problem; the rest is read.
Settings ParseSettings(const std::string& text, std::string* problem);

// The file's text for these settings; ParseSettings reads it back as they are.
std::string FormatSettings(const Settings& chosen);

// The key an SDL key name names, ignoring case; SDLK_UNKNOWN for none.
SDLKey KeyNamed(const std::string& name);

// Reads the file at the path into *chosen. Returns "" when it was read or is
// missing, else the one line that says what was wrong.
std::string ReadSettingsFile(const std::string& path, Settings* chosen);

// Where the switches' changes are saved from now on; "" saves nothing (the
// state until start-up loads the settings).
void KeepSettingsIn(const std::string& path);

// Start-up: reads the player's file (a problem is one line on standard error;
// play goes on with the defaults), lets the command line win for this run,
// and keeps a scale chosen with --scale. From then on the switches' changes
// are saved.
void LoadSettings(const Options& options);

// After the window opens: fullscreen and mute as chosen.
void ApplySettings();

// Makes the settings' pause and mute keys the switches' own.
void UseSettingsSwitchKeys();

// Called when the player toggles fullscreen or the sound: saves the file when
// a choice differs from what it holds. A failed save is reported once.
void RememberSwitches();

#endif
