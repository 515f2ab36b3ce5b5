// staged_outputs.cpp - output files staged under temporary names, the dump made
// of its items' parts, and the temporary files removed on a signal (see
// staged_outputs.h).
//
// The temporary files of a process are a list of nodes, each made on the heap
// while the signals that remove them are held back, so a signal handler walks a
// list that is always whole and allocates nothing; the list has no bound.

// large files on 32-bit systems too
#define _FILE_OFFSET_BITS 64

#include "staged_outputs.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace staged_outputs {

namespace {

// ---- temporary files removed on a signal -----------------------------------------------

struct TempNode {
    TempNode *next;
    pid_t owner;  // a forked worker leaves the files of its parent alone
    char name[1];  // as long as the name
};
TempNode *volatile temps = nullptr;
void (*volatile stop_writers)() = nullptr;
void (*tell_made)(const std::string &) = nullptr;
void (*tell_gone)(const std::string &) = nullptr;

void remove_temps_and_die(int sig) {
    if (stop_writers) stop_writers();
    const pid_t me = getpid();
    for (TempNode *n = temps; n != nullptr; n = n->next)
        if (n->owner == me) unlink(n->name);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The signals that remove the temporary files held back while a file is made and
// listed, or unlinked and struck off, so that a signal never falls between the two
// and leaves a file nobody removes.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_;
};

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old, now;
        std::memset(&now, 0, sizeof now);
        now.sa_handler = remove_temps_and_die;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &now, nullptr);
    }
}

// Lists name; called with the signals held. false when no memory is left for it.
bool watch(const std::string &name) {
    install_handlers();
    void *block = std::malloc(sizeof(TempNode) + name.size());
    if (block == nullptr) return false;
    TempNode *n = static_cast<TempNode *>(block);
    std::memcpy(n->name, name.c_str(), name.size() + 1);
    n->owner = getpid();
    n->next = temps;
    temps = n;
    return true;
}

// Strikes name off the list of this process; called with the signals held.
void unwatch(const std::string &name) {
    const pid_t me = getpid();
    for (TempNode *volatile *at = &temps; *at != nullptr; at = &(*at)->next) {
        TempNode *n = *at;
        if (n->owner == me && name == n->name) {
            *at = n->next;
            std::free(n);
            return;
        }
    }
}

// An empty file made as folder/.NAME.XXXXXX (XXXXXX: random letters and digits,
// never following a symbolic link, never taking a file that is there already)
// with the given mode (none: 0600), and listed; its name, or empty with error
// set. In a worker the parent is told the name before the file is made.
std::string make_temp(const std::string &folder, const std::string &name, int mode,
                      std::string &error) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
            for (unsigned char &r : random) r = static_cast<unsigned char>(std::rand());
        }
        std::string path = folder + "/." + name + ".";
        for (unsigned char r : random) path += digits[r % (sizeof digits - 1)];
        const SignalsHeld held;
        if (tell_made) tell_made(path);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int why = errno;
            if (tell_gone) tell_gone(path);
            if (why == EEXIST) continue;
            error = std::strerror(why);
            return std::string();
        }
        if (mode >= 0) fchmod(fd, mode_t(mode));
        close(fd);
        if (!watch(path)) {
            unlink(path.c_str());
            if (tell_gone) tell_gone(path);
            error = std::strerror(ENOMEM);
            return std::string();
        }
        return path;
    }
    error = "no free temporary name";
    return std::string();
}

// Removes a temporary file and strikes it off.
void remove_temp(const std::string &name) {
    const SignalsHeld held;
    unlink(name.c_str());
    unwatch(name);
    if (tell_gone) tell_gone(name);
}

// Copies at most limit bytes of what is left of in to out; false, with error
// set, when a read or a write fails.
bool copy_fd(int in, int out, uint64_t limit, std::string &error) {
    char buf[1 << 16];
    while (limit > 0) {
        const size_t want = limit < sizeof buf ? size_t(limit) : sizeof buf;
        const ssize_t r = read(in, buf, want);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (r == 0) return true;
        if (!write_all(out, buf, size_t(r))) {
            error = errno ? std::strerror(errno) : "nothing could be written";
            return false;
        }
        limit -= uint64_t(r);
    }
    return true;
}

// Copies at most limit bytes of the file from into the file to, opened with
// flags; false, with error set.
bool copy_file(const std::string &from, const std::string &to, int flags, uint64_t limit,
               std::string &error) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int out = open(to.c_str(), flags | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        error = std::strerror(errno);
        close(in);
        return false;
    }
    bool ok = copy_fd(in, out, limit, error);
    close(in);
    if (close(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::string folder_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

constexpr uint64_t everything = ~uint64_t(0);

}  // namespace

// ---- Staged ----------------------------------------------------------------------------

bool Staged::begin(const std::string &destination, std::string &error) {
    discard();
    destination_ = target_ = destination;
    copy_ = false;
    int mode;
    struct stat st;
    if (stat(destination.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a folder";
            return false;
        }
        copy_ = !S_ISREG(st.st_mode);
        if (char *real = copy_ ? nullptr : realpath(destination.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
        mode = int(st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = int(0666 & ~mask);
    }
    if (copy_) {
        const char *tmp = std::getenv("TMPDIR");
        temp_ = make_temp(tmp && *tmp ? tmp : "/tmp", "ocrpage", -1, error);
    } else {
        const std::string folder = folder_of(target_);
        temp_ = make_temp(folder, target_.substr(folder == "." ? 0 : target_.find_last_of('/') + 1),
                          mode, error);
    }
    return !temp_.empty();
}

bool Staged::commit(std::string &error) {
    if (temp_.empty()) {
        error = "nothing was written";
        return false;
    }
    bool ok;
    if (copy_) {
        ok = copy_file(temp_, destination_, O_WRONLY, everything, error);
    } else {
        const SignalsHeld held;
        ok = rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) {
            error = std::strerror(errno);
        } else {
            unwatch(temp_);
            if (tell_gone) tell_gone(temp_);
            temp_.clear();
        }
    }
    discard();
    return ok;
}

void Staged::discard() {
    if (temp_.empty()) return;
    remove_temp(temp_);
    temp_.clear();
}

// ---- Dump ------------------------------------------------------------------------------

bool Dump::begin(const std::string &destination, bool parts, std::string &error, const char *what) {
    what_ = what;
    parts_ = parts;
    whole_ = true;
    return staged_.begin(destination, error);
}

std::string Dump::part(size_t item) const { return staged_.temp() + "-" + std::to_string(item); }

void Dump::fail(const std::string &why) {
    if (whole_)
        std::fprintf(stderr, "ocrpage: cannot write the %s %s: %s\n", what_.c_str(),
                     staged_.destination().c_str(), why.c_str());
    whole_ = false;
}

void Dump::before(size_t item) {
    if (!active() || !parts_ || !whole_) return;
    const std::string name = part(item);
    const SignalsHeld held;
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(std::strerror(errno));
        return;
    }
    close(fd);
    if (!watch(name)) {
        unlink(name.c_str());
        fail(std::strerror(ENOMEM));
    }
}

std::string Dump::file_of(size_t item) const {
    if (!active()) return std::string();
    return parts_ ? part(item) : staged_.temp();
}

uint64_t Dump::written(size_t item) const {
    struct stat st;
    if (!active() || !parts_ || stat(part(item).c_str(), &st) != 0) return 0;
    return uint64_t(st.st_size);
}

bool Dump::append(size_t item, const std::string &text) {
    if (!active()) return true;
    const std::string name = file_of(item);
    const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && write_all(fd, text.data(), text.size());
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) spoil(item);
    return ok;
}

void Dump::spoil(size_t item) {
    if (!active()) return;
    if (parts_) {
        // in a worker the part is the parent's, listed there: it only goes, and
        // the parent finds it gone
        unlink(part(item).c_str());
    } else {
        whole_ = false;
    }
}

void Dump::after(size_t item, uint64_t finished) {
    if (!active() || !parts_) return;
    const std::string name = part(item);
    std::string why;
    // a part that is gone could not be made or written whole, and was reported
    if (access(name.c_str(), F_OK) != 0) {
        whole_ = false;
    } else if (whole_ && finished > 0 &&
               !copy_file(name, staged_.temp(), O_WRONLY | O_APPEND, finished, why)) {
        fail(why);
    }
    remove_temp(name);
}

bool Dump::commit() {
    if (!active()) return true;
    std::string error;
    if (whole_ && !staged_.commit(error)) fail(error);
    if (!whole_) staged_.discard();
    return whole_;
}

// ---- ResultFile ------------------------------------------------------------------------

namespace {

// Whether st is a regular file of one name: one the kernel writes (and this
// process removes).
bool plain_file(const struct stat &st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// folder/.base.XXXXXX.txt (XXXXXX random letters and digits) that is not
// there, listed as a temporary file (in a worker the parent is told) but not
// made; its name, or empty when none could be had.
std::string reserve_temp(const std::string &folder, const std::string &base) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
            for (unsigned char &r : random) r = static_cast<unsigned char>(std::rand());
        }
        std::string name = "." + base + ".";
        for (unsigned char r : random) name += digits[r % (sizeof digits - 1)];
        const std::string path = folder + "/" + name + ".txt";
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
        const SignalsHeld held;
        if (tell_made) tell_made(path);
        if (!watch(path)) {
            if (tell_gone) tell_gone(path);
            return std::string();
        }
        return name;
    }
    return std::string();
}

}  // namespace

void ResultFile::begin(const std::string &folder, const std::string &base) {
    drop_parts();
    folder_ = folder.empty() ? "." : folder;
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    base_ = base;
    path_ = folder_ + "/" + base + ".txt";
}

std::string ResultFile::part() {
    const std::string name = reserve_temp(folder_, base_);
    if (name.empty()) return std::string();
    made_.push_back(folder_ + "/" + name + ".txt");
    return "page\\" + name + ".image";
}

void ResultFile::drop_parts() {
    for (const std::string &p : made_) remove_temp(p);
    made_.clear();
}

bool ResultFile::finish(const std::vector<std::string> &parts, std::string &error) {
    struct stat st;
    bool ok = !parts.empty();
    if (!ok) error = "the kernel wrote nothing";
    if (ok && lstat(path_.c_str(), &st) == 0 && !plain_file(st)) {
        error = "it is not a plain file";
        ok = false;
    }
    std::vector<std::string> files;
    for (size_t i = 0; ok && i < parts.size(); ++i) {
        const std::string &image = parts[i];
        const size_t from = image.find_last_of('\\') + 1, dot = image.find_last_of('.');
        files.push_back(folder_ + "/" + image.substr(from, dot - from) + ".txt");
        if (lstat(files.back().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            error = parts.size() > 1 ? "the kernel wrote nothing for band " + std::to_string(i + 1)
                                     : "the kernel wrote nothing";
            ok = false;
        }
    }
    Staged out;
    if (ok) ok = out.begin(path_, error);
    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = copy_file(files[i], out.temp(), O_WRONLY | O_APPEND, everything, error);
    if (ok) ok = out.commit(error);
    drop_parts();
    return ok;
}

// ---- the rest --------------------------------------------------------------------------

bool write_all(int fd, const char *p, size_t n) {
    while (n) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = 0;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

void before_removing_on_signal(void (*stop)()) { stop_writers = stop; }

void tell_temporary_files(void (*made)(const std::string &name),
                          void (*gone)(const std::string &name)) {
    tell_made = made;
    tell_gone = gone;
}

void remove_left(const std::set<std::string> &names) {
    for (const std::string &name : names) unlink(name.c_str());
}

}  // namespace staged_outputs
