/* record_types.h - the node records of a page, the three caller-data records and
 * the measured values of a subblock or a line.
 *
 * Data only. Fields are in the order and with the widths the engine's modules were
 * built against; every field lies at its natural alignment. Fields named auxN and
 * payload belong to the callers: the library never interprets them, a fresh record
 * holds zeros there, and the copies carry them unchanged.
 *
 * A page is a list of blocks linked through next. Blocks hold subblocks, words and
 * seven component lists; subblocks hold lines, words and components; lines hold
 * characters and components; characters and words hold components. A block's
 * cpnt_lists are linked through the components' block_next field, every other
 * component list through next. The holder of a list owns it.
 *
 * Words and components keep their two boxes as eight integers in the order left,
 * right, top, bottom (working coordinates), then the same for the input image.
 */
#ifndef OCRKERNEL_RECORD_TYPES_H
#define OCRKERNEL_RECORD_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A box with inclusive bounds: width = right - left + 1. */
typedef struct ocr_rect {
    int32_t left;   /* leftmost column */
    int32_t top;    /* topmost row */
    int32_t right;  /* rightmost column, inclusive */
    int32_t bottom; /* bottom row, inclusive */
} ocr_rect;

/* Size of the packed attribute area of blocks, subblocks, lines and characters. */
#define OCRK_ATTR_BYTES 16

struct subblock_node;
struct line_node;
struct char_node;
struct word_node;
struct cpnt_node;

/* One connected component of ink. */
typedef struct cpnt_node {
    int32_t coord_left;          /* working box: left */
    int32_t coord_right;         /* working box: right */
    int32_t coord_top;           /* working box: top */
    int32_t coord_bottom;        /* working box: bottom */
    int32_t ori_left;            /* input-image box: left */
    int32_t ori_right;           /* input-image box: right */
    int32_t ori_top;             /* input-image box: top */
    int32_t ori_bottom;          /* input-image box: bottom */
    uint8_t aux1[8];             /* caller-owned */
    int32_t run_count;           /* run count read by the outline test; never written here */
    uint8_t aux2[4];             /* caller-owned */
    uint32_t pixel_count;        /* number of ink pixels of the component */
    uint8_t aux3[4];             /* caller-owned */
    struct cpnt_node *next;      /* next component of a char, line, word or subblock list */
    struct cpnt_node *block_next;/* next component of a block's cpnt_lists; cleared on release */
} cpnt_node;

/* A word or word-like group of components. */
typedef struct word_node {
    int32_t coord_left;          /* working box: left */
    int32_t coord_right;         /* working box: right */
    int32_t coord_top;           /* working box: top */
    int32_t coord_bottom;        /* working box: bottom */
    int32_t ori_left;            /* input-image box: left */
    int32_t ori_right;           /* input-image box: right */
    int32_t ori_top;             /* input-image box: top */
    int32_t ori_bottom;          /* input-image box: bottom */
    uint8_t aux1[24];            /* caller-owned */
    struct cpnt_node *cpnt_list; /* the word's components, linked through next */
    struct word_node *next;      /* next word of the list */
} word_node;

/* One recognised character with its candidate list. */
typedef struct char_node {
    ocr_rect ori_coord;          /* box in the input image */
    uint8_t attr[OCRK_ATTR_BYTES]; /* packed attribute area */
    int32_t cand_count;          /* number of valid candidates, 0 to 10 */
    int32_t cand_dist[10];       /* candidate distances, best (smallest) first */
    int32_t cand_code[10];       /* candidate class indexes; cand_code[0] is the character */
    int8_t code_offset;          /* alternative position of the code (offset front end) */
    uint8_t aux1[11];            /* caller-owned */
    struct char_node *next;      /* next character of the line */
    int32_t char_type;           /* -1 unset, 1 double-byte, 3 rule, 9 blank, 18 tab */
    int32_t width;               /* box width in pixels */
    int32_t height;              /* box height in pixels */
    ocr_rect coord;              /* box in working coordinates */
    struct cpnt_node *cpnt_list; /* the character's components, linked through next */
    int8_t confirm_idx;          /* confirmation index ("ConfirmIdx") */
    uint8_t aux2[6];             /* caller-owned */
    int8_t eng_idx;              /* index printed as "EngIDX"; not interpreted */
    uint8_t aux3[24];            /* caller-owned */
    int16_t fid_tag;             /* field tag ("FidTag") */
    uint8_t aux4[50];            /* caller-owned */
} char_node;

/* One text line. */
typedef struct line_node {
    ocr_rect ori_coord;          /* box in the input image */
    uint8_t attr[OCRK_ATTR_BYTES]; /* packed attribute area */
    int32_t direction;           /* 104 ('h') horizontal, 118 ('v') vertical */
    struct char_node *char_list; /* the characters in reading order */
    struct line_node *next;      /* next line of the subblock */
    ocr_rect coord;              /* box in working coordinates */
    int32_t aux1;                /* caller-owned */
    int32_t char_count;          /* number of characters, as last counted */
    int32_t char_size;           /* reference character size in pixels */
    int32_t aux2;                /* caller-owned */
    int32_t aux3;                /* caller-owned */
    int32_t aux4;                /* caller-owned */
    int32_t fid;                 /* field identifier of the line ("Fid") */
    int32_t score;               /* line score ("Score") */
    uint8_t aux5[52];            /* caller-owned */
    int32_t fid4dbs;             /* second field identifier of the callers ("Fid4DBS") */
    uint32_t fid4vex5;           /* field identifier word ("Fid4VEX5"); low byte is "SN" */
    int32_t aux6;                /* caller-owned */
    int32_t aux7;                /* caller-owned */
    int32_t aux8;                /* caller-owned */
    int32_t no_break;            /* 0: a line break follows in the plain-text result */
    uint8_t aux9[2];             /* caller-owned */
    int16_t rel_size;            /* relative size class 0 to 5 */
    struct cpnt_node *cpnt_list; /* the line's components, linked through next */
} line_node;

/* A run of lines of one direction within a block. */
typedef struct subblock_node {
    ocr_rect ori_coord;          /* box in the input image */
    uint8_t aux1[4];             /* caller-owned */
    uint8_t attr[OCRK_ATTR_BYTES]; /* packed attribute area (one word later than elsewhere) */
    struct line_node *line_list; /* the subblock's lines */
    struct subblock_node *next;  /* next subblock of the block */
    uint8_t aux2[4];             /* caller-owned */
    ocr_rect coord;              /* box in working coordinates */
    uint8_t aux3[4];             /* caller-owned */
    int32_t line_count;          /* number of lines, as last counted */
    int32_t char_size;           /* reference character size in pixels */
    uint8_t aux4[4];             /* caller-owned */
    int32_t direction;           /* 104 ('h') horizontal, 118 ('v') vertical */
    uint8_t aux5[4];             /* caller-owned */
    struct word_node *word_list; /* first word list */
    struct cpnt_node *cpnt_list; /* first component list, linked through next */
    struct word_node *word_list2;/* second word list */
    uint8_t aux6[52];            /* caller-owned */
    uint8_t param_area[128];     /* caller-owned parameters, moved only as a whole */
    struct cpnt_node *cpnt_list2;/* second component list, linked through next */
    struct line_node *line_list2;/* second line list; owned like line_list, read by no layout code */
} subblock_node;

/* A text block of the page. */
typedef struct block_node {
    ocr_rect ori_coord;          /* box in the input image */
    uint8_t attr[OCRK_ATTR_BYTES]; /* packed attribute area */
    struct subblock_node *subblock_list; /* first subblock of the block */
    struct block_node *next;     /* next block of the page */
    uint8_t aux1[4];             /* caller-owned */
    ocr_rect coord;              /* box in working coordinates */
    struct word_node *word_list; /* the block's word list */
    struct cpnt_node *cpnt_lists[7]; /* seven component lists, linked through block_next */
    uint8_t param_area[128];     /* caller-owned block parameters, moved only as a whole */
} block_node;

/* Caller data records: pooled here, never interpreted. */
typedef struct record_node {
    uint8_t payload[20];         /* caller-owned */
    struct record_node *next;    /* next record */
} record_node;

typedef struct rtf_record_node {
    uint8_t payload[4];          /* caller-owned */
    struct rtf_record_node *next;/* next record */
} rtf_record_node;

typedef struct sblk_record_node {
    uint8_t payload[44];         /* caller-owned */
    struct sblk_record_node *next; /* next record */
} sblk_record_node;

/* The measured values of a subblock or a line, filled by the metric functions
 * (layout.h) and read by the noise-spot test (image.h); the caller owns the
 * record. */
typedef struct layout_parameter {
    int32_t char_width;   /* typical character width, pixels */
    int32_t char_height;  /* typical character height, pixels */
    int32_t char_pitch;   /* typical distance between neighbouring character centres */
    int32_t width_conf;   /* confidence of char_width: 1, 0 or -1 */
    int32_t height_conf;  /* confidence of char_height: 1, 0 or -1 */
    int32_t pitch_conf;   /* confidence of char_pitch: 1, 0 or -1 */
    int32_t char_gap;     /* typical empty space between neighbouring characters */
    int32_t left_gap;     /* typical space in front of a character of kind 2 */
    int32_t right_gap;    /* typical space behind a character of kind 2 */
    int32_t direction;    /* copy of the subblock's or line's direction */
    int32_t line_extent;  /* line extent across the writing direction */
    int32_t size_valid;   /* 1 once a size function has run */
    int32_t gap_valid;    /* 1: char_gap from full-size pairs; 0: from all neighbours */
} layout_parameter;

/* char_type values the library sets or tests. */
#define OCRK_CHAR_UNSET  (-1)
#define OCRK_CHAR_DOUBLE 1
#define OCRK_CHAR_RULE   3
#define OCRK_CHAR_BLANK  9
#define OCRK_CHAR_TAB    18

#ifdef __cplusplus
}
#endif

#endif /* OCRKERNEL_RECORD_TYPES_H */
