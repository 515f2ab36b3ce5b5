// line_image.h - the picture of one text line cut from a page for the
// recogniser (recognizer.h): grey where the page has grey, else its bits as
// black on white, with a margin of paper round the line's box.
#ifndef OCRK_APPS_LINE_IMAGE_H
#define OCRK_APPS_LINE_IMAGE_H

#include "page_flow.h"
#include "recognizer.h"

namespace page_flow {

// The picture of the line whose box (page coordinates, inclusive) is box and
// whose direction is 'h' or 'v': the pixels of the box as the page has them
// (the part of the box on the page), with a margin of paper on every side (35 %
// of the line's thickness, at least 4 pixels of the picture), so that nothing
// of a neighbouring line or graphic comes in. A line thicker than the
// recogniser reads well (its box's thickness above 34 pixels; its width for a
// column) is scaled down so that its box is 34 pixels thick, margin round it,
// by area mapping. dpi is the page's (300 when the page does not say).
LineImage cut_line_image(const Page &page, const Box &box, char direction);

}  // namespace page_flow

#endif
