#pragma once

namespace orvenna {

// The text of `orvenna help sketch`: the sketch file format, complete enough to write
// a sketch by hand (the manual page shows it too).
const char* sketchFormatHelp();

} // namespace orvenna
