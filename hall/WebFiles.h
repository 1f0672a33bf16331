#ifndef ROCKJAW_HALL_WEBFILES_H
#define ROCKJAW_HALL_WEBFILES_H

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "hall/Request.h"

// The browser build's published folder, served as a static site: each file
// as the browser takes it (the .br or .gz copy the build left beside it,
// with Vary), with an ETag and no-cache, so that every load asks whether a
// file changed and a new build is seen at once; one range at most. Files are
// read once and kept while they stay the same on disk.
class WebFiles {
public:
    // "" or why the folder is no published build (it has no index.html).
    std::string Open(const std::string& folder);

    // The answer to a GET or HEAD of `path` inside the folder ("/" is its
    // index.html).
    Outgoing Serve(const Request& request, const std::string& path);

private:
    struct Loaded {
        std::shared_ptr<const Answer> answer; // 200 with the whole file
        std::string etag;
        int64_t modified = 0; // nanoseconds since 1970
        off_t size = 0;
    };
    // The file at `path` (inside the folder), as it now is on disk; null when
    // there is none to serve.
    std::shared_ptr<const Answer> Load(const std::string& path, const std::string& type,
                                       const char* encoding);

    std::string root; // real path, no trailing slash
    std::mutex mutex;
    std::map<std::string, Loaded> loaded;
};

// One range of a file of `size` bytes, as a Range header asks it ("bytes=…"):
// 1 and the first byte and length when it asks one that is there, 0 when the
// header asks none this reader takes (several, or another unit: the whole
// file is sent), -1 when it asks one past the end.
int ReadRange(const std::string& header, size_t size, size_t* first, size_t* length);

#endif
