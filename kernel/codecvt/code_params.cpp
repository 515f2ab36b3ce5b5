/* code_params.cpp - code parameters and byte classification.
 *
 * Exported: init_code_converter, close_code_converter, set_code_converte_path,
 * SetCodeParameter, GetCodeParameter, DBCS, CChHigh, PRINTABLECHAR.
 * Internal: display_code_set, index_code_set, code_table_folder.
 *
 * The subsystem's process-wide state is two code-set identifiers and the folder of
 * the code-table files. The display code set names the application's text, the
 * index code set the recognizer's class index; every function that depends on them
 * reads them at the moment of its call. The byte tests follow the index code set:
 * under Shift-JIS the lead bytes leave room for the half-width katakana 0xA1..0xDF. */
#include <cstdint>
#include <cstring>

#include "codecvt/code_params.h"
#include "codecvt/internal.h"

namespace ocrk::detail {
namespace {

struct code_parameters {
    uint8_t display_code_set;                  /* the application's code set */
    uint8_t index_code_set;                    /* the recognizer's code set */
    char code_table_folder[OCRK_CODE_FOLDER_MAX + 1];  /* zero-terminated, empty at start */
};

code_parameters code_params = {CODE_BIG5, CODE_BIG5, {0}};

} // namespace

uint8_t display_code_set() { return code_params.display_code_set; }
uint8_t index_code_set() { return code_params.index_code_set; }
const char *code_table_folder() { return code_params.code_table_folder; }

} // namespace ocrk::detail

using namespace ocrk::detail;

extern "C" {

OCRK_API int32_t init_code_converter(void) { return 1; }

OCRK_API int32_t close_code_converter(void)
{
    code_params.code_table_folder[0] = '\0';
    return 1;
}

OCRK_API int32_t set_code_converte_path(const char *folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return 0;
    /* Looks at no more than one byte past the longest folder. */
    const size_t len = strnlen(folder, OCRK_CODE_FOLDER_MAX + 1);
    if (len > OCRK_CODE_FOLDER_MAX)
        return 0;
    std::memcpy(code_params.code_table_folder, folder, len);
    code_params.code_table_folder[len] = '\0';
    return 1;
}

OCRK_API int32_t SetCodeParameter(int32_t display, int32_t index)
{
    code_params.display_code_set = static_cast<uint8_t>(display);
    code_params.index_code_set = static_cast<uint8_t>(index);
    return 1;
}

OCRK_API int32_t GetCodeParameter(uint8_t *display, uint8_t *index)
{
    if (display)
        *display = code_params.display_code_set;
    if (index)
        *index = code_params.index_code_set;
    return 1;
}

OCRK_API int32_t DBCS(uint32_t code)
{
    code &= 0xFFFF;
    if (code_params.index_code_set == CODE_SJIS)
        return (code >= 0x8000 && code <= 0x9FFF) || code >= 0xE000;
    return code >= 0x8000;
}

OCRK_API int32_t CChHigh(int32_t byte)
{
    return is_lead_byte(code_params.index_code_set, static_cast<uint32_t>(byte));
}

OCRK_API int32_t PRINTABLECHAR(int32_t byte)
{
    return (static_cast<uint32_t>(byte) & 0xFF) >= 0x20;
}

} // extern "C"
