/* loader.c - the two libraries as a program that loads them at run time sees
 * them, the way the engine does: corral and the kernel are loaded by file name
 * (LoadLibraryA on Windows, dlopen elsewhere), every name of both export lists
 * is looked up (GetProcAddress, dlsym), and one sample page goes through the
 * kernel by the addresses found, with the calling convention of the headers:
 *
 *   the page     a raw PBM (P4) read here, its rows put in a corral bank;
 *   components   GetComponentsByConnectedNeighborExt over the whole page;
 *   lines        the components, left to right, each joins the line it shares
 *                the most rows with (at least half the rows of the lower of the
 *                two, and starting no more than 2.5 line heights right of the
 *                line's end), else it starts one; then a line lying within the
 *                rows of a higher one near it joins that; lines in order top to
 *                bottom;
 *   the tree     one block holding one subblock holding the lines;
 *   cuts         each line's box (two blank columns wider on the right) cut with
 *                binimg_profile, column profile, method 1; a component belongs
 *                to the piece between two cuts that holds its centre, and each
 *                piece becomes a character holding its components;
 *   metrics      get_parameter_of_line for each line, from a reference size of
 *                4/5 of the line's height;
 *   dump         DumpBlockListInformationToFile;
 *   release      block_free, the bank freed, and corral's counts of banks and
 *                heap blocks back where they were.
 *
 * Every line is given field identifiers (so the dump shows them too) and the
 * first two characters of each line a negative field tag.
 *
 * Two files are written in the current folder and compared, after CR LF is
 * turned into LF (the kernel's dump file is opened in text mode), with their
 * golden files: the dump, and the figures (components, cuts and metrics per
 * line). Every platform must give the same bytes. With OCRK_WRITE_GOLDEN=1 in
 * the environment the golden files are written afresh instead.
 *
 *   loader PAGE.pbm GOLDEN_DUMP GOLDEN_FIGURES
 *
 * The libraries' file names: corral.dll and ocrkernel.dll (found beside the
 * program), or OCRK_CORRAL_LIB and OCRK_KERNEL_LIB as the build defines them.
 *
 * This file loads the libraries, looks their names up and binds the functions
 * called (their types in loader.h); the card run and the golden comparison are
 * in card_run.c. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include "loader.h"

#ifndef OCRK_CORRAL_LIB
#  define OCRK_CORRAL_LIB "corral.dll"
#endif
#ifndef OCRK_KERNEL_LIB
#  define OCRK_KERNEL_LIB "ocrkernel.dll"
#endif

/* The number of names the kernel exports. */
#define KERNEL_EXPORTS 162

/* ---- loading and looking up ------------------------------------------------- */

/* Any function, as a looked-up address is held until it is called through its
 * own type. */
typedef void (*any_fn)(void);

#if defined(_WIN32)
typedef HMODULE library;
static library open_library(const char *name) { return LoadLibraryA(name); }
static any_fn symbol(library lib, const char *name) { return (any_fn)GetProcAddress(lib, name); }
static void close_library(library lib) { FreeLibrary(lib); }
static void report_load_error(const char *name)
{
    fprintf(stderr, "cannot load %s (error %lu)\n", name, (unsigned long)GetLastError());
}
#else
typedef void *library;
static library open_library(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
static any_fn symbol(library lib, const char *name)
{
    void *p = dlsym(lib, name);
    any_fn f;
    memcpy(&f, &p, sizeof f);
    return f;
}
static void close_library(library lib) { dlclose(lib); }
static void report_load_error(const char *name)
{
    const char *why = dlerror();
    fprintf(stderr, "cannot load %s (%s)\n", name, why ? why : "?");
}
#endif

static const char *const kernel_names[] = {
#define OCRK_EXPORT(name) #name,
#include "kernel_exports.inc"
#undef OCRK_EXPORT
};
static const char *const corral_names[] = {
#define OCRK_EXPORT(name) #name,
#include "corral_exports.inc"
#undef OCRK_EXPORT
};
#define COUNT(a) (sizeof(a) / sizeof(a)[0])

static any_fn kernel_fns[COUNT(kernel_names)];
static any_fn corral_fns[COUNT(corral_names)];

/* Looks up every name of a list; each one that does not resolve is named. */
static int resolve(library lib, const char *lib_name, const char *const *names, size_t count,
                   any_fn *out)
{
    size_t i, found = 0;
    for (i = 0; i < count; ++i) {
        out[i] = symbol(lib, names[i]);
        if (out[i])
            ++found;
        else
            fprintf(stderr, "%s: %s does not resolve\n", lib_name, names[i]);
    }
    printf("%s: %lu of %lu names resolved\n", lib_name, (unsigned long)found, (unsigned long)count);
    return found == count;
}

/* The address found for a name of a list; NULL, and the name reported, when the
 * name is not on it. */
static any_fn lookup(const char *const *names, const any_fn *fns, size_t count, const char *name)
{
    size_t i;
    for (i = 0; i < count; ++i)
        if (strcmp(names[i], name) == 0)
            return fns[i];
    fprintf(stderr, "%s is not on the export list\n", name);
    return NULL;
}

struct loader_api api;

#define BIND(table, type, name) \
    (ok = (api.name = (type)lookup(table##_names, table##_fns, COUNT(table##_names), #name)) != NULL && ok)

static int bind_api(void)
{
    int ok = 1;
    BIND(corral, mem_create_bank_fn, mem_create_bank);
    BIND(corral, mem_get_bank_fn, mem_get_bank);
    BIND(corral, mem_free_bank_fn, mem_free_bank);
    BIND(corral, ocr_free_fn, OCR_free);
    BIND(corral, live_count_fn, corral_live_banks);
    BIND(corral, live_long_fn, corral_live_heap_blocks);
    BIND(kernel, reset_memory_fn, ResetMemoryManagementSystem);
    BIND(kernel, components_fn, GetComponentsByConnectedNeighborExt);
    BIND(kernel, block_alloc_fn, block_alloc);
    BIND(kernel, subblock_alloc_fn, subblock_alloc);
    BIND(kernel, line_alloc_fn, line_alloc);
    BIND(kernel, char_alloc_fn, char_alloc);
    BIND(kernel, block_free_fn, block_free);
    BIND(kernel, cpnt_free_fn, cpnt_free);
    BIND(kernel, profile_fn, binimg_profile);
    BIND(kernel, update_line_fn, UpdateLineInformation);
    BIND(kernel, update_subblock_fn, UpdataSubblockInformation);
    BIND(kernel, line_parameter_fn, get_parameter_of_line);
    BIND(kernel, dump_fn, DumpBlockListInformationToFile);
    return ok;
}

int main(int argc, char **argv)
{
    library corral_lib, kernel_lib;
    struct page pg;
    char dump_path[260], figures_path[260];
    int ok;

    if (argc != 4) {
        fprintf(stderr, "usage: loader PAGE.pbm GOLDEN_DUMP GOLDEN_FIGURES\n");
        return 2;
    }
    if (COUNT(kernel_names) != KERNEL_EXPORTS) {
        fprintf(stderr, "the kernel's export list holds %lu names, %d expected\n",
                (unsigned long)COUNT(kernel_names), KERNEL_EXPORTS);
        return 1;
    }
    corral_lib = open_library(OCRK_CORRAL_LIB);
    if (!corral_lib) {
        report_load_error(OCRK_CORRAL_LIB);
        return 1;
    }
    kernel_lib = open_library(OCRK_KERNEL_LIB);
    if (!kernel_lib) {
        report_load_error(OCRK_KERNEL_LIB);
        close_library(corral_lib);
        return 1;
    }
    ok = resolve(corral_lib, "corral", corral_names, COUNT(corral_names), corral_fns);
    ok = resolve(kernel_lib, "ocrkernel", kernel_names, COUNT(kernel_names), kernel_fns) && ok;
    ok = ok && bind_api();

    memset(&pg, 0, sizeof pg);
    snprintf(dump_path, sizeof dump_path, "loader_%s", base_name(argv[2]));
    snprintf(figures_path, sizeof figures_path, "loader_%s", base_name(argv[3]));
    ok = ok && read_pbm(argv[1], &pg) && run_page(&pg, dump_path, figures_path);
    free(pg.file.data);
    if (ok) {
        const int dump_same = check_golden(dump_path, argv[2]);
        const int figures_same = check_golden(figures_path, argv[3]);
        ok = dump_same && figures_same;
    }

    /* Both libraries stay loaded until the process ends, as the engine keeps
     * them: the pools hold their banks for the life of the process, and an
     * unloaded kernel would leave them unreachable. */
    printf("%s\n", ok ? "loader: passed" : "loader: FAILED");
    return ok ? 0 : 1;
}
