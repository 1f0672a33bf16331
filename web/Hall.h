#ifndef ROCKJAW_WEB_HALL_H
#define ROCKJAW_WEB_HALL_H

#include "shared/Session.h"

// A session closed on a long play (shared/Session.h): kept whole while it
// holds the play's best game, so that "Submit this run" sends it.
void KeepClosedSession(const Session& closed);

#endif
