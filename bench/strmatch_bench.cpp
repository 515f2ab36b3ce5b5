// strmatch_bench: the string matcher against its plain peers, in one run.
//   match_two_string, |s| = |t| = 16, 32, 64, 128, against the exhaustive
//     reference aligner (which visits every assignment of every chunk; run only
//     up to 64, where one call still ends within seconds);
//   match_wordlist of a 12-byte string against a 5,000-word list, against the
//     same loop over the reference aligner;
//   str_similarity on 100,000 pairs of 8 to 40 byte strings, and
//     most_similar_str_in_db of a query over 100,000 records of the same
//     lengths, against the plain table of the longest common subsequence.
// After the usual table it prints each pair's ratio, peer time over ours.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reference_align.h"
#include "reference_similarity.h"
#include "ocrkernel/strmatch.h"
#include "ratio_reporter.h"

namespace {

const char card_chars[] = "0123456789OolI1SsZz-()+@. abcdefghijkmnprtuwxyABCDEFGHKMNPRTW";

std::string card_text(std::mt19937 &rng, int length) {
    std::string s;
    while (static_cast<int>(s.size()) < length) s += card_chars[rng() % (sizeof card_chars - 1)];
    return s;
}

// t as s with about one byte in six replaced by another card character.
std::string damaged(std::mt19937 &rng, std::string s) {
    for (char &c : s)
        if (rng() % 6 == 0) c = card_chars[rng() % (sizeof card_chars - 1)];
    return s;
}

struct AlignInput {
    std::string s, t;
    explicit AlignInput(int length) {
        std::mt19937 rng(static_cast<unsigned>(length));
        s = card_text(rng, length);
        t = damaged(rng, s);
    }
};

void BM_Align(benchmark::State &state) {
    AlignInput in(static_cast<int>(state.range(0)));
    int16_t out[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(match_two_string(in.s.c_str(), in.t.c_str(), out));
        benchmark::ClobberMemory();
    }
}

void BM_AlignReference(benchmark::State &state) {
    AlignInput in(static_cast<int>(state.range(0)));
    int16_t out[128];
    ocrk_ref::ReferenceAligner reference(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.align(in.s.c_str(), in.t.c_str(), out));
        benchmark::ClobberMemory();
    }
}

// 5,000 words of 6 to 14 bytes; the string looked up is a damaged copy of one.
struct WordListInput {
    std::string list;
    std::string s;
    int16_t count = 5000;
    WordListInput() {
        std::mt19937 rng(12);
        std::string target;
        for (int k = 0; k < count; ++k) {
            std::string w = card_text(rng, 6 + static_cast<int>(rng() % 9));
            if (k == 3777) target = w = card_text(rng, 12);
            list += w;
            list += '\0';
        }
        s = damaged(rng, target);
    }
};

// Matcher is match_wordlist or the reference's loop of the same signature.
template <int (*Matcher)(char *, const char *, int16_t, int16_t *)>
void wordlist_run(benchmark::State &state) {
    WordListInput in;
    int16_t out[128];
    char buf[256];
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%s", in.s.c_str());
        benchmark::DoNotOptimize(Matcher(buf, in.list.data(), in.count, out));
    }
}

void BM_Wordlist(benchmark::State &state) { wordlist_run<match_wordlist>(state); }
void BM_WordlistReference(benchmark::State &state) {
    wordlist_run<ocrk_ref::reference_match_wordlist>(state);
}

// 100,000 records of 48 bytes holding strings of 8 to 40 bytes. The pairs for
// str_similarity are record k and record count - 1 - k, both 8 to 40 bytes. The
// query of the table scan is record 4321 with its last byte replaced by one that
// no record holds, so that no record scores 100 and the scan runs to the end.
constexpr int record_size = 48;
constexpr int record_count = 100000;

struct RecordInput {
    std::vector<char> table;
    std::string query;
    RecordInput() : table(static_cast<size_t>(record_size) * record_count, '\0') {
        std::mt19937 rng(100);
        for (int k = 0; k < record_count; ++k) {
            std::string r = card_text(rng, 8 + static_cast<int>(rng() % 33));
            r.copy(&table[static_cast<size_t>(k) * record_size], r.size());
        }
        query = record(4321);
        query.back() = '#';
    }
    const char *record(int k) const { return &table[static_cast<size_t>(k) * record_size]; }
    const char *partner(int k) const { return record(record_count - 1 - k); }
};

// One iteration: the 100,000 pairs; items are pairs.
template <int (*Similarity)(const char *, const char *)>
void similarity_run(benchmark::State &state) {
    RecordInput in;
    for (auto _ : state) {
        long sum = 0;
        for (int k = 0; k < record_count; ++k) sum += Similarity(in.record(k), in.partner(k));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

int32_t ours_similarity(const char *a, const char *b) { return str_similarity(a, b); }
void BM_Similarity(benchmark::State &state) { similarity_run<ours_similarity>(state); }
void BM_SimilarityTable(benchmark::State &state) {
    similarity_run<ocrk_ref::reference_similarity>(state);
}

void BM_MostSimilar(benchmark::State &state) {
    RecordInput in;
    int32_t best = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(most_similar_str_in_db(
            in.query.c_str(), in.table.data(), record_size, 0, record_count - 1, 0, &best));
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_MostSimilarTable(benchmark::State &state) {
    RecordInput in;
    int best = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ocrk_ref::reference_most_similar(
            in.query.c_str(), in.table.data(), record_size, 0, record_count - 1, 0, &best));
    state.SetItemsProcessed(state.iterations() * record_count);
}

BENCHMARK(BM_Align)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlignReference)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Wordlist)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordlistReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Similarity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimilarityTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MostSimilar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MostSimilarTable)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
    return ocrk_bench::run_with_ratios(
        argc, argv,
        {{"match_two_string 16", "BM_Align/16", "BM_AlignReference/16", "ours", "exhaustive"},
         {"match_two_string 32", "BM_Align/32", "BM_AlignReference/32", "ours", "exhaustive"},
         {"match_two_string 64", "BM_Align/64", "BM_AlignReference/64", "ours", "exhaustive"},
         {"match_wordlist 5000", "BM_Wordlist", "BM_WordlistReference", "ours", "exhaustive"},
         {"str_similarity 100k pairs", "BM_Similarity", "BM_SimilarityTable", "ours", "table"},
         {"most_similar 100k records", "BM_MostSimilar", "BM_MostSimilarTable", "ours", "table"}});
}
