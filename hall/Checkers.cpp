/*
 * Runs a pool of checker child processes, one per slot, each served by its own thread. Check
 * queues replay bytes with a callback, up to mostWaiting; a Serve thread takes the job, and
 * CheckOn writes a 4-byte little-endian length and the bytes into that slot's child and reads one
 * answer line back, both before a watchdog deadline. A check that is lost reaps its child and
 * launches another into the slot. The program file is opened once in Start, and every child is
 * started from that descriptor with fexecve. The mutex guards the queue, `running`, `stopping` and
 * the slots.
 */
#include "hall/Checkers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "hall/Log.h"

// Passed to fexecve so that each checker gets the hall's environment.
extern char** environ;

// The longest answer line a checker gives, with room to spare.
static const size_t kMostAnswerBytes = 4096;

using Clock = std::chrono::steady_clock;

static size_t Cores()
{
    cpu_set_t usable;
    // Counts the cores this process may run on, which can be fewer than the machine has.
    if (sched_getaffinity(0, sizeof usable, &usable) == 0)
        return static_cast<size_t>(CPU_COUNT(&usable));
    // hardware_concurrency may return 0, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

static CheckOutcome Lost(const std::string& why)
{
    CheckOutcome outcome;
    outcome.result = kCheckLost;
    outcome.reason = why;
    return outcome;
}

static int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives 0, so poll returns at once instead of waiting.
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits until the descriptor is ready for `events` or the deadline passes:
// false then.
static bool Ready(int fd, short events, Clock::time_point deadline)
{
    pollfd watched = {fd, events, 0};
    for (;;) {
        // The timeout is worked out again on each pass, so retries after EINTR never wait past the
        // deadline.
        const int ready = poll(&watched, 1, MillisecondsUntil(deadline));
        if (ready > 0)
            return true;
        // 0 means the deadline passed; an error other than EINTR also gives false.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// "" once every byte is written, or what stopped it.
static std::string WriteAll(int fd, const std::string& bytes, Clock::time_point deadline)
{
    size_t written = 0;
    while (written < bytes.size()) {
        if (!Ready(fd, POLLOUT, deadline))
            return "it took no request within the watchdog's time";
        const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
        // The pipe is non-blocking, so EAGAIN after poll just means it filled again; the loop
        // waits once more.
        if (step < 0 && errno != EAGAIN && errno != EINTR)
            return std::string("the request could not be written: ") + std::strerror(errno);
        if (step > 0)
            written += static_cast<size_t>(step);
    }
    return "";
}

// "" and the answer line without its end, or what stopped it.
static std::string ReadLine(int fd, Clock::time_point deadline, std::string* line)
{
    line->clear();
    char block[512];
    for (;;) {
        if (!Ready(fd, POLLIN, deadline))
            return "it gave no answer within the watchdog's time";
        const ssize_t step = read(fd, block, sizeof block);
        // A read of 0 means the checker closed its output, which it does by ending.
        if (step == 0)
            return "its output ended";
        if (step < 0 && errno != EAGAIN && errno != EINTR)
            return std::string("its answer could not be read: ") + std::strerror(errno);
        if (step > 0)
            line->append(block, static_cast<size_t>(step));
        // Only the first line is used; any bytes after its newline are dropped.
        const size_t end = line->find('\n');
        if (end != std::string::npos) {
            line->resize(end);
            return "";
        }
        // Bounds the buffer when a checker writes without a newline.
        if (line->size() > kMostAnswerBytes)
            return "its answer has no end";
    }
}

static CheckOutcome ReadAnswer(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    // The first word names the outcome; `rest` is everything after it and the spaces that follow.
    words >> word;
    std::string rest;
    std::getline(words >> std::ws, rest);
    CheckOutcome outcome;
    if (word == "refused") {
        outcome.result = kCheckRefused;
        outcome.reason = rest;
        return outcome;
    }
    if (word == "overran")
        return Lost("the check overran: " + rest);
    std::istringstream fields(rest);
    RunTally& tally = outcome.tally;
    // All nine fields must parse; otherwise the answer falls through and the check is lost.
    if (word == "proved" && fields >> tally.frames >> tally.games >> tally.bestScore >>
                                tally.score >> tally.highScore >> outcome.seed >>
                                outcome.fingerprint >> tally.bestGameFirst >> tally.bestGameEnd) {
        outcome.result = kCheckProved;
        return outcome;
    }
    // Only the first 80 characters of the answer go into the reason.
    return Lost("the checker answered \"" + line.substr(0, 80) + "\"");
}

static std::string HowItEnded(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    // Anything not ended by a signal is reported by its exit status.
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

static void CloseIfOpen(int* fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

Checkers::~Checkers()
{
    Stop();
}

std::string Checkers::Start(const CheckersSetUp& wanted)
{
    setUp = wanted;
    // 0 asks for one checker per usable core: with 8 cores there are 8 checkers and, when
    // mostWaiting is also 0, 8 × kWaitingPerChecker places in the queue.
    if (setUp.checkers == 0)
        setUp.checkers = Cores();
    if (setUp.mostWaiting == 0)
        setUp.mostWaiting = kWaitingPerChecker * setUp.checkers;
    // Every launch execs from this descriptor, so the file opened now is the one each checker
    // runs.
    program = open(setUp.program.c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0)
        return "cannot open " + setUp.program + ": " + std::strerror(errno);
    checkers.assign(setUp.checkers, Checker());
    for (size_t slot = 0; slot < checkers.size(); ++slot) {
        const std::string fault = Launch(slot);
        if (!fault.empty()) {
            // A launch that fails stops the checkers already started.
            Stop();
            return fault;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }
    // One Serve thread per slot.
    for (size_t slot = 0; slot < checkers.size(); ++slot)
        threads.emplace_back([this, slot] { Serve(slot); });
    return "";
}

bool Checkers::Check(std::string replayBytes, std::function<void(CheckOutcome)> done)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // When refused, the job is not queued and `done` is never called.
        if (stopping || queue.size() >= setUp.mostWaiting)
            return false;
        queue.push_back({std::move(replayBytes), std::move(done)});
    }
    // One waiting thread is enough for one job.
    queued.notify_one();
    return true;
}

size_t Checkers::Waiting() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return queue.size();
}

size_t Checkers::Running() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

std::vector<pid_t> Checkers::Pids() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<pid_t> pids;
    for (const Checker& checker : checkers)
        pids.push_back(checker.pid);
    return pids;
}

void Checkers::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Serve threads still take every queued job but answer it as lost, so each queued `done`
        // is called before the threads return.
        stopping = true;
    }
    queued.notify_all();
    // The threads are joined before End, so no thread is using a checker's pipes while they are
    // closed.
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (size_t slot = 0; slot < checkers.size(); ++slot)
        End(slot);
    CloseIfOpen(&program);
}

// One thread a checker: it takes the next run, hands it over and waits for
// the answer. SIGPIPE is held off, so that a checker gone makes a failed
// write, not the end of the hall.
void Checkers::Serve(size_t slot)
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocks SIGPIPE in this thread only; Launch clears the mask again in the child.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        Job job;
        bool lose = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            queued.wait(lock, [this] { return stopping || !queue.empty(); });
            // Reached only when stopping with an empty queue, so no queued job is left unanswered.
            if (queue.empty())
                return;
            job = std::move(queue.front());
            queue.pop_front();
            ++running;
            // A job taken after Stop began is answered as lost without reaching a checker.
            lose = stopping;
        }
        const Clock::time_point start = Clock::now();
        CheckOutcome outcome = lose ? Lost("the hall is stopping") : CheckOn(slot, job.bytes);
        outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
        }
        // Called outside the lock, so `done` may call Check again without deadlock.
        job.done(std::move(outcome));
    }
}

CheckOutcome Checkers::CheckOn(size_t slot, const std::string& bytes)
{
    // Refused before the checker sees it; the checker itself would exit on such a length and have
    // to be replaced.
    if (bytes.size() > kLargestReplayFile) {
        CheckOutcome outcome;
        outcome.result = kCheckRefused;
        outcome.reason = "the file is larger than the longest replay (" +
                         std::to_string(kLargestReplayFile) + " bytes)";
        return outcome;
    }
    // One that ended while it waited is replaced before the run is handed over.
    const Checker& checker = checkers[slot];
    int status = 0;
    // With WNOHANG, waitpid returns the pid once the child has ended, or -1 on error; either
    // counts as gone.
    if (checker.pid != 0 && waitpid(checker.pid, &status, WNOHANG) != 0) {
        Log("checker " + std::to_string(checker.pid) + " " + HowItEnded(status) +
            " while it waited: another takes its place");
        std::lock_guard<std::mutex> lock(mutex);
        // A pid of 0 keeps Reap from waiting on a child that is already reaped.
        checkers[slot].pid = 0; // reaped
    }
    // `checker` refers to the slot itself, so it sees the 0 set above and, after Launch, the new
    // pid and pipes.
    if (checker.pid == 0) {
        // Closes the old pipes; with pid 0 it waits on nothing.
        Reap(slot, false);
        const std::string fault = Launch(slot);
        if (!fault.empty())
            return Lost(fault);
    }
    std::string request;
    for (int shift = 0; shift < 32; shift += 8)
        request += static_cast<char>(bytes.size() >> shift & 0xFF);
    request += bytes;
    // One deadline covers both the write and the answer.
    const Clock::time_point deadline = Clock::now() + setUp.watchdog;
    std::string line;
    std::string fault = WriteAll(checker.input, request, deadline);
    if (fault.empty())
        fault = ReadLine(checker.output, deadline, &line);
    CheckOutcome outcome = fault.empty() ? ReadAnswer(line) : Lost("the checker: " + fault);
    // A lost check kills and replaces the checker, so no late answer from it can be read as the
    // next run's.
    if (outcome.result == kCheckLost) {
        // `why` is copied before `reason` has the ending appended, so the log gets the bare
        // reason.
        const std::string why = outcome.reason, ended = Reap(slot, true);
        outcome.reason += " (" + ended + ")";
        const std::string notStarted = Launch(slot);
        if (!notStarted.empty())
            outcome.reason += "; " + notStarted;
        Log(ended + " at a check (" + why + "): another takes its place");
    }
    return outcome;
}

// Between fork and exec only calls that take no lock: the hall has threads.
std::string Checkers::Launch(size_t slot)
{
    int toChecker[2], fromChecker[2];
    if (pipe2(toChecker, O_CLOEXEC) != 0)
        return std::string("cannot start a checker: ") + std::strerror(errno);
    if (pipe2(fromChecker, O_CLOEXEC) != 0) {
        close(toChecker[0]);
        close(toChecker[1]);
        return std::string("cannot start a checker: ") + std::strerror(errno);
    }
    char checkerFlag[] = "--checker";
    char name[] = "rockjaw-hall";
    char* const arguments[] = {name, checkerFlag, nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 gives the new descriptors no close-on-exec flag, so stdin and stdout survive
        // fexecve while the pipes' own ends close.
        dup2(toChecker[0], STDIN_FILENO);
        dup2(fromChecker[1], STDOUT_FILENO);
        // Nothing else of the hall's stays open in it: a connection it held
        // would not close when the hall closes it.
        if (program > STDERR_FILENO + 1)
            close_range(STDERR_FILENO + 1, static_cast<unsigned>(program) - 1, 0);
        // Everything above `program` is closed as well; `program` stays open because fexecve needs
        // it.
        close_range(static_cast<unsigned>(program) + 1, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        // The child inherits the forking thread's mask, which blocks SIGPIPE; clearing it and
        // restoring SIGPIPE's default lets a checker whose pipe breaks be ended by the signal.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // The checker runs kCheckerNiceness steps nicer than the hall.
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + kCheckerNiceness);
        fexecve(program, arguments, environ);
        // _exit runs no atexit handlers and flushes none of the hall's buffers in the child.
        _exit(127);
    }
    // Saved because the close calls below may change errno.
    const int forkError = errno;
    close(toChecker[0]);
    // The parent closes the child's ends; otherwise a checker's exit would never show as end of
    // output on fromChecker[0].
    close(fromChecker[1]);
    if (pid < 0) {
        close(toChecker[1]);
        close(fromChecker[0]);
        return std::string("cannot start a checker: ") + std::strerror(forkError);
    }
    // Non-blocking, so a read or write cannot outlast the deadline; Ready does the waiting.
    fcntl(toChecker[1], F_SETFL, O_NONBLOCK);
    fcntl(fromChecker[0], F_SETFL, O_NONBLOCK);
    std::lock_guard<std::mutex> lock(mutex);
    checkers[slot] = {pid, toChecker[1], fromChecker[0]};
    return "";
}

// Closes its pipes and waits for its end, after SIGKILL if `kill`; how it
// ended.
std::string Checkers::Reap(size_t slot, bool kill)
{
    Checker gone;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping under the lock leaves the slot empty (pid 0) for Pids and CheckOn while the old
        // checker is closed and waited on outside it.
        std::swap(gone, checkers[slot]);
    }
    CloseIfOpen(&gone.input);
    CloseIfOpen(&gone.output);
    if (gone.pid == 0)
        return "no checker";
    // Without `kill`, waitpid waits for the checker to end by itself after its input closes.
    if (kill)
        ::kill(gone.pid, SIGKILL);
    int status = 0;
    // Retries a wait interrupted by a signal.
    while (waitpid(gone.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return "checker " + std::to_string(gone.pid) + " " + HowItEnded(status);
}

// The end of its input ends it; one whose output does not end within the
// watchdog's time is killed.
void Checkers::End(size_t slot)
{
    Checker& checker = checkers[slot];
    CloseIfOpen(&checker.input);
    const Clock::time_point deadline = Clock::now() + setUp.watchdog;
    // With no output pipe there is nothing to drain, and the checker is not killed.
    bool ended = checker.output < 0;
    char rest[64];
    // Drains what is left until end of output or an error; if the deadline passes first, `ended`
    // stays false and Reap kills it.
    while (!ended && Ready(checker.output, POLLIN, deadline)) {
        const ssize_t step = read(checker.output, rest, sizeof rest);
        ended = step == 0 || (step < 0 && errno != EAGAIN && errno != EINTR);
    }
    Reap(slot, !ended);
}
