// libFuzzer target: the hall's submission handler, on any body and any name,
// over a real SQLite storage in a scratch folder. Whatever comes, the answer
// is a 2xx or a 4xx with one JSON line: an accepted run's id, or why not.
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hall/Days.h"
#include "hall/Handlers.h"
#include "hall/Storage.h"

namespace {

// The name is the input's first byte's worth of bytes; the body the rest.
void Split(const uint8_t* data, size_t size, std::string* name, std::string* body)
{
    const size_t nameSize = size == 0 ? 0 : std::min<size_t>(data[0], size - 1);
    const char* bytes = reinterpret_cast<const char*>(data);
    *name = std::string(bytes + (size ? 1 : 0), nameSize);
    *body = std::string(bytes + (size ? 1 : 0) + nameSize, size - (size ? 1 : 0) - nameSize);
}

Hall& FuzzedHall()
{
    static Hall hall;
    static bool opened = false;
    if (!opened) {
        const std::string folder = std::filesystem::temp_directory_path() /
                                   ("rockjaw-hall-fuzz-" + std::to_string(getpid()));
        if (OpenSqliteStorage(folder, &hall.storage) != "")
            std::abort();
        hall.now = Now;
        opened = true;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("rockjaw-hall-fuzz-" + std::to_string(getpid())),
                                        ignored);
        });
    }
    return hall;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name, body;
    Split(data, size, &name, &body);
    Submission submission;
    submission.name = name;
    if (body.size() % 2)
        submission.token = "1.ab";
    submission.body = body;
    const Answer answer = Guarded([&] { return SubmitRun(FuzzedHall(), submission); });
    if (answer.status < 200 || answer.status >= 500 || answer.body.find('\n') != std::string::npos)
        std::abort();
    const nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
    const bool accepted = answer.status / 100 == 2 && json.contains("id") && json.contains("score");
    const bool refused = answer.status >= 400 && json.size() == 1 && json.contains("error") &&
                         json["error"].is_string();
    if (!accepted && !refused)
        std::abort();
    return 0;
}
