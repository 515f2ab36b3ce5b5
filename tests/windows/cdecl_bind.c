/* cdecl_bind.c - every exported function binds from a program whose default
 * calling convention is not the C one.
 *
 * This file is compiled with -mrtd (the callee pops its arguments, as with
 * stdcall, the default of the engine's 32-bit modules) and linked with the
 * import libraries. For every name of both export lists (kernel_exports.inc and
 * corral_exports.inc, made from the lists when the build is configured) it
 * takes the address of the function through the declaration of the public
 * headers, into a pointer of the function's own type with the C convention
 * written on it. A declaration that carries the convention gives that very
 * type; one that lacks it is callee-pops here, its address is of another type
 * and the file does not compile (-Werror=incompatible-pointer-types). GCC does
 * not decorate the names of -mrtd functions (_name@N), so it is the types, not
 * the link, that show the convention; the link shows that every name is in the
 * import libraries as it is declared. Variadic functions are always the
 * caller's to clean up, so the check lets them be whatever they are.
 *
 * Then a few calls through the declarations, many times over, to see that the
 * arguments arrive and the stack comes back whole. Nothing of the C library is called (not all its
 * declarations carry the convention); output goes through OCR_printf.
 *
 * With CDECL_BIND_PROBE defined, one declaration without the convention is added,
 * to see the check refuse it. */
#include "ocrkernel/ocrkernel.h"
#include "corral/corral.h"
#include "corral_testing.h"

#ifdef CDECL_BIND_PROBE
struct cdecl_probe;
OCRK_API int probe_without_convention(struct cdecl_probe *probe);
#endif

/* name_cdecl: the type of name with the C convention written on it. */
#define OCRK_EXPORT(name) typedef __typeof__(name) __attribute__((cdecl)) name##_cdecl;
#include "kernel_exports.inc"
#include "corral_exports.inc"
#ifdef CDECL_BIND_PROBE
OCRK_EXPORT(probe_without_convention)
#endif
#undef OCRK_EXPORT

static const struct {
#define OCRK_EXPORT(name) name##_cdecl *name;
#include "kernel_exports.inc"
#undef OCRK_EXPORT
} kernel_fns = {
#define OCRK_EXPORT(name) &name,
#include "kernel_exports.inc"
#undef OCRK_EXPORT
};

static const struct {
#define OCRK_EXPORT(name) name##_cdecl *name;
#include "corral_exports.inc"
#ifdef CDECL_BIND_PROBE
OCRK_EXPORT(probe_without_convention)
#endif
#undef OCRK_EXPORT
} corral_fns = {
#define OCRK_EXPORT(name) &name,
#include "corral_exports.inc"
#ifdef CDECL_BIND_PROBE
OCRK_EXPORT(probe_without_convention)
#endif
#undef OCRK_EXPORT
};

static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        OCR_printf("FAILED: %s\n", what);
        ++failures;
    }
}

int OCRK_CALL main(void)
{
    unsigned kernel_bound = 0, kernel_count = 0, corral_bound = 0, corral_count = 0;
    int round;

#define OCRK_EXPORT(name)                                  \
    ++kernel_count;                                        \
    if (kernel_fns.name)                                   \
        ++kernel_bound;                                    \
    else                                                   \
        OCR_printf("no address for %s\n", #name);
#include "kernel_exports.inc"
#undef OCRK_EXPORT
#define OCRK_EXPORT(name)                                  \
    ++corral_count;                                        \
    if (corral_fns.name)                                   \
        ++corral_bound;                                    \
    else                                                   \
        OCR_printf("no address for %s\n", #name);
#include "corral_exports.inc"
#undef OCRK_EXPORT
    check(kernel_count == 162 && kernel_bound == kernel_count, "the 162 names of the kernel have addresses");
    check(corral_bound == corral_count, "corral's names have addresses");

    /* Calls with and without arguments, many times over: a convention that
     * differed between caller and callee would move the stack each time. */
    for (round = 0; round < 1000 && !failures; ++round) {
        block_node *b = block_alloc();
        int bank;
        check((void *)b != OCRK_BAD_PTR && b->subblock_list == NULL, "block_alloc gives a cleared block");
        check(block_free(b) == 1, "block_free answers 1");
        check(str_similarity("abcd", "abcd") == 100, "equal strings are 100 similar");
        check(str_similarity("abcd", "abxy") == 50, "two bytes of four in common are 50 similar");
        bank = mem_create_bank("BIND", 4, 3);
        check(bank > 0 && mem_get_bank(bank, 2, NULL, 1) != NULL &&
                  mem_get_bank(bank, 3, NULL, 1) == NULL,
              "a bank of three elements");
        check(mem_free_bank(bank) == 1, "mem_free_bank answers 1");
    }
    OCR_printf("%u kernel and %u corral functions bound; %d rounds of calls; %s\n", kernel_bound,
               corral_bound, round, failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
