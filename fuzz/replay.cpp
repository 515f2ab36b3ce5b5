// replay.cpp - runs a fuzz target without libFuzzer: every file named on the
// command line, and every file of every folder named there (in name order), is
// given to LLVMFuzzerTestOneInput once. A folder without files is an error, so
// that a corpus cannot go missing unnoticed. The exit status is 0 when every
// input ran; a fault found by a target aborts the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool run_file(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.string().c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the input's length, so that a read past it shows.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder-or-file...\n", argv[0]);
        return 2;
    }
    long ran = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (!std::filesystem::is_directory(arg, ec)) {
            if (!run_file(arg)) return 1;
            ++ran;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto &e : std::filesystem::directory_iterator(arg, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        if (ec || files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", arg.string().c_str());
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const auto &f : files) {
            if (!run_file(f)) return 1;
            ++ran;
        }
    }
    std::printf("%ld inputs ran\n", ran);
    return 0;
}
