// codepage_bench: 4 MB of text of each table code page (950, 936, 932, 949) to
// UTF-16 through OCR_MultiByteToWideChar and the committed code-table file,
// against glibc iconv (CP950, CP936, CP932, CP949 -> UTF-16LE) on the same bytes,
// in one run; and the first call of each side in a fresh process (ours reads the
// file into memory and makes its index; iconv opens and loads its converter).
//
// The texts are the sample pages' ground truth in each code page, line after line
// until 4 MB: BIG5 the traditional Chinese card and the simplified Chinese page
// turned into BIG5, GB the simplified Chinese page, Shift-JIS the Japanese page,
// KSC the Korean page. iconv makes them from UTF-8 at start; the fresh processes
// of the first calls read them from files the run writes, so that none of them
// has loaded an iconv converter before its call.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ratio_reporter.h"

namespace {

constexpr std::size_t text_bytes = 4u << 20;

struct CodePage {
    unsigned cp;
    const char *iconv_name;
    uint8_t index_set;
    const char *what, *first_what, *ours_label;
};

const CodePage code_pages[] = {
    {950, "CP950", CODE_BIG5, "BIG5 to UTF-16", "BIG5 first call", "big5.bin"},
    {936, "CP936", CODE_GB, "GB to UTF-16", "GB first call", "gb.bin"},
    {932, "CP932", CODE_SJIS, "Shift-JIS to UTF-16", "Shift-JIS first call", "sjis.bin"},
    {949, "CP949", CODE_KSC, "KSC to UTF-16", "KSC first call", "ksc.bin"},
};
constexpr int pages = 4;

std::string source_dir() {
    if (const char *env = std::getenv("OCRK_SOURCE_DIR"); env && *env) return env;
    return OCRK_SOURCE_DIR;
}

// The text of each line of a sample page's ground truth ("line ... | TEXT").
std::vector<std::string> sample_lines(const std::string &page) {
    std::ifstream in(source_dir() + "/data/samples/" + page + ".txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        const std::size_t bar = l.find(" | ");
        if (l.rfind("line ", 0) == 0 && bar != std::string::npos) lines.push_back(l.substr(bar + 3));
    }
    return lines;
}

// iconv over a whole text; empty when it refuses any of it.
std::string convert(const char *from, const char *to, const std::string &text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(text.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(text.data()), *dst = out.data();
    std::size_t in_left = text.size(), out_left = out.size();
    const bool ok = iconv(cd, &in, &in_left, &dst, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return {};
    out.resize(out.size() - out_left);
    return out;
}

// The lines of a sample page in a code page, each ended by a newline.
void add_lines(const char *page, const char *code_page, std::vector<std::string> &out) {
    for (const std::string &l : sample_lines(page)) {
        const std::string b = convert("UTF-8", code_page, l);
        if (!b.empty()) out.push_back(b + "\n");
    }
}

// The lines of each code page. BIG5 also has the simplified page through GB and
// the library's GB-to-BIG5 transcoding (a character without a traditional form
// becomes the double circle).
std::vector<std::string> lines_of(const CodePage &p) {
    std::vector<std::string> out;
    switch (p.cp) {
    case 950: {
        add_lines("card_tc", "CP950", out);
        uint8_t display = 0, index = 0;
        GetCodeParameter(&display, &index);
        SetCodeParameter(CODE_BIG5, CODE_GB);
        std::vector<std::string> gb;
        add_lines("page_sc", "CP936", gb);
        for (const std::string &g : gb) {
            std::string b(g.size() + 1, '\0');
            b.resize(static_cast<std::size_t>(convert_string_to_display_code(g.c_str(), b.data())));
            out.push_back(b);
        }
        SetCodeParameter(display, index);
        break;
    }
    case 936: add_lines("page_sc", "CP936", out); break;
    case 932: add_lines("page_ja", "CP932", out); break;
    case 949: add_lines("page_ko", "CP949", out); break;
    }
    return out;
}

// The fresh processes read the texts from files named by this variable.
constexpr const char *texts_env = "OCRK_CODEPAGE_BENCH_TEXTS";

std::string text_file(const char *dir, const CodePage &p) { return std::string(dir) + "/" + std::to_string(p.cp); }

const std::string &text(int k) {
    static std::string texts[pages];
    static bool made[pages] = {};
    if (!made[k]) {
        made[k] = true;
        if (const char *dir = std::getenv(texts_env); dir && *dir) {
            std::ifstream in(text_file(dir, code_pages[k]), std::ios::binary);
            texts[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            const std::vector<std::string> lines = lines_of(code_pages[k]);
            std::string &t = texts[k];
            for (std::size_t i = 0; !lines.empty(); i = (i + 1) % lines.size()) {
                if (t.size() + lines[i].size() > text_bytes) break;
                t += lines[i];
            }
        }
    }
    return texts[k];
}

std::vector<uint16_t> &units() {
    static std::vector<uint16_t> out(text_bytes + 1);
    return out;
}

// Code parameters and folder for a code page's table.
void use_table(int k) {
    SetCodeParameter(CODE_BIG5, code_pages[k].index_set);
    set_code_converte_path((source_dir() + "/data/codetables/").c_str());
}

int32_t convert_by_table(int k) {
    const std::string &t = text(k);
    return OCR_MultiByteToWideChar(code_pages[k].cp, 0, t.data(), static_cast<int32_t>(t.size()),
                                   units().data(), static_cast<int32_t>(units().size()));
}

std::size_t convert_by_iconv(iconv_t cd, int k) {
    const std::string &t = text(k);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(t.data()), *out = reinterpret_cast<char *>(units().data());
    std::size_t in_left = t.size(), out_left = units().size() * 2;
    if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return 0;
    return (units().size() * 2 - out_left) / 2;
}

void bm_table(benchmark::State &state, int k) {
    use_table(k);
    if (text(k).size() < text_bytes / 2 || convert_by_table(k) <= 0) {
        state.SkipWithError("no text or no table file");
        return;
    }
    // both sides give the same units for this text
    const std::vector<uint16_t> ours(units().begin(), units().begin() + convert_by_table(k));
    iconv_t cd = iconv_open("UTF-16LE", code_pages[k].iconv_name);
    const std::size_t n = convert_by_iconv(cd, k);
    iconv_close(cd);
    if (n != ours.size() || !std::equal(ours.begin(), ours.end(), units().begin())) {
        state.SkipWithError("the table and iconv disagree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(convert_by_table(k));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text(k).size()));
}

void bm_iconv(benchmark::State &state, int k) {
    iconv_t cd = iconv_open("UTF-16LE", code_pages[k].iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1) || text(k).empty()) {
        state.SkipWithError("iconv has no such code page");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(convert_by_iconv(cd, k));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text(k).size()));
    iconv_close(cd);
}

// The first call of a fresh process: the text is read and the parameters set
// beforehand.
template <int K> double first_table_call() {
    text(K);
    units();
    use_table(K);
    int32_t n = 0;
    const double us = ocrk_bench::time_call([&] { n = convert_by_table(K); });
    return n > 0 ? us : -1;
}

template <int K> double first_iconv_call() {
    text(K);
    units();
    std::size_t n = 0;
    const double us = ocrk_bench::time_call([&] {
        iconv_t cd = iconv_open("UTF-16LE", code_pages[K].iconv_name);
        if (cd != reinterpret_cast<iconv_t>(-1)) n = convert_by_iconv(cd, K);
    });
    return n > 0 ? us : -1;
}

std::string bench_name(const char *side, int k) { return std::string(side) + "/" + std::to_string(code_pages[k].cp); }

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> names;
    for (int k = 0; k < pages; ++k) {
        names.push_back(bench_name("BM_Table", k));
        names.push_back(bench_name("BM_Iconv", k));
    }
    std::vector<ocrk_bench::RatioPair> pairs;
    for (int k = 0; k < pages; ++k)
        pairs.push_back({code_pages[k].what, names[2 * k].c_str(), names[2 * k + 1].c_str(),
                         code_pages[k].ours_label, "iconv", static_cast<double>(text_bytes)});
    const std::vector<ocrk_bench::FirstCall> first_calls = {
        {code_pages[0].first_what, code_pages[0].ours_label, "iconv", first_table_call<0>, first_iconv_call<0>},
        {code_pages[1].first_what, code_pages[1].ours_label, "iconv", first_table_call<1>, first_iconv_call<1>},
        {code_pages[2].first_what, code_pages[2].ours_label, "iconv", first_table_call<2>, first_iconv_call<2>},
        {code_pages[3].first_what, code_pages[3].ours_label, "iconv", first_table_call<3>, first_iconv_call<3>},
    };

    // The texts for the fresh processes, when this is not one of them.
    std::string dir;
    const char *own = std::getenv(texts_env);
    if (!own || !*own) {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/ocrk_codepage_bench_XXXXXX";
        if (mkdtemp(tmpl.data())) {
            dir = tmpl;
            for (int k = 0; k < pages; ++k) {
                std::ofstream out(text_file(dir.c_str(), code_pages[k]), std::ios::binary);
                out << text(k);
            }
            setenv(texts_env, dir.c_str(), 1);
        }
    }
    for (int k = 0; k < pages; ++k) {
        benchmark::RegisterBenchmark(names[2 * k].c_str(), bm_table, k)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(names[2 * k + 1].c_str(), bm_iconv, k)->Unit(benchmark::kMicrosecond);
    }
    const int rc = ocrk_bench::run_with_ratios(argc, argv, pairs, first_calls);
    if (!dir.empty()) {
        for (int k = 0; k < pages; ++k) std::remove(text_file(dir.c_str(), code_pages[k]).c_str());
        rmdir(dir.c_str());
    }
    return rc;
}
