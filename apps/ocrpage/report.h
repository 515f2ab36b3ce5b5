// report.h - what the page tool says of a page: the text summary and the
// JSON fields (described by ocrpage.schema.json).
#ifndef OCRK_APPS_REPORT_H
#define OCRK_APPS_REPORT_H

#include <string>

#include "page_flow.h"
#include "page_image.h"
#include "utf8_text.h"

namespace ocrpage_report {

// One page as it went through the tool.
struct PageReport {
    int number = 0;  // from 1
    page_flow::Page page;
    page_flow::Result result;
    std::string overlay;  // the overlay written, empty for none
    double read_ms = 0, overlay_ms = 0;
};

// printf into a string.
std::string strf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// s as a JSON string, always UTF-8 (utf8_text.h).
using utf8_text::json_string;

// What the JSON says of an IMAGE ahead of its pages, without braces: version,
// file (with file_bytes, the name's bytes in hexadecimal, when a byte of it was
// replaced), format, codeset, page_count and code_tables (null when empty).
std::string json_file_fields(const std::string &image, const page_image::Source &src,
                             int codeset, const std::string &tables);
// The same for an image of the given format and page count (a caller's pixels:
// "pixels", 1).
std::string json_file_fields(const std::string &image, const std::string &format, int pages,
                             int codeset, const std::string &tables);

// The fields of a card as one JSON object (name, title, company and address
// strings; phone, mobile, fax, email and url lists); a field not found is left
// out.
std::string json_fields(const page_fields::Fields &fields);

// What the JSON says of a page, without braces; dump is the dump's name, given
// when the page was dumped. Without times, "times_ms" is left out, so that two
// runs over the same page give the same bytes.
std::string json_page_fields(const PageReport &p, const std::string &dump, bool times = true);

// The JSON Lines object of a page (a line of its own, "\n" included): the
// IMAGE's fields (json_file_fields) and the page's.
std::string json_line(const std::string &file_fields, const PageReport &p, const std::string &dump,
                      bool times = true);

// The JSON Lines object of a page that was lost with the worker reading it (a
// line of its own, "\n" included): the version, the file, its page number and
// the error.
std::string json_lost_page(const std::string &image, int page, const std::string &error);

// In the JSON of one IMAGE, the object of a page the kernel could not take, in
// place of its page object: its number and the error.
std::string json_page_error(int page, const std::string &error);

// The text summary of a page, lines ending in '\n'; dump as above.
std::string text_summary(const std::string &image, const page_image::Source &src,
                         const PageReport &p, int codeset, const std::string &dump);

}  // namespace ocrpage_report

#endif
