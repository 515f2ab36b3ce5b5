// batch.h - many items of work (the page tool's image files) in this
// process or in worker processes, their output written in the order of the items
// whatever the workers' timing, with a progress line and the worst exit status.
//
// Settings::jobs worker processes are forked from the tool as it is before the
// first item (fewer when there are fewer items); each takes the next item when it
// has finished one, as the tool's own process would take them one after another.
// A worker hands its output to the parent through a pipe; the parent writes the
// output of the earliest unfinished item as it comes and holds the rest until
// their turn. A worker that dies loses only the page it was at: the pages of its
// item it reported done stay, the temporary files it said it made are removed,
// and the next worker started takes the items that are left.
#ifndef OCRK_APPS_BATCH_H
#define OCRK_APPS_BATCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ocrpage_batch {

// What an item's work reports with each page done (at most 16 values).
using Marks = std::vector<uint64_t>;

// Where an item's work says what it has to say.
class Reporter {
public:
    virtual ~Reporter() = default;
    // text for stdout, and for stderr
    virtual void out(const std::string &text) = 0;
    virtual void err(const std::string &text) = 0;
    // one more page done, for the progress line; marks are what the item's work
    // wants handed to the after hook should the item end before its next page
    // (the tool: the size of each of the item's output parts so far)
    virtual void page_done(const Marks &marks) = 0;
};

// The work of one item: its exit status (0..255).
using Work = std::function<int(size_t item, Reporter &)>;
// Called in this process before an item starts, and after its output is written
// (in the order of the items) with its status and the marks of its last page
// done (empty when none was; null for an item run in this process).
using Hook = std::function<void(size_t item)>;
using Done = std::function<void(size_t item, int status, const Marks *marks)>;
// What goes to stdout for an item whose worker died, after the output of its
// pages done: pages is how many of them were done, why the message.
using Lost = std::function<std::string(size_t item, size_t pages, const std::string &why)>;

struct Settings {
    size_t items = 0;
    int jobs = 1;           // 1: every item in this process, one after another;
                            // more: that many worker processes
    bool progress = false;  // a progress line on stderr (pages done, pages per second)
    Hook before;            // may be empty
    Done after;             // may be empty
    Lost lost;              // may be empty
    // what an item is called in the message about a lost worker
    std::function<std::string(size_t item)> label;
};

// The status given to an item whose worker ended without saying how it went
// (killed by a signal, or it could not be started).
constexpr int lost_worker_status = 3;

// Ends the workers of a run in progress (SIGTERM) and waits for them; for a
// signal handler of the parent (async-signal-safe). Nothing in a worker.
void stop_workers();

// Runs work on every item and returns the highest status of them (0 for none).
// The progress line is redrawn in place on a terminal, at most five times a
// second, and written as whole lines at most once a second elsewhere; either way
// it ends with a line of the totals: "ocrpage: N pages done in S s, R pages/s".
int run(const Settings &settings, const Work &work);

}  // namespace ocrpage_batch

#endif
