#include "hall/Check.h"

#include <mutex>

static std::mutex checking;

std::string ProveRun(const std::string& bytes, ProvedRun* proved)
{
    const std::string fault = DecodeReplay(bytes, &proved->replay);
    if (!fault.empty())
        return fault;
    std::lock_guard<std::mutex> lock(checking);
    return PlayUndrawn(proved->replay, kMostCheckSeconds, &proved->tally);
}
