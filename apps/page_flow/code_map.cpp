// code_map.cpp - the characters of a code set both ways (code_map.h).
//
// The code-table files convert only towards Unicode, and the code front ends
// give no Shift-JIS or KSC code from Unicode, so the map is the set's table read
// backwards: every code the set can hold goes through OCR_MultiByteToWideChar
// once, and its unit remembers it. A few units are written by two codes (BIG5
// has 十 and 卅 in its symbol rows too); where the front ends know the unit, as
// they do on BIG5 and GB pages, their code is the one the class indexes were
// made for.
#include "code_map.h"

#include <map>
#include <memory>

#include "ocrkernel/codecvt.h"

namespace code_map {

CodeParameterScope::CodeParameterScope() { GetCodeParameter(&display_, &index_); }
CodeParameterScope::~CodeParameterScope() { SetCodeParameter(display_, index_); }

namespace {

// The unit of a code through the kernel; 0 for none.
uint16_t ask_unit(int codeset, uint16_t code) {
    char mb[2];
    int n = 0;
    if (code > 0xff) mb[n++] = char(code >> 8);
    mb[n++] = char(code & 0xff);
    uint16_t wide[4] = {0, 0, 0, 0};
    if (OCR_MultiByteToWideChar(code_page_of(codeset), 0, mb, n, wide, 4) < 1) return 0;
    return wide[0];
}

// The code the front ends give a unit on a BIG5 or GB page; 0 for none. The
// code parameters are (codeset, codeset) afterwards.
uint16_t front_end_code(int codeset, uint16_t unit) {
    SetCodeParameter(CODE_UNICODE, codeset);
    const int32_t index = Code_to_index_for_train(unit);
    SetCodeParameter(codeset, codeset);
    if (index == 0) return 0;
    const uint16_t code = Index_to_code(index);
    return code >= 0x8000 ? code : 0;  // a unit outside the set comes back as "?"
}

}  // namespace

uint32_t code_page_of(int codeset) {
    switch (codeset) {
    case CODE_BIG5: return 950;
    case CODE_GB: return 936;
    case CODE_SJIS: return 932;
    case CODE_KSC: return 949;
    default: return 1252;
    }
}

CodeMap::CodeMap(int codeset) : codeset_(codeset), units_(0x10000, 0), known_(0x10000, false) {
    CodeParameterScope keep;
    SetCodeParameter(codeset, codeset);
    std::vector<char32_t> twice;  // units that more than one code gives
    auto add = [&](uint16_t code) {
        const uint16_t unit = ask_unit(codeset, code);
        units_[code] = unit;
        known_[code] = true;
        if (unit == 0 || unit == 0xfffd || (unit == '?' && code != '?')) return;
        if (!codes_.emplace(unit, code).second) twice.push_back(unit);
    };
    const bool single = codeset != CODE_BIG5 && codeset != CODE_GB && codeset != CODE_SJIS && codeset != CODE_KSC;
    for (unsigned b = 0x20; b <= 0xff; ++b) {
        if (!single && CChHigh(int32_t(b)) == 1) continue;
        if (b == 0x7f) continue;
        add(uint16_t(b));
    }
    if (!single)
        for (unsigned lead = 0x81; lead <= 0xfe; ++lead)
            for (unsigned trail = 0x40; trail <= 0xfe && CChHigh(int32_t(lead)) == 1; ++trail)
                if (trail != 0x7f) add(uint16_t(lead << 8 | trail));
    if (codeset == CODE_BIG5 || codeset == CODE_GB)
        for (char32_t unit : twice) {
            const uint16_t code = front_end_code(codeset, uint16_t(unit));
            if (code && known_[code] && units_[code] == unit) codes_[unit] = code;
        }
}

uint16_t CodeMap::unit(uint16_t code) const { return known_[code] ? units_[code] : ask_unit(codeset_, code); }

const CodeMap &of(int codeset) {
    static std::map<int, std::unique_ptr<CodeMap>> maps;
    std::unique_ptr<CodeMap> &m = maps[codeset];
    if (!m) m.reset(new CodeMap(codeset));
    return *m;
}

}  // namespace code_map
