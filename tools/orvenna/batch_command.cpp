// orvenna batch: many sketches and pictures converted at once. The library keeps one
// scene (and one random sequence) for its whole process, so each input is converted
// in a process of its own: the program loads the library once and forks a worker for
// every input, which starts from the library's state as loaded, exactly as a new
// `orvenna export` of that input alone would. At most --jobs workers run at a time; a
// worker that runs past --timeout is killed and recorded, and the next input gets a
// new one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "batch_inputs.h"
#include "batch_manifest.h"
#include "commands.h"
#include "export_formats.h"
#include "image_trace.h"
#include "scene_loading.h"
#include "session.h"
#include "surface_topology.h"
#include "traced_strokes.h"

namespace orvenna {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The text stops at "Formats: " on purpose: runBatchCommand prints formatNames() right after it,
// so the list in the help follows the exporters' table. The defaults named here (glb, 300 seconds,
// the number of processors) are set in batchSettings and have to be changed in both places.
const std::string kBatchUsageStart =
    "usage: orvenna batch INPUTS... -o OUT_DIR [--format EXT] [--final] [--jobs N]\n"
    "                     [--force] [--timeout SECONDS] [--library FILE]\n"
    "\n"
    "Converts many sketches at once, each exactly as `orvenna export` converts it\n"
    "alone. INPUTS are sketch files (.json), pictures (.png .jpg .jpeg, traced as\n"
    "`orvenna trace` traces them, with its default settings), folders of them\n"
    "(searched below; their relative folders are kept in OUT_DIR) and lists of\n"
    "them (.txt: one path a line, relative to the list's folder; # starts a\n"
    "comment line). Each input gives OUT_DIR/NAME.EXT, and a line of\n"
    "OUT_DIR/manifest.jsonl (input, output, vertices, triangles, closed, seconds,\n"
    "error) as soon as it is done. A failed input is recorded with its message and\n"
    "the batch goes on.\n"
    "\n"
    "  -o, --output DIR    the folder to write (made when missing)\n"
    "  --format EXT        the output format, by its extension (default glb), with\n"
    "                      its default options: see below\n"
    "  --final             build the final surfaces first (differences and\n"
    "                      intersections carved); otherwise the previews\n"
    "  --jobs N            inputs converted at the same time (default: the number\n"
    "                      of processors)\n"
    "  --force             convert every input again; otherwise an input whose\n"
    "                      output and manifest line are there is skipped, so that a\n"
    "                      batch stopped by Ctrl+C or a crash goes on where it was\n"
    "                      (a run with other settings needs --force)\n"
    "  --timeout SECONDS   stop an input that takes longer and record it as failed\n"
    "                      (default 300)\n"
    "  --library FILE      the library to load (default: $ORVENNA_LIBRARY, else\n"
    "                      libOrvennaDesigner.so beside this program, else the\n"
    "                      dynamic loader's search path)\n"
    "\n"
    "Ctrl+C stops the running conversions (their inputs are left for the next run)\n"
    "and keeps every finished file and its manifest line.\n"
    "\n"
    "Exit codes: 0 every input converted, 1 some failed (see the manifest), 2 wrong\n"
    "command line, 4 the output folder or manifest not writable, 130 interrupted.\n"
    "\n"
    "Formats: ";

// The checked command line. batchSettings fills it once, and BatchRun keeps a copy that every
// forked worker inherits.
struct BatchSettings {
    fs::path outDir;
    // Points to an entry that exportFormatFor found; batchSettings throws rather than leave it
    // null, so convertJob dereferences it without a test.
    const ExportFormat* format = nullptr;
    bool final = false;
    int jobs = 1;
    bool force = false;
    // In seconds, measured by the parent from the moment the worker was forked.
    double timeout = 300.0;
};

// The formats' extensions, from the hosts' table: "obj ply ... 3mf".
std::string formatNames() {
    std::string names;
    for (const ExportFormat& format : exportFormats())
        names += std::string(names.empty() ? "" : " ") + format.extension;
    return names;
}

// Reads a whole number from 1 to most, or gives fallback unchecked when the option is absent.
// strtol stops at the first character it cannot use, so "4x" is caught by *end, an empty text by
// its own test (there *end is already the terminator) and a number too large for long by errno,
// which is why errno is cleared first.
int positiveNumber(const ParsedArguments& args, const std::string& name, int fallback, int most) {
    if (!args.has(name)) return fallback;
    const std::string text = args.value(name);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > most)
        throw CliError(kExitUsage, name + " needs a whole number from 1 to " + std::to_string(most) +
                                       ", found \"" + text + "\"");
    return static_cast<int>(value);
}

BatchSettings batchSettings(const ParsedArguments& args) {
    BatchSettings s;
    if (!args.has("--output") || args.value("--output").empty())
        throw CliError(kExitUsage, "no output folder given: add -o DIR (see orvenna batch --help)");
    s.outDir = args.value("--output");
    std::string extension = args.value("--format", "glb");
    // One leading point is dropped and the case is folded, so ".GLB", "GLB" and "glb" all pick the
    // same format.
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.format = exportFormatFor(extension);
    if (!s.format)
        throw CliError(kExitUsage,
                       "unknown format \"" + args.value("--format") + "\" (known: " + formatNames() + ")");
    s.final = args.has("--final");
    // hardware_concurrency may return 0 when the number is not known; one worker at a time is used
    // then.
    const unsigned processors = std::thread::hardware_concurrency();
    s.jobs = positiveNumber(args, "--jobs", processors > 0 ? static_cast<int>(processors) : 1, 1024);
    s.force = args.has("--force");
    s.timeout = positiveNumber(args, "--timeout", 300, 7 * 24 * 3600);
    return s;
}

// Where a worker writes before the file is complete; renamed into place after.
fs::path partialPath(const fs::path& target, pid_t worker) {
    // The hidden name lies in the target's own folder, so the later rename stays within one file
    // system and replaces the target in one step. The process id keeps workers apart and lets the
    // parent work out the same name: out/cup.glb made by process 4711 is first
    // out/.cup.glb.partial-4711.
    return target.parent_path() / ("." + target.filename().string() + ".partial-" + std::to_string(worker));
}

// Traces a picture with default options and turns trace and sketch errors alike into CliError,
// whose message convertJob stores in the input's manifest line.
Sketch tracedSketch(const std::string& picture) {
    TraceResult traced;
    try {
        traced = traceImageFile(picture, TraceOptions{});
    } catch (const TraceError& e) {
        throw CliError(kExitBadSketch, e.what());
    }
    try {
        // Through the sketch text, as `orvenna trace` writes it and `orvenna export`
        // reads it, so that the numbers are the written ones.
        const std::vector<SketchStroke> strokes = tracedStrokes(traced, SketchStroke{}, "the picture");
        return parseSketch(tracedSketchText(strokes, {"Traced by orvenna batch from " + picture + "."}),
                           fs::path(picture).parent_path().string());
    } catch (const SketchError& e) {
        throw CliError(kExitBadSketch, e.what());
    }
}

// Counts the gathered mesh of every group and tells whether it is a closed surface.
void countMesh(const DesignerApi& api, BatchResult& result) {
    // The order matters: fetch, read the counts, copy the index lists into buffers of those sizes,
    // and only then clear the library's fetched mesh.
    api.FetchMesh(true);
    result.vertices = api.GetFetchedVertexCount();
    result.triangles = api.GetFetchedTriangleCount();
    const std::int64_t quadCount = api.GetFetchedQuadCount();
    // Three indices for each triangle and four for each quad. A negative count is taken as 0,
    // since cast to size_t it would ask for an enormous buffer.
    std::vector<std::int32_t> triangles(
        3 * static_cast<std::size_t>(std::max<std::int64_t>(0, result.triangles)));
    std::vector<std::int32_t> quads(4 * static_cast<std::size_t>(std::max<std::int64_t>(0, quadCount)));
    if (!triangles.empty()) api.CopyFetchedTriangles(triangles.data());
    if (!quads.empty()) api.CopyFetchedQuads(quads.data());
    api.ClearFetchedMesh();
    // One test after the whole sequence covers every call since the flag was last taken, so a
    // failure in any of them rejects the counts as well.
    if (api.TakeErrorFlag()) throw CliError(kExitLibraryFailure, "the library failed to gather the mesh");
    // Triangles and quads go into one face list, because a surface made of both is closed only
    // when they are looked at together.
    std::vector<std::vector<std::int64_t>> faces;
    faces.reserve(triangles.size() / 3 + quads.size() / 4);
    for (std::size_t i = 0; i < triangles.size(); i += 3)
        faces.push_back({triangles[i], triangles[i + 1], triangles[i + 2]});
    for (std::size_t i = 0; i < quads.size(); i += 4)
        faces.push_back({quads[i], quads[i + 1], quads[i + 2], quads[i + 3]});
    result.closed = surfaceTopology(result.vertices, faces).closedTwoManifold();
}

// The worker's part: one input converted, as `orvenna export` converts it.
BatchResult convertJob(const DesignerApi& api, const BatchJob& job, const BatchSettings& settings) {
    // The time covers loading, building, export and the mesh count. Failures caught below are
    // timed too, as seconds is set after the handlers.
    const Clock::time_point start = Clock::now();
    BatchResult result;
    result.input = job.input;
    result.output = job.output;
    const fs::path target = settings.outDir / job.output;
    // Uses the worker's own process id, which is the id fork gave the parent, so collect can
    // remove this file if the worker is killed before it can do so itself.
    const fs::path partial = partialPath(target, ::getpid());
    try {
        const Sketch sketch =
            job.kind == BatchInputKind::picture ? tracedSketch(job.input) : readSketchOrFail(job.input);
        loadSketch(api, sketch, nullptr);
        if (settings.final) buildFinalSurfaces(api, strokeCount(sketch), nullptr);
        // The error of making the folder is not tested here: without the folder the exporter
        // cannot create the partial file, and the check after the export reports that.
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        runExporter(api, *settings.format, ExportOptions{}, partial.c_str());
        // Both signs are needed: the library's error flag, and a file that is really there.
        if (api.TakeErrorFlag() || !fs::is_regular_file(partial, error))
            throw CliError(kExitOutputFailure,
                           "cannot write " + target.string() + ": the library's exporter reported a failure");
        // Counting comes before the rename, so an input whose mesh cannot be gathered fails
        // without putting a new file under the final name.
        countMesh(api, result);
        fs::rename(partial, target, error);
        if (error)
            throw CliError(kExitOutputFailure, "cannot write " + target.string() + ": " + error.message());
    } catch (const CliError& e) {
        std::remove(partial.c_str());
        // An interrupted conversion is not a failed one. It is thrown on to launch, which ends the
        // worker without a manifest line, so that collect can leave the input for the next run.
        if (e.exitCode() == kExitInterrupted) throw;
        result.error = e.what();
    } catch (const std::exception& e) {
        std::remove(partial.c_str());
        result.error = e.what();
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// Writes the whole text although write may take only part of it, and starts again after a signal.
// On any other error it gives up silently; a line cut off inside its JSON object does not parse in
// collect, which then records the worker as having given no result.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The first Ctrl+C (or SIGTERM) asks the batch to stop; it is seen through a pipe so
// that the waiting loop wakes at once.
volatile sig_atomic_t stopRequests = 0;
// The handler writes to [1] and the loop in BatchRun::run polls [0]. Both ends are -1 except while
// a StopSignals object lives.
int stopPipe[2] = {-1, -1};

// Runs as a signal handler, so it may only do what is allowed there: change a volatile
// sig_atomic_t and call write. Anything that allocates or locks, such as a stream, must stay out.
void onStopSignal(int) {
    // The count is raised before the byte is sent, so a loop woken by the byte already sees the
    // request. The pipe does not block: when it is full the byte is lost, but the count is not.
    stopRequests = stopRequests + 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe[1], &byte, 1);
}

// A failed input on standard error, named once (most messages name their file).
void reportFailure(const std::string& input, const std::string& error) {
    // On a terminal the progress line is unfinished on the current row; it is erased first so that
    // the message does not run into it.
    std::cerr << (::isatty(2) ? "\r\x1b[K" : "")
              << "failed: " << (error.find(input) == std::string::npos ? input + ": " + error : error)
              << "\n";
}

// The parent's record of one running child. It is in BatchRun's workers_ from the fork until
// waitpid has taken the child's status.
struct Worker {
    pid_t pid = -1;
    int fd = -1; // the read end of the pipe the worker writes its manifest line to
    // An index into jobs_, which does not change during the run.
    std::size_t job = 0;
    Clock::time_point start;
    // Collected piece by piece, as one read may bring only part of the line.
    std::string line;
    // Set when the parent kills the worker for its time. collect needs it to tell this kill from
    // one caused by stopping the batch.
    bool timedOut = false;
};

// Tells how the batch goes on standard error: on a terminal one line redrawn in
// place, elsewhere a line every few seconds.
class BatchProgress {
  public:
    explicit BatchProgress(std::size_t total) : total_(total), tty_(::isatty(2)) {}

    void update(std::size_t done, std::size_t failed, bool last = false) {
        const Clock::time_point now = Clock::now();
        // Ordinary updates are dropped until 100 ms (terminal) or 5 s (elsewhere) have passed
        // since the last one shown. The last update ignores the clock and is dropped only when the
        // output is no terminal and this count was already printed.
        if (last ? done == shownDone_ && !tty_
                 : now - shown_ < (tty_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(5000)))
            return;
        shown_ = now;
        shownDone_ = done;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        constexpr int kWidth = 24;
        // Whole cells, rounded down: 3 of 10 gives 24 * 3 / 10 = 7 marks. With nothing to do the
        // bar is full, which also avoids a division by zero.
        const int filled = total_ ? static_cast<int>(kWidth * done / total_) : kWidth;
        std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " +
                           std::to_string(done) + "/" + std::to_string(total_);
        if (failed) text += " (" + std::to_string(failed) + " failed)";
        text += ", " + shortNumber(rate) + " a second";
        // The estimate assumes the average rate so far: 10 inputs done in 5 s is 2 a second, so 30
        // remaining give about 15 s. It is left out while nothing is done, when the rate is 0.
        if (rate > 0 && done < total_)
            text += ", about " + std::to_string(static_cast<long long>(std::ceil((total_ - done) / rate))) +
                    " s left";
        std::cerr << (tty_ ? "\r" + text + "\x1b[K" : text + "\n");
        if (tty_ && last) std::cerr << "\n";
        std::cerr.flush();
    }

  private:
    std::size_t total_;
    bool tty_;
    Clock::time_point start_ = Clock::now();
    // Lies an hour back so that the first update is shown at once. It is computed from start_,
    // which must therefore stay declared before it.
    Clock::time_point shown_ = start_ - std::chrono::hours(1);
    // The largest size_t, which no real count reaches, so a final update with 0 done is still
    // printed.
    std::size_t shownDone_ = static_cast<std::size_t>(-1);
};

// The parent's side of the batch. openManifest sorts the jobs into kept and pending; run then
// launches pending jobs up to the limit, gathers each worker's line from its pipe, and hands every
// ended worker to collect, which updates the manifest and the counts. Only the parent writes the
// manifest, so lines of different workers cannot mix.
class BatchRun {
  public:
    BatchRun(const DesignerApi& api, std::vector<BatchJob> jobs, BatchSettings settings)
        : api_(api), jobs_(std::move(jobs)), settings_(std::move(settings)) {}

    int run();

  private:
    void openManifest();
    void launch(std::size_t job);
    void collect(Worker& worker, int status);
    void record(const BatchResult& result);
    void stopAll(int signal);

    // Held by reference: the library must outlive the run. The parent makes no conversion calls
    // with it, which keeps the state that each fork copies as it was loaded.
    const DesignerApi& api_;
    std::vector<BatchJob> jobs_;
    BatchSettings settings_;
    std::ofstream manifest_;
    std::vector<std::size_t> pending_; // jobs to convert, last first
    std::vector<Worker> workers_;
    // Each worker that has ended adds to exactly one of converted_, failed_ and stopped_; skipped_
    // counts the inputs kept from an earlier run, which never get a worker.
    std::size_t skipped_ = 0, converted_ = 0, failed_ = 0, stopped_ = 0;
};

void BatchRun::openManifest() {
    const fs::path path = settings_.outDir / kManifestName;
    std::map<std::string, BatchResult> finished; // by input
    // With --force the map stays empty, so every job becomes pending and the old manifest is
    // replaced by an empty one. Where an input has several results, the last one read counts.
    if (!settings_.force)
        for (BatchResult& r : readFinishedResults(path.string()))
            finished[r.input] = std::move(r);
    // The manifest starts again from the finished inputs that are kept; each later
    // line is added as its input is done.
    std::vector<BatchResult> kept;
    // Goes from the last job to the first because run takes jobs from the back of pending_. With
    // jobs 0 to 3 and job 1 kept, pending_ is 3, 2, 0 and the workers start in the order 0, 2, 3.
    for (std::size_t j = jobs_.size(); j-- > 0;) {
        const auto it = finished.find(jobs_[j].input);
        std::error_code error;
        // A result is kept only if it names the same output and that file still exists. Another
        // --format gives another output name, so the input is converted again.
        if (it != finished.end() && it->second.output == jobs_[j].output &&
            fs::is_regular_file(settings_.outDir / jobs_[j].output, error))
            kept.push_back(it->second);
        else
            pending_.push_back(j);
    }
    // The new manifest is written beside the old one and renamed over it, so a crash in between
    // leaves the old one in place.
    const fs::path temporary = settings_.outDir / (std::string(".") + kManifestName + ".new");
    {
        // The inner block closes the file, and with that writes out its buffer, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // kept was filled from the last job to the first; reading it backwards restores the order
        // of the jobs.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            out << manifestLine(*it) << "\n";
        if (!out) throw CliError(kExitOutputFailure, "cannot write " + path.string());
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) throw CliError(kExitOutputFailure, "cannot write " + path.string() + ": " + error.message());
    manifest_.open(path, std::ios::binary | std::ios::app);
    if (!manifest_) throw CliError(kExitOutputFailure, "cannot write " + path.string());
    skipped_ = kept.size();
}

// Forks one worker for the job and adds it to workers_. The child never returns from here: it
// leaves through _exit, so it cannot run on into the parent's loop.
void BatchRun::launch(std::size_t job) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        throw CliError(kExitLibraryFailure, std::string("cannot start a worker: ") + std::strerror(errno));
    // Text still in a buffer at the fork would exist in both processes and could be printed twice.
    std::cout.flush();
    std::cerr.flush();
    // The stop signals wait while the worker is made, so that one arriving then reaches
    // the worker with its own handling rather than the batch's.
    sigset_t stops, previous;
    // Only the two signals that StopSignals handles are held back. The parent restores its mask
    // right after the fork; the child does so only after it has put back the default handling.
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stops, &previous);
    const pid_t pid = ::fork();
    if (pid != 0) ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        throw CliError(kExitLibraryFailure, std::string("cannot start a worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // The worker: the signals as a new program has them; a Ctrl+C at the terminal
        // reaches it too and cancels its running library call.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::close(channel[0]);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
        // Exit success means that a manifest line was produced, not that the input converted: a
        // failed conversion is a normal result with its error inside the line.
        int code = kExitSuccess;
        try {
            writeAll(channel[1], manifestLine(convertJob(api_, jobs_[job], settings_)) + "\n");
        } catch (...) {
            // Reached for an interrupted conversion, or for anything else that escapes convertJob.
            // No line is sent then, and collect decides what that means.
            code = kExitInterrupted;
        }
        ::close(channel[1]);
        // _exit runs no destructors or exit handlers, which belong to the parent's copy of the
        // program, and does not flush stdio either, so that is done by hand.
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(channel[1]);
    // The parent has closed its write end by now. That lets the read end report end of file when
    // the worker ends, and keeps workers forked later from inheriting the write end and holding
    // the pipe open.
    Worker worker;
    worker.pid = pid;
    worker.fd = channel[0];
    worker.job = job;
    worker.start = Clock::now();
    workers_.push_back(std::move(worker));
}

// Adds a result made by the parent itself, for a worker that left no usable line.
void BatchRun::record(const BatchResult& result) {
    manifest_ << manifestLine(result) << "\n";
    // Flushed line by line, so that a finished input is on record even if the batch crashes
    // afterwards, and so that a write error shows now rather than at the end.
    manifest_.flush();
    if (!manifest_)
        throw CliError(kExitOutputFailure, "cannot write " + (settings_.outDir / kManifestName).string());
    if (result.error) {
        ++failed_;
        reportFailure(result.input, *result.error);
    } else {
        ++converted_;
    }
}

// A worker has ended (status from waitpid): its line goes into the manifest; a worker
// that died or was stopped is recorded as failed, unless the batch is stopping.
void BatchRun::collect(Worker& worker, int status) {
    const BatchJob& job = jobs_[worker.job];
    const fs::path target = settings_.outDir / job.output;
    std::error_code ignored;
    // A killed worker cannot remove its own partial file. Usually there is none left, so the error
    // is ignored.
    fs::remove(partialPath(target, worker.pid), ignored);
    // Parsing without exceptions: an empty or cut-off line gives a discarded value, which is not
    // an object and so fails the next test.
    const nlohmann::json line = nlohmann::json::parse(worker.line, nullptr, false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitSuccess && line.is_object()) {
        // Copied as received; the worker already ended the line with a newline.
        manifest_ << worker.line;
        manifest_.flush();
        if (!manifest_)
            throw CliError(kExitOutputFailure, "cannot write " + (settings_.outDir / kManifestName).string());
        if (line.value("error", nlohmann::json()).is_null()) {
            ++converted_;
        } else {
            ++failed_;
            reportFailure(job.input, line["error"].get<std::string>());
        }
        return;
    }
    // Stopping the batch is no fault of the input, so nothing is recorded and the next run finds
    // it unfinished. A worker that had used up its time is still recorded as failed.
    if (stopRequests > 0 && !worker.timedOut) {
        ++stopped_; // left for the next run
        return;
    }
    BatchResult result;
    result.input = job.input;
    result.output = job.output;
    result.seconds = std::chrono::duration<double>(Clock::now() - worker.start).count();
    // The timeout is tested first, because a worker killed for it has also died of a signal and
    // would otherwise be reported as a crash.
    if (worker.timedOut)
        result.error = "took longer than " + shortNumber(settings_.timeout) + " s: the worker was stopped";
    else if (WIFSIGNALED(status))
        result.error = std::string("the worker died (") + strsignal(WTERMSIG(status)) + ")";
    else
        result.error =
            "the worker ended without a result (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    record(result);
}

// Every process id in workers_ is one that waitpid has not taken yet, so it cannot have passed to
// another process.
void BatchRun::stopAll(int signal) {
    for (const Worker& worker : workers_)
        ::kill(worker.pid, signal);
}

int BatchRun::run() {
    openManifest();
    BatchProgress progress(pending_.size());
    if (skipped_ > 0)
        std::cerr << skipped_ << (skipped_ == 1 ? " input was" : " inputs were")
                  << " converted before and kept (--force converts them again)\n";
    // Compared with stopRequests so that each new request is passed on to the workers once, not in
    // every round.
    int stopsSeen = 0;
    while (!pending_.empty() || !workers_.empty()) {
        // Keeps up to --jobs workers busy, and starts none once a stop was requested. A job leaves
        // pending_ only after its launch succeeded.
        while (stopRequests == 0 && !pending_.empty() && static_cast<int>(workers_.size()) < settings_.jobs) {
            launch(pending_.back());
            pending_.pop_back();
        }
        // Only happens after a stop request: jobs are still pending, but nothing runs that could
        // be waited for.
        if (workers_.empty()) break;
        if (stopRequests != stopsSeen) {
            // The first request lets the workers cancel their calls; a second one
            // stops them at once.
            stopAll(stopRequests == 1 ? SIGTERM : SIGKILL);
            stopsSeen = stopRequests;
        }
        // waits[w] belongs to workers_[w] and the stop pipe comes last. workers_ must not change
        // until the indices in ended have been gathered.
        std::vector<pollfd> waits;
        for (const Worker& worker : workers_)
            waits.push_back({worker.fd, POLLIN, 0});
        waits.push_back({stopPipe[0], POLLIN, 0});
        // Wakes at least every 200 ms, since a worker that hangs sends nothing and its timeout
        // would otherwise go unnoticed.
        const int ready = ::poll(waits.data(), waits.size(), 200);
        // A signal during the wait is no failure; the round goes on with no events and the next
        // one acts on the request.
        if (ready < 0 && errno != EINTR)
            throw CliError(kExitLibraryFailure,
                           std::string("waiting for the workers: ") + std::strerror(errno));
        if (waits.back().revents & POLLIN) {
            // The bytes only serve to wake the loop; how many requests came is read from
            // stopRequests. Emptying the pipe keeps poll from returning at once every time.
            char drain[16];
            [[maybe_unused]] const ssize_t ignored = ::read(stopPipe[0], drain, sizeof drain);
        }
        const Clock::time_point now = Clock::now();
        std::vector<std::size_t> ended;
        for (std::size_t w = 0; w < workers_.size(); ++w) {
            Worker& worker = workers_[w];
            if (waits[w].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                // One read a round is enough: poll reports the pipe again while data or its end is
                // waiting.
                const ssize_t n = ::read(worker.fd, buffer, sizeof buffer);
                if (n > 0) {
                    worker.line.append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    // End of file means the worker has closed its pipe and is ending. The continue
                    // skips the timeout test, so the worker is neither marked as timed out nor
                    // listed twice.
                    ended.push_back(w);
                    continue;
                }
            }
            if (std::chrono::duration<double>(now - worker.start).count() > settings_.timeout) {
                ::kill(worker.pid, SIGKILL);
                worker.timedOut = true;
                ended.push_back(w);
            }
        }
        // From the highest index down, because erasing shifts everything behind it: with 1 and 3
        // ended, removing 1 first would move worker 3 to place 2.
        for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
            Worker& worker = workers_[*it];
            int status = 0;
            // Waits without a limit, which is short here as the worker has either closed its pipe
            // or been killed. It also frees the ended process's entry in the system.
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            ::close(worker.fd);
            collect(worker, status);
            workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(*it));
            progress.update(converted_ + failed_, failed_);
        }
    }
    progress.update(converted_ + failed_, failed_, true);
    const fs::path manifest = settings_.outDir / kManifestName;
    // Any stop request makes the run count as interrupted, even if the workers still running
    // managed to finish.
    if (stopRequests > 0) {
        std::cerr << "interrupted: " << converted_ << " converted, " << failed_ << " failed, "
                  << pending_.size() + stopped_ << " left for the next run (" << manifest.string() << ")\n";
        return kExitInterrupted;
    }
    // The total leaves out the kept inputs: of 10 inputs with 4 kept and 1 failed, this prints
    // "converted 5 of 6 inputs (1 failed), 4 kept from before".
    std::cout << "converted " << converted_ << " of " << converted_ + failed_ << " inputs";
    if (failed_) std::cout << " (" << failed_ << " failed)";
    if (skipped_) std::cout << ", " << skipped_ << " kept from before";
    std::cout << "; manifest: " << manifest.string() << "\n";
    return failed_ ? kExitLibraryFailure : kExitSuccess;
}

// Catches Ctrl+C and SIGTERM for the batch's own loop while it lives.
class StopSignals {
  public:
    StopSignals() {
        // The pipe must exist before the handlers are installed, as they write to it. It does not
        // block, so a handler can never hang on a full pipe.
        if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw CliError(kExitLibraryFailure,
                           std::string("cannot watch for Ctrl+C: ") + std::strerror(errno));
        stopRequests = 0;
        struct sigaction action {};
        // sa_flags stays 0, without SA_RESTART, so poll and waitpid return with EINTR when a
        // signal comes; that is why their callers test for it.
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    // The old handlers go back first and the pipe is closed after, so that no signal makes the
    // handler write to a closed descriptor.
    ~StopSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
        stopPipe[0] = stopPipe[1] = -1;
    }
    // A copy would restore the handlers and close the pipe a second time.
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

} // namespace

int runBatchCommand(const std::vector<std::string>& argv) {
    const ParsedArguments args = parseArguments(argv,
                                                {{"--output", "-o", true},
                                                 {"--format", nullptr, true},
                                                 kFinalOption,
                                                 {"--jobs", "-j", true},
                                                 {"--force", nullptr, false},
                                                 {"--timeout", nullptr, true},
                                                 kLibraryOption,
                                                 kHelpOption},
                                                "batch");
    // Answered before the inputs are checked, so --help works without any.
    if (args.has("--help")) {
        std::cout << kBatchUsageStart << formatNames() << "\n";
        return kExitSuccess;
    }
    if (args.operands.empty()) throw CliError(kExitUsage, "no inputs given (see orvenna batch --help)");
    // The settings come first, as the jobs' output names need the format's extension. Usage errors
    // in them are thus reported before any folder is made or the library is loaded.
    const BatchSettings settings = batchSettings(args);
    std::vector<BatchJob> jobs = collectBatchJobs(args.operands, settings.format->extension);
    std::error_code error;
    fs::create_directories(settings.outDir, error);
    if (error || !fs::is_directory(settings.outDir))
        throw CliError(kExitOutputFailure, "cannot make the output folder " + settings.outDir.string() +
                                               (error ? ": " + error.message() : ""));
    // Loaded once, before any worker starts: each worker begins from this state.
    auto library = openLibrary(args);
    // Must live as long as the run does. Declared before batch, it is destroyed after it.
    const StopSignals signals;
    BatchRun batch(library->api(), std::move(jobs), settings);
    return batch.run();
}

} // namespace orvenna
