// fields.h - what each line of a card or page is (a name, a title, a company,
// an address, a telephone, mobile or fax number, a mail address, a web address,
// or other text) and the fields a card reader wants from the lines: from the
// line's label words, its shape, its size class and its place, with the label
// words corrected against word lists (the kernel's match_wordlist) and numbers,
// postcodes, mail and web addresses against field patterns (match_FLE), in the
// bytes of the page's code set.
#ifndef OCRK_APPS_FIELDS_H
#define OCRK_APPS_FIELDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "ocrkernel/record_types.h"

namespace page_fields {

enum class Kind { other, name, title, company, address, phone, mobile, fax, email, url };

// The one mapping of the kinds to what the records carry: the name used in the
// JSON ("name" .. "url", "other"), the line's fid, and the field type whose
// field identifier word (OCR_GetFid4VEX5) goes into the line's fid4vex5 and
// whose tag (OCR_GetTag4VEX5) into each of its characters' fid_tag. The body
// fields (address, phone, mobile, fax, mail) have the fids 3, 4, 6, 7 and 8,
// the lines RecordRelativeSizeOfField measures the page's dominant size on.
struct KindInfo {
    Kind kind;
    const char *name;
    int32_t fid;
    uint32_t field_type;
};
const KindInfo &info(Kind k);
// Every kind, other first.
const std::vector<KindInfo> &kinds();

// One line of the page as the field rules see it.
struct Line {
    // in: each character as UTF-8 (one code point), a blank as " ", in reading
    // order; read_fields may replace characters by their corrections, one for
    // one, so the count stays (a blank in place of a character that is none: a
    // speck read as one)
    std::vector<std::string> chars;
    ocr_rect box{};         // the line's box on the page
    char direction = 'h';   // 'h' across, 'v' down
    int char_size = 0;      // the line's character size, pixels
    int size_class = 0;     // the line's rel_size (RecordRelativeSizeOfField), 0..5
    // out: the line's kind, and each character's (a label word takes the kind of
    // the field it names; a line holding two fields, "TEL ... FAX ...", has the
    // kind of its first)
    Kind kind = Kind::other;
    std::vector<Kind> char_kinds;
};

// The fields of a card; an empty string or list is a field not found.
struct Fields {
    std::string name, title, company, address;
    std::vector<std::string> phone, mobile, fax, email, url;
};

// The label words of the five languages and the place names of four, from the
// files of a folder (data/wordlists/ in the source tree, installed beside the
// code tables).
class WordLists {
public:
    // true when every file was read; false, with error set (the file and line),
    // when a file is missing or not what is described in the folder's README
    bool load(const std::string &folder, std::string &error);
    struct Word {
        Kind kind;
        std::string text;  // UTF-8
    };
    const std::vector<Word> &words() const { return words_; }
    // A place name: every spelling of every administrative division of the
    // places files, alone and written after each spelling of the division it
    // lies in ("新北市", "板橋區", "新北市板橋區"); top says whether it starts with
    // a division that lies in none of the files' others.
    struct Place {
        std::string text;  // UTF-8
        bool top;
        size_t parent = 0;  // characters of the place it lies in written before it
    };
    const std::vector<Place> &places() const { return places_; }

private:
    std::vector<Word> words_;
    std::vector<Place> places_;
};

// Gives every line and character its kind, corrects the label words and the
// values of the lines in place, and collects the fields. lines are in reading
// order; codeset is the page's (CODE_BIG5 .. CODE_ENGLISH): the kernel's matchers
// work on its bytes. The code parameters are left as they were found.
void read_fields(std::vector<Line> &lines, int codeset, const WordLists &lists, Fields &fields);

// The fields as one JSON object: name, title, company and address strings;
// phone, mobile, fax, email and url lists; a field not found is left out.
std::string json(const Fields &fields);

// The card as one vCard 4.0 (RFC 6350): BEGIN, VERSION, FN, N, ORG, TITLE, TEL
// (TYPE=work, cell or fax), EMAIL, URL, ADR, END; UTF-8, every line ending in
// CR LF, folded at 75 octets without cutting a character. A card without a name
// gets FN from its company, else an empty FN (FN is required).
std::string vcard(const Fields &fields);

}  // namespace page_fields

#endif
