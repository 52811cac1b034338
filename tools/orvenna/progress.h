#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace orvenna {

// Tells a person on standard error how a long stage is going: nothing while the stage
// is quick; once it has taken longer than firstReport, a line with the stage, its
// detail and the time so far, repeated every interval; when it ends after such a
// line, a closing line with the total time. The reports come from a thread of their
// own that only writes text; the library is called from the main thread alone.
class Progress {
  public:
    Progress(std::ostream* out, std::string stage,
             std::chrono::milliseconds firstReport = std::chrono::milliseconds(1000),
             std::chrono::milliseconds interval = std::chrono::milliseconds(5000));
    // Ends the stage as cut short (finish(false)) unless finish was called: the
    // stage left by an exception prints no closing line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // What the stage is doing now, e.g. "stroke 3 of 12"; shown in the next report.
    void setDetail(const std::string& detail);
    // Where the fraction done (0..1) is read for each report, e.g. the library's
    // GetCallProgress; the reports then show it as a percentage before the time.
    void setFraction(std::function<float()> fraction);
    // Stops the reports; prints the closing line if a report was printed and the
    // stage completed (a stage cut short, by Ctrl+C or a failure, says so itself).
    // Returns the seconds the stage took. Later calls return the same value.
    double finish(bool completed = true);

  private:
    void report(double seconds);
    void run();

    std::ostream* out_;
    std::string stage_;
    std::string detail_;
    std::function<float()> fraction_;
    std::chrono::milliseconds firstReport_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool reported_ = false;
    double seconds_ = -1.0;
    std::thread thread_;
};

} // namespace orvenna
