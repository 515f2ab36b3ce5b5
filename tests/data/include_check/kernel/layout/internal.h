/* internal.h - a layout header. */
