/* rotation.cpp - moving a component's box into working (deskewed) coordinates.
 *
 * Exported: get_sin_cos_parameter, rotate_single_component.
 *
 * The box of a component in the input image is the bounding box of the
 * component turned by the skew angle. The working box is centred on the box's
 * centre turned back by the angle, and its size is what a rectangle must have
 * had before turning to give that bounding box: a w x h rectangle turned by t
 * has the bounding box W = w cos|t| + h sin|t|, H = w sin|t| + h cos|t|, so
 * w = (H sin|t| - W cos|t|) / d and h = (W sin|t| - H cos|t|) / d with
 * d = sin^2|t| - cos^2|t|. At |t| = pi/4, d is 0 and the bounding box says
 * nothing of the size; the box then keeps its own size. */
#include <cmath>
#include <cstdint>

#include "image/scaling.h"

using ocrk::detail::to_int32;

namespace {

/* |int(v) / 2|, the half size of a side. */
int64_t half_size(double v)
{
    const int64_t half = to_int32(v) / 2;
    return half < 0 ? -half : half;
}

int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

} // namespace

extern "C" {

OCRK_API int get_sin_cos_parameter(float *angle, float *co, float *si, float *ca, float *sa,
                                   float *d)
{
    if (!angle || !co || !si || !ca || !sa || !d)
        return 0;
    *angle = -*angle;
    const double t = *angle;
    *co = static_cast<float>(std::cos(t));
    *si = static_cast<float>(std::sin(t));
    *ca = static_cast<float>(std::cos(std::fabs(t)));
    *sa = static_cast<float>(std::sin(std::fabs(t)));
    *d = *sa * *sa - *ca * *ca;
    return 0;
}

OCRK_API int rotate_single_component(cpnt_node *component, const float *co, const float *si,
                                     const float *ca, const float *sa, const float *d)
{
    if (!component || !co || !si || !ca || !sa || !d)
        return 0;
    const cpnt_node &c = *component;
    const int64_t cx = (static_cast<int64_t>(c.ori_left) + c.ori_right) / 2;
    const int64_t cy = (static_cast<int64_t>(c.ori_top) + c.ori_bottom) / 2;
    const float W = static_cast<float>(static_cast<int64_t>(c.ori_right) - c.ori_left + 1);
    const float H = static_cast<float>(static_cast<int64_t>(c.ori_bottom) - c.ori_top + 1);
    int64_t hw, hh;
    if (*d == 0.0f) {
        hw = half_size(W);
        hh = half_size(H);
    } else {
        hw = half_size((H * *sa - W * *ca) / *d);
        hh = half_size((W * *sa - H * *ca) / *d);
    }
    const float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
    const int64_t nx = to_int32(fx * *co - fy * *si);
    const int64_t ny = to_int32(fy * *co + fx * *si);
    component->coord_left = clamp32(nx - hw);
    component->coord_right = clamp32(nx + hw);
    component->coord_top = clamp32(ny - hh);
    component->coord_bottom = clamp32(ny + hh);
    return 0;
}

} // extern "C"
