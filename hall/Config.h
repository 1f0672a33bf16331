#ifndef ROCKJAW_HALL_CONFIG_H
#define ROCKJAW_HALL_CONFIG_H

#include <string>
#include <vector>

// How the hall is run: from its command line, with the environment for what
// it leaves out (the data folder's XDG_DATA_HOME and HOME; the database's
// ROCKJAW_HALL_DATABASE, which keeps a password off the command line).
struct Config {
    std::string listen = "127.0.0.1";
    int port = 8080;      // 0: any free port, printed when serving
    std::string data;     // the SQLite folder
    std::string database; // a postgresql:// address, in place of SQLite
    std::string web;      // the browser build's folder, served under /play
    bool trustProxy = false;
    int connections = 16384;         // open at once, in all
    int connectionsPerAddress = 128; // open at once from one address
    int clientSeconds = 10;          // to send a request's head; twice that for its body
    int requestsAMinute = 600;
    int submissionsAMinute = 30;
    int framesAMinute = 432000; // two hours of play proved for one address a minute
    int checkers = 0;           // processes that prove runs; 0: one for each core
    // Where GET /metrics is answered from: the loopback, and any network
    // named with --metrics-from.
    std::vector<std::string> metricsFrom = {"127.0.0.0/8", "::1"};
    bool help = false;
    bool version = false;
    std::string error; // one line, when the command line is wrong
};

// Reads the arguments (argv[0] is the program) and the environment.
Config ReadConfig(int argc, char** argv);

// What --help prints.
std::string HelpText();

#endif
