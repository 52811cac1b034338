// Fuzz target: the tracer's picture reading (libpng and libjpeg-turbo behind it), on
// any bytes as a file's content (a file in memory), and the tracing of what decodes,
// when it is small. Every refusal must be a TraceError; a decoded picture must hold
// width x height x channels bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "image_data.h"
#include "image_trace.h"
#include "trace_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("picture", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const orvenna::ImageData picture = orvenna::readImageFile(path);
        const std::size_t expected = static_cast<std::size_t>(picture.width) * picture.height * picture.channels;
        if (picture.channels < 1 || picture.channels > 4 || picture.pixels.size() != expected) {
            std::fprintf(stderr, "tracer fuzzer: %dx%dx%d picture of %zu bytes\n", picture.width,
                         picture.height, picture.channels, picture.pixels.size());
            std::abort();
        }
        // Tracing a large picture takes long without finding more.
        if (static_cast<std::int64_t>(picture.width) * picture.height <= 64 * 64)
            orvenna::traceImage(picture.view(), orvenna::TraceOptions{}, path);
    } catch (const orvenna::TraceError&) {
    }
    close(fd);
    return 0;
}
