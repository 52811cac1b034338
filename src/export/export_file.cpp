/*
 * Replaces a file in one step: the content goes into a freshly created temporary file, which is
 * then moved over the target. The platform differences sit in small wrappers, so
 * writeFileReplacing holds the order of steps once for Windows and POSIX systems. The temporary
 * name extends the target path, which keeps both in the same directory, so the move is a rename
 * and not a copy.
 */
#include "export/export_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvenna {

namespace {

// Distinguishes the temporary files of successive exports within one process.
std::atomic<unsigned> temporaryCounter{0};

// At most this many names are tried when earlier temporary names are taken.
constexpr int kTemporaryNameAttempts = 64;

long processId() {
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

// Creates a new file that did not exist before (never opens an existing one).
int createExclusive(const std::string& path) {
#ifdef _WIN32
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Windows takes the length as unsigned and returns the written count as int; chunks of at
        // most 2^30 bytes fit both.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
#ifdef _WIN32
        const int n = _write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
#else
        const ssize_t n = ::write(fd, bytes.data() + done, chunk);
#endif
        // A call interrupted by a signal before writing anything is repeated. A short write is no
        // error either: the loop goes on from the new offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool closeFile(int fd) {
#ifdef _WIN32
    return _close(fd) == 0;
#else
    return ::close(fd) == 0;
#endif
}

bool moveOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // The flag is needed because a move on Windows otherwise fails when the target exists, while
    // POSIX rename replaces it.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

} // namespace

bool writeFileReplacing(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = path + ".~" + std::to_string(processId()) + "-" + std::to_string(temporaryCounter++);
        fd = createExclusive(temporary);
        // Only a name that is already taken is worth another try; other errors would meet the next
        // name as well.
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes);
    // Closed even after a failed write, so the descriptor is not leaked and the temporary file can
    // be removed on Windows.
    const bool closed = closeFile(fd);
    if (!written || !closed || !moveOver(temporary, path)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orvenna
