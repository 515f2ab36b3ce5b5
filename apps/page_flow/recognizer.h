// recognizer.h - the one small interface behind which a line recogniser reads
// the picture of one text line: each symbol it finds, with its box and its
// alternatives, best first, each with a confidence.
//
// Two implementations: Tesseract's LSTM engine through its C++ API
// (tesseract_recognizer.cpp, built when the build finds libtesseract), and a
// fake that answers from a list of known characters on the page
// (fake_recognizer.cpp), for deterministic tests of everything after the
// recogniser. line_image.h cuts the picture of a line from a page.
#ifndef OCRK_APPS_RECOGNIZER_H
#define OCRK_APPS_RECOGNIZER_H

#include <memory>
#include <string>
#include <vector>

#include "page_flow.h"

namespace page_flow {

// The picture of one line, as the recogniser is given it: grey, one byte a
// pixel, 0 black and 255 white (a binary page gives 0 for ink and 255 for
// paper), rows of width bytes. Pixel (0, 0) lies at (left, top) of the page the
// flow worked on (the straightened page), and scale picture pixels stand for
// one pixel of the page (a large line is scaled down, which the recogniser reads
// better); the line's own box lies inside with a margin round it.
struct LineImage {
    int width = 0, height = 0;
    int left = 0, top = 0;
    double scale = 1;
    int dpi = 300;
    char direction = 'h';  // 'h' a line across, 'v' a column read downwards
    // The line's cells look like Latin letters and digits (none as wide and as
    // tall as the line is thick, as a Chinese character, a kana or a Hangul
    // syllable is): a recogniser with a Latin model may read it with that alone.
    bool latin = false;
    std::vector<uint8_t> pixels;
    // a box of the picture as a box of the page
    Box to_page(const Box &b) const {
        return Box{left + int(b.left / scale), top + int(b.top / scale), left + int((b.right + 1) / scale) - 1,
                   top + int((b.bottom + 1) / scale) - 1};
    }
};

// One alternative for a symbol: the character (UTF-8, one code point) and the
// recogniser's confidence in it, 0 (none) to 1 (sure).
struct Choice {
    std::string text;
    float confidence = 0;
};

// One symbol of a line, in reading order: its box in the picture's coordinates
// (inclusive bounds), its alternatives (best first, at least one), and whether a
// new word starts with it (the recogniser saw a space before it).
struct Symbol {
    Box box{};
    std::vector<Choice> choices;
    bool word_start = false;
};

class Recognizer {
public:
    virtual ~Recognizer() = default;
    // Reads one line. false, with error set, when the recogniser fails on it (the
    // line then keeps no text); an empty symbol list is a line read as nothing.
    virtual bool read_line(const LineImage &line, std::vector<Symbol> &symbols, std::string &error) = 0;
    // What reads: "tesseract 5.3.0 chi_tra+eng", "fake".
    virtual std::string describe() const = 0;
};

// The Tesseract languages for a code set: big5 chi_tra+eng, gb chi_sim+eng, sjis
// jpn+eng, ksc kor+eng, english eng.
std::string default_languages(int codeset);

// Whether this build has the Tesseract recogniser.
bool have_tesseract();

// Tesseract's LSTM engine for languages ("chi_tra+eng"), initialised once: an
// engine of the CJK languages and one of the others; a line goes to the one its
// script wants (LineImage::latin), and a Latin word the CJK engine is unsure of
// is read again by the other. The vertical models (jpn_vert, chi_tra_vert,
// chi_sim_vert) start with the first column when installed; else a column is
// turned a quarter and read across. Tesseract's OpenMP threads are switched off
// in the thread that makes the engine and in every thread that reads with it
// (a batch runs processes). Null, with error set, when it cannot be had: error
// then names what is missing; *package (when given) is set to the Debian package that
// would install a missing language's data ("tesseract-ocr-chi-tra"), empty when
// the language data is not what is missing. datapath: the tessdata folder,
// empty for Tesseract's own default (TESSDATA_PREFIX or the installed one).
std::unique_ptr<Recognizer> make_tesseract(const std::string &languages, const std::string &datapath,
                                           std::string &error, std::string *package = nullptr);

// The fake: knows characters of the page (page coordinates, as the flow works on
// it) and answers for a line picture the known characters whose box centre lies
// inside the picture, in reading order (left to right; top to bottom for 'v'),
// each with its choices; word_start as given. A known character whose text is
// empty makes read_line fail for a picture that holds it.
struct KnownChar {
    Box box{};
    std::vector<Choice> choices;
    bool word_start = false;
};
std::unique_ptr<Recognizer> make_fake(std::vector<KnownChar> known);

}  // namespace page_flow

#endif
