// page_run.cpp - one page decoded, made ready and run through the flow (see
// page_run.h).
#include "page_run.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

namespace page_run {

// Takes one page from its image source to a finished report and turns the outcome into an exit
// code. Pages count from 1 here and from 0 in the source, so page 1 is read as index 0. A page
// that cannot be read stops there, before its time is set or the flow runs.
int read_page(const page_image::Source &src, int n, const page_prepare::Options &prepare,
              const page_flow::Options &options, ocrpage_report::PageReport &p, std::string &error) {
    p.number = n;
    const auto t = std::chrono::steady_clock::now();
    if (!src.read(n - 1, prepare, p.page, error)) return exit_input;
    p.read_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    return run_page(options, p, error);
}

int run_page(const page_flow::Options &options, ocrpage_report::PageReport &p, std::string &error) {
    const page_flow::Status st = page_flow::run(p.page, options, p.result, error);
    // A failed dump is told by its code alone, so the flow's sentence is dropped.
    if (st == page_flow::dump_failed) {
        error.clear();
        return exit_output;
    }
    return st == page_flow::ok ? exit_ok : exit_kernel;
}

std::string beyond_pages(const std::string &image, int pages, int page) {
    return ocrpage_report::strf("%s has %d page%s, not %d", image.c_str(), pages, pages == 1 ? "" : "s",
                                page);
}

bool is_folder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string first_folder(const std::string &dir, const std::string &relative, const std::string &build) {
    for (const std::string &c : {dir + "/" + relative, build}) {
        // realpath allocates its result, or gives null for a path that cannot be resolved; free
        // accepts both.
        char *real = realpath(c.c_str(), nullptr);
        const std::string found = real ? real : "";
        std::free(real);
        if (!found.empty() && is_folder(found)) return found;
    }
    return std::string();
}

}  // namespace page_run
