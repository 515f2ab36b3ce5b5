/* encoding.cpp - the stored form of the engine's data files.
 *
 * Exported: EncodingFile, DecodingFile.
 * Internal: byte_shuffle, file_length, read_whole, replace_whole, shuffle_file.
 *
 * A regular file is read whole into one heap block, every byte is replaced by a
 * fixed rearrangement of its bits, and the block is written to a new file in the
 * destination's folder, which is renamed over the destination once it is whole
 * and closed, or removed on any failure. The rearrangement reverses the order of
 * the eight bits; it is its own inverse, so encoding and decoding are the same
 * operation and either undoes the other. It hides the content from a casual look
 * and nothing more: there is no key and every byte stands alone, so it is
 * obfuscation, not encryption. The source is read completely and closed before
 * anything is written, and the destination changes only in the one rename, so
 * the two may be the same file and a failure never loses either. */
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corral/corral.h"
#include "ocrkernel/settings.h"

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
 * stream cannot tell it or the length leaves no room for the slack. */
long file_length(OCR_FILE *file)
{
    if (OCR_fseek(file, 0, 2) != 0)
        return -1;
    long n = OCR_ftell(file);
    if (n < 0 || n > LONG_MAX - slack_bytes || OCR_fseek(file, 0, 0) != 0)
        return -1;
    return n;
}

/* The whole content of a regular file (a link to one is followed) in a fresh
 * heap block of its length and the slack, the length in *n. NULL when the file
 * cannot be opened or is not a regular one (a FIFO, a device, a socket, a
 * folder), when it cannot be measured or read in full, when it holds more than
 * its measured length (files of a length 0 that read more), or when no block can
 * be had. */
unsigned char *read_whole(const char *name, size_t *n)
{
    OCR_FILE *in = OCR_fopen_regular(name, "rb");
    if (!in)
        return nullptr;
    long length = file_length(in);
    unsigned char *bytes =
        length < 0 ? nullptr
                   : static_cast<unsigned char *>(OCR_malloc(static_cast<size_t>(length + slack_bytes)));
    bool whole = false;
    if (bytes) {
        *n = static_cast<size_t>(length);
        unsigned char past;
        whole = OCR_fread(bytes, 1, *n, in) == *n && OCR_fread(&past, 1, 1, in) == 0;
    }
    whole = OCR_fclose(in) == 0 && whole;
    if (!whole) {
        OCR_free(bytes);
        return nullptr;
    }
    return bytes;
}

/* Puts a file of the n bytes in the destination's place. They are written to a
 * new file beside it, which takes the destination's name only once every byte
 * is written and the file is closed; whatever stood at the name (a file, a link)
 * is then replaced, never written through. On any failure the new file is
 * removed and the destination is as it was. Returns 1 on success. */
int replace_whole(const char *destination, const unsigned char *bytes, size_t n)
{
    const size_t name_size = std::strlen(destination) + CORRAL_TEMP_NAME_EXTRA;
    char *temp = static_cast<char *>(OCR_malloc(name_size));
    if (!temp)
        return 0;
    int ok = 0;
    if (OCR_FILE *out = OCR_fopen_temp(destination, temp, name_size)) {
        const bool written = OCR_fwrite(bytes, 1, n, out) == n;
        ok = OCR_fclose(out) == 0 && written && OCR_rename(temp, destination) == 0;
        if (!ok)
            OCR_remove(temp);
    }
    OCR_free(temp);
    return ok;
}

int shuffle_file(const char *source, const char *destination)
{
    if (!source || !destination)
        return 0;
    size_t n = 0;
    unsigned char *bytes = read_whole(source, &n);
    if (!bytes)
        return 0;
    for (size_t i = 0; i < n; ++i)
        bytes[i] = byte_shuffle(bytes[i]);
    int ok = replace_whole(destination, bytes, n);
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
