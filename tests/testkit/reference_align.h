// reference_align.h - the byte map of one string onto another, done the plain way:
// every chunk visits all of its non-decreasing assignments one after another and
// keeps the first of the lowest cost. It is slow on purpose (the visits grow with
// the fifth power of the length of t) and written apart from the library's own
// code, so that the differential tests and the benchmark have a peer to hold the
// fast aligner against. A word-list matcher over it serves the benchmark.
#ifndef OCRK_TESTS_REFERENCE_ALIGN_H
#define OCRK_TESTS_REFERENCE_ALIGN_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ocrk_ref {

class ReferenceAligner {
public:
    explicit ReferenceAligner(bool pattern_mode) : pattern_(pattern_mode) {}

    // Same contract as match_two_string: 0 and strlen(s) entries, or -1.
    int align(const char *s, const char *t, int16_t *out) {
        if (!s || !t || !out) return -1;
        int ls = 0, lt = 0;
        while (ls <= 128 && s[ls]) ++ls;
        while (lt <= 128 && t[lt]) ++lt;
        if (ls > 128 || lt > 128) return -1;
        s_ = reinterpret_cast<const unsigned char *>(s);
        t_ = reinterpret_cast<const unsigned char *>(t);
        m_ = lt;
        for (int j = 0; j < 128; ++j) used_[j] = false;
        count_ = 0;
        base_ = 0;
        visits_ = 0;

        // A lead byte at the very end, reading s character by character, has no
        // trail: it counts as one byte in the chunking and is never aligned.
        int lone = -1;
        for (int i = 0; i < ls;) {
            if ((s_[i] & 0x80) && i + 1 == ls) lone = i;
            i += (s_[i] & 0x80) ? 2 : 1;
        }

        int r = ls;
        while (r > 0) {
            int n;
            if (r < 4) {
                n = r;
            } else {
                n = 0;
                while (n < 4) n += (s_[base_ + n] & 0x80) && base_ + n != lone ? 2 : 1;
            }
            int aligned = (lone >= base_ && lone < base_ + n) ? n - 1 : n;
            align_chunk(aligned);
            if (aligned < n) map_[count_++] = -1;
            base_ += n;
            r -= n;
        }
        resolve_crossings(ls);
        for (int i = 0; i < ls; ++i) out[i] = static_cast<int16_t>(map_[i]);
        return 0;
    }

    // Number of assignments the last align() evaluated.
    long long visits() const { return visits_; }

private:
    // The class of each ASCII byte, from the lists of class members.
    struct ClassTable {
        int of[128] = {};
        ClassTable() {
            static const struct { int cls; const char *chars; } classes[] = {
                {1, "0Oo"},  {2, "1Il|"},  {3, "Cc"},   {4, "Pp"},  {5, "Vv"},  {6, "Ww"},
                {7, "Xx"},   {11, "2Zz"},  {12, "5Ss"}, {13, ",."}, {21, "7?"}, {22, ":;"},
                {23, "hn"},  {31, "89gq"}, {32, "frt"}, {33, "6G"}, {34, "Kk"},
            };
            for (const auto &k : classes)
                for (const char *p = k.chars; *p; ++p) of[static_cast<unsigned char>(*p)] = k.cls;
        }
    };
    static int look_alike_class(unsigned char c) {
        static const ClassTable table;
        return c < 0x80 ? table.of[c] : 0;
    }
    static int class_weight(int cls) {
        if (cls % 10 == 0) return 8;
        if (cls < 10) return 0;
        if (cls < 20) return 1;
        if (cls < 30) return 4;
        return 7;
    }

    int char_cost(unsigned char a, unsigned char b) const {
        if (a == b) return 0;
        if (pattern_) {
            if (b == 'A' && a >= 'A' && a <= 'Z') return 0;
            if (b == 'a' && a >= 'a' && a <= 'z') return 0;
            if (b == 'n' && a >= '0' && a <= '9') return 0;
            if (b == 0xA4 && (a & 0x80)) return 0;
        }
        int ca = look_alike_class(a);
        if (ca != 0 && ca == look_alike_class(b)) return class_weight(ca);
        return 8;
    }
    int double_byte_cost(unsigned char a1, unsigned char a2, unsigned char b1,
                         unsigned char b2) const {
        if (a1 == b1 && a2 == b2) return 0;
        if (pattern_ && b1 == 0xA4 && b2 == 0xA4 && (a1 & 0x80)) return 0;
        return 16;
    }

    // The cost of the trial positions P for the n bytes of the chunk at base_.
    int alignment_cost(int n) const {
        const unsigned char *c = s_ + base_;
        int cost = 0, prev = -1, i = 0;
        while (i < n) {
            if (P_[i] == prev) {
                cost += 8;
                ++i;
                continue;
            }
            if (!(c[i] & 0x80) || i == n - 1)  // no trail inside the chunk: one byte
                cost += char_cost(c[i], t_[P_[i]]);
            else
                cost += double_byte_cost(c[i], c[i + 1], t_[P_[i]], t_[P_[i + 1]]);
            if (used_[P_[i]]) cost += 8;
            cost += 2 * std::abs(base_ + i - P_[i]);
            prev = P_[i];
            i += (c[i] & 0x80) ? 2 : 1;
        }
        return cost;
    }

    void align_chunk(int n) {
        if (m_ == 0) {
            for (int i = 0; i < n; ++i) map_[count_++] = -1;
            return;
        }
        if (n == 0) return;
        int best = 32767;
        for (int i = 0; i < n; ++i) P_[i] = 0;
        for (;;) {
            ++visits_;
            int cost = alignment_cost(n);
            if (cost < best) {
                best = cost;
                for (int i = 0; i < n; ++i) B_[i] = P_[i];
            }
            int j = 0;
            while (j < n - 1 && P_[j] >= P_[j + 1]) ++j;
            if (j < n - 1) {
                ++P_[j];
                for (int k = 0; k < j; ++k) P_[k] = 0;
            } else {
                for (int k = 0; k < n - 1; ++k) P_[k] = 0;
                if (++P_[n - 1] > m_ - 1) break;
            }
        }
        emit_chunk_map(n);
    }

    void emit_chunk_map(int n) {
        const unsigned char *c = s_ + base_;
        int first = count_;
        bool taken = false;
        int i = 0;
        while (i < n - 1 && B_[i + 1] == B_[i]) {
            bool hit = char_cost(c[i], t_[B_[i]]) < 8;
            map_[count_++] = hit ? B_[i] : -1;
            ++i;
            if (hit) {
                taken = true;
                break;
            }
        }
        map_[count_++] = (char_cost(c[i], t_[B_[i]]) < 8 && !taken) ? B_[i] : -1;
        int ref = B_[i];
        for (int k = i + 1; k < n; ++k) {
            map_[count_++] = B_[k] == ref ? -1 : B_[k];
            ref = B_[k];
        }
        for (int e = first; e < count_; ++e)
            if (map_[e] != -1) used_[map_[e]] = true;
    }

    void resolve_crossings(int L) {
        int inverse[128];
        for (int j = 0; j < L; ++j) inverse[j] = -1;
        for (int i = 0; i < L; ++i)
            if (map_[i] != -1 && map_[i] < L) inverse[map_[i]] = i;
        // The first pair has nothing to cross.
        int rs = -1, rt = -1;
        for (int j = 0; j < L; ++j) {
            int i = inverse[j];
            if (i == -1) continue;
            if (rs != -1 && i < rs) {
                if (std::abs(i - j) > std::abs(rs - rt))
                    map_[i] = -1;
                else
                    map_[rs] = -1;
            }
            rs = i;
            rt = j;
        }
    }

    bool pattern_;
    const unsigned char *s_ = nullptr, *t_ = nullptr;
    int m_ = 0;
    bool used_[128] = {};
    int map_[128] = {};
    int count_ = 0, base_ = 0;
    int P_[5] = {}, B_[5] = {};
    long long visits_ = 0;
};

// The word-list matcher over the reference aligner: the index of the best word
// (and s replaced by it), or -1; out gets the winning map.
inline int reference_match_wordlist(char *s, const char *list, int16_t count, int16_t *out) {
    if (!s || !list || !out || count <= 0) return -1;
    ReferenceAligner aligner(false);
    int best = 0, result = -1;
    const char *best_word = nullptr;
    int16_t map[128];
    const char *w = list;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            w += std::strlen(w);
            while (*w == 0) ++w;
        }
        for (int16_t &e : map) e = -1;
        if (aligner.align(s, w, map) != 0) continue;
        int ls = static_cast<int>(std::strlen(s));
        int score = (ls > 0 && map[0] != -1) ? 1 : 0;
        for (int i = 0; i < ls; ++i) score += map[i] != -1;
        if (score > best) {
            best = score;
            result = k;
            best_word = w;
            std::memcpy(out, map, sizeof map);
        }
    }
    if (best_word) std::memmove(s, best_word, std::strlen(best_word) + 1);
    return result;
}

}  // namespace ocrk_ref

#endif
