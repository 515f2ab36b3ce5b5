/* record_types.h - the records. */
