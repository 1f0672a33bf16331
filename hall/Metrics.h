#ifndef ROCKJAW_HALL_METRICS_H
#define ROCKJAW_HALL_METRICS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hall/Sql.h"

// The hall's figures for a monitor, served as GET /metrics in Prometheus'
// text format. Each is counted where it happens, without a lock: the
// request path pays an atomic add.

// Why a submitted run was refused, as the figures name it.
enum RefusalReason {
    kRefusedRequest,    // its request: the name, the page it came from, its size, its bytes
    kRefusedRate,       // its address sent more than the hall proves for it
    kRefusedUnprovable, // the checker cannot prove it: damaged, other rules, too long
    kRefusedChallenge,  // its token, seed or timing is not the day's challenge's
    kRefusedHeld,       // the same run is held already
    kRefusedNameHeld,   // its name is held by another
    kRefusedTokenSpent, // its token was spent by another run
    kRefusedBusy,       // the hall could not take it now (503)
    kRefusalReasons
};

// Times in buckets: how many took at most each bound, as a Prometheus
// histogram counts them.
class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void Observe(double seconds);
    // The histogram's lines under `name`, with `labels` ("" or `key="v"`).
    std::string Render(const std::string& name, const std::string& labels) const;

private:
    std::vector<double> bounds;
    std::unique_ptr<std::atomic<uint64_t>[]> counts; // one a bound, and one past the last
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> sumMicroseconds{0};
};

// The codes of the hall's routes, as many as there are, and the most a
// status code can be.
const size_t kRouteCodesCounted = 32;
const int kStatusesCounted = 600;

struct Metrics {
    Metrics();

    std::atomic<uint64_t> proved{0};
    std::array<std::atomic<uint64_t>, kRefusalReasons> refused{};
    Histogram checkSeconds;
    Histogram readSeconds, writeSeconds; // database time: reads, and writes in a transaction
    std::atomic<int64_t> connections{0};
    std::atomic<int64_t> watchers{0};
    // Answers by route code and status.
    std::vector<std::array<std::atomic<uint64_t>, kStatusesCounted>> requests;

    void Answered(size_t route, int status);
    void Refused(RefusalReason reason);
};

// The database with the time of each of its reads and writes counted.
Database Timed(Database database, Metrics& metrics);

// Every figure as Prometheus' text format gives it. `routeNames` names each
// route code; the gauges read at the time are passed in.
std::string RenderMetrics(const Metrics& metrics, const std::vector<std::string>& routeNames,
                          size_t checkQueue);

#endif
