// fake_recognizer.cpp - the recogniser that answers from known characters of
// the page (see recognizer.h): the tests of everything after the recogniser
// know what it will say.
#include <algorithm>
#include <cmath>

#include "recognizer.h"

namespace page_flow {

namespace {

// Never looks at pixels: a read picks the known characters whose centre falls in the picture's
// part of the page, orders them along the writing direction and returns their choices with boxes
// turned into picture pixels.
class FakeRecognizer : public Recognizer {
public:
    explicit FakeRecognizer(std::vector<KnownChar> known) : known_(std::move(known)) {}

    bool read_line(const LineImage &line, std::vector<Symbol> &symbols, std::string &error) override {
        symbols.clear();
        // the part of the page the picture covers
        const double right = line.left + line.width / line.scale, bottom = line.top + line.height / line.scale;
        std::vector<const KnownChar *> in;
        for (const KnownChar &k : known_) {
            // Boxes include their last pixel, hence the + 1: left 10 and right 19 give the centre
            // 15.
            const double x = (k.box.left + k.box.right + 1) / 2.0, y = (k.box.top + k.box.bottom + 1) / 2.0;
            // The far edges are exclusive, so a centre on the border of two adjoining pictures is
            // read in one of them only.
            if (x >= line.left && x < right && y >= line.top && y < bottom) in.push_back(&k);
        }
        const bool down = line.direction == 'v';
        // The sum of both edges is twice the centre, which orders without rounding; equal centres
        // keep the order of known_.
        std::stable_sort(in.begin(), in.end(), [down](const KnownChar *a, const KnownChar *b) {
            const int a_along = down ? a->box.top + a->box.bottom : a->box.left + a->box.right;
            const int b_along = down ? b->box.top + b->box.bottom : b->box.left + b->box.right;
            return a_along < b_along;
        });
        for (const KnownChar *k : in) {
            // An empty first choice asks for a failure; symbols already gathered are dropped, so a
            // failed read returns none.
            if (k->choices.empty() || k->choices.front().text.empty()) {
                symbols.clear();
                error = "the fake recogniser was told to fail on the character at (" + std::to_string(k->box.left) +
                        ", " + std::to_string(k->box.top) + ")";
                return false;
            }
            Symbol s;
            s.box = to_picture(line, k->box);
            s.choices = k->choices;
            s.word_start = k->word_start;
            symbols.push_back(std::move(s));
        }
        // A picture holding no known character is a success with no symbols.
        return true;
    }

    std::string describe() const override { return "fake"; }

private:
    // a box of the page as a box of the picture, kept inside it
    static Box to_picture(const LineImage &line, const Box &b) {
        const auto at = [&line](int page, int origin, int size) {
            return std::clamp(int(std::floor((page - origin) * line.scale)), 0, size - 1);
        };
        // The exclusive edge is scaled and rounded up, then made inclusive: at scale 2 and origin
        // 10, page pixels 12..14 become 4..9. The clamp needs a size of at least 1.
        const auto end = [&line](int page, int origin, int size) {
            return std::clamp(int(std::ceil((page + 1 - origin) * line.scale)) - 1, 0, size - 1);
        };
        return Box{at(b.left, line.left, line.width), at(b.top, line.top, line.height),
                   end(b.right, line.left, line.width), end(b.bottom, line.top, line.height)};
    }

    std::vector<KnownChar> known_;
};

}  // namespace

std::unique_ptr<Recognizer> make_fake(std::vector<KnownChar> known) {
    return std::make_unique<FakeRecognizer>(std::move(known));
}

}  // namespace page_flow
