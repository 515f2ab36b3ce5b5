// staged_outputs.h - every file the page tool writes, written so that a failure
// or a signal never leaves half a file: an output is written under a temporary
// name and put in its place only when it is complete, the dump of a run is made
// of its items' pieces in the order of the items, and every temporary file is
// removed when the tool ends by SIGINT, SIGTERM, SIGHUP or SIGPIPE.
#ifndef OCRK_APPS_STAGED_OUTPUTS_H
#define OCRK_APPS_STAGED_OUTPUTS_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace staged_outputs {

// An output file written under a temporary name and put in place whole.
//
// For a destination that is a regular file, or does not exist yet, the temporary
// file is made beside it (".NAME.XXXXXX" in its folder, following a symbolic
// link to where it points) with the mode the destination has, or 0666 less the
// umask for a new file, and commit renames it over the destination. For a
// destination that exists and is not a regular file (a device, a FIFO), the
// temporary file is made in $TMPDIR (or /tmp), and commit copies it into the
// destination and removes it. A staged file that is not committed is removed,
// also when the process ends by one of the signals above.
class Staged {
public:
    Staged() = default;
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;
    ~Staged() { discard(); }

    // Makes the temporary file (empty). false, with error set, when the
    // destination is a folder or the temporary file cannot be made.
    bool begin(const std::string &destination, std::string &error);
    // The temporary file's name, empty before begin and after commit or discard.
    const std::string &temp() const { return temp_; }
    const std::string &destination() const { return destination_; }
    // Puts the temporary file in place of the destination. false, with error set,
    // when that fails; the temporary file is removed either way.
    bool commit(std::string &error);
    // Removes the temporary file, leaving the destination as it was.
    void discard();

private:
    std::string destination_, target_, temp_;
    bool copy_ = false;  // a destination that is not a regular file: copied into
};

// The block-list dump of a run: the pages of every item (IMAGE), in the order
// of the items, in one staged file.
//
// Items run in this process one after another have their pages appended by the
// kernel straight to the staged file, so each page is written once. Items run
// side by side in worker processes each have a part of their own (a temporary
// file named after the staged file and the item's number, made by this process
// before the item starts): the worker's kernel appends the item's pages to it,
// and when the item's turn comes, this process appends to the staged file what
// the part holds of the pages its worker reported finished, and removes the part.
//
// The dump is committed when every page that was read is in it; a page that
// could not be written whole spoils it (it is then not committed, and the tool's
// exit status says so). A page lost with its worker is left out of the dump,
// whose other pages are committed: the loss is said on stderr and in the exit
// status by the batch.
class Dump {
public:
    // Stages the destination; parts: the items run in worker processes. false,
    // with error set, when the destination cannot be staged. Without a call the
    // run has no dump and every other call does nothing.
    // what names the file in messages ("dump file", "text file", "vCard file").
    bool begin(const std::string &destination, bool parts, std::string &error, const char *what = "dump file");
    bool active() const { return !staged_.destination().empty(); }
    // In the item's process: appends text to the file of item i (file_of); false
    // when it cannot be written whole (the item's part is then spoiled).
    bool append(size_t item, const std::string &text);
    // In this process, before item i starts: its part is made. A part that
    // cannot be made spoils the dump (said on stderr).
    void before(size_t item);
    // The file the kernel appends item i's pages to, in the item's process.
    std::string file_of(size_t item) const;
    // In the item's process: the size its part has now, for the report of a
    // page finished (the bytes of the pages finished so far); 0 without parts.
    uint64_t written(size_t item) const;
    // In the item's process: a page of item i could not be written whole; its
    // part, if it has one, is removed.
    void spoil(size_t item);
    // In this process, once item i's output is written: the first `finished`
    // bytes of its part (those of the pages reported finished) are appended to
    // the staged file, and the part is removed. A part that is gone was spoiled.
    void after(size_t item, uint64_t finished);
    // Puts the dump in place when nothing spoiled it. false when it was spoiled
    // or cannot be put in place (said on stderr), and then the destination is
    // left as it was.
    bool commit();

private:
    void fail(const std::string &why);
    std::string part(size_t item) const;

    Staged staged_;
    std::string what_ = "dump file";
    bool parts_ = false;
    bool whole_ = true;
    bool spoiled_here_ = false;  // in the item's process: a page of it was not written whole
};

// The kernel's plain-text result of one page (WriteRecogntionResult writes
// FOLDER/BASE.txt for an image named "...\BASE.EXT", FOLDER being named by
// OCRK_OCRDBG_DIR), put in place whole, also for a page read in bands, whose
// bands each write a result of their own.
//
// The kernel never writes the result file itself: the page (or each band) is
// given a fresh image name, whose file FOLDER/.BASE.XXXXXX.txt (XXXXXX random)
// is not there before, so that a file there afterwards is the one the kernel
// wrote, never a stale one. When the page is done, what the kernel wrote (the
// bands' results in band order) goes into a staged file that replaces the
// result file whole. The fresh names are removed when the page is finished and
// when the tool ends by one of the signals above.
class ResultFile {
public:
    ResultFile() = default;
    ResultFile(const ResultFile &) = delete;
    ResultFile &operator=(const ResultFile &) = delete;
    ~ResultFile() { drop_parts(); }

    // Before the page is read: folder and base name the result file,
    // folder/base.txt.
    void begin(const std::string &folder, const std::string &base);
    // The result file's name.
    const std::string &path() const { return path_; }
    // An image name in the kernel's form ("page\.BASE.XXXXXX.image") whose
    // result file is not there, for the page or one of its bands; empty when no
    // such name could be had.
    std::string part();
    // After the page was read: parts are the image names its results were
    // written under (the page's, or its bands' in band order). Returns true when
    // the kernel wrote every one and together they replaced the result file
    // whole; false, with error set, when one was not written (the kernel wrote
    // nothing), when the result file is there and is not a regular file of one
    // name (which the kernel does not write through either), or when it cannot
    // be replaced, and the result file is then left as it was. Every name part
    // gave is removed.
    bool finish(const std::vector<std::string> &parts, std::string &error);

private:
    void drop_parts();
    std::string folder_, base_, path_;
    std::vector<std::string> made_;  // the result files of the names part gave
};

// Writes the n bytes at p to the open file fd, again after an interruption and
// on a short write. false when a write fails (errno says why) or writes nothing
// (errno then 0).
bool write_all(int fd, const char *p, size_t n);

// Names a function that a signal which ends the process calls before the
// temporary files are removed: one that stops the processes that might write
// them. It must be async-signal-safe.
void before_removing_on_signal(void (*stop)());

// In a worker process: functions told the name of every temporary file the
// process is about to make (before it is made) and of every one it has removed
// or put in place, so that the parent removes what a worker that died leaves.
void tell_temporary_files(void (*made)(const std::string &name),
                          void (*gone)(const std::string &name));
// Removes those of the named files that are still there: what a worker that
// died left.
void remove_left(const std::set<std::string> &names);

}  // namespace staged_outputs

#endif
