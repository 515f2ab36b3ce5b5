// code_map.h - the characters of one code set both ways: a Unicode unit to its
// code in the set, and a code to its unit. The reader gives a recognised
// character its class index through its code, and the field rules give the
// kernel's matchers each character as its code's bytes, so both take the codes
// from here. A map is made once per code set and process, from the code set's
// own table (the kernel's OCR_MultiByteToWideChar) read backwards.
#ifndef OCRK_APPS_CODE_MAP_H
#define OCRK_APPS_CODE_MAP_H

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace code_map {

// The code page of a code set (CODE_BIG5 950, CODE_GB 936, CODE_SJIS 932,
// CODE_KSC 949, any other 1252).
uint32_t code_page_of(int codeset);

// The kernel's code parameters as found, put back at the end of a scope.
class CodeParameterScope {
public:
    CodeParameterScope();
    ~CodeParameterScope();
    CodeParameterScope(const CodeParameterScope &) = delete;
    CodeParameterScope &operator=(const CodeParameterScope &) = delete;

private:
    uint8_t display_ = 0, index_ = 0;
};

class CodeMap {
public:
    // The map of codeset: every single byte from 0x20 to 0xff (but 0x7f and the
    // set's lead bytes) and every lead and trail byte pair (trail 0x40..0xfe but
    // 0x7f) through OCR_MultiByteToWideChar. A unit that several codes give goes
    // to the first of them, but on a BIG5 or GB page to the one the kernel's code
    // front ends give for it when they give one of them (十 is A451 in BIG5, not
    // the A2CC of the symbol rows). The code parameters are (codeset, codeset)
    // while it is made and as they were found afterwards.
    explicit CodeMap(int codeset);

    int codeset() const { return codeset_; }

    // The code of a unit; 0 when the set has none (a unit the table gives for no
    // code, U+FFFD, and a "?" that stands for a code without a character are
    // none).
    uint16_t code(char32_t unit) const {
        const auto it = codes_.find(unit);
        return it == codes_.end() ? 0 : it->second;
    }

    // The unit of a code (a single byte below 0x100, else lead byte * 256 +
    // trail byte) as OCR_MultiByteToWideChar gives it, 0 when it gives none; a
    // code the map was not made of is asked of the kernel, which then must
    // have the map's code set as its index code set.
    uint16_t unit(uint16_t code) const;

private:
    int codeset_;
    std::unordered_map<char32_t, uint16_t> codes_;
    std::vector<uint16_t> units_;  // by code
    std::vector<bool> known_;      // by code: units_ holds the kernel's answer
};

// The map of a code set, made on its first use in the process and kept to the
// end. The code-table folder must be set before. Like the kernel's code
// parameters it serves one thread at a time.
const CodeMap &of(int codeset);

}  // namespace code_map

#endif
