/* encoding.cpp - the stored form of the engine's data files.
 *
 * Exported: EncodingFile, DecodingFile.
 * Internal: byte_shuffle, shuffle_file.
 *
 * A file is read whole into one heap block, every byte is replaced by a fixed
 * rearrangement of its bits, and the block is written to the destination. The
 * rearrangement reverses the order of the eight bits; it is its own inverse, so
 * encoding and decoding are the same operation and either undoes the other. It
 * hides the content from a casual look and nothing more: there is no key and
 * every byte stands alone, so it is obfuscation, not encryption. The source is
 * read completely and closed before the destination is opened, so the two may be
 * the same file. */
#include <climits>
#include <cstddef>
#include <cstdint>

#include "corral.h"
#include "ocrkernel/support.h"

namespace {

constexpr long slack_bytes = 512; /* allocated past the file's length */
static_assert(LONG_MAX <= SIZE_MAX, "a file length must fit a heap block size");

/* The byte with its bits in reverse order: 0 <-> 7, 1 <-> 6, 2 <-> 5, 3 <-> 4. */
unsigned char byte_shuffle(unsigned char b)
{
    b = static_cast<unsigned char>((b & 0xF0u) >> 4 | (b & 0x0Fu) << 4);
    b = static_cast<unsigned char>((b & 0xCCu) >> 2 | (b & 0x33u) << 2);
    b = static_cast<unsigned char>((b & 0xAAu) >> 1 | (b & 0x55u) << 1);
    return b;
}

/* The length of an open file, leaving it positioned at the start; -1 when the
 * stream cannot tell (a pipe, a folder) or the length leaves no room for the slack. */
long file_length(OCR_FILE *file)
{
    if (OCR_fseek(file, 0, 2) != 0)
        return -1;
    long n = OCR_ftell(file);
    if (n < 0 || n > LONG_MAX - slack_bytes || OCR_fseek(file, 0, 0) != 0)
        return -1;
    return n;
}

/* Writes the n bytes to a new file of that name. Returns 1 when all were written
 * and the file was closed cleanly. */
int write_whole(const char *name, const unsigned char *bytes, std::size_t n)
{
    OCR_FILE *file = OCR_fopen(name, "wb+");
    if (!file)
        return 0;
    std::size_t put = OCR_fwrite(bytes, 1, n, file);
    int closed = OCR_fclose(file);
    return put == n && closed == 0;
}

int shuffle_file(const char *source, const char *destination)
{
    if (!source || !destination)
        return 0;
    OCR_FILE *in = OCR_fopen(source, "rb");
    if (!in)
        return 0;
    long length = file_length(in);
    unsigned char *bytes =
        length < 0 ? nullptr
                   : static_cast<unsigned char *>(OCR_malloc(static_cast<std::size_t>(length + slack_bytes)));
    if (!bytes) {
        OCR_fclose(in);
        return 0;
    }
    std::size_t n = static_cast<std::size_t>(length);
    std::size_t got = OCR_fread(bytes, 1, n, in);
    OCR_fclose(in);
    int ok = 0;
    if (got == n) {
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = byte_shuffle(bytes[i]);
        ok = write_whole(destination, bytes, n);
    }
    OCR_free(bytes);
    return ok;
}

} // namespace

extern "C" {

OCRK_API int EncodingFile(const char *source, const char *destination)
{
    return shuffle_file(source, destination);
}

OCRK_API int DecodingFile(const char *source, const char *destination)
{
    return shuffle_file(source, destination);
}

} // extern "C"
