/* records.h - a public header. */
