#pragma once

#include <cstdio>
#include <string>

namespace orvenna {

// The folder of the library's fixed-name diagnostic files: "C:\Temp" on Windows;
// elsewhere $TMPDIR, or /tmp when TMPDIR is unset or empty.
std::string diagnosticFolder();

// The diagnostic file of that name inside diagnosticFolder().
std::string diagnosticPath(const char* name);

// Creates the folder when it is missing (an existing folder, or a failure, is not
// reported: opening a file in it then fails).
void makeDiagnosticFolder(const std::string& folder);

// Opens path for writing text, replacing an existing file. A fixed name in a shared
// folder must not let another user redirect the write: on POSIX a symbolic link at the
// name is refused and a new file is private to the user (mode 0600). Returns null when
// the file cannot be opened; the caller closes it with fclose.
std::FILE* openDiagnosticFile(const std::string& path);

} // namespace orvenna
