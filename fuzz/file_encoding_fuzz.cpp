// file_encoding_fuzz.cpp - EncodingFile / DecodingFile round trips on arbitrary
// file contents.
//
// Input: one byte of mode (bit 0: encode in place, source and destination the
// same file; bit 1: a step fails, bits 2-3 saying which: 0 the heap block, 1 the
// write, 2 the close of the new file, 3 the rename over the destination), then
// the file's bytes (an empty file has no write to fail: the heap block fails
// instead).
//
// The stored form must be the bit-reversed bytes, of the same length; decoding
// it, or encoding it again, must give the original back. When a step fails the
// result is 0, the destination keeps what it held and no file is left behind.
#include <filesystem>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "ocrkernel/settings.h"

namespace {

unsigned char reversed(unsigned char b) {
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) r = static_cast<unsigned char>(r | (0x80 >> i));
    return r;
}

// The number of files in the process's temporary folder.
long files_in_temp_dir() {
    return static_cast<long>(std::distance(std::filesystem::directory_iterator(fuzz::temp_dir()),
                                           std::filesystem::directory_iterator()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.u8();
    const std::string plain = in.rest();
    std::string stored = plain;
    for (char &c : stored) c = static_cast<char>(reversed(static_cast<unsigned char>(c)));

    const std::string src = fuzz::temp_path("plain.dat");
    const std::string enc = (mode & 1) ? src : fuzz::temp_path("stored.dat");
    const std::string dec = fuzz::temp_path("decoded.dat");
    fuzz::write_file(src, plain);
    if (!(mode & 1)) fuzz::write_file(enc, "left as it was");
    const fuzz::Live before = fuzz::Live::now();
    const int fds = fuzz::open_files();

    if (mode & 2) {
        // the closes are the source's, then the new file's
        const struct {
            int kind;
            long nth;
        } steps[] = {{CORRAL_FAULT_HEAP, 1}, {CORRAL_FAULT_WRITE, 1}, {CORRAL_FAULT_CLOSE, 2}, {CORRAL_FAULT_RENAME, 1}};
        int which = (mode >> 2) & 3;
        if (which == 1 && plain.empty()) which = 0;  // an empty file has no write to fail
        const auto &step = steps[which];
        const long files = files_in_temp_dir();
        corral_fault_arm(step.kind, step.nth, 0);
        FUZZ_CHECK(EncodingFile(src.c_str(), enc.c_str()) == 0);
        corral_fault_disarm_all();
        FUZZ_CHECK(fuzz::read_file(enc) == ((mode & 1) ? plain : std::string("left as it was")));
        FUZZ_CHECK(files_in_temp_dir() == files);
    } else {
        FUZZ_CHECK(EncodingFile(src.c_str(), enc.c_str()) == 1);
        FUZZ_CHECK(fuzz::read_file(enc) == stored);
        FUZZ_CHECK(DecodingFile(enc.c_str(), dec.c_str()) == 1);
        FUZZ_CHECK(fuzz::read_file(dec) == plain);
        FUZZ_CHECK(EncodingFile(dec.c_str(), dec.c_str()) == 1);
        FUZZ_CHECK(fuzz::read_file(dec) == stored);
    }
    FUZZ_CHECK(fuzz::open_files() == fds);
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
