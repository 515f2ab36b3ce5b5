// page_image.cpp - reading pages and drawing the overlay with Leptonica (see
// page_image.h).
#include "page_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <leptonica/allheaders.h>

#include "input_checks.h"
#include "pix_holder.h"

namespace page_image {

namespace {

// Turns image files and a caller's pixels into one-bit pages, and draws the boxes found on a page
// back over it. Source::open must succeed before Source::read: it records the path, the kind of
// file and the page count, and read uses them to pick a decoder, opening the file afresh for each
// page. Both read and from_pixels hand their picture to ready, which runs page_prepare::prepare
// and packs the result into page.bits. write_overlay goes the other way, from page.bits to a
// Leptonica picture.
const char *format_name(l_int32 f) {
    switch (f) {
    case IFF_PNM: return "PNM";
    case IFF_PNG: return "PNG";
    case IFF_TIFF: return "TIFF";
    case IFF_TIFF_G4: return "TIFF (CCITT G4)";
    case IFF_TIFF_G3: return "TIFF (CCITT G3)";
    case IFF_TIFF_PACKBITS: return "TIFF (PackBits)";
    case IFF_TIFF_RLE: return "TIFF (RLE)";
    case IFF_TIFF_LZW: return "TIFF (LZW)";
    case IFF_TIFF_ZIP: return "TIFF (ZIP)";
    case IFF_TIFF_JPEG: return "TIFF (JPEG)";
    case IFF_BMP: return "BMP";
    case IFF_JFIF_JPEG: return "JPEG";
    case IFF_GIF: return "GIF";
    case IFF_WEBP: return "WebP";
    case IFF_JP2: return "JPEG 2000";
    default: return "image";
    }
}

// Each box drawn with its lines just outside it (out pixels away), so that the
// boxes of a line, of its characters and of their components stay apart.
void draw(PIX *pix, const std::vector<page_flow::Box> &boxes, int out, int width, l_uint8 r,
          l_uint8 g, l_uint8 b) {
    for (const page_flow::Box &x : boxes) {
        // Box edges are inclusive, so right == left is one pixel wide and only right < left is
        // empty. With left 10, right 19 and out 3 the frame starts at 7 and is 19 - 10 + 1 + 6 =
        // 16 wide, ending at 22.
        if (x.right < x.left || x.bottom < x.top) continue;
        BOX *box = boxCreate(x.left - out, x.top - out, x.right - x.left + 1 + 2 * out,
                             x.bottom - x.top + 1 + 2 * out);
        if (!box) continue;
        pixRenderBoxArb(pix, box, width, r, g, b);
        boxDestroy(&box);
    }
}

bool ready(PIX *decoded, const page_prepare::Options &options, page_flow::Page &page,
           const std::string &what, std::string &error);

}  // namespace

bool Source::open(const std::string &path, std::string &error) {
    // This level is global to Leptonica, so it also silences calls made elsewhere in the process.
    setMsgSeverity(L_SEVERITY_NONE);
    path_ = path;
    pages_ = 0;
    input_checks::Probe probe;
    if (!input_checks::check(path, probe, error)) return false;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // a PNM file may be shorter than the bytes the format search wants
    l_int32 format = probe.kind == input_checks::Kind::pnm ? IFF_PNM : IFF_UNKNOWN;
    const bool known =
        format == IFF_PNM || (findFileFormatStream(fp, &format) == 0 && format != IFF_UNKNOWN);
    if (!known) {
        std::fclose(fp);
        error = path + " is not an image (PBM, PGM, PPM, PAM, PNG, TIFF, JPEG or BMP expected)";
        return false;
    }
    pnm_ = format == IFF_PNM;
    format_ = format_name(format);
    tiff_ = L_FORMAT_IS_TIFF(format);
    l_int32 n = 1;
    // Only a TIFF is asked for its page count; every other format keeps n at 1.
    if (tiff_) {
        std::rewind(fp);
        if (tiffGetCount(fp, &n) != 0 || n < 1) {
            std::fclose(fp);
            error = path + ": the TIFF file is damaged (its pages cannot be counted)";
            return false;
        }
    }
    std::fclose(fp);
    // Set last, so that pages() stays 0 after a failed open.
    pages_ = n;
    return true;
}

bool Source::read(int n, const page_prepare::Options &options, page_flow::Page &page,
                  std::string &error) const {
    PixHolder pix;
    // Uses the PNM reader directly, since pixRead would run the format search that a very short
    // file fails. A file that can no longer be opened leaves pix empty and ends in the decoding
    // error below.
    if (pnm_) {
        if (FILE *fp = std::fopen(path_.c_str(), "rb")) {
            pix.reset(pixReadStreamPnm(fp));
            std::fclose(fp);
        }
    } else {
        // n counts from 0, as pixReadTiff does; the other formats ignore it.
        pix.reset(tiff_ ? pixReadTiff(path_.c_str(), n) : pixRead(path_.c_str()));
    }
    if (!pix.pix) {
        error = path_ + (pages_ > 1 ? ", page " + std::to_string(n + 1) : std::string()) +
                ": the " + format_ + " data cannot be decoded (damaged or unsupported)";
        return false;
    }
    return ready(pix.pix, options, page, path_, error);
}

bool from_pixels(const void *pixels, int width, int height, int stride, int bits_per_pixel,
                 int dpi, const page_prepare::Options &options, page_flow::Page &page,
                 std::string &error) {
    setMsgSeverity(L_SEVERITY_NONE);
    if (!pixels || width <= 0 || height <= 0 || (bits_per_pixel != 1 && bits_per_pixel != 8) ||
        dpi < 0) {
        error = "the pixels are not an image: no pixels, a side of 0 or less, a depth other than "
                "1 or 8 bits or a negative resolution";
        return false;
    }
    // Whole bytes that hold a row: 10 pixels of 1 bit take (10 + 7) / 8 = 2. The sum is 64-bit so
    // that a width near the int limit cannot overflow. A result of at least 1 also makes the next
    // test refuse a zero or negative stride.
    const int64_t row_bytes = bits_per_pixel == 1 ? (int64_t(width) + 7) / 8 : int64_t(width);
    if (stride < row_bytes) {
        error = "a stride of " + std::to_string(stride) + " bytes cannot hold a row of " +
                std::to_string(width) + " pixels";
        return false;
    }
    PixHolder pix(pixCreate(width, height, bits_per_pixel));
    if (!pix.pix) {
        error = "no memory for an image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels";
        return false;
    }
    const l_int32 wpl = pixGetWpl(pix.pix);
    l_uint32 *data = pixGetData(pix.pix);
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = static_cast<const uint8_t *>(pixels) + size_t(y) * size_t(stride);
        l_uint32 *line = data + size_t(y) * size_t(wpl);
        // Leptonica keeps pixels in 32-bit words, the leftmost in the highest bits, so a plain
        // memory copy would swap bytes on a little-endian machine. Going byte by byte serves both
        // depths.
        for (int64_t x = 0; x < row_bytes; ++x) SET_DATA_BYTE(line, x, in[x]);
    }
    // At 1 bit and width 10, the last 6 bits copied from the caller's second byte lie outside the
    // image and may hold anything.
    pixSetPadBits(pix.pix, 0);
    if (dpi > 0) pixSetResolution(pix.pix, dpi, dpi);
    return ready(pix.pix, options, page, "the pixels", error);
}

namespace {

// A decoded page (what) made ready into page; false, with error set, when there
// is no memory for it.
bool ready(PIX *decoded, const page_prepare::Options &options, page_flow::Page &page,
           const std::string &what, std::string &error) {
    // For a binary page with despeckling off this can be a clone sharing its bits with decoded, so
    // the pad bits cleared below are cleared there too.
    PixHolder pix(page_prepare::prepare(decoded, options, page));
    if (!pix.pix) {
        error = what + ": the image cannot be made binary (no memory)";
        return false;
    }
    pixSetPadBits(pix.pix, 0);
    page.width = pixGetWidth(pix.pix);
    page.height = pixGetHeight(pix.pix);
    page.dpi = pixGetXRes(pix.pix);
    // Rows in page.bits end at a whole byte, Leptonica's at a whole 32-bit word: width 10 gives 2
    // bytes here against 4 there, hence the copy row by row.
    page.bytes_per_row = (page.width + 7) / 8;
    page.bits.assign(size_t(page.bytes_per_row) * size_t(page.height), 0);
    const l_int32 wpl = pixGetWpl(pix.pix);
    const l_uint32 *data = pixGetData(pix.pix);
    for (int y = 0; y < page.height; ++y) {
        const l_uint32 *line = data + size_t(y) * size_t(wpl);
        uint8_t *out = page.bits.data() + size_t(y) * size_t(page.bytes_per_row);
        for (int x = 0; x < page.bytes_per_row; ++x) out[x] = uint8_t(GET_DATA_BYTE(line, x));
    }
    return true;
}

}  // namespace

bool write_overlay(const std::string &path, const page_flow::Page &page,
                   const page_flow::Result &result, std::string &error) {
    PixHolder bin(pixCreate(page.width, page.height, 1));
    if (!bin.pix) {
        error = "no memory for the overlay picture";
        return false;
    }
    const l_int32 wpl = pixGetWpl(bin.pix);
    l_uint32 *data = pixGetData(bin.pix);
    for (int y = 0; y < page.height; ++y) {
        l_uint32 *line = data + size_t(y) * size_t(wpl);
        const uint8_t *in = page.row(y);
        // bytes_per_row must match width, as ready sets it, because the row written to was sized
        // from width alone.
        for (int x = 0; x < page.bytes_per_row; ++x) SET_DATA_BYTE(line, x, in[x]);
    }
    pixSetPadBits(bin.pix, 0);
    // a palette picture: white paper and gray ink, so that the boxes stand out;
    // each colour of a box is added to the palette as it is drawn
    PixHolder pic(pixConvert1To8Cmap(bin.pix));
    if (!pic.pix) {
        error = "no memory for the overlay picture";
        return false;
    }
    // Entry 1 is the ink, black after the conversion; changing the palette entry turns all of it
    // gray without touching a pixel.
    pixcmapResetColor(pixGetColormap(pic.pix), 1, 150, 150, 150);
    PIX *target = pic.pix;
    // The numbers are the distance outside the box, the line width and the colour. For a shared
    // left edge at 10, the frames are placed at 3 (subblock), 7 (line), 9 (character) and 10
    // (component). Later calls paint over earlier ones where lines meet.
    draw(target, result.subblock_boxes, 7, 3, 255, 140, 0);
    draw(target, result.line_boxes, 3, 2, 230, 0, 0);
    draw(target, result.cpnt_boxes, 0, 1, 60, 110, 255);
    draw(target, result.char_boxes, 1, 1, 0, 170, 0);
    draw(target, result.graphic_boxes, 2, 3, 200, 0, 200);
    if (pixWrite(path.c_str(), target, IFF_PNG) != 0) {
        error = "cannot write the overlay picture " + path;
        return false;
    }
    return true;
}

}  // namespace page_image
