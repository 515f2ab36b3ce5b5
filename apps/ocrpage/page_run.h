// page_run.h - the work on one page that the page tool and libocrpage share: the
// page decoded and made ready, then run through the page flow, with the exit code
// the tool gives for it.
#ifndef OCRK_APPS_PAGE_RUN_H
#define OCRK_APPS_PAGE_RUN_H

#include <string>

#include "page_flow.h"
#include "page_image.h"
#include "page_prepare.h"
#include "report.h"

namespace page_run {

// The tool's exit codes, also libocrpage's statuses.
enum Exit { exit_ok = 0, exit_usage = 1, exit_input = 2, exit_kernel = 3, exit_output = 4 };

// Page n (from 1) of src decoded, made ready (prepare) and run through the flow
// with options into p: p.number, p.page, p.read_ms (the decoding and
// preparing) and p.result. Returns exit_ok; exit_input when the page cannot be
// decoded (error: a sentence naming the file); exit_output when the dump file
// could not be written (error left empty); exit_kernel for any other failure of
// the flow (error: the flow's sentence).
int read_page(const page_image::Source &src, int n, const page_prepare::Options &prepare,
              const page_flow::Options &options, ocrpage_report::PageReport &p, std::string &error);

// The same for a page that is already made ready (p.page set): the flow alone.
int run_page(const page_flow::Options &options, ocrpage_report::PageReport &p, std::string &error);

// Whether path is a folder (or a link to one).
bool is_folder(const std::string &path);

// A data folder: the first of dir/relative (the installed one, beside the
// program or library in dir) and build (the source tree's) that exists, as a
// real path; empty when neither does.
std::string first_folder(const std::string &dir, const std::string &relative, const std::string &build);

// What is said of a --page beyond an IMAGE's pages ("x.tif has 2 pages, not 3").
std::string beyond_pages(const std::string &image, int pages, int page);

}  // namespace page_run

#endif
