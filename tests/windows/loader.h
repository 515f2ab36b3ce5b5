/* loader.h - what the loader (loader.c: loading the libraries, looking up
 * their names, binding the functions called) shares with the card run
 * (card_run.c: the sample page through the kernel, and the comparison of what
 * it wrote with the golden files): the types of the functions called, as the
 * headers declare them, and the table of their addresses. */
#ifndef OCRK_TESTS_LOADER_H
#define OCRK_TESTS_LOADER_H

#include <stddef.h>

#include "ocrkernel/ocrkernel.h"
#include "corral/corral.h"

/* ---- the functions called, typed as the headers declare them ---------------- */

typedef int (CORRAL_CALL *mem_create_bank_fn)(const char *name, int size, int count);
typedef void *(CORRAL_CALL *mem_get_bank_fn)(int handle, int index, void *hint, int flag);
typedef int (CORRAL_CALL *mem_free_bank_fn)(int handle);
typedef void (CORRAL_CALL *ocr_free_fn)(void *ptr);
typedef int (CORRAL_CALL *live_count_fn)(void);
typedef long (CORRAL_CALL *live_long_fn)(void);

typedef int (OCRK_CALL *reset_memory_fn)(void);
typedef int (OCRK_CALL *components_fn)(const bank_image *image, const ocr_rect *region,
                                       int min_pixels, cpnt_node **out);
typedef block_node *(OCRK_CALL *block_alloc_fn)(void);
typedef subblock_node *(OCRK_CALL *subblock_alloc_fn)(void);
typedef line_node *(OCRK_CALL *line_alloc_fn)(void);
typedef char_node *(OCRK_CALL *char_alloc_fn)(void);
typedef int (OCRK_CALL *block_free_fn)(block_node *block);
typedef int (OCRK_CALL *cpnt_free_fn)(cpnt_node *cpnt);
typedef int (OCRK_CALL *profile_fn)(const bank_image *image, const ocr_rect *region,
                                    int direction, int method, profile_cuts *cuts, int parameter);
typedef int (OCRK_CALL *update_line_fn)(line_node *line);
typedef int (OCRK_CALL *update_subblock_fn)(subblock_node *subblock);
typedef void (OCRK_CALL *line_parameter_fn)(const line_node *line, layout_parameter *param,
                                            int32_t mode);
typedef int (OCRK_CALL *dump_fn)(const block_node *page, const char *file_name);

/* Each type above is the type of the declaration it was copied from: comparing
 * pointers of two function types is diagnosed unless the types agree, the
 * calling convention included (the comparison is never evaluated, so nothing is
 * linked). */
#define SAME_TYPE(type, name) typedef char same_type_##name[sizeof((type)0 == &name)]
SAME_TYPE(mem_create_bank_fn, mem_create_bank);
SAME_TYPE(mem_get_bank_fn, mem_get_bank);
SAME_TYPE(mem_free_bank_fn, mem_free_bank);
SAME_TYPE(ocr_free_fn, OCR_free);
SAME_TYPE(reset_memory_fn, ResetMemoryManagementSystem);
SAME_TYPE(components_fn, GetComponentsByConnectedNeighborExt);
SAME_TYPE(block_alloc_fn, block_alloc);
SAME_TYPE(subblock_alloc_fn, subblock_alloc);
SAME_TYPE(line_alloc_fn, line_alloc);
SAME_TYPE(char_alloc_fn, char_alloc);
SAME_TYPE(block_free_fn, block_free);
SAME_TYPE(cpnt_free_fn, cpnt_free);
SAME_TYPE(profile_fn, binimg_profile);
SAME_TYPE(update_line_fn, UpdateLineInformation);
SAME_TYPE(update_subblock_fn, UpdataSubblockInformation);
SAME_TYPE(line_parameter_fn, get_parameter_of_line);
SAME_TYPE(dump_fn, DumpBlockListInformationToFile);

/* The address of every function called, bound by name from the export lists. */
struct loader_api {
    mem_create_bank_fn mem_create_bank;
    mem_get_bank_fn mem_get_bank;
    mem_free_bank_fn mem_free_bank;
    ocr_free_fn OCR_free;
    live_count_fn corral_live_banks;
    live_long_fn corral_live_heap_blocks;
    reset_memory_fn ResetMemoryManagementSystem;
    components_fn GetComponentsByConnectedNeighborExt;
    block_alloc_fn block_alloc;
    subblock_alloc_fn subblock_alloc;
    line_alloc_fn line_alloc;
    char_alloc_fn char_alloc;
    block_free_fn block_free;
    cpnt_free_fn cpnt_free;
    profile_fn binimg_profile;
    update_line_fn UpdateLineInformation;
    update_subblock_fn UpdataSubblockInformation;
    line_parameter_fn get_parameter_of_line;
    dump_fn DumpBlockListInformationToFile;
};

/* The addresses found, bound once the names are resolved. */
extern struct loader_api api;

/* ---- the card run -------------------------------------------------------------- */

/* A file's bytes, read whole. */
struct bytes {
    unsigned char *data;
    size_t size;
};

/* A raw PBM page as read: its size, the file and its raster. */
struct page {
    int width, height, bytes_per_row;
    struct bytes file;
    const unsigned char *bits; /* the raster, inside file */
};

/* Reads a raw PBM page; 0, and why reported, when it cannot be read. */
int read_pbm(const char *path, struct page *pg);

/* Takes the page through the kernel by the bound addresses, writes the dump and
 * the figures, and releases everything; 1 when all went through and corral's
 * counts of banks and heap blocks are back where they were. */
int run_page(const struct page *pg, const char *dump_path, const char *figures_path);

/* The last component of a path, a slash or a backslash separating. */
const char *base_name(const char *path);

/* Compares a written file with its golden file (line ends CRLF and LF alike),
 * or writes the golden file with OCRK_WRITE_GOLDEN=1. */
int check_golden(const char *written, const char *golden);

#endif
