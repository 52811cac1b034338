#pragma once

#include <string>

namespace orvenna {

// Writes bytes as the whole content of the file at path. The bytes go to a new
// temporary file beside the target, which is renamed over the target only after
// every byte was written and the file was closed; on any failure the temporary file
// is removed and an existing file at path is left as it was. Returns false when the
// file cannot be created, written, closed or moved into place (an empty path too).
bool writeFileReplacing(const std::string& path, const std::string& bytes);

} // namespace orvenna
