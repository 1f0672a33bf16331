#ifndef ROCKJAW_HALL_PAGE_H
#define ROCKJAW_HALL_PAGE_H

#include <string>
#include <vector>

#include "hall/Live.h"
#include "hall/Storage.h"

// What the hall's page shows: the all-time table and a day's.
struct PageTables {
    std::string today;
    std::string yesterday;
    std::string day;      // the day whose challenge table is shown
    std::string gamePath; // where the browser build is served, or "" when it is not
    std::vector<StoredRun> allTime;
    std::vector<StoredRun> ofDay;
    std::vector<LiveShown> playing; // played now, live
};

// Where the page's own scripts are served (kPageScript, kNamesScript).
const char kPageScriptPath[] = "/hall-page.js";
const char kNamesScriptPath[] = "/hall-names.js";

// Text made safe inside HTML, in elements and in quoted attributes.
std::string EscapeHtml(const std::string& text);

// The whole page: readable without its script, which only adds submitting a
// file dropped on it.
std::string PageHtml(const PageTables& tables);

#endif
