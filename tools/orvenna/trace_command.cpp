// orvenna trace: a picture's silhouette traced into a sketch file of outlines, for a
// person to edit further (or to render and export as it is).
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>

#include "commands.h"
#include "image_trace.h"
#include "session.h"
#include "traced_strokes.h"

namespace orvenna {

namespace {

// The defaults and limits here are plain text, while traceOptions checks --spacing against
// kTraceMinPointDistance: a change to that constant needs this text changed too.
const char* const kTraceUsage =
    "usage: orvenna trace PICTURE -o SKETCH.json [--threshold LEVEL] [--invert]\n"
    "                     [--channel CHANNEL] [--holes] [--min-area PIXELS]\n"
    "                     [--scale S] [--offset X,Y] [--spacing D]\n"
    "\n"
    "Traces the silhouette of a PNG or JPEG picture (a drawing on light paper, or\n"
    "a cut-out with transparency) and writes a sketch of its outlines: a stroke for\n"
    "each region and, with --holes, a carving stroke for each of its holes. The\n"
    "picture is fitted into -1..1 with its aspect kept.\n"
    "\n"
    "  -o, --output FILE   the sketch file to write\n"
    "  --threshold LEVEL   the level 0..255 between inside and outside (default:\n"
    "                      found by Otsu's method)\n"
    "  --channel CHANNEL   brightness (dark is inside), alpha (opaque is inside),\n"
    "                      or automatic (default): alpha when the picture's\n"
    "                      transparency varies, else brightness\n"
    "  --invert            swap inside and outside\n"
    "  --holes             keep each region's holes (carved out after it);\n"
    "                      otherwise they are filled\n"
    "  --min-area PIXELS   drop specks and fill holes smaller than this (default:\n"
    "                      the area of a disc of radius 0.04 in sketch units)\n"
    "  --scale S           the picture's size: 1 (default) puts its longer side\n"
    "                      across -1..1\n"
    "  --offset X,Y        where the picture's centre goes (default 0,0)\n"
    "  --spacing D         distance between outline points (default 0.05, at\n"
    "                      least 0.035)\n"
    "\n"
    "Exit codes: 0 done, 2 wrong command line, 3 the picture cannot be read or\n"
    "traced, 4 output not writable.\n";

// Accepts the text only when from_chars consumes all of it: "12px" stops at the p and is refused,
// as are an empty text and a number too large for a double. from_chars also reads "inf" and "nan",
// which is why isfinite is tested. The decimal sign is a point whatever the locale.
double numberOption(const ParsedArguments& args, const std::string& name) {
    const std::string text = args.value(name);
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v))
        throw CliError(kExitUsage, name + " needs a number, found \"" + text + "\"");
    return v;
}

Point2 offsetOption(const ParsedArguments& args) {
    const std::string text = args.value("--offset");
    const std::size_t comma = text.find(',');
    double xy[2] = {0.0, 0.0};
    bool good = comma != std::string::npos;
    // Each half must be consumed to its end. For "0.2,-0.1" the comma is at 3, so the halves are
    // characters 0 to 2 and 4 to the end. In "1,2,3" the second half is "2,3", which stops at its
    // comma and is refused. Without a comma the loop does not run.
    for (int k = 0; good && k < 2; ++k) {
        const char* first = text.data() + (k == 0 ? 0 : comma + 1);
        const char* last = text.data() + (k == 0 ? comma : text.size());
        const auto [end, error] = std::from_chars(first, last, xy[k]);
        good = error == std::errc() && end == last && first != last && std::isfinite(xy[k]);
    }
    if (!good)
        throw CliError(kExitUsage, "--offset needs two numbers X,Y, e.g. 0.2,-0.1; found \"" + text + "\"");
    return {xy[0], xy[1]};
}

// Turns the parsed options into the tracer's settings, throwing a usage error for a value out of
// range. An option that was not given leaves its field as TraceOptions sets it; for the threshold
// this matters later, as the note written into the sketch tests whether it was given.
TraceOptions traceOptions(const ParsedArguments& args) {
    TraceOptions o;
    if (args.has("--channel")) {
        const std::string name = args.value("--channel");
        if (name == "brightness")
            o.channel = MaskChannel::Brightness;
        else if (name == "alpha")
            o.channel = MaskChannel::Alpha;
        else if (name != "automatic")
            throw CliError(kExitUsage,
                           "unknown channel \"" + name + "\" (known: automatic, brightness, alpha)");
    }
    if (args.has("--threshold")) {
        o.threshold = numberOption(args, "--threshold");
        if (!(*o.threshold >= 0.0 && *o.threshold <= 255.0))
            throw CliError(kExitUsage, "--threshold must be between 0 and 255");
    }
    o.invert = args.has("--invert");
    o.holes = args.has("--holes");
    if (args.has("--min-area")) {
        o.minArea = numberOption(args, "--min-area");
        // Zero is allowed here, unlike for --scale, which must be above 0.
        if (*o.minArea < 0.0) throw CliError(kExitUsage, "--min-area must be 0 or more pixels");
    }
    if (args.has("--scale")) {
        o.scale = numberOption(args, "--scale");
        if (!(o.scale > 0.0)) throw CliError(kExitUsage, "--scale must be greater than 0");
    }
    if (args.has("--offset")) o.offset = offsetOption(args);
    if (args.has("--spacing")) {
        o.spacing = numberOption(args, "--spacing");
        if (!(o.spacing >= kTraceMinPointDistance && o.spacing <= 1.0))
            throw CliError(kExitUsage,
                           "--spacing must be between " + shortNumber(kTraceMinPointDistance) + " and 1");
    }
    return o;
}

} // namespace

// Checks the whole command line first, then traces, converts to strokes and writes, so that a
// wrong option or a missing output folder is reported before any work on the picture. Failures
// leave as CliError with the exit code to use.
int runTraceCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv,
                                                {{"--output", "-o", true},
                                                 {"--threshold", nullptr, true},
                                                 {"--channel", nullptr, true},
                                                 {"--invert", nullptr, false},
                                                 {"--holes", nullptr, false},
                                                 {"--min-area", nullptr, true},
                                                 {"--scale", nullptr, true},
                                                 {"--offset", nullptr, true},
                                                 {"--spacing", nullptr, true},
                                                 kHelpOption},
                                                "trace");
    // Answered before the operand and -o checks, so that help needs neither a picture nor an
    // output file.
    if (args.has("--help")) {
        std::cout << kTraceUsage;
        return kExitSuccess;
    }
    if (args.operands.size() != 1)
        throw CliError(kExitUsage,
                       std::string(args.operands.empty() ? "no picture given" : "give one picture only") +
                           " (see orvenna trace --help)");
    const std::string& picturePath = args.operands[0];
    const std::string output = outputOperand(args, "trace");
    const TraceOptions options = traceOptions(args);

    TraceResult traced;
    try {
        traced = traceImageFile(picturePath, options);
    } catch (const TraceError& e) {
        // A picture that cannot be traced shares the exit code of a sketch that cannot be read;
        // the same holds for outlines refused as strokes below.
        throw CliError(kExitBadSketch, e.what());
    }
    std::vector<SketchStroke> strokes;
    try {
        strokes = tracedStrokes(traced, SketchStroke{}, "the picture");
    } catch (const SketchError& e) {
        throw CliError(kExitBadSketch, e.what());
    }
    // Used twice, in the note and in the closing message, e.g. "2 regions, 1 hole".
    const std::string counts = std::to_string(traced.regions) +
                               (traced.regions == 1 ? " region, " : " regions, ") +
                               std::to_string(traced.holes) + (traced.holes == 1 ? " hole" : " holes");
    // The note records how the outlines came about. It takes channel and threshold from the
    // result, not from the options, where they may have been left to the tracer. Inside is above
    // the level for alpha and below it for brightness, and --invert flips either: alpha with
    // --invert compares true with true, which gives "below".
    const std::vector<std::string> note = {
        "Traced by orvenna trace from " + picturePath + " (" + std::to_string(traced.width) + "x" +
            std::to_string(traced.height) + " pixels).",
        std::string("Inside: ") + maskChannelName(traced.channel) +
            (((traced.channel == MaskChannel::Alpha) != options.invert) ? " above " : " below ") +
            shortNumber(traced.threshold) + (options.threshold ? "" : " (Otsu's method)") + "; " + counts +
            "; " + std::to_string(traced.droppedSpecks) + " specks dropped, " +
            std::to_string(traced.filledHoles) + " holes filled (smaller than " +
            shortNumber(traced.minArea) + " pixels).",
        "Each stroke is a closed outline; orvenna help sketch tells what else a stroke can say.",
    };

    // Created only after tracing and conversion have succeeded. If anything from here to commit
    // throws, its destructor removes the temporary file and an existing output stays as it was.
    PendingOutput sketch(output);
    {
        std::ofstream out(sketch.temporaryPath(), std::ios::binary | std::ios::trunc);
        out << tracedSketchText(strokes, note);
        // Closed before the test because buffered text may reach the disk only now, so a full disk
        // can show up here. The stream also stays failed after an unsuccessful open or write, so
        // the one test covers all three.
        out.close();
        if (!out) throw CliError(kExitOutputFailure, "cannot write " + output);
    }
    // The rename comes after the stream is closed and checked, and the message after the rename,
    // so "wrote" is printed only once the file is in place.
    sketch.commit();
    std::cout << "wrote " << output << " (" << strokes.size()
              << (strokes.size() == 1 ? " stroke: " : " strokes: ") << counts << ")\n";
    return kExitSuccess;
}

} // namespace orvenna
