// libocrpage.cpp - the C face of the page reader (include/ocrpage/ocrpage.h):
// ocrpage_open, ocrpage_read_file, ocrpage_read_pixels, ocrpage_last_error,
// ocrpage_last_status, ocrpage_free, ocrpage_close, ocrpage_version.
//
// Each entry point checks its arguments, calls the page tool's own per-page work
// (page_run.h: the image decoded and made ready, the flow, the reader; report.h:
// the JSON) and gives every failure back as its documented value: a C++
// exception, no memory included, never leaves a function of this file. The
// options are the tool's long options as "name=value", checked with the tool's
// bounds, so that a reader and `ocrpage --json` given the same options write the
// same bytes for a file.
#include "ocrpage/ocrpage.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fields.h"
#include "page_flow.h"
#include "page_image.h"
#include "page_prepare.h"
#include "page_run.h"
#include "recognizer.h"
#include "report.h"

struct ocrpage_reader {
    int codeset = CODE_BIG5;
    int min_pixels = 2;
    int page = 0;  // 0: every page
    bool read = false, times = true;
    std::string lang, code_tables, word_lists_dir;
    page_prepare::Options prepare;
    std::string tables;  // the code-table folder in use, empty for none
    std::unique_ptr<page_flow::Recognizer> recognizer;
    page_fields::WordLists word_lists;
    std::string error;  // of the last read, "" when it succeeded
    int status = 0;
};

namespace {

using page_run::exit_input;
using page_run::exit_kernel;
using page_run::exit_ok;
using page_run::exit_usage;

// Whether a reader is open in this process (one at a time: the kernel's state
// is the process's).
std::atomic<bool> reader_open{false};

// s as a whole number from lo to hi into out; false when it is not one.
bool to_int(const std::string &s, int lo, int hi, int &out) {
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || errno || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

using page_run::is_folder;

// A data folder: given, else the first of the installed one (relative to the
// library's folder) and the source tree's that exists; empty when none does.
std::string data_folder(const std::string &given, const char *relative, const char *build) {
    if (!given.empty()) return given;
    std::string dir = ".";
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&ocrpage_version), &info) && info.dli_fname) {
        const std::string lib = info.dli_fname;
        if (lib.find('/') != std::string::npos) dir = lib.substr(0, lib.rfind('/'));
    }
    return page_run::first_folder(dir, relative, build);
}

// A copy of s made with malloc, for ocrpage_free; null when there is no memory.
char *c_copy(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// One option "name=value" into r; "" when it is good, else why not.
std::string set_option(ocrpage_reader &r, const std::string &option) {
    const size_t eq = option.find('=');
    if (eq == std::string::npos) return "option " + option + " needs a value (name=value)";
    const std::string name = option.substr(0, eq), v = option.substr(eq + 1);
    const auto flag = [&](bool &out) {
        if (v != "0" && v != "1") return name + " needs 0 or 1, not " + v;
        out = v == "1";
        return std::string();
    };
    const auto folder = [&](std::string &out) {
        if (!is_folder(v)) return name + ": " + v + " is not a folder";
        out = v;
        return std::string();
    };
    if (name == "codeset") {
        r.codeset = page_flow::codeset_from_name(v);
        if (r.codeset < 0) return "unknown code set " + v + " (big5, gb, sjis, ksc or english)";
    } else if (name == "read") {
        return flag(r.read);
    } else if (name == "times") {
        return flag(r.times);
    } else if (name == "deskew") {
        return flag(r.prepare.deskew);
    } else if (name == "despeckle") {
        if (v != "auto" && v != "on" && v != "off") return "unknown despeckling " + v + " (auto, on or off)";
        r.prepare.despeckle = v == "on"    ? page_prepare::Despeckle::on
                              : v == "off" ? page_prepare::Despeckle::off
                                           : page_prepare::Despeckle::automatic;
    } else if (name == "lang") {
        if (v.empty() ||
            v.find_first_not_of("abcdefghijklmnopqrstuvwxyz_+ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
                std::string::npos)
            return "lang needs Tesseract language names joined by + (" + v + ")";
        r.lang = v;
    } else if (name == "binarize") {
        if (v != "adaptive" && v != "global") return "unknown binarization " + v + " (adaptive or global)";
        r.prepare.binarize = v == "global" ? page_prepare::Binarize::global : page_prepare::Binarize::adaptive;
    } else if (name == "threshold") {
        if (!to_int(v, 1, 255, r.prepare.threshold)) return "threshold needs a gray level from 1 to 255";
    } else if (name == "min-pixels") {
        if (!to_int(v, 0, 1 << 30, r.min_pixels)) return "min-pixels needs a count from 0";
    } else if (name == "page") {
        if (!to_int(v, 1, 1 << 30, r.page)) return "page needs a page number from 1";
    } else if (name == "code-tables") {
        return folder(r.code_tables);
    } else if (name == "word-lists") {
        return folder(r.word_lists_dir);
    } else {
        return "unknown option " + name;
    }
    return std::string();
}

// The reader made ready after its options: the code tables named to the kernel,
// and with read=1 the word lists and the recogniser. "" when it is ready, else
// why not.
std::string make_ready(ocrpage_reader &r) {
    r.tables = data_folder(r.code_tables, OCRPAGE_CODE_TABLES_FROM_LIBDIR, OCRPAGE_CODE_TABLES_BUILD);
    if (!r.tables.empty() && !set_code_converte_path((r.tables + "/").c_str()))
        return "the code-table folder " + r.tables + " has too long a name";
    if (!r.read) return std::string();
    if (!page_flow::have_tesseract()) return "read: this build of libocrpage has no recognizer (it was built without Tesseract)";
    std::string error;
    const std::string lists = data_folder(r.word_lists_dir, OCRPAGE_WORD_LISTS_FROM_LIBDIR, OCRPAGE_WORD_LISTS_BUILD);
    if (lists.empty()) return "cannot read the word lists: no folder of them found (word-lists)";
    if (!r.word_lists.load(lists, error)) return "cannot read the word lists of " + lists + ": " + error;
    std::string package;
    const std::string langs = r.lang.empty() ? page_flow::default_languages(r.codeset) : r.lang;
    r.recognizer = page_flow::make_tesseract(langs, "", error, &package);
    if (!r.recognizer)
        return "the recognizer cannot be had: " + error + (package.empty() ? "" : "; install the package " + package);
    return std::string();
}

// The flow's options for the reader.
page_flow::Options flow_options(const ocrpage_reader &r) {
    page_flow::Options opt;
    opt.codeset = r.codeset;
    opt.min_pixels = r.min_pixels;
    if (r.read) {
        opt.recognizer = r.recognizer.get();
        opt.word_lists = &r.word_lists;
    }
    return opt;
}

// The failure of a read: its status and error kept (the error left empty when
// even that cannot be had); null.
char *fail(ocrpage_reader &r, int status, const std::string &error) noexcept {
    r.status = status;
    try {
        r.error = error;
    } catch (...) {
        r.error.clear();
    }
    return nullptr;
}

// The same from a handler, whose message may not be had without memory.
char *fail(ocrpage_reader &r, const char *what, const std::exception *e) noexcept {
    try {
        return fail(r, exit_kernel, e ? std::string(what) + ": " + e->what() : std::string(what));
    } catch (...) {
        return fail(r, exit_kernel, std::string());
    }
}

// What a read gives: the JSON copied for the caller, or null (status 3) when
// there is no memory for it.
char *give(ocrpage_reader &r, const std::string &json) {
    char *out = c_copy(json);
    return out ? out : fail(r, exit_kernel, "no memory for the JSON of the page");
}

char *read_file(ocrpage_reader &r, const char *path) {
    r.status = exit_ok;
    r.error.clear();
    if (!path) return fail(r, exit_usage, "no file named (the path is NULL)");
    page_image::Source src;
    std::string error;
    if (!src.open(path, error)) return fail(r, exit_input, error);
    if (r.page > src.pages()) return fail(r, exit_usage, page_run::beyond_pages(path, src.pages(), r.page));
    const int first = r.page ? r.page : 1, last = r.page ? r.page : src.pages();
    const page_flow::Options opt = flow_options(r);
    const std::string file_fields = ocrpage_report::json_file_fields(path, src, r.codeset, r.tables);
    std::string json;
    for (int n = first; n <= last; ++n) {
        ocrpage_report::PageReport p;
        const int code = page_run::read_page(src, n, r.prepare, opt, p, error);
        if (code == exit_ok) {
            json += ocrpage_report::json_line(file_fields, p, std::string(), r.times);
            continue;
        }
        if (first == last) return fail(r, code, error);
        if (r.status == exit_ok) r.error = error;
        r.status = std::max(r.status, code);
        json += ocrpage_report::json_lost_page(path, n, error);
    }
    return give(r, json);
}

char *read_pixels(ocrpage_reader &r, const void *pixels, int width, int height, int stride, int bits,
                  int dpi, const char *name) {
    r.status = exit_ok;
    r.error.clear();
    ocrpage_report::PageReport p;
    p.number = 1;
    std::string error;
    if (!page_image::from_pixels(pixels, width, height, stride, bits, dpi, r.prepare, p.page, error))
        return fail(r, error.find("no memory") != std::string::npos ? exit_kernel : exit_usage, error);
    const int code = page_run::run_page(flow_options(r), p, error);
    if (code != exit_ok) return fail(r, code, error);
    const std::string file = name ? name : "";
    return give(r, ocrpage_report::json_line(
                       ocrpage_report::json_file_fields(file, "pixels", 1, r.codeset, r.tables), p,
                       std::string(), r.times));
}

}  // namespace

extern "C" {

ocrpage_reader *ocrpage_open(const char *const *options, char **error) {
    if (error) *error = nullptr;
    std::string why;
    bool claimed = false;
    try {
        bool expected = false;
        if (!reader_open.compare_exchange_strong(expected, true)) {
            why = "a reader is already open in this process (one at a time: the kernel's state is the "
                  "process's; close it first)";
        } else {
            claimed = true;
            std::unique_ptr<ocrpage_reader> r(new ocrpage_reader);
            for (const char *const *o = options; o && *o && why.empty(); ++o) why = set_option(*r, *o);
            if (why.empty()) why = make_ready(*r);
            if (why.empty()) return r.release();
        }
    } catch (const std::bad_alloc &) {
        why = "no memory for the reader";
    } catch (const std::exception &e) {
        why = std::string("the reader cannot be made: ") + e.what();
    } catch (...) {
        why = "the reader cannot be made";
    }
    if (claimed) reader_open = false;
    if (error) {
        try {
            *error = c_copy(why);
        } catch (...) {
            *error = nullptr;
        }
    }
    return nullptr;
}

char *ocrpage_read_file(ocrpage_reader *reader, const char *path) {
    if (!reader) return nullptr;
    try {
        return read_file(*reader, path);
    } catch (const std::bad_alloc &) {
        return fail(*reader, "no memory to read the file", nullptr);
    } catch (const std::exception &e) {
        return fail(*reader, "the file cannot be read", &e);
    } catch (...) {
        return fail(*reader, "the file cannot be read", nullptr);
    }
}

char *ocrpage_read_pixels(ocrpage_reader *reader, const void *pixels, int width, int height, int stride,
                          int bits_per_pixel, int dpi, const char *name) {
    if (!reader) return nullptr;
    try {
        return read_pixels(*reader, pixels, width, height, stride, bits_per_pixel, dpi, name);
    } catch (const std::bad_alloc &) {
        return fail(*reader, "no memory to read the pixels", nullptr);
    } catch (const std::exception &e) {
        return fail(*reader, "the pixels cannot be read", &e);
    } catch (...) {
        return fail(*reader, "the pixels cannot be read", nullptr);
    }
}

const char *ocrpage_last_error(const ocrpage_reader *reader) {
    return reader ? reader->error.c_str() : "no reader";
}

int ocrpage_last_status(const ocrpage_reader *reader) { return reader ? reader->status : exit_usage; }

void ocrpage_free(void *p) { std::free(p); }

void ocrpage_close(ocrpage_reader *reader) {
    if (!reader) return;
    delete reader;
    reader_open = false;
}

const char *ocrpage_version(void) { return OCRPAGE_VERSION; }

}  // extern "C"
