#ifndef ROCKJAW_WEB_REPLAYS_H
#define ROCKJAW_WEB_REPLAYS_H

// The browser's replays. A replay the page is given (a file dropped or
// opened) is first checked here; a good one is handed to the next load of the
// page (web/shell.js) and played back from a fresh start, so that start-up
// runs exactly as in the session that made it. A live session records itself,
// and web/Storage.cpp keeps its best run.

// Before GameStart: plays back the replay the page handed over, or records
// the live session.
void StartSession();

// Whether the replay plays as fast as the page allows (the address ends in
// ?timedemo), as --timedemo on the desktop.
bool TimesReplay();

// Once the replay played back is over, in the seconds given since its first
// frame: stops the frames and tells the page the final score and high score.
void EndPlayback(double seconds);

#endif
