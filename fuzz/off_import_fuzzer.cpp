// Fuzz target: the OFF reader, on any bytes as the file's content (a file in memory).
// The working mesh it fills must stay whole: every face names vertices it holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "simplify/adjacency_mesh.h"
#include "simplify/off_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("off", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    orvenna::resetAdjacencyMesh();
    orvenna::importOff(path);
    const auto vertices = orvenna::workingMesh().vertices.size();
    for (const orvenna::MeshFace* face : orvenna::workingMesh().faceList)
        for (const std::int32_t v : {face->a, face->b, face->c})
            if (v < 0 || static_cast<std::size_t>(v) >= vertices) {
                std::fprintf(stderr, "off import fuzzer: a face names vertex %d of %zu\n", v, vertices);
                std::abort();
            }
    orvenna::resetAdjacencyMesh();
    close(fd);
    return 0;
}
