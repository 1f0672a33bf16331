/*
 * Serves the published browser build from one folder. Serve maps a request path to a file name
 * and, when Accept-Encoding takes them, tries the .br and then the .gz copy before the plain file.
 * Load resolves each name to its real path, refuses anything outside root, and keeps the answer in
 * the mutex-guarded map until the file's modification time or size changes. Serve then answers 304
 * when If-None-Match names the ETag, or sends one range chosen by ReadRange, or the whole file.
 */
#include "hall/WebFiles.h"

#include <boost/beast/http/rfc7230.hpp>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hall/Tokens.h"

namespace {

// A file larger than this is no part of the game's build.
const off_t kLargestFile = 64 << 20;

const struct {
    const char* extension;
    const char* type;
} kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".webmanifest", "application/manifest+json"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
};

// The encodings of the copies beside each file, the best first.
const struct {
    const char* name;
    const char* suffix;
} kEncodings[] = {{"br", ".br"}, {"gzip", ".gz"}};

// Called with the name before any .br or .gz suffix, so a compressed copy keeps the type of the
// file it stands for. A name that is only the extension, such as ".js", matches nothing.
std::string TypeOf(const std::string& path)
{
    for (const auto& known : kTypes) {
        const std::string extension = known.extension;
        if (path.size() > extension.size() &&
            path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
            return known.type;
    }
    return "application/octet-stream";
}

// Whether the Accept-Encoding header takes this coding: named, and not at
// q=0. (Each element's parameters are read on their own: Beast 1.74's
// ext_list gives an element the parameters of the one before it.)
bool Takes(const std::string& acceptEncoding, const char* coding)
{
    size_t at = 0;
    // The <= lets a trailing empty element run once. For "gzip, br" the second element " br" is
    // trimmed to "br"; an empty header yields one empty element, which matches no coding.
    while (at <= acceptEncoding.size()) {
        const size_t comma = std::min(acceptEncoding.find(',', at), acceptEncoding.size());
        const std::string element = acceptEncoding.substr(at, comma - at);
        at = comma + 1;
        const size_t semicolon = std::min(element.find(';'), element.size());
        std::string name = element.substr(0, semicolon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!boost::beast::iequals(name, coding))
            continue;
        // Parameters are parsed only from this element's own text, starting at its semicolon. A q
        // that strtod reads as zero or less, including text it cannot read, refuses the coding:
        // "br;q=0" gives false.
        for (const auto& parameter :
             boost::beast::http::param_list(boost::beast::string_view(element).substr(semicolon)))
            if (boost::beast::iequals(parameter.first, "q") &&
                std::strtod(std::string(parameter.second).c_str(), nullptr) <= 0)
                return false;
        return true;
    }
    return false;
}

// Whether the path stays inside the folder as written: no "." or ".."
// segment, no backslash, no NUL.
bool PlainPath(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    // Each pass takes the segment after the slash at `at`. For "/a/../b" the segments are "a",
    // ".." and "b", and the second one refuses the path.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t next = path.find('/', at + 1);
        const std::string segment =
            path.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        if (segment == "." || segment == "..")
            return false;
        at = next;
    }
    return true;
}

// Whether a header listing entity tags (If-None-Match) names this one.
bool ListsTag(const std::string& header, const std::string& etag)
{
    if (header == "*")
        return true;
    for (size_t at = 0; at < header.size();) {
        const size_t comma = header.find(',', at);
        std::string tag = header.substr(at, comma == std::string::npos ? comma : comma - at);
        tag.erase(0, tag.find_first_not_of(" \t"));
        tag.erase(tag.find_last_not_of(" \t") + 1);
        if (tag.rfind("W/", 0) == 0)
            tag.erase(0, 2);
        if (tag == etag)
            return true;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return false;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace

int ReadRange(const std::string& header, size_t size, size_t* first, size_t* length)
{
    static const std::string kUnit = "bytes=";
    // Only a single range in bytes is taken. Any comma means several ranges, and the whole file is
    // sent instead.
    if (header.compare(0, kUnit.size(), kUnit) != 0 || header.find(',') != std::string::npos)
        return 0;
    const std::string range = header.substr(kUnit.size());
    const size_t dash = range.find('-');
    const std::string from = range.substr(0, dash);
    // With no dash, `to` becomes "x", which number() refuses, so "bytes=5" returns 0.
    const std::string to = dash == std::string::npos ? "x" : range.substr(dash + 1);
    const auto number = [](const std::string& text, unsigned long long* value) {
        if (text.empty() || text.size() > 18 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = std::strtoull(text.c_str(), nullptr, 10);
        return true;
    };
    unsigned long long start = 0, end = 0;
    if (from.empty()) { // the last `to` bytes
        if (!number(to, &end) || end == 0)
            return 0;
        *first = end >= size ? 0 : size - end;
        *length = size - *first;
        return size == 0 ? -1 : 1;
    }
    if (!number(from, &start) || (!to.empty() && (!number(to, &end) || end < start)))
        return 0;
    if (start >= size)
        return -1;
    *first = start;
    *length = (to.empty() || end >= size ? size - 1 : end) - start + 1;
    return 1;
}

std::string WebFiles::Open(const std::string& folder)
{
    char real[PATH_MAX];
    struct stat index;
    // realpath resolves symbolic links, so root holds the folder's canonical path, which Load's
    // prefix test depends on.
    if (!realpath(folder.c_str(), real) ||
        stat((std::string(real) + "/index.html").c_str(), &index) != 0 || !S_ISREG(index.st_mode))
        return "--web " + folder +
               " is no published browser build: it has no index.html (give the build's publish "
               "folder, such as build-web/publish)";
    root = real;
    return "";
}

std::shared_ptr<const Answer> WebFiles::Load(const std::string& path, const std::string& type,
                                             const char* encoding)
{
    char real[PATH_MAX];
    struct stat file;
    // The real path must start with root plus a slash, so links leading out of the folder are
    // refused, as is root itself. Files over 64 MiB are not read.
    if (!realpath(path.c_str(), real) || std::string(real).rfind(root + "/", 0) != 0 ||
        stat(real, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > kLargestFile)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    const int64_t modified = file.st_mtim.tv_sec * int64_t(1000000000) + file.st_mtim.tv_nsec;
    // Entries are keyed by real path, so each encoded copy has its own entry. An entry is reread
    // when its nanosecond modification time or its size differs.
    Loaded& kept = loaded[real];
    if (kept.answer && kept.modified == modified && kept.size == file.st_size)
        return kept.answer;
    auto answer = std::make_shared<Answer>();
    answer->body = ReadWhole(real);
    answer->type = type;
    // The tag is the first 24 hex digits of the body's SHA-256. Each encoded copy therefore gets
    // its own tag, and a rewritten file with unchanged bytes keeps its tag.
    kept.etag = "\"" + Hex(Sha256(answer->body)).substr(0, 24) + "\"";
    // ETag must stay first, because Serve reads it as headers[0].
    answer->headers = {{"ETag", kept.etag},
                       {"Cache-Control", "no-cache"},
                       {"Vary", "Accept-Encoding"},
                       {"Accept-Ranges", "bytes"}};
    if (encoding)
        answer->headers.emplace_back("Content-Encoding", encoding);
    kept.answer = answer;
    kept.modified = modified;
    kept.size = file.st_size;
    return answer;
}

Outgoing WebFiles::Serve(const Request& request, const std::string& path)
{
    if (path.empty()) {
        Answer moved = Refusal(301, "the game is at /play/");
        moved.headers.emplace_back("Location", "/play/");
        return Whole(std::move(moved));
    }
    if (!PlainPath(path))
        return Whole(Refusal(404, "no such file in the game"));
    const std::string name = root + path + (path.back() == '/' ? "index.html" : "");
    const std::string type = TypeOf(name);
    std::shared_ptr<const Answer> file;
    // The first coding the client takes whose copy exists wins: br, then gzip, then the plain
    // file.
    for (const auto& encoding : kEncodings)
        if (!file && Takes(request.acceptEncoding, encoding.name))
            file = Load(name + encoding.suffix, type, encoding.name);
    if (!file)
        file = Load(name, type, nullptr);
    if (!file)
        return Whole(Refusal(404, "no such file in the game"));

    const std::string& etag = file->headers[0].second;
    Outgoing outgoing = Whole(file);
    if (!request.ifNoneMatch.empty() && ListsTag(request.ifNoneMatch, etag)) {
        outgoing.status = 304;
        outgoing.body = {};
        return outgoing;
    }
    // A range is honoured only when If-Range is absent or equals the current tag; otherwise the
    // whole file goes out as a 200.
    if (request.range.empty() || (!request.ifRange.empty() && request.ifRange != etag))
        return outgoing;
    size_t first = 0, length = 0;
    const int range = ReadRange(request.range, file->body.size(), &first, &length);
    const std::string size = std::to_string(file->body.size());
    if (range < 0) {
        Answer refused = Refusal(416, "the range asked is past the file's end");
        refused.headers.emplace_back("Content-Range", "bytes */" + size);
        return Whole(std::move(refused));
    }
    if (range > 0) {
        outgoing.status = 206;
        outgoing.body = std::string_view(file->body).substr(first, length);
        outgoing.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                           std::to_string(first + length - 1) +
                                                           "/" + size);
    }
    return outgoing;
}
