#ifndef ROCKJAW_HALL_CACHE_H
#define ROCKJAW_HALL_CACHE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "hall/Answer.h"

// Answers to reads (the page, the tables, the runs), kept for a moment so
// that most reads cost the database nothing. A run kept or deleted by this
// process makes every answer stale at once; one kept by another process
// sharing the database shows once the moment is over. While one request
// makes an answer anew, the others are given the last one. Bounded in
// entries and bytes: the oldest go first.
class ReadCache {
public:
    using Clock = std::chrono::steady_clock;

    struct Found {
        std::shared_ptr<const Answer> answer; // null when none is kept
        bool make = false;                    // the caller makes it anew, then Keeps or Drops
        uint64_t generation = 0;              // to give Keep
    };

    explicit ReadCache(Clock::duration kept) : kept(kept) {}

    Found Look(const std::string& key);
    void Keep(const std::string& key, std::shared_ptr<const Answer> answer, uint64_t generation);
    void Drop(const std::string& key); // making it failed
    void Changed();

private:
    struct Entry {
        std::shared_ptr<const Answer> answer;
        Clock::time_point made;
        uint64_t generation = 0;
        bool making = false;
        std::list<std::string>::iterator age;
    };
    void Forget(std::unordered_map<std::string, Entry>::iterator entry);
    void MakeRoom(size_t bytes);

    Clock::duration kept;
    std::mutex mutex;
    std::unordered_map<std::string, Entry> entries;
    std::list<std::string> oldestFirst;
    size_t bytes = 0;
    uint64_t generation = 0;
};

#endif
