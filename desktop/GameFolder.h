#ifndef ROCKJAW_DESKTOP_GAMEFOLDER_H
#define ROCKJAW_DESKTOP_GAMEFOLDER_H

// Where the game found its files: 0 a folder of its own (the working
// directory or the program's folder: a build or an unpacked copy), 1 the data
// folder of an installed game.
constexpr int kOwnGameFolder = 0;
constexpr int kInstalledGameFolder = 1;

// Makes the game folder the working directory: the working directory itself
// when the font sheet lies there, else the program's folder when it lies
// there, else the installed data folder beside the program's folder, if there
// is one. Returns where the files were found.
int EnterGameFolder();

#endif
