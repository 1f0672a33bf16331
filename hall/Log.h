#ifndef ROCKJAW_HALL_LOG_H
#define ROCKJAW_HALL_LOG_H

#include <string>

// One line on standard error, which the journal keeps: "rockjaw-hall: …".
// Written whole in one write, so lines from several threads never mix. No
// line names a client's address.
void Log(const std::string& line);

#endif
