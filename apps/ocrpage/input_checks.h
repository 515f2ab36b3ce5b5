// input_checks.h - the image files the page tool reads, handled so that they
// cannot hurt: an image file is read only when it is a regular file whose header
// promises no more than the file can hold.
#ifndef OCRK_APPS_INPUT_CHECKS_H
#define OCRK_APPS_INPUT_CHECKS_H

#include <cstdint>
#include <string>

namespace input_checks {

// The image formats whose headers are checked here; every other format is left
// to the image library.
enum class Kind { other, pnm, pam, png, tiff, bmp, jpeg };

// What the check of an image file found.
struct Probe {
    Kind kind = Kind::other;  // by the file's first bytes
    uint64_t file_size = 0;   // in bytes
};

// Checks the file at path before anything is decoded. false, with error a
// sentence naming the file, when it is missing or unreadable, not a regular file
// (a folder, a FIFO, a device: nothing is read from them, so nothing waits), or a
// PBM/PGM/PPM, PAM, PNG, TIFF, BMP or JPEG file that is damaged: its header is
// cut short, names a width or height of 0 or above 2147483647, names more pixels
// than its data can hold at the format's densest coding (raw PNM and PAM rows;
// a deflate stream of at least 1/1032 of the PNG rows; TIFF strips by their
// compression; BMP rows without compression, padded to four bytes; two bits an
// 8 x 8 block, at the largest subsampling, for sequential Huffman-coded JPEG),
// or its data ends before the header says (PNG chunks to IEND, TIFF directories
// and strips; a BigTIFF file is left to the image library). Run-length coded BMP
// and progressive or arithmetic-coded JPEG have their sides checked only.
bool check(const std::string &path, Probe &probe, std::string &error);

}  // namespace input_checks

#endif
