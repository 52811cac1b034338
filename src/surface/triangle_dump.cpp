/*
 * Writes a mesh as text, one line per triangle, into a file in the temporary folder. The folder
 * and path are worked out first, then the folder is created, the file opened, and each line built
 * whole in a reused string before it is written. The result is false when the open, a write or the
 * close fails; a failed write ends the loop and leaves a partial file.
 */
#include "surface/triangle_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "geometry/number_text.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvenna {

namespace {

#ifdef _WIN32
const char* const kDumpFolder = "C:\\Temp";
#endif

std::string dumpFolder() {
#ifdef _WIN32
    return kDumpFolder;
#else
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0') return "/tmp";
    // Trailing slashes are dropped because joinPath adds its own: "/x//" leads to "/x/su.txt". A
    // lone "/" stays.
    std::string folder = tmp;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
#endif
}

std::string joinPath(const std::string& folder, const char* name) {
#ifdef _WIN32
    return folder + "\\" + name;
#else
    return folder + "/" + name;
#endif
}

void makeFolder(const std::string& folder) {
#ifdef _WIN32
    _mkdir(folder.c_str());
#else
    ::mkdir(folder.c_str(), 0700);
#endif
}

std::FILE* openForWriting(const std::string& path) {
#ifdef _WIN32
    return std::fopen(path.c_str(), "w");
#else
    // A fixed name in a shared folder: refuse a symbolic link planted at the name,
    // and keep a new file private to the user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    // fdopen takes over fd only when it succeeds, so on failure fd must be closed here.
    if (file == nullptr) ::close(fd);
    return file;
#endif
}

// Maps (x, y, z) to (100x, -100z, 100y) followed by two zeros: (1, 2, 3) becomes "100 -300 200 0
// 0".
void writeCorner(std::string& line, const Vec3& p) {
    line += formatNumber("%g", 100.0 * p.x);
    line += ' ';
    line += formatNumber("%g", -100.0 * p.z);
    line += ' ';
    line += formatNumber("%g", 100.0 * p.y);
    line += " 0 0";
}

} // namespace

std::string triangleDumpPath() { return joinPath(dumpFolder(), "su.txt"); }

bool dumpTrianglesTo(const DisplayMesh& mesh, const std::string& folder, const std::string& path) {
    makeFolder(folder); // an existing folder is fine; a failure shows at the open
    std::FILE* file = openForWriting(path);
    if (file == nullptr) return false;
    bool ok = true;
    std::string line;
    for (const Triangle& t : mesh.triangles) {
        line.clear();
        writeCorner(line, mesh.positions[t.a]);
        line += ' ';
        writeCorner(line, mesh.positions[t.b]);
        line += ' ';
        writeCorner(line, mesh.positions[t.c]);
        line += '\n';
        if (std::fputs(line.c_str(), file) < 0) {
            ok = false;
            break;
        }
    }
    // Buffered text may be written only at fclose, so its failure counts too.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

bool dumpTriangles(const DisplayMesh& mesh) {
    return dumpTrianglesTo(mesh, dumpFolder(), triangleDumpPath());
}

} // namespace orvenna
