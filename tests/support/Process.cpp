/*
 * Runs programs as child processes for tests. StartProgram forks and execs in a folder with dummy
 * SDL drivers and standard error sent to a file, and AwaitProgram polls for the exit every 5 ms,
 * killing the child at a deadline. The watched variants preload a probe that creates a mark file
 * on the first flip, so AwaitFirstFrame can poll for that file. StoppedWithOneLine checks the
 * error text a run captured.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/TestWorld.h"

pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                   const std::string& errorsPath, const std::vector<std::string>& environment)
{
    // What a library keeps in a cache stays in the test's folder: Mesa keeps
    // its shaders under XDG_CACHE_HOME, else under the account's home, which
    // HOME does not change.
    const std::string cache = (std::filesystem::absolute(folder) / ".cache").string();
    const pid_t child = fork();
    if (child == 0) {
        // From here on the code runs in the child only. A failed chdir or execv ends it with
        // _exit(127), so it never returns into the test framework.
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, 2);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        // These are set before the caller's settings are applied, so an entry in environment for
        // the same name overrides them.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    return child;
}

ProcessResult AwaitProgram(pid_t child, const std::string& errorsPath, double seconds,
                           const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        // done is checked before the deadline. Either one kills the child, so a run ended by done
        // is also reported as not exited, with status -1.
        if ((done && done()) || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {false, -1, ReadFile(errorsPath)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child killed by a signal from elsewhere is also reported as not exited, with status -1.
    return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errorsPath)};
}

// The probe is no sanitized library; the sanitizer must not insist on
// coming first.
static std::string SanitizerOptionsForProbe()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    // Appends to the inherited options instead of replacing them; with none set, the value starts
    // with a colon.
    return std::string("ASAN_OPTIONS=") + (options ? options : "") + ":verify_asan_link_order=0";
}

std::string FirstFrameMark(const std::string& folder)
{
    return folder + "/.first-flip";
}

pid_t StartWatchedProgram(const std::vector<std::string>& argv, const std::string& folder,
                          const std::vector<std::string>& environment)
{
    // The probe's settings come first, so the caller's entries, applied later by putenv, can
    // override them.
    std::vector<std::string> settings = {std::string("LD_PRELOAD=") + ROCKJAW_FIRST_FLIP_PROBE,
                                         "ROCKJAW_FIRST_FLIP=" + FirstFrameMark(folder),
                                         SanitizerOptionsForProbe()};
    settings.insert(settings.end(), environment.begin(), environment.end());
    // Otherwise a stale mark would make AwaitFirstFrame return at once.
    unlink(FirstFrameMark(folder).c_str()); // left by an earlier start in the folder
    return StartProgram(argv, folder, folder + "/.stderr", settings);
}

bool AwaitFirstFrame(pid_t child, const std::string& folder, double seconds, ProcessResult* result)
{
    const std::string mark = FirstFrameMark(folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The mark is polled every 5 ms. An exit seen first is reported as it ended; a passed deadline
    // hands over to AwaitProgram with 0 seconds, which kills the child.
    while (access(mark.c_str(), F_OK) != 0) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            *result = {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                       ReadFile(folder + "/.stderr")};
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            *result = AwaitProgram(child, folder + "/.stderr", 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ReachesFirstFrame(const std::vector<std::string>& argv, const std::string& folder,
                       double seconds, ProcessResult* result,
                       const std::vector<std::string>& environment)
{
    const pid_t child = StartWatchedProgram(argv, folder, environment);
    if (!AwaitFirstFrame(child, folder, seconds, result))
        return false;
    *result = AwaitProgram(child, folder + "/.stderr", 0);
    return true;
}

::testing::AssertionResult StoppedWithOneLine(const ProcessResult& run, const std::string& file,
                                              const std::string& says)
{
    if (!run.exited)
        return ::testing::AssertionFailure() << "still running: " << run.errors;
    // The error text must name the file both quoted and as a full path from the current folder,
    // for example "a.bmp" and /tmp/x/a.bmp.
    const std::string fullPath = std::filesystem::current_path().string() + "/" + file;
    // Counts '\n' characters, so one line means exactly one newline; a message without one counts
    // as zero lines.
    const long lines = std::count(run.errors.begin(), run.errors.end(), '\n');
    if (run.status != 1 || lines != 1 || run.errors.find("\"" + file + "\"") == std::string::npos ||
        run.errors.find(fullPath) == std::string::npos ||
        run.errors.find(says) == std::string::npos)
        return ::testing::AssertionFailure()
               << "status " << run.status << ", wanted one line naming \"" << file << "\", "
               << fullPath << " and \"" << says << "\"; got: " << run.errors;
    return ::testing::AssertionSuccess();
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                         double seconds, const std::vector<std::string>& environment)
{
    const std::string errorsPath = folder + "/.stderr";
    const pid_t child = StartProgram(argv, folder, errorsPath, environment);
    return AwaitProgram(child, errorsPath, seconds);
}
