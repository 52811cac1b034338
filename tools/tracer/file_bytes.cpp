// Regular files read whole, within a limit, through the POSIX calls (which tell a FIFO
// or a device from a file before anything is read).
#include "file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvenna {

namespace {

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void failure(const std::string& path, const std::string& what) {
    throw FileReadError(shownPath(path) + ": " + what);
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

} // namespace

std::string shownPath(const std::string& path) {
    std::string shown;
    shown.reserve(path.size());
    for (char c : path) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

std::vector<std::uint8_t> readRegularFile(const std::string& path, std::size_t limit, const std::string& what) {
    if (path.find('\0') != std::string::npos)
        failure(path, "cannot read the file: a file name cannot hold a NUL character");
    FileDescriptor file;
    // Without O_NONBLOCK opening a FIFO would wait for a writer.
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) failure(path, std::string("cannot read the file: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) failure(path, std::string("cannot read the file: ") + std::strerror(errno));
    if (S_ISDIR(status.st_mode)) failure(path, "cannot read the file: it is a folder");
    if (!S_ISREG(status.st_mode))
        failure(path, std::string("cannot read the file: it is ") + kindOf(status.st_mode) + ", not a regular file");
    const std::string tooLarge = "the file is too large for " + what + " (more than " + std::to_string(limit) + " bytes)";
    if (status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > limit) failure(path, tooLarge);

    // The size said is only a start: the file may grow while it is read. Never more than
    // limit + 1 bytes are asked for.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > limit) failure(path, tooLarge);
            bytes.resize(std::min(limit + 1, bytes.size() + std::max<std::size_t>(bytes.size(), 65536)));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failure(path, std::string("cannot read the file: ") + std::strerror(errno));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) failure(path, tooLarge);
    bytes.resize(filled);
    return bytes;
}

} // namespace orvenna
