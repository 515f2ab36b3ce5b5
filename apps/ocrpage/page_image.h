// page_image.h - page images in and pictures out, through Leptonica: reading
// PBM/PGM/PPM/PNG/TIFF (CCITT G4 included, every page of a multi-page TIFF) and
// whatever else the installed Leptonica decodes, thresholding to one bit, and the
// overlay picture of what the kernel found.
#ifndef OCRK_APPS_PAGE_IMAGE_H
#define OCRK_APPS_PAGE_IMAGE_H

#include <string>
#include <vector>

#include "page_flow.h"
#include "page_prepare.h"

namespace page_image {

// An open image file: how many pages it has. Leptonica's own messages are
// silenced; every failure comes back as a sentence in error.
class Source {
public:
    // false, with error set, for a file that is missing, unreadable, not a
    // regular file, damaged (input_checks::check) or not an image Leptonica knows
    bool open(const std::string &path, std::string &error);
    int pages() const { return pages_; }
    const std::string &format() const { return format_; }
    // Page n (0-based) as one bit per pixel, made ready by page_prepare::prepare
    // (binary images as they are, set = ink as Leptonica reads them; others made
    // binary; a page askew straightened). false, with error set, when the page
    // cannot be decoded.
    bool read(int n, const page_prepare::Options &options, page_flow::Page &page,
              std::string &error) const;

private:
    std::string path_, format_;
    int pages_ = 0;
    bool tiff_ = false;
    bool pnm_ = false;  // read with the PNM reader itself
};

// A caller's page image (pixels: height rows of stride bytes; bits_per_pixel 8,
// grey with 0 black, or 1, packed with the most significant bit leftmost and a
// set bit ink) made ready by page_prepare::prepare as a page of a file would be,
// with dpi as its resolution (0 when unknown). false, with error set, for an
// image of no pixels, a depth other than 1 or 8, a stride too small for width
// (nothing past a row's stride is read) or no memory.
bool from_pixels(const void *pixels, int width, int height, int stride, int bits_per_pixel,
                 int dpi, const page_prepare::Options &options, page_flow::Page &page,
                 std::string &error);

// The picture of a page with the boxes of result (which needs
// Options::keep_boxes) drawn over it: components in blue, characters in green,
// lines in red, subblocks in orange, what was set apart from the text (frames,
// rules, tables, logos, pictures, specks) in magenta. A palette PNG of the page's size.
// false, with error set, when the file cannot be written.
bool write_overlay(const std::string &path, const page_flow::Page &page,
                   const page_flow::Result &result, std::string &error);

}  // namespace page_image

#endif
