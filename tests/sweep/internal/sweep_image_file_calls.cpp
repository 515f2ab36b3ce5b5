// sweep_image_file_calls.cpp - the calls of the failure-path sweep over page
// images, strings and files: connected components, profiles, extraction and
// scaling, bank transfer, the string similarities, file encoding and the mapped
// code table.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecvt/code_pages.h"
#include "corral_testing.h"
#include "ocrkernel/ocrkernel.h"
#include "portable_files.h"
#include "sweep_calls.h"
#include "tree_fixture.h"

using namespace ocrk::detail;

namespace ocrk_test::sweep {
namespace {

// Wraps each function under the sweep in a Call that can be run again and again with a different
// take failing. build sets up fresh inputs and puts marker values in the outputs, call runs the
// function once, and outcome flattens what it left into a string free of addresses, so that runs
// can be compared. expect_failed then checks the failure value and the markers, or accepts a
// result equal to the undisturbed one where a failure may cost nothing. release goes last and
// frees only what the call handed over. image_file_sweep_cases pairs the calls with the failures
// they must survive.
std::string bytes_of(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

struct ComponentsCall : Call {
    int wider;
    std::unique_ptr<PageImage> image;
    cpnt_node *list = nullptr;
    int result = 0;
    explicit ComponentsCall(int w = 0) : wider(w) {}
    void build() override {
        image.reset(new_page_image(wider));
        list = reinterpret_cast<cpnt_node *>(this); // must be written
    }
    void call() override { result = GetComponentsByConnectedNeighborExt(&image->img, nullptr, 0, &list); }
    // Without a result the list may still be the marker from build, so it is not walked.
    Walk held() const override { return result ? walk_cpnt_list(list) : Walk{}; }
    std::string outcome() const override { return std::to_string(result) + shape(held()); }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        // The scan fetches the rows again to go faster; one failing there costs
        // nothing.
        if (result == 1 && outcome() == untouched) return;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(list, nullptr);
    }
    void release() override {
        // The next pointer is read before cpnt_free, since the node must not be touched
        // afterwards. A failed call leaves nothing to free here.
        for (cpnt_node *c = result ? list : nullptr; c;) {
            cpnt_node *next = c->next;
            cpnt_free(c);
            c = next;
        }
        image.reset();
    }
};

// binimg_profile by each method, and img_profile, over the sweeps' page.
struct ProfileCall : Call {
    int method, direction;
    bool direct;
    int wider;
    std::unique_ptr<PageImage> image;
    // build sets the count to -1 and both pointers to null, so whatever differs later was written
    // by the call.
    profile_cuts cuts{};
    int result = 0;
    ProfileCall(int m, int d, bool page_buffer, int w = 0) : method(m), direction(d), direct(page_buffer), wider(w) {}
    void build() override {
        image.reset(new_page_image(wider));
        cuts = {-1, nullptr, nullptr};
    }
    void call() override {
        // The corners are inclusive: 6 bytes a row make columns 0 to 47, and 16 rows make 0 to 15.
        // The region stays the same when the image claims wider rows.
        const ocr_rect region{0, 0, 47, 15};
        if (direct) {
            std::vector<uint8_t> page;
            // img_profile takes a plain buffer, so the bank's rows are copied end to end into 96
            // bytes. The copy lives only for this call.
            for (int y = 0; y < PageImage::rows; ++y) {
                const auto *row = static_cast<const uint8_t *>(mem_get_bank(image->img.handle, y, nullptr, 1));
                page.insert(page.end(), row, row + PageImage::bytes_per_row);
            }
            result = img_profile(page.data(), PageImage::bytes_per_row, &region, direction, &cuts, 40, 0);
        } else {
            result = binimg_profile(&image->img, &region, direction, method, &cuts, 20);
        }
    }
    Walk held() const override { return {}; }
    std::string outcome() const override {
        std::string s = std::to_string(result) + " " + std::to_string(cuts.count);
        // The arrays are read only after a success with at least one cut; three cuts add 6 bytes
        // of pos. The kinds are compared only for binimg_profile by methods 2 and 3.
        if (result == 1 && cuts.count > 0) {
            s += bytes_of(cuts.pos, cuts.count * sizeof(int16_t));
            if (method != 1 && !direct) s += bytes_of(cuts.kind, cuts.count * sizeof(int16_t));
        }
        return s;
    }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        if (result == 1 && outcome() == untouched) return; // a failure that cost nothing
        EXPECT_EQ(result, 0);
        // A failing call may leave the count unwritten at -1 or clear it to 0, but must not report
        // cuts.
        EXPECT_TRUE(cuts.count == -1 || cuts.count == 0) << cuts.count;
    }
    // Each array is a block of its own, so this gives 0, 1 or 2. It looks at the pointers and not
    // at the result, so an array left by a failed call counts too.
    long heap_owned() const override { return (cuts.pos != nullptr) + (cuts.kind != nullptr); }
    void release() override {
        OCR_free(cuts.pos);
        OCR_free(cuts.kind);
        image.reset();
    }
};

// A region of the sweeps' page cut out and enlarged twice; the second region
// reaches past the end of the rows, and below the last.
struct ExtractCall : Call {
    ocr_rect region;
    std::unique_ptr<PageImage> image;
    uint8_t *result = nullptr;
    int got = 0, width = -1, height = -1, stride = -1, left_x = -1;
    explicit ExtractCall(const ocr_rect &r) : region(r) {}
    void build() override {
        image.reset(new_page_image());
        result = reinterpret_cast<uint8_t *>(this); // must not be written on failure
        width = height = stride = left_x = -1;
    }
    void call() override {
        got = ExtractAndScalingInterestedAreaForBinaryImage(image->img.handle, &region, 2.0f, &result, &width,
                                                            &height, &stride, &left_x);
    }
    Walk held() const override { return {}; }
    // The five numbers stand apart from the pixels because a run with failing rows must keep the
    // sizes while its pixels may differ.
    std::string sizes() const {
        return std::to_string(got) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
               std::to_string(stride) + " " + std::to_string(left_x);
    }
    std::string outcome() const override {
        // The pixels are stride times height bytes, padding included; the result is followed only
        // after a success, as it is a marker otherwise.
        return sizes() + (got == 1 ? bytes_of(result, static_cast<size_t>(stride) * height) : "");
    }
    void expect_failed(const Site &site, long, const std::string &untouched) const override {
        if (site.kind == ROWS_ONCE || site.kind == ROWS_FROM) {
            // a row the bank does not give is blank
            EXPECT_EQ(got, 1);
            // The untouched outcome has the pixel bytes right after the sizes, so only its
            // beginning is compared.
            EXPECT_EQ(sizes(), untouched.substr(0, sizes().size()));
            return;
        }
        EXPECT_EQ(got, 0);
        EXPECT_EQ(result, reinterpret_cast<const uint8_t *>(this)) << "an output was written";
        EXPECT_EQ(sizes(), "0 -1 -1 -1 -1") << "an output was written";
    }
    long heap_owned() const override { return got == 1; }
    void release() override {
        // After a failure the result still points at this object, which must not be freed.
        if (got == 1) FreeExtractedImageBuffer(result);
        image.reset();
    }
};

// A buffer of the caller's made readable as special bank 3.
struct TransferCall : Call {
    // The buffer belongs to this object and has to outlive the bank, whose rows are expected to
    // point into it.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(6 * 16, 0x5A);
    int handle = -7, got = 0;
    void build() override { handle = -7; }
    void call() override { got = TransferImageBufferToBank(buffer.data(), 3, 6, 16, &handle); }
    Walk held() const override { return {}; }
    std::string outcome() const override {
        std::string s = std::to_string(got);
        // Rows are noted as offsets into the buffer, so a row 6 bytes in gives 6 wherever the
        // buffer lies. The loop runs one row past the 16 handed over, to record what the bank
        // answers there.
        for (int r = 0; got == 1 && r <= 16; ++r) {
            const auto *row = static_cast<const uint8_t *>(mem_get_bank(handle, r, nullptr, 1));
            s += " " + (row ? std::to_string(row - buffer.data()) : std::string("none"));
        }
        return s;
    }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(got, 0);
        EXPECT_EQ(handle, -7) << "the handle was written";
        // The handle is still -7 after a failure, so the bank is reached through its special
        // number instead; its row 0 must give nothing.
        EXPECT_EQ(mem_get_bank(mem_bank_info(mem_get_special_bank(3))->handle, 0, nullptr, 1), nullptr)
            << "the bank was changed";
    }
    long heap_owned() const override { return got == 1; } // the bank's segment table
    void release() override {
        if (got == 1) mem_free_bank(handle);
    }
};

// Gives the same letters, a to g, for the same length and seed, so expected contents can be made
// again instead of stored. The unsigned seed wraps by rule, and the higher bits are used because
// the low bits of such a generator repeat quickly. Seed 1 becomes 1103527590; shifted by 16 that
// is 16838, which leaves 3 modulo 7, a 'd'.
std::string letters(size_t n, unsigned seed) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += static_cast<char>('a' + (seed >> 16) % 7);
    }
    return s;
}

// Strings past the 256 bytes that the similarity keeps without the heap.
struct SimilarityCall : Call {
    bool table;
    std::string a = letters(300, 1), b = letters(320, 2), records;
    int32_t result = 0, best = -7;
    explicit SimilarityCall(bool t) : table(t) {
        // Each record is 400 bytes, the size passed to most_similar_str_in_db: 320 letters and 80
        // zeros, then 321 and 79, then 322 and 78. The zeros end each string inside its own
        // record.
        for (unsigned k = 0; k < 3; ++k) records += letters(320 + k, 3 + k) + std::string(80 - k, '\0');
    }
    void build() override { best = -7; }
    void call() override {
        result = table ? most_similar_str_in_db(a.c_str(), records.data(), 400, 0, 2, 0, &best)
                       : str_similarity(a.c_str(), b.c_str());
    }
    Walk held() const override { return {}; }
    // str_similarity is not given best, so its outcomes end in -7.
    std::string outcome() const override { return std::to_string(result) + " " + std::to_string(best); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(best, -7) << "out was written";
    }
    void release() override {}
};

// EncodingFile and DecodingFile over a file of 2000 bytes, into another file or
// in place. A failure leaves the destination as it was (in place, the source)
// and no other file in the folder.
struct EncodingCall : Call {
    bool decode, in_place;
    std::string dir;
    int result = 0;
    EncodingCall(bool d, bool same) : decode(d), in_place(same) {}
    std::string path(const char *name) const { return dir + "/" + name; }
    std::string destination() const { return path(in_place ? "source" : "destination"); }
    // In place the source is the destination, so a failed call must leave the 2000 source letters
    // there.
    std::string as_it_was() const { return in_place ? letters(2000, 9) : "as it was"; }
    static void write(const std::string &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    static std::string read(const std::string &p) { return read_bytes(p); }
    // Directory order is unspecified, so the names are sorted before they are joined. A working
    // file left in the folder would appear here.
    std::string names() const {
        std::vector<std::string> v;
        for (const auto &e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        std::string all;
        for (const std::string &n : v) all += n + " ";
        return all;
    }
    void build() override {
        dir = make_temp_dir(::testing::TempDir(), "ocrk_sweep_");
        // Stops before any write: with an empty folder name the paths would begin at the root.
        ASSERT_FALSE(dir.empty());
        write(path("source"), letters(2000, 9));
        if (!in_place) write(path("destination"), "as it was");
    }
    void call() override {
        result = (decode ? DecodingFile : EncodingFile)(path("source").c_str(), destination().c_str());
    }
    Walk held() const override { return {}; }
    // The folder's own name is left out because every run gets a new one.
    std::string outcome() const override { return std::to_string(result) + names() + read(destination()); }
    void expect_failed(const Site &, long, const std::string &) const override {
        EXPECT_EQ(result, 0);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both contents.
        EXPECT_TRUE(read(destination()) == as_it_was()) << "the destination was changed";
        EXPECT_EQ(names(), in_place ? "source " : "destination source ") << "a file was left behind";
    }
    void release() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// A BIG5 text through the code-table file of code page 950, which the selection
// reads into a heap block of its own and holds until it is released.
struct CodeTableCall : Call {
    uint16_t units[8] = {};
    int32_t result = 0;
    bool selected = false;
    void build() override {
        // Units beyond the converted text stay zero, which lets outcome compare all 16 bytes.
        std::fill(std::begin(units), std::end(units), uint16_t{0});
        // A table still held from an earlier run would spare the call its file read and heap
        // block, and the failure would not be reached.
        release_code_table();
        SetCodeParameter(CODE_BIG5, CODE_BIG5);
        std::string folder = std::string(OCRK_SOURCE_DIR) + "/data/codetables/";
        // A non-empty environment variable takes precedence over the path compiled in, so the
        // tests can run where the source tree has moved.
        if (const char *env = std::getenv("OCRK_SOURCE_DIR"); env && *env) folder = std::string(env) + "/data/codetables/";
        ASSERT_EQ(set_code_converte_path(folder.c_str()), 1);
    }
    void call() override {
        // The literal is split because A is a hex digit and would otherwise be read as part of the
        // escape before it. The 5 bytes are two double-byte characters and one letter.
        result = OCR_MultiByteToWideChar(950, 0, "\xA4\xA4\xA4\xE5" "A", 5, units, 8);
        selected = selected_code_table().selected;
    }
    Walk held() const override { return {}; }
    std::string outcome() const override { return std::to_string(result) + bytes_of(units, sizeof units); }
    void expect_failed(const Site &, long, const std::string &untouched) const override {
        // the platform converts instead, to the same units
        EXPECT_EQ(outcome(), untouched);
        // A table that could not be loaded must not stay selected; heap_owned then counts no block
        // for it.
        EXPECT_FALSE(selected);
    }
    long heap_owned() const override { return selected ? 1 : 0; } // the table held
    void release() override {
        release_code_table();
        close_code_converter();
    }
};

}  // namespace

// The makers capture their parameters by value because they run after this function has returned.
// Each returns a new object, which the receiver has to delete.
std::vector<SweepCase> image_file_sweep_cases() {
    std::vector<SweepCase> v;
    const std::initializer_list<SiteKind> heap_and_rows = {HEAP_ONCE, HEAP_FROM, ROWS_ONCE, ROWS_FROM};
    // Besides heap and rows, the component pool itself is left short, as the result is built from
    // its records.
    v.push_back({"GetComponentsByConnectedNeighborExt", [] { return new ComponentsCall; },
                 plus(pools_of({K_CPNT}), heap_and_rows)});
    // Three methods in two directions make six cases, named from binimg_profile_method1_v to
    // binimg_profile_method3_h.
    for (int m = 1; m <= 3; ++m)
        for (int d : {OCRK_DIR_VERTICAL, OCRK_DIR_HORIZONTAL})
            v.push_back({"binimg_profile_method" + std::to_string(m) + (d == OCRK_DIR_VERTICAL ? "_v" : "_h"),
                         [m, d] { return new ProfileCall(m, d, false); }, plus({}, heap_and_rows)});
    // No row failures are listed: this call's rows are fetched by the copy loop in ProfileCall, so
    // a failing row would strike the copy and not img_profile.
    v.push_back({"img_profile", [] { return new ProfileCall(1, OCRK_DIR_VERTICAL, true); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    v.push_back({"ExtractAndScalingInterestedAreaForBinaryImage", [] { return new ExtractCall({3, 1, 44, 14}); },
                 plus({}, heap_and_rows)});
    // The page ends at column 47 and row 15, so this region has 24 columns and 4 rows outside it.
    v.push_back({"ExtractAndScalingInterestedAreaForBinaryImage_past_the_rows",
                 [] { return new ExtractCall({27, 9, 71, 19}); }, plus({}, heap_and_rows)});
    v.push_back({"TransferImageBufferToBank", [] { return new TransferCall; }, plus({}, {HEAP_ONCE})});
    v.push_back({"str_similarity", [] { return new SimilarityCall(false); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    v.push_back({"most_similar_str_in_db", [] { return new SimilarityCall(true); }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    // Four cases, each codec into another file and in place. Failing the write, the close and the
    // rename in turn checks that the old destination survives up to the last step.
    for (const bool decode : {false, true})
        for (const bool in_place : {false, true})
            v.push_back({std::string(decode ? "DecodingFile" : "EncodingFile") + (in_place ? "_in_place" : ""),
                         [decode, in_place] { return new EncodingCall(decode, in_place); },
                         plus({}, {HEAP_ONCE, WRITE_ONCE, CLOSE_ONCE, RENAME_ONCE})});
    v.push_back({"OCR_MultiByteToWideChar", [] { return new CodeTableCall; }, plus({}, {HEAP_ONCE, HEAP_FROM})});
    return v;
}

Call *new_components_call(int wider) { return new ComponentsCall(wider); }

// With page_buffer set, method and wider do not reach img_profile: the copy takes the bank's true
// 6 bytes a row.
Call *new_profile_call(int method, int direction, bool page_buffer, int wider) {
    return new ProfileCall(method, direction, page_buffer, wider);
}

}  // namespace ocrk_test::sweep
