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
// default HOME/.config/rockjaw/). Plain `name = value` lines; blank lines,
// lines starting with '#' and a '#' after a value and a space are comments,
// names and words are read in any case, and a setting left out keeps its
// default:
//   version = 1
//   fullscreen = yes|no
//   sound = on|off
//   scale = 1..8, or fit
//   key-up, key-down, key-left, key-right, key-top-row, key-middle-row,
//   key-bottom-row, key-pause, key-mute = an SDL key name ("up", "q", "[1]")
// The file is the player's: the game changes only the value it saves, in
// place, and leaves every other line as it was.
extern const char* const kSettingsFile;
const int kSettingsVersion = 1;

// The file's path for these variables (any may be null); empty when neither
// names an absolute folder.
std::string ChooseSettingsPath(const char* xdgConfigHome, const char* home,
                               const char* accountHome);

// What a file's text says.
struct SettingsRead {
    Settings settings;
    std::string problem; // one line naming each line skipped; "" when none was
    int newer = 0;       // written by a newer game: read as far as understood, never rewritten
};

// Reads a file's text line by line. A line the game does not understand (not
// `name = value`, a name or value it does not know, a key name SDL does not
// know) is skipped and named in the problem; the rest applies.
SettingsRead ParseSettings(const std::string& text);

// The text of a new file for these settings; ParseSettings reads it back as
// they are.
std::string FormatSettings(const Settings& chosen);

// The text with one setting ("fullscreen", "sound", "scale") given a new
// value: in the last line that sets it and is understood, keeping the spaces
// and a comment around the value; with no such line, a line added at the end.
// Every other byte stays.
std::string WithSetting(const std::string& text, const std::string& name, const std::string& value);

// The values the file holds for these settings, as FormatSettings writes them.
std::string FullscreenValue(int fullscreen);
std::string SoundValue(int muted);
std::string ScaleValue(int scale);

// The key an SDL key name names, ignoring case; SDLK_UNKNOWN for none.
SDLKey KeyNamed(const std::string& name);

// Reads the file at the path. Returns "" when it was read whole or is
// missing, else the one line that says what was wrong.
std::string ReadSettingsFile(const std::string& path, SettingsRead* read);

// Where the switches' changes are saved from now on; "" saves nothing (the
// state until start-up loads the settings).
void KeepSettingsIn(const std::string& path);

// Start-up: reads the player's file (a problem is one line on standard error;
// play goes on with what was understood), lets the command line win for this run,
// and keeps a scale chosen with --scale. From then on the switches' changes
// are saved.
void LoadSettings(const Options& options);

// After the window opens: fullscreen and mute as chosen.
void ApplySettings();

// Makes the settings' pause and mute keys the switches' own.
void UseSettingsSwitchKeys();

// Called when the player toggles fullscreen or the sound: saves the switch
// that changed into the file as it is now (read again just before, so an edit
// made meanwhile stays), written through a symbolic link and left readable
// and writable by its owner. A file of a newer game, one that cannot be read
// or one that is no regular file is left alone; a failed save is reported
// once.
void RememberSwitches();

#endif
