/* pools.h - a records header. */
