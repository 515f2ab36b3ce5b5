// tesseract_recognizer.cpp - the line recogniser of recognizer.h on
// Tesseract's LSTM engine, through its C++ API.
//
// The engines, each initialised once (first and second when the recogniser is
// made, down with the first column), and each reading a picture as a single
// line:
//   first   the set's CJK languages ("chi_tra"), or its others when it has none;
//   second  its other languages ("eng") beside CJK ones;
//   down    the vertical models of its CJK languages (jpn_vert, chi_tra_vert,
//           chi_sim_vert, kor_vert) that are installed.
//
// A line across whose cells look Latin (LineImage::latin) is read by the Latin
// engine; when a word of it is unsure (below 0.7) or the line is (below 0.75 on
// the whole), the CJK engine reads it too, and its reading is kept when it is
// the surer one, else its stretches of sure CJK words where the Latin reading is
// unsure (a label of Chinese characters read as letters). Any other line is read
// by the CJK engine; when it reads a Latin word it is not sure of (below 0.9) or
// a CJK word it is unsure of (below 0.95), the Latin engine reads the line too
// (only the stretch from the first to the last word that is not a sure CJK
// word, when that is at most three quarters of it: a sure CJK word keeps its
// place anyway), and its ASCII words take the stretches where they are the
// surer reading (merged(), latin_stretch()). A line the CJK engine reads
// without a single CJK character is read by the Latin engine too (the Korean
// model reads a Latin line in a serif face as digits and signs it is sure of:
// "Mobile" as "]1013116"), and a stretch of the Latin engine's dictionary words
// takes the place of CJK words read unsurely ("SOLMARU ARCHITECTS" read as
// "SOLMARU 스보 ()11108(7156"). A word the Latin engine reads with letters as
// wide as the word is tall is CJK text read as letters (the six characters of
// "產品設計經理" read as "GARE"): the CJK engine reads the line and takes that
// stretch. Over the sample cards and pages these three read 8 in a hundred
// fewer characters wrong and the fields of 5 more lines right. Tesseract's own mixing of two
// languages in one engine ("chi_tra+eng") read CJK text as Latin letters (the
// bold name of the Traditional Chinese card, "周景翰", as "ABs"; Korean words as
// English ones) and read every line twice where it saw a Latin word; one engine
// a script reads a card in half the time (card_tc: 119 ms of recognition
// against 243 ms).
// The symbols' alternatives (lstm_choice_mode 2) cost a quarter of a line's
// time: a line is read without them, and the words that hold a symbol it is
// unsure of (below 0.8) are read again with them, on the CJK and vertical
// engines (a Latin character's look-alikes come from the kernel's confusion
// groups). Reading only that stretch of the line again (and the stretch the
// Latin engine may change, above), and Tesseract's reading as white on black
// only for a line that may be light on dark, took nearly a fifth off the
// recognition of the sample cards (4.4 s to 3.6 s over the 27 of them, on one
// core) and changed what was read on one sample page only, for the better (the
// large photographed table), besides a few characters' boxes.
//
// A column is turned a quarter counter-clockwise (its top to the left) and read
// by down, or by first when there are no vertical models (a column of Latin
// text set sideways then reads across); its symbols' boxes are turned back. The
// vertical models read such a turned column exactly as they read the column in
// Tesseract's mode for a block of vertical text, where the symbols' boxes come
// back in the turned block's coordinates.
//
// Tesseract writes its messages (a language it cannot load, a resolution it
// does not believe) through its debug file, set to the null device before the
// first engine starts: the page tool's standard output carries JSON.
//
// Tesseract's LSTM runs parts of a line on OpenMP threads where its build has
// them (Debian's does). Measured, they only cost: on the sample pages a line
// took about as long with them as on one thread, for three times the processor
// time, and on the Traditional Chinese card pinned to one core (as a worker of
// a batch is) 230 ms against 48. Parallel regions are switched off (max
// active levels 0) when the first recogniser is made and in every thread that
// reads a line (the setting is the thread's); the page tool uses OpenMP for
// nothing else.
//
// A build without Tesseract (OCRK_HAVE_TESSERACT not set) has the same
// functions, saying that there is no recogniser.
#include <algorithm>
#include <iterator>

#include "ocrkernel/ocrkernel.h"
#include "recognizer.h"
#include "utf8_text.h"

#if OCRK_HAVE_TESSERACT
#include <dlfcn.h>
#include <sys/stat.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#endif

namespace page_flow {

std::string default_languages(int codeset) {
    switch (codeset) {
    case CODE_BIG5: return "chi_tra+eng";
    case CODE_GB: return "chi_sim+eng";
    case CODE_SJIS: return "jpn+eng";
    case CODE_KSC: return "kor+eng";
    default: return "eng";
    }
}

#if OCRK_HAVE_TESSERACT

namespace {

// Every engine reads with Tesseract's second reading of an unsure line as white
// on black (tessedit_do_invert, on by default). The page flow turns reverse
// bands over, so on the sample pages and cards it only ever reads a
// dark-on-light line again (5 in a hundred of the time); turned off it changed
// no sample card's reading, but it changed how the Korean model misreads a
// Latin line in a serif face, and so what the Latin engine's reading could
// mend. Leaving the dictionaries unloaded neither sped a line up nor changed
// what was read. The symbols' alternatives (lstm_choice_mode 2) cost a quarter
// of a line's time.
const char *const cjk_languages[] = {"jpn", "chi_tra", "chi_sim", "kor"};

std::vector<std::string> split_languages(const std::string &languages) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= languages.size()) {
        size_t plus = languages.find('+', from);
        if (plus == std::string::npos) plus = languages.size();
        if (plus > from) out.push_back(languages.substr(from, plus - from));
        from = plus + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string> &languages) {
    std::string out;
    for (const std::string &l : languages) out += (out.empty() ? "" : "+") + l;
    return out;
}

bool is_cjk_language(const std::string &language) {
    return std::find(std::begin(cjk_languages), std::end(cjk_languages), language) != std::end(cjk_languages);
}

bool readable_file(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// OpenMP's switch for parallel regions, where Tesseract's build has OpenMP;
// null without. Its setting belongs to the thread that makes it, so every
// thread that reads sets it (a recogniser made in one thread and used in
// another read four times slower on one core).
using set_levels = void (*)(int);
set_levels openmp_levels() {
    static const set_levels f = reinterpret_cast<set_levels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    return f;
}
void no_openmp_threads() {
    if (set_levels f = openmp_levels()) f(0);
}

// Once a process, before the first engine starts: Tesseract's messages go to
// the null device (a global parameter of Tesseract's: any engine sets it for
// all), and its OpenMP threads, where its build has them, are not used.
void prepare_process() {
    tesseract::TessBaseAPI api;
    api.SetVariable("debug_file", "/dev/null");
    no_openmp_threads();
}

// Starts api on languages; false when Tesseract cannot.
bool start(tesseract::TessBaseAPI &api, const std::string &datapath, const std::string &languages) {
    return api.Init(datapath.empty() ? nullptr : datapath.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
}

// A picture turned a quarter counter-clockwise: its top goes to the left.
std::vector<uint8_t> quarter_turn(const LineImage &line) {
    std::vector<uint8_t> out(line.pixels.size());
    const int w = line.width, h = line.height;  // the turned picture is h wide, w high
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(w - 1 - x) * size_t(h) + size_t(y)] = line.pixels[size_t(y) * size_t(w) + size_t(x)];
    return out;
}

// Hangul, kana, CJK ideographs (not the CJK punctuation or full-width forms).
bool cjk_script(uint32_t u) {
    return (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3040 && u <= 0x30FF) || (u >= 0x3130 && u <= 0x318F) ||
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x20000 && u <= 0x2FFFF);
}

// What one engine read in a picture: its symbols and its words (the symbols
// first .. first + count - 1, the word's box, the sum of their confidences and
// what they hold).
struct Word {
    size_t first = 0, count = 0;
    Box box{};
    double confidence = 0;
    bool ascii = true;    // nothing but ASCII
    bool letter = false;  // a Latin letter
    size_t cjk_characters = 0;  // the CJK characters (cjk_script) among them
    size_t letters = 0;         // the Latin letters among them
    bool dictionary = false;    // a word of the engine's dictionary
};

bool is_letter(uint32_t u) { return u < 0x80 && (u | 0x20) >= 'a' && (u | 0x20) <= 'z'; }

// A word of Latin letters at least this wide a letter, for its height, is CJK
// text read as letters: Latin letters are narrower than they are tall (the
// widest capitals, M and W, about as wide), a word of them all the more, and a
// CJK character read as one or two letters is as wide as it is tall.
constexpr double widest_letters = 0.9;
bool wide_letters(const Word &w) {
    const int width = w.box.right - w.box.left + 1, height = w.box.bottom - w.box.top + 1;
    return w.ascii && w.letter && w.count >= 2 && double(width) >= widest_letters * double(height) * double(w.count);
}
struct Reading {
    std::vector<Symbol> symbols;
    std::vector<Word> words;
};

// The symbol's alternatives: its own text first, then the ChoiceIterator's,
// best first, each text once, none above the one before it.
std::vector<Choice> choices_of(const tesseract::ResultIterator &it, const char *text) {
    std::vector<Choice> out{Choice{text, std::clamp(it.Confidence(tesseract::RIL_SYMBOL) / 100.0f, 0.0f, 1.0f)}};
    std::vector<Choice> others;
    tesseract::ChoiceIterator choice(it);
    do {
        const char *t = choice.GetUTF8Text();
        if (!t || !t[0]) continue;
        const Choice c{t, std::clamp(choice.Confidence() / 100.0f, 0.0f, 1.0f)};
        const auto same = [&c](const Choice &x) { return x.text == c.text; };
        if (std::none_of(out.begin(), out.end(), same) && std::none_of(others.begin(), others.end(), same))
            others.push_back(c);
    } while (choice.Next());
    std::stable_sort(others.begin(), others.end(),
                     [](const Choice &a, const Choice &b) { return a.confidence > b.confidence; });
    for (Choice &c : others) {
        c.confidence = std::min(c.confidence, out.back().confidence);
        out.push_back(std::move(c));
    }
    return out;
}

// Reads a picture (8 bpp, width bytes a row) with api in mode; false when
// Tesseract fails on it.
bool recognize(tesseract::TessBaseAPI &api, tesseract::PageSegMode mode, const uint8_t *pixels, int width, int height,
               int dpi, Reading &reading) {
    reading = Reading{};
    api.SetPageSegMode(mode);
    api.SetImage(pixels, width, height, 1, width);
    api.SetSourceResolution(dpi);
    if (api.Recognize(nullptr) != 0) return false;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return true;  // nothing found
    const auto box_of = [&](tesseract::PageIteratorLevel level) {
        int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
        it->BoundingBox(level, &left, &top, &right, &bottom);
        return Box{std::clamp(left, 0, width - 1), std::clamp(top, 0, height - 1), std::clamp(right - 1, 0, width - 1),
                   std::clamp(bottom - 1, 0, height - 1)};
    };
    do {
        if (it->Empty(tesseract::RIL_SYMBOL)) continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text || !text[0]) continue;
        Symbol s;
        s.box = box_of(tesseract::RIL_SYMBOL);
        s.choices = choices_of(*it, text.get());
        s.word_start = it->IsAtBeginningOf(tesseract::RIL_WORD) || reading.words.empty();
        if (s.word_start) {
            Word w;
            w.first = reading.symbols.size();
            w.box = box_of(tesseract::RIL_WORD);
            w.dictionary = it->WordIsFromDictionary();
            reading.words.push_back(w);
        }
        Word &w = reading.words.back();
        const uint32_t u = utf8_text::code_point(s.choices.front().text, 0);
        w.count += 1;
        w.confidence += s.choices.front().confidence;
        w.ascii = w.ascii && u < 0x80;
        w.letter = w.letter || is_letter(u);
        w.letters += is_letter(u);
        w.cjk_characters += cjk_script(u);
        reading.symbols.push_back(std::move(s));
    } while (it->Next(tesseract::RIL_SYMBOL));
    return true;
}

// Reads a picture as a line; one read as nothing is read again as a raw line
// (without Tesseract's own finding of the line's rows and words), which reads
// a short line of large bold characters that the line mode loses ("陈思远" of
// the Simplified Chinese card, a column of light grey ink on a photographed
// card: 1.6 in a hundred characters wrong on the sample pages and cards
// without it, 1.3 with it). The raw line mode for every line read worse, but
// for the columns (raw: the vertical models on a column turned a quarter) it
// reads better: on the vertical card and page and their variants 39
// characters wrong instead of 53 (a column holds one row of characters, which
// Tesseract's finding of rows and words splits).
bool read_once(tesseract::TessBaseAPI &api, const uint8_t *pixels, int width, int height, int dpi,
                  Reading &reading, bool raw = false) {
    if (!recognize(api, raw ? tesseract::PSM_RAW_LINE : tesseract::PSM_SINGLE_LINE, pixels, width, height, dpi,
                   reading))
        return false;
    if (!reading.symbols.empty() || raw) return true;
    return recognize(api, tesseract::PSM_RAW_LINE, pixels, width, height, dpi, reading);
}

// A symbol the engine is less sure of than this wants its alternatives.
constexpr float sure_symbol = 0.8f;

// A stretch of a picture cut out for a second reading: its pixels (width x
// height, the picture's height), whose column x is column x + offset of the
// picture.
struct Part {
    std::vector<uint8_t> pixels;
    int width = 0, offset = 0;
};

// The stretch of a picture (width x height) that a second reading of the words
// first .. last of reading needs: those words and, as context, the word before
// and the word after them, whole; cut in the middle of the gaps beyond those,
// with a margin of paper on either side as the picture has round the line.
// false when the stretch is most of the picture (more than three quarters of
// its width): the picture is then read again whole, as cutting it would save
// little.
bool cut_stretch(const uint8_t *pixels, int width, int height, const Reading &reading, size_t first, size_t last,
                 Part &part) {
    const std::vector<Word> &words = reading.words;
    if (words.empty() || first > last || last >= words.size()) return false;
    int from = 0, to = width - 1;
    if (first >= 2)
        from = std::min((words[first - 2].box.right + words[first - 1].box.left + 1) / 2, words[first - 1].box.left);
    if (last + 2 < words.size())
        to = std::max((words[last + 1].box.right + words[last + 2].box.left) / 2, words[last + 1].box.right);
    from = std::clamp(from, 0, width - 1);
    to = std::clamp(to, from, width - 1);
    if (4 * (to - from + 1) > 3 * width) return false;
    const int margin = std::max(height / 6, 4);
    part.width = to - from + 1 + 2 * margin;
    part.offset = from - margin;
    part.pixels.assign(size_t(part.width) * size_t(height), 255);
    for (int y = 0; y < height; ++y)
        std::copy(pixels + size_t(y) * size_t(width) + size_t(from), pixels + size_t(y) * size_t(width) + size_t(to) + 1,
                  part.pixels.begin() + long(size_t(y) * size_t(part.width) + size_t(margin)));
    return true;
}

// A reading of a part moved into the picture's columns (width wide).
void move_reading(Reading &r, int offset, int width) {
    const auto move = [&](Box &b) {
        b.left = std::clamp(b.left + offset, 0, width - 1);
        b.right = std::clamp(b.right + offset, b.left, width - 1);
    };
    for (Symbol &s : r.symbols) move(s.box);
    for (Word &w : r.words) move(w.box);
}

// Each symbol of reading takes the alternatives of the symbol of again (a
// reading with alternatives of a part of the same picture, moved into its
// columns) that lies over at least half of the narrower of the two, the one
// holding the same character first; where the two readings differ there (a
// symbol the engine is all but unsure of, read another way the second time),
// the other reading's character is an alternative too. Its own text and
// confidence stay first, each text comes once, and no alternative is surer
// than the one before it.
void take_choices(Reading &reading, const Reading &again) {
    for (Symbol &s : reading.symbols) {
        const Symbol *from = nullptr;
        for (const Symbol &t : again.symbols) {
            const int overlap = std::min(s.box.right, t.box.right) - std::max(s.box.left, t.box.left) + 1;
            const int narrower = std::min(s.box.right - s.box.left, t.box.right - t.box.left) + 1;
            if (2 * overlap < narrower) continue;
            const bool same = t.choices.front().text == s.choices.front().text;
            if (!from || same) from = &t;
            if (same) break;
        }
        if (!from) continue;
        s.choices.resize(1);
        for (const Choice &t : from->choices) {
            if (std::any_of(s.choices.begin(), s.choices.end(), [&](const Choice &c) { return c.text == t.text; }))
                continue;
            Choice c = t;
            c.confidence = std::min(c.confidence, s.choices.back().confidence);
            s.choices.push_back(std::move(c));
        }
    }
}

// Reads a picture as read_once does, without the symbols' alternatives, which
// cost a quarter of a line's time; when choices (the CJK engines: a Latin
// character's look-alikes come from the kernel's confusion groups) and a symbol
// is unsure, the words from the first to the last that hold one are read again
// with them (lstm_choice_mode 2), with a word of context on either side
// (cut_stretch), and each symbol there takes its alternatives from that
// reading (take_choices); a stretch that is most of the line is the line read
// again whole, whose reading is then kept. The top choices of the two modes
// are the same: on the sample pages and cards the second reading changed no
// character; reading only the unsure stretch again took two thirds off the time
// these second readings cost.
bool read_picture(tesseract::TessBaseAPI &api, const uint8_t *pixels, int width, int height, int dpi,
                  Reading &reading, bool choices = true, bool raw = false) {
    api.SetVariable("lstm_choice_mode", "0");
    if (!read_once(api, pixels, width, height, dpi, reading, raw)) return false;
    if (!choices) return true;
    size_t first = reading.words.size(), last = 0;
    for (size_t w = 0; w < reading.words.size(); ++w) {
        const Word &word = reading.words[w];
        const auto from = reading.symbols.begin() + long(word.first);
        if (std::any_of(from, from + long(word.count),
                        [](const Symbol &s) { return s.choices.front().confidence < sure_symbol; })) {
            first = std::min(first, w);
            last = w;
        }
    }
    if (first == reading.words.size()) return true;
    Part part;
    const bool cut = cut_stretch(pixels, width, height, reading, first, last, part);
    api.SetVariable("lstm_choice_mode", "2");
    Reading again;
    const bool ok = cut ? read_once(api, part.pixels.data(), part.width, height, dpi, again, raw)
                        : read_once(api, pixels, width, height, dpi, again, raw);
    api.SetVariable("lstm_choice_mode", "0");
    if (!ok) return true;
    if (!cut) {
        reading = std::move(again);
        return true;
    }
    move_reading(again, part.offset, width);
    take_choices(reading, again);
    return true;
}

// The mean confidence of a reading's symbols (0 for none).
double mean_confidence(const Reading &r) {
    double sum = 0;
    for (const Symbol &s : r.symbols) sum += s.choices.front().confidence;
    return r.symbols.empty() ? 0 : sum / double(r.symbols.size());
}

// What two readings hold over one stretch of a line: per reading (0 the
// base, 1 the other), the mean confidence of its symbols there, whether its
// words there are all ASCII, whether one of them holds a CJK character and
// is sure (sure_cjk), whether every one holds letters (words), how many
// letters they hold and how many of them are in dictionary words, whether one
// of those is of 3 letters or more (long_word), and whether one is of letters
// as wide as CJK characters (wide_letters()).
struct Stretch {
    double mean[2] = {0, 0};
    bool ascii[2] = {true, true};
    bool sure_cjk[2] = {false, false};
    size_t count[2] = {0, 0};
    bool words[2] = {true, true};
    size_t letters[2] = {0, 0}, dictionary_letters[2] = {0, 0};
    bool long_word[2] = {false, false};
    bool wide[2] = {false, false};
};
constexpr double sure_cjk_word = 0.95;

// base's symbols, but other's over every stretch where take says so. A stretch
// is the least run of words of the two readings whose boxes overlap one another
// along the line.
template <class Take>
std::vector<Symbol> merged(const Reading &base, const Reading &other, Take take) {
    struct Item {
        int left, right;
        const Reading *from;
        size_t word;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < base.words.size(); ++i)
        items.push_back({base.words[i].box.left, base.words[i].box.right, &base, i});
    for (size_t i = 0; i < other.words.size(); ++i)
        items.push_back({other.words[i].box.left, other.words[i].box.right, &other, i});
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.left < b.left; });
    std::vector<Symbol> out;
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        int right = items[i].right;
        for (; end < items.size() && items[end].left < right; ++end) right = std::max(right, items[end].right);
        // the stretch items[i .. end): each reading's words there, in their order
        std::vector<size_t> words[2];
        Stretch st;
        double sum[2] = {0, 0};
        for (size_t k = i; k < end; ++k) {
            const int r = items[k].from == &base ? 0 : 1;
            const Word &w = items[k].from->words[items[k].word];
            words[r].push_back(items[k].word);
            sum[r] += w.confidence;
            st.count[r] += w.count;
            st.ascii[r] = st.ascii[r] && w.ascii;
            st.sure_cjk[r] = st.sure_cjk[r] || (w.cjk_characters && w.confidence >= sure_cjk_word * double(w.count));
            st.words[r] = st.words[r] && w.letter;
            st.letters[r] += w.letters;
            st.dictionary_letters[r] += w.dictionary ? w.letters : 0;
            st.long_word[r] = st.long_word[r] || (w.dictionary && w.letters >= 3);
            st.wide[r] = st.wide[r] || wide_letters(w);
        }
        for (int r = 0; r < 2; ++r) st.mean[r] = st.count[r] ? sum[r] / double(st.count[r]) : 0;
        const bool take_other = st.count[0] > 0 && st.count[1] > 0 && take(st);
        const int r = take_other ? 1 : 0;
        const Reading &from = take_other ? other : base;
        std::sort(words[r].begin(), words[r].end());
        for (size_t w : words[r])
            out.insert(out.end(), from.symbols.begin() + long(from.words[w].first),
                       from.symbols.begin() + long(from.words[w].first + from.words[w].count));
        i = end;
    }
    return out;
}

// A CJK engine's reading (base) with a Latin engine's (other): other's stretch
// where both are ASCII and other is at least as sure (the CJK models read Latin
// text as Latin letters, but less surely and with a slip here and there), or
// where other is ASCII and base holds no sure CJK word there (a CJK model reads
// Latin capitals in a serif face as Korean syllables it is fairly sure of; the
// Latin model is as sure of its reading of Hangul, so a sure CJK word keeps its
// stretch) and either other is all but sure (0.97), surer than base by 0.04
// and base less sure than 0.9, or other's words there all hold letters, at
// least half of them in dictionary words (one of 3 letters or more; a name
// beside them is none: "SOLMARU ARCHITECTS"), none of letters as wide as CJK
// characters, and other is at least as sure (the Latin model's reading of
// Hangul or Chinese characters is no dictionary word; a short one, "A", "I",
// may be).
bool latin_stretch(const Stretch &s) {
    if (!s.ascii[1]) return false;
    if (s.ascii[0]) return s.mean[1] >= s.mean[0];
    if (s.sure_cjk[0]) return false;
    if (s.mean[0] < 0.9 && s.mean[1] >= 0.97 && s.mean[1] >= s.mean[0] + 0.04) return true;
    return s.words[1] && s.long_word[1] && 2 * s.dictionary_letters[1] >= s.letters[1] && !s.wide[1] &&
           s.mean[1] >= s.mean[0];
}

// A Latin engine's reading (base) with a CJK engine's (other): other's stretch
// where base is unsure there (below unsure, see below) and other holds a sure
// CJK word (the Latin model reads a label of Chinese characters before a
// number as letters and signs it is unsure of), or where base holds a word of
// letters as wide as CJK characters and other is not all ASCII there.
bool cjk_stretch(const Stretch &s);

// A Latin word of two letters or more that the CJK engine read, or a single
// letter it is less sure of than this, makes the Latin engine read the line
// too: the CJK models read Latin words surely and yet wrongly ("Ctosed",
// "Hittside" beside Chinese in a table: the page samples' errors fell by a
// tenth when every such word was read again).
constexpr double sure_latin = 0.9;
// A word of a line the Latin engine reads less surely than this makes the CJK
// engine read the line too.
constexpr double unsure = 0.7;

bool cjk_stretch(const Stretch &s) { return (s.mean[0] < unsure && s.sure_cjk[1]) || (s.wide[0] && !s.ascii[1]); }
// A line the Latin engine reads with a word less sure than unsure, or less
// surely than this on the whole, is read by the CJK engine too, and the surer
// reading kept.
constexpr double sure_line = 0.75;

// The least mean confidence of a reading's words (1 for none).
double least_word(const Reading &r) {
    double least = 1;
    for (const Word &w : r.words)
        if (w.count) least = std::min(least, w.confidence / double(w.count));
    return least;
}

class TesseractRecognizer : public Recognizer {
public:
    // languages: the set; cjk and latin: its CJK languages and the others (one
    // of them may be empty).
    TesseractRecognizer(std::string languages, std::string cjk, std::string latin)
        : languages_(std::move(languages)), cjk_languages_(std::move(cjk)), latin_languages_(std::move(latin)) {}

    // Starts the first engine (the CJK one when the set has CJK languages);
    // false when Tesseract cannot.
    bool start_first(const std::string &datapath) {
        return start(first_, datapath, cjk_languages_.empty() ? latin_languages_ : cjk_languages_);
    }
    // Where the first engine looked for its data.
    std::string data_folder() {
        const char *p = first_.GetDatapath();
        return p ? p : "";
    }
    // Starts the Latin engine beside a CJK one, and keeps what the vertical
    // models need to start when the first column comes; false, with error set,
    // when the Latin engine cannot start.
    bool start_others(const std::string &datapath, const std::vector<std::string> &vertical, std::string &error) {
        if (!cjk_languages_.empty() && !latin_languages_.empty()) {
            second_ = std::make_unique<tesseract::TessBaseAPI>();
            if (!start(*second_, datapath, latin_languages_)) {
                error = "Tesseract cannot start with the languages " + latin_languages_;
                return false;
            }
        }
        datapath_ = datapath;
        vertical_languages_ = joined(vertical);
        return true;
    }

    bool read_line(const LineImage &line, std::vector<Symbol> &symbols, std::string &error) override {
        symbols.clear();
        no_openmp_threads();
        if (line.width <= 0 || line.height <= 0 || line.pixels.size() != size_t(line.width) * size_t(line.height)) {
            error = "the line picture is empty or its pixels do not fill it";
            return false;
        }
        Reading reading;
        bool ok = true;
        tesseract::TessBaseAPI *cjk = cjk_languages_.empty() ? nullptr : &first_;
        tesseract::TessBaseAPI *latin = cjk ? second_.get() : &first_;
        if (line.direction == 'v') {
            if (!vertical_languages_.empty() && !down_ && !down_failed_) {
                // the vertical models start with the first column, once
                down_ = std::make_unique<tesseract::TessBaseAPI>();
                down_failed_ = !start(*down_, datapath_, vertical_languages_);
                if (down_failed_) down_.reset();
            }
            if (down_failed_) {
                error = "Tesseract cannot start with the vertical models " + vertical_languages_;
                return false;
            }
            const std::vector<uint8_t> turned = quarter_turn(line);
            ok = read_picture(down_ ? *down_ : first_, turned.data(), line.height, line.width, line.dpi, reading, true,
                              true);
            // back into the column: turned (x, y) was column (w - 1 - y, x)
            for (Symbol &s : reading.symbols) {
                const Box b = s.box;
                s.box = Box{line.width - 1 - b.bottom, b.left, line.width - 1 - b.top, b.right};
            }
        } else if (line.latin && latin) {
            ok = read_picture(*latin, line.pixels.data(), line.width, line.height, line.dpi, reading, !cjk);
            const bool wide = std::any_of(reading.words.begin(), reading.words.end(), wide_letters);
            if (ok && cjk && (wide || mean_confidence(reading) < sure_line || least_word(reading) < unsure)) {
                Reading other;
                if (read_picture(*cjk, line.pixels.data(), line.width, line.height, line.dpi, other)) {
                    // a line with wide letters keeps its sure Latin words
                    if (!wide && mean_confidence(other) > mean_confidence(reading))
                        reading = std::move(other);
                    else
                        reading.symbols = merged(reading, other, cjk_stretch);
                }
            }
        } else {
            ok = read_picture(cjk ? *cjk : *latin, line.pixels.data(), line.width, line.height, line.dpi, reading);
            const auto doubtful = [](const Word &w) {
                return (w.ascii && w.letter && (w.count >= 2 || w.confidence < sure_latin * double(w.count))) ||
                       (w.cjk_characters && w.confidence < sure_cjk_word * double(w.count));
            };
            const bool no_cjk = std::none_of(reading.words.begin(), reading.words.end(),
                                             [](const Word &w) { return w.cjk_characters > 0; });
            if (ok && cjk && latin && !reading.words.empty() &&
                (no_cjk || std::any_of(reading.words.begin(), reading.words.end(), doubtful))) {
                // the Latin engine reads the stretch from the first to the last
                // word that is not a sure CJK one, with a word of context on
                // either side: a sure CJK word keeps its stretch (latin_stretch)
                size_t first = reading.words.size(), last = 0;
                for (size_t w = 0; w < reading.words.size(); ++w) {
                    const Word &word = reading.words[w];
                    if (word.cjk_characters && word.confidence >= sure_cjk_word * double(word.count)) continue;
                    first = std::min(first, w);
                    last = w;
                }
                Reading second;
                Part part;
                if (cut_stretch(line.pixels.data(), line.width, line.height, reading, first, last, part)) {
                    if (read_picture(*latin, part.pixels.data(), part.width, line.height, line.dpi, second, false)) {
                        move_reading(second, part.offset, line.width);
                        reading.symbols = merged(reading, second, latin_stretch);
                    }
                } else if (read_picture(*latin, line.pixels.data(), line.width, line.height, line.dpi, second, false)) {
                    reading.symbols = merged(reading, second, latin_stretch);
                }
            }
        }
        if (!ok) {
            error = "Tesseract failed on the line";
            return false;
        }
        symbols = std::move(reading.symbols);
        return true;
    }

    std::string describe() const override {
        return std::string("tesseract ") + tesseract::TessBaseAPI::Version() + " " + languages_;
    }

private:
    std::string languages_, cjk_languages_, latin_languages_;
    // the vertical models, started with the first column (down_ null before,
    // and for good when they could not start)
    std::string datapath_, vertical_languages_;
    bool down_failed_ = false;
    tesseract::TessBaseAPI first_;
    std::unique_ptr<tesseract::TessBaseAPI> second_, down_;
};

}  // namespace

bool have_tesseract() { return true; }

std::unique_ptr<Recognizer> make_tesseract(const std::string &languages, const std::string &datapath,
                                           std::string &error, std::string *package) {
    if (package) package->clear();
    static const bool prepared = (prepare_process(), true);
    (void)prepared;
    const std::vector<std::string> wanted = split_languages(languages);
    if (wanted.empty()) {
        error = "no Tesseract language given";
        return nullptr;
    }
    std::vector<std::string> cjk, vertical;
    for (const std::string &l : wanted)
        if (is_cjk_language(l)) {
            cjk.push_back(l);
            vertical.push_back(l + "_vert");
        }
    std::vector<std::string> latin;
    for (const std::string &l : wanted)
        if (!is_cjk_language(l)) latin.push_back(l);
    auto r = std::make_unique<TesseractRecognizer>(joined(wanted), joined(cjk), joined(latin));
    // the first engine starts first: started or not, it knows where Tesseract
    // looks for its data, and what is missing there is named
    const bool started = r->start_first(datapath);
    std::string folder = r->data_folder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const auto installed = [&folder](const std::string &l) { return readable_file(folder + l + ".traineddata"); };
    std::vector<std::string> missing;
    for (const std::string &l : wanted)
        if (!installed(l)) missing.push_back(l);
    if (!missing.empty()) {
        error = "Tesseract has no data for the language" + std::string(missing.size() > 1 ? "s " : " ") +
                joined(missing) + " (looked in " + folder + ")";
        if (package) {
            *package = "tesseract-ocr-" + missing.front();
            std::replace(package->begin(), package->end(), '_', '-');
        }
        return nullptr;
    }
    if (!started) {
        error = "Tesseract cannot start with the languages " + joined(wanted);
        return nullptr;
    }
    vertical.erase(std::remove_if(vertical.begin(), vertical.end(), [&](const std::string &l) { return !installed(l); }),
                   vertical.end());
    if (!r->start_others(datapath, vertical, error)) return nullptr;
    return r;
}

#else  // a build without Tesseract

bool have_tesseract() { return false; }

std::unique_ptr<Recognizer> make_tesseract(const std::string &, const std::string &, std::string &error,
                                           std::string *package) {
    if (package) package->clear();
    error = "this build of ocrpage has no recogniser (built without Tesseract)";
    return nullptr;
}

#endif

}  // namespace page_flow
