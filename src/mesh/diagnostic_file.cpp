/*
 * Works out where the library's diagnostic files go and opens them: a path is built from the
 * folder and a name, and the folder is created before the open, whose null result is the one sign
 * of failure.
 */
#include "mesh/diagnostic_file.h"

#include <cstdlib>

#ifdef _WIN32
#include <direct.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvenna {

std::string diagnosticFolder() {
#ifdef _WIN32
    return "C:\\Temp";
#else
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0') return "/tmp";
    // Trailing slashes go, so "/var/tmp//" becomes "/var/tmp"; the size test keeps a bare "/" from
    // turning into an empty string.
    std::string folder = tmp;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
#endif
}

std::string diagnosticPath(const char* name) {
#ifdef _WIN32
    return diagnosticFolder() + "\\" + name;
#else
    return diagnosticFolder() + "/" + name;
#endif
}

void makeDiagnosticFolder(const std::string& folder) {
#ifdef _WIN32
    _mkdir(folder.c_str());
#else
    ::mkdir(folder.c_str(), 0700);
#endif
}

std::FILE* openDiagnosticFile(const std::string& path) {
#ifdef _WIN32
    return std::fopen(path.c_str(), "w");
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds, so a failure must close it here or
    // it leaks.
    if (file == nullptr) ::close(fd);
    return file;
#endif
}

} // namespace orvenna
