// codepage_bench: 4 MB of BIG5 text to UTF-16 through OCR_MultiByteToWideChar
// with "big5.bin", against glibc iconv CP950 -> UTF-16LE on the same bytes, in one
// run. The text is the traditional Chinese business card of the sample pages and
// the simplified Chinese page turned into BIG5, line after line until 4 MB.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ocrkernel/codecvt.h"
#include "ratio_reporter.h"

namespace {

constexpr std::size_t text_bytes = 4u << 20;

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

// The BIG5 lines: the card as it is, the simplified page through GB and the
// library's GB-to-BIG5 transcoding (a character without a traditional form
// becomes the double circle).
std::vector<std::string> big5_lines() {
    std::vector<std::string> out;
    for (const std::string &l : sample_lines("card_tc")) {
        const std::string b = convert("UTF-8", "CP950", l);
        if (!b.empty()) out.push_back(b + "\n");
    }
    uint8_t display = 0, index = 0;
    GetCodeParameter(&display, &index);
    SetCodeParameter(CODE_BIG5, CODE_GB);
    for (const std::string &l : sample_lines("page_sc")) {
        const std::string gb = convert("UTF-8", "CP936", l);
        if (gb.empty()) continue;
        std::string b(gb.size() + 1, '\0');
        b.resize(static_cast<std::size_t>(convert_string_to_display_code(gb.c_str(), b.data())));
        out.push_back(b + "\n");
    }
    SetCodeParameter(display, index);
    return out;
}

const std::string &big5_text() {
    static const std::string text = [] {
        const std::vector<std::string> lines = big5_lines();
        std::string t;
        for (std::size_t i = 0; !lines.empty(); i = (i + 1) % lines.size()) {
            if (t.size() + lines[i].size() > text_bytes) break;
            t += lines[i];
        }
        return t;
    }();
    return text;
}

std::vector<uint16_t> &units() {
    static std::vector<uint16_t> out(text_bytes + 1);
    return out;
}

int32_t convert_by_table() {
    const std::string &t = big5_text();
    return OCR_MultiByteToWideChar(950, 0, t.data(), static_cast<int32_t>(t.size()), units().data(),
                                   static_cast<int32_t>(units().size()));
}

std::size_t convert_by_iconv(iconv_t cd) {
    const std::string &t = big5_text();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(t.data()), *out = reinterpret_cast<char *>(units().data());
    std::size_t in_left = t.size(), out_left = units().size() * 2;
    if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return 0;
    return (units().size() * 2 - out_left) / 2;
}

void BM_Big5Table(benchmark::State &state) {
    SetCodeParameter(CODE_BIG5, CODE_BIG5);
    set_code_converte_path((source_dir() + "/data/codetables/").c_str());
    if (big5_text().size() < text_bytes / 2 || convert_by_table() <= 0) {
        state.SkipWithError("no BIG5 text or no big5.bin");
        return;
    }
    // both sides give the same units for this text
    const std::vector<uint16_t> ours(units().begin(), units().begin() + convert_by_table());
    iconv_t cd = iconv_open("UTF-16LE", "CP950");
    const std::size_t n = convert_by_iconv(cd);
    iconv_close(cd);
    if (n != ours.size() || !std::equal(ours.begin(), ours.end(), units().begin())) {
        state.SkipWithError("the table and iconv disagree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(convert_by_table());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big5_text().size()));
}

void BM_Big5Iconv(benchmark::State &state) {
    iconv_t cd = iconv_open("UTF-16LE", "CP950");
    if (cd == reinterpret_cast<iconv_t>(-1) || big5_text().empty()) {
        state.SkipWithError("iconv has no CP950");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(convert_by_iconv(cd));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big5_text().size()));
    iconv_close(cd);
}

BENCHMARK(BM_Big5Table)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Big5Iconv)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(
        argc, argv,
        {{"BIG5 to UTF-16", "BM_Big5Table", "BM_Big5Iconv", "big5.bin", "iconv",
          static_cast<double>(big5_text().size())}});
}
