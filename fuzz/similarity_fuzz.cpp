// similarity_fuzz.cpp - arbitrary strings and record tables through
// str_similarity and most_similar_str_in_db, held against the plain table of the
// longest common subsequence.
//
// Input: one byte choosing the function (bit 1: the heap fails at the first
// block), then for the similarity two strings, for the table search the query,
// one byte each of record size, first and last record and offset (an offset byte
// from 0xF0 on is negative), and the table's bytes. Strings are cut to 700
// bytes, which is past the 256 bytes the bit vectors keep without the heap.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "ocrkernel/strmatch.h"
#include "reference_similarity.h"

namespace {

constexpr size_t longest = 700;
constexpr size_t heap_free_length = 256; // longer patterns take a heap block

void check_similarity(const std::string &a, const std::string &b, bool heap_fails) {
    fuzz::ExactString ea(a), eb(b);
    if (heap_fails) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
    const int32_t got = str_similarity(ea.p, eb.p);
    corral_fault_disarm_all();
    if (heap_fails && std::min(a.size(), b.size()) > heap_free_length) {
        FUZZ_CHECK(got == -1);
        return;
    }
    FUZZ_CHECK(got == ocrk_ref::reference_similarity(ea.p, eb.p));
    FUZZ_CHECK(got >= 0 && got <= 100);
    FUZZ_CHECK(str_similarity(eb.p, ea.p) == got);
}

void check_table(const std::string &query, int size, int first, int last, int offset, std::string table,
                 bool heap_fails) {
    // every record string ends inside the table
    const long need = static_cast<long>(std::max(first, last)) * std::max(size, 0) + std::max(offset, 0) + 1;
    if (static_cast<long>(table.size()) < need) table.resize(static_cast<size_t>(need), '\0');
    table += '\0';
    fuzz::ExactString eq(query), et(table);
    int32_t best = -7;
    if (heap_fails) corral_fault_arm(CORRAL_FAULT_HEAP, 1, 1);
    const int got = most_similar_str_in_db(eq.p, et.p, size, first, last, offset, &best);
    corral_fault_disarm_all();
    int ref_best = -7;
    const int ref = ocrk_ref::reference_most_similar(eq.p, et.p, size, first, last, offset, &ref_best);
    if (heap_fails && ref != -1 && query.size() > heap_free_length) {
        FUZZ_CHECK(got == -1);
        FUZZ_CHECK(best == -7);
        return;
    }
    FUZZ_CHECK(got == ref);
    FUZZ_CHECK(best == ref_best);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.u8();
    const bool heap_fails = choice & 2;
    const fuzz::Live before = fuzz::Live::now();
    if (choice & 1) {
        const std::string query = in.until_zero().substr(0, longest);
        const int rec_size = in.u8() % 65;
        const int first = in.u8() % 41;
        const int last = in.u8() % 41;
        const int off = in.u8();
        const int offset = off >= 0xF0 ? off - 0x100 : off % 64;
        check_table(query, rec_size, first, last, offset, in.rest().substr(0, 4096), heap_fails);
    } else {
        const std::string a = in.until_zero().substr(0, longest);
        const std::string b = in.until_zero().substr(0, longest);
        check_similarity(a, b, heap_fails);
    }
    FUZZ_CHECK(fuzz::Live::now() == before);
    return 0;
}
