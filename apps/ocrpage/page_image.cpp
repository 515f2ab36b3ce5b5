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
        if (x.right < x.left || x.bottom < x.top) continue;
        BOX *box = boxCreate(x.left - out, x.top - out, x.right - x.left + 1 + 2 * out,
                             x.bottom - x.top + 1 + 2 * out);
        if (!box) continue;
        pixRenderBoxArb(pix, box, width, r, g, b);
        boxDestroy(&box);
    }
}

}  // namespace

bool Source::open(const std::string &path, std::string &error) {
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
    if (tiff_) {
        std::rewind(fp);
        if (tiffGetCount(fp, &n) != 0 || n < 1) {
            std::fclose(fp);
            error = path + ": the TIFF file is damaged (its pages cannot be counted)";
            return false;
        }
    }
    std::fclose(fp);
    pages_ = n;
    return true;
}

bool Source::read(int n, const page_prepare::Options &options, page_flow::Page &page,
                  std::string &error) const {
    PixHolder pix;
    if (pnm_) {
        if (FILE *fp = std::fopen(path_.c_str(), "rb")) {
            pix.reset(pixReadStreamPnm(fp));
            std::fclose(fp);
        }
    } else {
        pix.reset(tiff_ ? pixReadTiff(path_.c_str(), n) : pixRead(path_.c_str()));
    }
    if (!pix.pix) {
        error = path_ + (pages_ > 1 ? ", page " + std::to_string(n + 1) : std::string()) +
                ": the " + format_ + " data cannot be decoded (damaged or unsupported)";
        return false;
    }
    pix.reset(page_prepare::prepare(pix.pix, options, page));
    if (!pix.pix) {
        error = path_ + ": the image cannot be made binary (no memory)";
        return false;
    }
    pixSetPadBits(pix.pix, 0);
    page.width = pixGetWidth(pix.pix);
    page.height = pixGetHeight(pix.pix);
    page.dpi = pixGetXRes(pix.pix);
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
    pixcmapResetColor(pixGetColormap(pic.pix), 1, 150, 150, 150);
    PIX *target = pic.pix;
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
