#ifndef ROCKJAW_TESTS_PROCESS_H
#define ROCKJAW_TESTS_PROCESS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    bool exited;        // ended by itself within the time allowed
    int status;         // its exit status, when it exited
    std::string errors; // what it wrote on standard error
};

#include <sys/types.h>

// Starts a program in `folder` with SDL's dummy drivers, then the "NAME=value"
// settings of `environment`, its standard error going to `errorsPath`;
// returns its process id.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                   const std::string& errorsPath, const std::vector<std::string>& environment = {});

// Waits until the child exits, `done` (if given) holds or `seconds` pass; a
// child still running then is killed and reported as not exited. Its
// standard error is read from `errorsPath`.
ProcessResult AwaitProgram(pid_t child, const std::string& errorsPath, double seconds,
                           const std::function<bool()>& done = nullptr);

// Runs a program as StartProgram does; one still running after `seconds` is
// killed and reported as not exited.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                         double seconds, const std::vector<std::string>& environment = {});

// Runs a program as RunProgram does until its first frame has been flipped,
// then ends it and returns true; false when it exited first or `seconds`
// passed (`result` then says how it ended and what it wrote).
bool ReachesFirstFrame(const std::vector<std::string>& argv, const std::string& folder,
                       double seconds, ProcessResult* result,
                       const std::vector<std::string>& environment = {});

// True when `run` ended with status 1 and one line on standard error naming
// "file", its full path from the working folder, and `says`.
::testing::AssertionResult StoppedWithOneLine(const ProcessResult& run, const std::string& file,
                                              const std::string& says);

// Starts the program as StartProgram does (standard error into
// FOLDER/.stderr) with a probe that marks its first flipped frame.
pid_t StartWatchedProgram(const std::vector<std::string>& argv, const std::string& folder,
                          const std::vector<std::string>& environment = {});
std::string FirstFrameMark(const std::string& folder);

// Waits for the first frame of a program StartWatchedProgram started; true
// with the program left running. False when it exited first or `seconds`
// passed (it is then killed); `result` says how it ended and what it wrote.
bool AwaitFirstFrame(pid_t child, const std::string& folder, double seconds, ProcessResult* result);

#endif
