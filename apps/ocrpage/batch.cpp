// batch.cpp - items of work in this process or in forked workers, their
// output in order (see ocrpage_batch.h).
//
// A worker is told the number of its next item (eight bytes) on a socket and
// writes frames to its pipe: a kind byte ('o' stdout text, 'e' stderr text, 'p' a
// page done with its marks, eight bytes little-endian each, 't' the name of a temporary
// file it is about to make, 'u' the name of one it has removed or put in place,
// 's' the item's status, one byte, after which it waits for the next), the length
// of the data (four bytes, little-endian) and the data. When the parent closes
// the socket, the worker ends.
#include "batch.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "staged_outputs.h"

namespace ocrpage_batch {

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The progress line on stderr.
class Progress {
public:
    explicit Progress(bool on) : on_(on), tty_(isatty(2) == 1), start_(Clock::now()), last_(start_) {}
    void page() {
        ++pages_;
        const Clock::time_point now = Clock::now();
        if (!on_ || seconds(now - last_) < (tty_ ? 0.2 : 1.0)) return;
        last_ = now;
        std::fprintf(stderr, "%socrpage: %ld pages done, %.1f pages/s%s", tty_ ? "\r" : "", pages_,
                     rate(now), tty_ ? "" : "\n");
        drawn_ = tty_;
    }
    // Text for stderr, written on a line of its own.
    void err(const std::string &text) {
        std::fflush(stdout);
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    void finish() {
        if (!on_) return;
        if (drawn_) std::fputs("\r\033[K", stderr);
        const Clock::time_point now = Clock::now();
        std::fprintf(stderr, "ocrpage: %ld pages done in %.1f s, %.1f pages/s\n", pages_,
                     seconds(now - start_), rate(now));
    }

private:
    double rate(Clock::time_point now) const {
        const double s = seconds(now - start_);
        return s > 0 ? double(pages_) / s : 0;
    }
    bool on_, tty_, drawn_ = false;
    long pages_ = 0;
    Clock::time_point start_, last_;
};

// The reporter of an item run in this process.
class Direct : public Reporter {
public:
    explicit Direct(Progress &p) : progress_(p) {}
    void out(const std::string &text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
    void err(const std::string &text) override { progress_.err(text); }
    void page_done(const Marks &) override {
        std::fflush(stdout);
        progress_.page();
    }

private:
    Progress &progress_;
};

// The reporter of an item in a worker: frames to the parent.
class Piped : public Reporter {
public:
    explicit Piped(int fd) : fd_(fd) {}
    void out(const std::string &text) override { send('o', text); }
    void err(const std::string &text) override { send('e', text); }
    void page_done(const Marks &marks) override {
        std::string data(8 * marks.size(), '\0');
        for (size_t m = 0; m < marks.size(); ++m)
            for (int k = 0; k < 8; ++k) data[8 * m + size_t(k)] = char((marks[m] >> (8 * k)) & 0xff);
        send('p', data);
    }
    void send(char kind, const std::string &data) {
        char head[5] = {kind};
        for (int k = 0; k < 4; ++k) head[1 + k] = char((data.size() >> (8 * k)) & 0xff);
        staged_outputs::write_all(fd_, head, 5);
        staged_outputs::write_all(fd_, data.data(), data.size());
    }

private:
    int fd_;
};

// What an item has said that is not written yet.
struct Pending {
    std::vector<std::pair<char, std::string>> chunks;
    bool finished = false;
    int status = 0;
    size_t pages = 0;   // pages reported done
    Marks marks;        // the marks of the last of them
};

// The worker's reporter, for the temporary files it tells the parent of.
Piped *worker_reporter = nullptr;

// The workers alive, for stop_workers: a pid, or 0 for a free slot.
volatile pid_t worker_pids[256];

void note_worker(pid_t pid, pid_t was) {
    for (volatile pid_t &p : worker_pids)
        if (p == was) {
            p = pid;
            return;
        }
}

// A worker process: it takes item numbers from tasks and reports on results.
struct Worker {
    pid_t pid;
    int tasks, results;  // tasks is -1 once the worker has been told to end
    size_t item;         // the item it works on; none between items
    std::string buf;     // frames read, not yet whole
    std::set<std::string> temps;  // its temporary files not yet removed or put in place
};

constexpr size_t none = ~size_t(0);

class Pool {
public:
    Pool(const Settings &s, const Work &w) : s_(s), work_(w), progress_(s.progress) {}

    int run() {
        while (head_ < s_.items) {
            while (live_.size() < size_t(s_.jobs) && next_ < s_.items) start();
            std::vector<pollfd> fds;
            for (const Worker &w : live_) fds.push_back(pollfd{w.results, POLLIN, 0});
            if (!fds.empty() && poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
            for (size_t k = fds.size(); k-- > 0;)
                if (fds[k].revents) read_from(k);
            write_out();
        }
        progress_.finish();
        return worst_;
    }

private:
    // A new worker, given the next item.
    void start() {
        int task[2], result[2] = {-1, -1};
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = -1;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, task) == 0) {
            if (pipe2(result, O_CLOEXEC) == 0) pid = fork();
            if (pid < 0) close(task[0]), close(task[1]);
        }
        if (pid == 0) serve(task[1], result[1], task[0], result[0]);
        if (pid < 0) {
            if (result[0] >= 0) close(result[0]), close(result[1]);
            const size_t item = next_++;
            if (s_.before) s_.before(item);
            lost(pending_[item], item, std::string("cannot start a worker: ") + std::strerror(errno));
            return;
        }
        close(task[1]);
        close(result[1]);
        note_worker(pid, 0);
        live_.push_back(Worker{pid, task[0], result[0], none, std::string(), {}});
        give_next(live_.back());
    }

    // The worker's side: items until the parent closes the task channel.
    [[noreturn]] void serve(int tasks, int results, int parent_tasks, int parent_results) {
        // a worker whose parent has gone stops too
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent_) _exit(0);
        for (volatile pid_t &p : worker_pids) p = 0;
        close(parent_tasks);
        close(parent_results);
        for (const Worker &w : live_) {
            if (w.tasks >= 0) close(w.tasks);
            close(w.results);
        }
        Piped r(results);
        worker_reporter = &r;
        staged_outputs::tell_temporary_files(
            [](const std::string &name) { worker_reporter->send('t', name); },
            [](const std::string &name) { worker_reporter->send('u', name); });
        uint64_t item;
        while (read_all(tasks, &item, sizeof item)) {
            const int status = work_(size_t(item), r);
            std::fflush(stdout);
            r.send('s', std::string(1, char(status)));
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }

    static bool read_all(int fd, void *p, size_t n) {
        for (size_t got = 0; got < n;) {
            const ssize_t r = read(fd, static_cast<char *>(p) + got, n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    // The next item to w, or the end of work when there is none.
    void give_next(Worker &w) {
        w.item = none;
        if (next_ < s_.items) {
            const uint64_t item = next_++;
            if (s_.before) s_.before(size_t(item));
            pending_[size_t(item)];
            w.item = size_t(item);
            // a worker that has died shows as the end of its results
            if (send(w.tasks, &item, sizeof item, MSG_NOSIGNAL) == ssize_t(sizeof item)) return;
        }
        close(w.tasks);
        w.tasks = -1;
    }

    void lost(Pending &p, size_t item, const std::string &why) {
        p.chunks.emplace_back('e', "ocrpage: " + (s_.label ? s_.label(item) + ": " : std::string()) +
                                       why + "\n");
        if (s_.lost) {
            const std::string out = s_.lost(item, p.pages, why);
            if (!out.empty()) p.chunks.emplace_back('o', out);
        }
        p.status = lost_worker_status;
        p.finished = true;
    }

    void read_from(size_t k) {
        Worker &w = live_[k];
        char buf[1 << 16];
        ssize_t r = read(w.results, buf, sizeof buf);
        if (r < 0 && errno == EINTR) return;
        if (r > 0) {
            w.buf.append(buf, size_t(r));
            frames(w);
            return;
        }
        close(w.results);
        if (w.tasks >= 0) close(w.tasks);
        int st = 0;
        while (waitpid(w.pid, &st, 0) < 0 && errno == EINTR) {
        }
        note_worker(0, w.pid);
        staged_outputs::remove_left(w.temps);
        if (w.item != none)
            lost(pending_[w.item], w.item,
                 WIFSIGNALED(st) ? "the worker was ended by signal " + std::to_string(WTERMSIG(st))
                                 : std::string("the worker ended without a status"));
        live_.erase(live_.begin() + long(k));
    }

    void frames(Worker &w) {
        size_t at = 0;
        while (w.buf.size() - at >= 5 && w.item != none) {
            size_t len = 0;
            for (int b = 0; b < 4; ++b)
                len |= size_t(static_cast<unsigned char>(w.buf[at + 1 + b])) << (8 * b);
            if (w.buf.size() - at - 5 < len) break;
            Pending &p = pending_[w.item];
            const char kind = w.buf[at];
            if (kind == 'p' && len % 8 == 0 && len <= 8 * 16) {
                p.marks.assign(len / 8, 0);
                for (size_t m = 0; m < len / 8; ++m)
                    for (int b = 0; b < 8; ++b)
                        p.marks[m] |= uint64_t(static_cast<unsigned char>(w.buf[at + 5 + 8 * m + size_t(b)]))
                                      << (8 * b);
                ++p.pages;
                progress_.page();
            } else if (kind == 't') {
                w.temps.insert(w.buf.substr(at + 5, len));
            } else if (kind == 'u') {
                w.temps.erase(w.buf.substr(at + 5, len));
            } else if (kind == 's' && len == 1) {
                p.status = static_cast<unsigned char>(w.buf[at + 5]);
                p.finished = true;
                give_next(w);
            } else {
                p.chunks.emplace_back(kind, w.buf.substr(at + 5, len));
            }
            at += 5 + len;
        }
        w.buf.erase(0, at);
    }

    // the output of the earliest items, as far as they have come
    void write_out() {
        while (head_ < next_) {
            Pending &p = pending_[head_];
            for (const auto &[kind, text] : p.chunks) {
                if (kind == 'o')
                    std::fwrite(text.data(), 1, text.size(), stdout);
                else
                    progress_.err(text);
            }
            p.chunks.clear();
            if (!p.finished) break;
            std::fflush(stdout);
            if (s_.after) s_.after(head_, p.status, &p.marks);
            if (p.status > worst_) worst_ = p.status;
            pending_.erase(head_++);
        }
        std::fflush(stdout);
    }

    const pid_t parent_ = getpid();
    const Settings &s_;
    const Work &work_;
    Progress progress_;
    std::map<size_t, Pending> pending_;
    std::vector<Worker> live_;
    size_t next_ = 0, head_ = 0;  // the next item to start; the earliest not written
    int worst_ = 0;
};

}  // namespace

void stop_workers() {
    for (volatile pid_t &p : worker_pids)
        if (p > 0) {
            kill(p, SIGTERM);  // a worker removes its own temporary files
            waitpid(p, nullptr, 0);
            p = 0;
        }
}

int run(const Settings &settings, const Work &work) {
    if (settings.jobs > 1) return Pool(settings, work).run();
    Progress progress(settings.progress);
    Direct direct(progress);
    int worst = 0;
    for (size_t item = 0; item < settings.items; ++item) {
        if (settings.before) settings.before(item);
        const int status = work(item, direct);
        std::fflush(stdout);
        if (settings.after) settings.after(item, status, nullptr);
        if (status > worst) worst = status;
    }
    progress.finish();
    return worst;
}

}  // namespace ocrpage_batch
