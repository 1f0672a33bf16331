/*
 * Counts the hall's figures in lock-free atomics and writes them out as Prometheus text.
 * Histogram::Observe adds a time to the first bucket whose bound it does not exceed, then to a
 * total count and a sum in whole microseconds. Render turns those per-bucket counts into
 * cumulative "le" lines that end at +Inf. Metrics holds three histograms beside counters and
 * gauges that Answered and Refused bump, and Timed wraps a Database's read and write so each use
 * lands in readSeconds or writeSeconds. RenderMetrics reads every figure with separate atomic
 * loads, so one page of figures may mix slightly different moments.
 */
#include "hall/Metrics.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Indexed by RefusalReason, so the order must match the enum's. A reason added there needs its
// name in the same place here, or its slot is left null.
const char* const kReasonNames[kRefusalReasons] = {
    "request", "rate", "unprovable", "challenge", "held", "name_held", "token_spent", "busy",
};

// A check takes from a few milliseconds (a short run) to seconds (hours of
// play); the database answers in well under a millisecond to seconds when
// it is in trouble.
const std::vector<double> kCheckBounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                          0.5,   1,    2.5,   5,    10,  30};
const std::vector<double> kDatabaseBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                             0.1,    0.25,  0.5,    1,     2.5,  5};

// A bucket's bound as written: 0.005, 1, 2.5.
std::string Bound(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Turns the microsecond sum back into seconds with six decimals: 1500000 becomes "1.500000".
std::string Seconds(uint64_t microseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(microseconds) / 1e6);
    return text;
}

// The HELP and TYPE lines, written once for a name before any of its samples.
void Describe(std::string* out, const std::string& name, const char* type, const char* help)
{
    *out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

// "name value" without labels, "name{labels} value" with them.
void Sample(std::string* out, const std::string& name, const std::string& labels,
            const std::string& value)
{
    *out += name + (labels.empty() ? "" : "{" + labels + "}") + " " + value + "\n";
}

// Counters (uint64_t) and gauges (int64_t) go through std::to_string.
template <class Number>
void Sample(std::string* out, const std::string& name, const std::string& labels, Number value)
{
    Sample(out, name, labels, std::to_string(value));
}

} // namespace

// The parameter has been moved from by now, so the size is read from the member. The trailing ()
// zeroes every counter, and the extra slot takes times above the last bound.
Histogram::Histogram(std::vector<double> bounds)
    : bounds(std::move(bounds)), counts(new std::atomic<uint64_t>[this->bounds.size() + 1]())
{
}

void Histogram::Observe(double seconds)
{
    // Linear scan for the first bound the time does not exceed. With kCheckBounds, 0.03 s passes
    // 0.005, 0.01 and 0.025 and stops at index 3 (0.05). 45 s passes all 12 bounds and lands in
    // slot 12, the one past the last.
    size_t bucket = 0;
    while (bucket < bounds.size() && seconds > bounds[bucket])
        ++bucket;
    counts[bucket].fetch_add(1, std::memory_order_relaxed);
    count.fetch_add(1, std::memory_order_relaxed);
    sumMicroseconds.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Histogram::Render(const std::string& name, const std::string& labels) const
{
    // Extra labels go before "le" with a comma, as in use="read",le="0.001".
    const std::string before = labels.empty() ? "" : labels + ",";
    std::string out;
    // Prometheus buckets are cumulative, so each line carries the running total of all slots up to
    // its own. The +Inf line therefore holds every observation.
    uint64_t below = 0;
    for (size_t bucket = 0; bucket <= bounds.size(); ++bucket) {
        below += counts[bucket].load(std::memory_order_relaxed);
        const std::string bound = bucket < bounds.size() ? Bound(bounds[bucket]) : "+Inf";
        Sample(&out, name + "_bucket", before + "le=\"" + bound + "\"", below);
    }
    // These are read without a lock, apart from the buckets, so _count can be one observation
    // ahead of or behind the +Inf bucket.
    Sample(&out, name + "_sum", labels, Seconds(sumMicroseconds.load(std::memory_order_relaxed)));
    Sample(&out, name + "_count", labels, count.load(std::memory_order_relaxed));
    return out;
}

// One row of kStatusesCounted counters for each route code.
Metrics::Metrics()
    : checkSeconds(kCheckBounds), readSeconds(kDatabaseBounds), writeSeconds(kDatabaseBounds),
      requests(kRouteCodesCounted)
{
}

void Metrics::Answered(size_t route, int status)
{
    // A route code or status outside the table is dropped rather than counted, as with status 600
    // or route 32.
    if (route < requests.size() && status >= 0 && status < kStatusesCounted)
        requests[route][static_cast<size_t>(status)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::Refused(RefusalReason reason)
{
    // No bounds check here: reason must be below kRefusalReasons.
    refused[reason].fetch_add(1, std::memory_order_relaxed);
}

namespace {

using Use = std::function<void(const std::function<void(SqlSession&)>&)>;

// The clock wraps the whole use, so a pool's wait for a connection inside `use` is counted as
// well.
Use TimedUse(Use use, Histogram& seconds)
{
    return [use = std::move(use), &seconds](const std::function<void(SqlSession&)>& work) {
        const auto start = std::chrono::steady_clock::now();
        struct Observe {
            Histogram& seconds;
            std::chrono::steady_clock::time_point start;
            ~Observe()
            {
                seconds.Observe(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        } observe{seconds, start}; // a use that throws took its time too
        use(work);
    };
}

} // namespace

// The histograms are captured by reference, so `metrics` must outlive the Database returned and
// every copy of it.
Database Timed(Database database, Metrics& metrics)
{
    database.read = TimedUse(std::move(database.read), metrics.readSeconds);
    database.write = TimedUse(std::move(database.write), metrics.writeSeconds);
    return database;
}

std::string RenderMetrics(const Metrics& metrics, const std::vector<std::string>& routeNames,
                          size_t checkQueue)
{
    std::string out;
    // A gauge is its HELP/TYPE pair and one unlabelled sample.
    const auto gauge = [&out](const char* name, const char* help, int64_t value) {
        Describe(&out, name, "gauge", help);
        Sample(&out, name, "", value);
    };
    Describe(&out, "rockjaw_hall_runs_proved_total", "counter",
             "Runs a checker proved by playing them again.");
    Sample(&out, "rockjaw_hall_runs_proved_total", "", metrics.proved.load());
    Describe(&out, "rockjaw_hall_runs_refused_total", "counter", "Runs submitted and refused.");
    // Every reason is written even at zero, so each series exists from the start.
    for (size_t reason = 0; reason < kRefusalReasons; ++reason)
        Sample(&out, "rockjaw_hall_runs_refused_total",
               std::string("reason=\"") + kReasonNames[reason] + "\"",
               metrics.refused[reason].load());
    gauge("rockjaw_hall_check_queue", "Runs waiting for a checker.",
          static_cast<int64_t>(checkQueue));
    Describe(&out, "rockjaw_hall_check_seconds", "histogram",
             "Time a checker took to prove or refuse a run.");
    out += metrics.checkSeconds.Render("rockjaw_hall_check_seconds", "");
    Describe(&out, "rockjaw_hall_requests_total", "counter",
             "Requests answered, by route and status.");
    // Only pairs with answers are written; otherwise up to 32 × 600 lines would go out. A route
    // code without a name in routeNames is skipped.
    for (size_t route = 0; route < routeNames.size() && route < metrics.requests.size(); ++route)
        for (int status = 0; status < kStatusesCounted; ++status) {
            const uint64_t answered = metrics.requests[route][static_cast<size_t>(status)].load();
            if (answered > 0)
                Sample(&out, "rockjaw_hall_requests_total",
                       "route=\"" + routeNames[route] + "\",status=\"" + std::to_string(status) +
                           "\"",
                       answered);
        }
    gauge("rockjaw_hall_open_connections", "Client connections open, WebSockets among them.",
          metrics.connections.load());
    gauge("rockjaw_hall_live_watchers", "Watchers and racers following live runs here.",
          metrics.watchers.load());
    Describe(&out, "rockjaw_hall_database_seconds", "histogram",
             "Time each use of the database took, waiting for a connection included.");
    // Both uses share one name and one HELP/TYPE pair, and the use label tells them apart.
    out += metrics.readSeconds.Render("rockjaw_hall_database_seconds", "use=\"read\"");
    out += metrics.writeSeconds.Render("rockjaw_hall_database_seconds", "use=\"write\"");
    return out;
}
