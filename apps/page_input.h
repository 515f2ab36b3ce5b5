// page_input.h - the files the page tool reads and writes, handled so that they
// cannot hurt: an image file is read only when it is a regular file whose header
// promises no more than the file can hold, and every output file is written under
// a temporary name and put in its place only when it is complete.
#ifndef OCRK_APPS_PAGE_INPUT_H
#define OCRK_APPS_PAGE_INPUT_H

#include <cstdint>
#include <string>

namespace page_input {

// The image formats whose headers are checked here; every other format is left
// to the image library.
enum class Kind { other, pnm, png, tiff };

// What the check of an image file found.
struct Probe {
    Kind kind = Kind::other;  // by the file's first bytes
    uint64_t file_size = 0;   // in bytes
};

// Checks the file at path before anything is decoded. false, with error a
// sentence naming the file, when it is missing or unreadable, not a regular file
// (a folder, a FIFO, a device: nothing is read from them, so nothing waits), or a
// PBM/PGM/PPM, PNG or TIFF file that is damaged: its header is cut short, names a
// width or height of 0 or above 2147483647, names more pixels than its data can
// hold at the format's densest coding (raw PNM rows; a deflate stream of at
// least 1/1032 of the PNG rows; TIFF strips by their compression), or its data
// ends before the header says (PNG chunks to IEND, TIFF directories and strips;
// a BigTIFF file is left to the image library).
bool check(const std::string &path, Probe &probe, std::string &error);

// An output file written under a temporary name and put in place whole.
//
// For a destination that is a regular file, or does not exist yet, the temporary
// file is made beside it (".NAME.XXXXXX" in its folder, following a symbolic
// link to where it points) with the mode the destination has, or 0666 less the
// umask for a new file, and commit renames it over the destination. For a
// destination that exists and is not a regular file (a device, a FIFO), the
// temporary file is made in $TMPDIR (or /tmp), and commit copies it into the
// destination and removes it. A staged file that is not committed is removed,
// also when the process ends by SIGINT, SIGTERM, SIGHUP or SIGPIPE.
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

// Appends the whole of file from to file to. false, with error set, when a read
// or a write fails.
bool append_file(const std::string &from, const std::string &to, std::string &error);

// Part n of a staged file, a temporary file of its own for a piece of it that
// is appended later: its name is the staged file's temporary name and "-n", so
// that a forked process can name it too.
std::string part_name(const Staged &staged, size_t n);
// Makes part n, empty (never following a symbolic link, never taking a file that
// is there already). false, with error set, when it cannot be made. The part is
// removed on the same signals as a staged file's, until remove_temp removes it.
bool make_part(const Staged &staged, size_t n, std::string &error);
// Names a function that a signal which ends the process calls before the
// temporary files are removed: one that stops the processes that might write
// them. It must be async-signal-safe.
void before_removing_on_signal(void (*stop)());

// Removes a part.
void remove_temp(const std::string &name);

// Writes the n bytes at p to the open file fd, again after an interruption and
// on a short write. false when a write fails (errno says why) or writes nothing
// (errno then 0).
bool write_all(int fd, const char *p, size_t n);

}  // namespace page_input

#endif
