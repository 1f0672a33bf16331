#include "hall/Log.h"

#include <unistd.h>

void Log(const std::string& line)
{
    const std::string whole = "rockjaw-hall: " + line + "\n";
    // A journal that cannot take the line leaves the hall nothing to do.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, whole.data(), whole.size());
}
