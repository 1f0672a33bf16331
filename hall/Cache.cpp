/*
 * Keeps answers by key in a map, with a list of the keys in the order their entries were made, so
 * the oldest can be dropped first. Look either gives back the kept answer or tells the caller to
 * make it anew (make = true), marking the entry as being made so that others meanwhile get the old
 * answer or null. The caller then calls Keep with the generation Look returned, or Drop. Changed
 * raises the generation, so every entry is stale, and Keep declines an answer made under an older
 * one. Every public method holds the mutex.
 */
#include "hall/Cache.h"

namespace {

const size_t kMostEntries = 4096;
// 64 << 20 bytes is 64 MiB.
const size_t kMostBytes = 64 << 20;

size_t SizeOf(const Answer* answer)
{
    // Each answer counts as its body plus 256 bytes; a 1000-byte body counts as 1256, and a null
    // answer as 0.
    return answer ? answer->body.size() + 256 : 0;
}

} // namespace

ReadCache::Found ReadCache::Look(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find(key);
    if (found == entries.end()) {
        // Room is made for the count alone: the new entry holds no answer yet, so it adds no
        // bytes.
        MakeRoom(0);
        oldestFirst.push_back(key);
        Entry entry;
        entry.making = true;
        // A list iterator stays valid while other nodes come and go, so Forget can take this key
        // out of the list without searching for it.
        entry.age = std::prev(oldestFirst.end());
        entries.emplace(key, entry);
        return {nullptr, true, generation};
    }
    Entry& entry = found->second;
    // Fresh means made under the current generation and younger than `kept`.
    const bool fresh =
        entry.answer && entry.generation == generation && Clock::now() - entry.made < kept;
    // While another request makes it, the stale or null answer is given back and the caller does
    // not make it too.
    if (fresh || entry.making)
        return {entry.answer, false, generation};
    // Stale and nobody making it: this caller makes it, and later lookers get the old answer until
    // Keep or Drop.
    entry.making = true;
    return {entry.answer, true, generation};
}

void ReadCache::Keep(const std::string& key, std::shared_ptr<const Answer> answer, uint64_t madeIn)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find(key);
    if (found == entries.end())
        return; // made room for others meanwhile
    if (madeIn != generation) {
        found->second.making = false;
        return; // a change came while it was made: the next look makes it again
    }
    MakeRoom(SizeOf(answer.get())); // never this entry: it is being made
    Entry& entry = found->second;
    entry.making = false;
    // Adding the new size and taking off the old one keeps `bytes` equal to the sum over all kept
    // answers.
    bytes += SizeOf(answer.get());
    bytes -= SizeOf(entry.answer.get());
    entry.answer = std::move(answer);
    entry.made = Clock::now();
    entry.generation = madeIn;
}

void ReadCache::Drop(const std::string& key)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find(key);
    if (found != entries.end())
        found->second.making = false;
}

void ReadCache::Changed()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++generation;
}

void ReadCache::Forget(std::unordered_map<std::string, Entry>::iterator entry)
{
    bytes -= SizeOf(entry->second.answer.get());
    oldestFirst.erase(entry->second.age);
    entries.erase(entry);
}

// Room for one more entry of `more` bytes: the oldest not being made go.
void ReadCache::MakeRoom(size_t more)
{
    // The loop stops once both limits hold or the list ends; entries being made are skipped, so
    // the limits can still be exceeded afterwards.
    for (auto age = oldestFirst.begin();
         age != oldestFirst.end() &&
         (entries.size() >= kMostEntries || bytes + more > kMostBytes);) {
        // The post-increment moves `age` on before Forget erases that node, so the loop's iterator
        // stays valid.
        auto entry = entries.find(*age++);
        if (!entry->second.making)
            Forget(entry);
    }
}
