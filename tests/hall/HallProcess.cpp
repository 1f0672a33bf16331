/*
 * Runs the hall binary as a child of the test on a port the system picks, reads the child's
 * standard output through a pipe until its first line names that port, then asks /healthz until it
 * answers 200 or the start time is over. Stop, StopWithin and Kill reap the child and set pid to
 * 0, so the destructor kills only a hall still running. Each Start sends the child's standard
 * error to a file of its own, which Errors reads back. The free functions read /proc about other
 * processes.
 */
#include "HallProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Generous limits on what the tests wait for: the pass depends on the event.
static const int kStartSeconds = 30;
static const int kNoSmallDisk = 77;

// Kills a hall the test left running, so no process outlives its object, then closes the pipe's
// read end and removes the standard error file.
HallProcess::~HallProcess()
{
    if (pid > 0)
        Kill();
    if (output >= 0)
        close(output);
    if (!errorsPath.empty())
        unlink(errorsPath.c_str());
}

// The line the hall prints once it listens: "rockjaw-hall: serving http://HOST:PORT/ …".
static int PortOfServingLine(const std::string& line)
{
    const size_t colon = line.find(':', line.find("http://") + 7);
    if (line.rfind("rockjaw-hall: serving http://", 0) != 0 || colon == std::string::npos)
        return 0;
    return std::atoi(line.c_str() + colon + 1);
}

// In the child, before it becomes the hall: the folder a small disk of its
// own, in a mount namespace (and, without root, a user namespace) of its own.
static bool MountSmallDisk(const std::string& folder)
{
    // Read before unshare: in a new user namespace the process's own ids read as unmapped until
    // the maps below are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Root may mount in a new mount namespace alone; any other user needs a user namespace too, in
    // which it may mount.
    if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
        return false;
    if (uid != 0) {
        const auto write = [](const std::string& path, const std::string& text) {
            std::ofstream file(path);
            file << text;
            return static_cast<bool>(file.flush());
        };
        // setgroups must be denied before an unprivileged process may write its gid_map; each map
        // sends the test's own id to itself, one id long, and the flush reports whether the kernel
        // took the text.
        if (!write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    const std::string size = "size=" + std::to_string(kSmallDiskBytes);
    // Mounts are made private first, recursively, so the tmpfs laid over the folder does not
    // propagate back to the test's namespace, where the folder stays as it was.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("rockjaw-small-disk", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

std::string HallProcess::Start(const std::vector<std::string>& arguments, const Setting& setting)
{
    // Numbers each Start of this test process so each gets a standard error file of its own: the
    // second start in process 1234 writes rockjaw-hall-1234-2.stderr.
    static int started = 0;
    errorsPath =
        std::filesystem::temp_directory_path() /
        ("rockjaw-hall-" + std::to_string(getpid()) + "-" + std::to_string(++started) + ".stderr");
    int pipeEnds[2];
    // Both ends close on exec; the dup2 in the child makes a copy of the write end without that
    // flag, so only the hall's standard output keeps it.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return "no pipe";
    std::vector<std::string> argv = {ROCKJAW_HALL_BINARY, "--listen", "127.0.0.1", "--port", "0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errors, STDERR_FILENO);
        for (const std::string& variable : setting.environment) {
            const size_t equals = variable.find('=');
            if (equals == std::string::npos)
                unsetenv(variable.c_str());
            else
                setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
        }
        if (!setting.smallDiskAt.empty() && !MountSmallDisk(setting.smallDiskAt)) {
            std::perror("no small disk of its own for the hall");
            _exit(kNoSmallDisk);
        }
        std::vector<char*> args;
        for (std::string& argument : argv)
            args.push_back(&argument[0]);
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent drops its write end so that, once the hall ends and its copy closes, read returns
    // 0 instead of waiting.
    close(pipeEnds[1]);
    output = pipeEnds[0];

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    // Polls in 100 ms slices so the deadline is checked often; reading stops at the first newline
    // or when the hall ends.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {output, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char bytes[256];
        const ssize_t got = read(output, bytes, sizeof bytes);
        if (got <= 0)
            break; // it ended
        line.append(bytes, got);
    }
    port = PortOfServingLine(line);
    if (port == 0) {
        Kill();
        return "no serving line from the hall; it said: " + line + Errors();
    }
    // The hall may print its serving line before it answers; any other answer, or none, tries
    // again until the same deadline.
    auto client = Client();
    while (std::chrono::steady_clock::now() < deadline)
        if (client->Get("/healthz").status == 200)
            return "";
    Kill();
    return "the hall's /healthz did not answer 200; it said: " + Errors();
}

int HallProcess::Stop()
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
    // The exit status, or 128 plus the signal for a hall a signal ended, as shells report it:
    // SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int HallProcess::StopWithin(double seconds)
{
    if (pid <= 0)
        return -1;
    // Readable once the process has ended.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The pidfd lets the end be awaited with a time limit, which waitpid alone cannot; 2.5 seconds
    // polls for 2500 ms.
    kill(pid, SIGTERM);
    pollfd end = {ended, POLLIN, 0};
    const bool inTime = poll(&end, 1, static_cast<int>(seconds * 1000)) == 1;
    close(ended);
    if (!inTime) {
        Kill();
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void HallProcess::Kill()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

long HallProcess::ResidentBytes() const
{
    // VmRSS is given in kB: "VmRSS:   5120 kB" gives 5120 * 1024 bytes. 0 when the file or the
    // line is missing.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) * 1024;
    return 0;
}

std::unique_ptr<HttpClient> HallProcess::Client() const
{
    return std::make_unique<HttpClient>(port);
}

std::string HallProcess::Errors() const
{
    std::ifstream file(errorsPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = std::filesystem::temp_directory_path() / "rockjaw-hall-test-XXXXXX";
    path = mkdtemp(&pattern[0]);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// A process's state letter and parent, read from /proc/PID/stat; false when
// it is gone.
static bool ReadStat(const std::string& stat, char* state, pid_t* parent)
{
    std::ifstream file(stat);
    std::string line;
    // pid (name) state ppid …: the name may hold spaces, so read after it.
    return std::getline(file, line) && line.rfind(')') != std::string::npos &&
           std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %d", state, parent) == 2;
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code ignored;
    // Entries that are not processes have no stat file and are skipped, as are processes that end
    // while /proc is walked.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        char state = 0;
        pid_t parentOfIt = 0;
        if (ReadStat(entry.path() / "stat", &state, &parentOfIt) && parentOfIt == parent)
            children.push_back(std::atoi(entry.path().filename().c_str()));
    }
    return children;
}

bool Exited(pid_t process)
{
    char state = 0;
    pid_t parent = 0;
    return !ReadStat("/proc/" + std::to_string(process) + "/stat", &state, &parent) || state == 'Z';
}

int UnreadInput(pid_t process)
{
    // Opening /proc/PID/fd/0 opens what the process reads from, so FIONREAD gives the bytes queued
    // there; unread stays -1 when the open or the ioctl fails.
    const int input =
        open(("/proc/" + std::to_string(process) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK);
    int unread = -1;
    if (input >= 0) {
        ioctl(input, FIONREAD, &unread);
        close(input);
    }
    return unread;
}
