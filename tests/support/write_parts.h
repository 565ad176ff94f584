/* SPDX-License-Identifier: MIT */
/* The parts of a label file, as the result codes of a cut-short write name
 * them: the 62-byte header, the 25 legend rows, the bar rows. Plain C, for
 * the unit tests and for the Windows write host alike. */
#ifndef QUVIN_TESTS_WRITE_PARTS_H
#define QUVIN_TESTS_WRITE_PARTS_H

#include "quvin.h"

enum { WRITE_HEADER_SIZE = 62, WRITE_LEGEND_ROWS = 25, WRITE_IMAGE_ROWS = 90 };

/* The bytes of each row of a complete file of `size` bytes. */
static inline long writeStride(long size)
{
    return (size - WRITE_HEADER_SIZE) / WRITE_IMAGE_ROWS;
}

/* The offset of the first bar row in a file with rows of `stride` bytes. */
static inline long writeLegendEnd(long stride)
{
    return WRITE_HEADER_SIZE + WRITE_LEGEND_ROWS * stride;
}

/* The code of the part of a file of `size` bytes, with rows of `stride`
 * bytes, that holds byte `limit` (counted from 0): the code of a write that
 * stopped after `limit` bytes, or 0 when the whole file fits. */
static inline int32_t expectedWriteCode(long limit, long stride, long size)
{
    return limit < WRITE_HEADER_SIZE        ? RESULT_HEADER_WRITE_FAILED
         : limit < writeLegendEnd(stride) ? RESULT_LEGEND_WRITE_FAILED
         : limit < size                   ? RESULT_BAR_WRITE_FAILED
                                          : RESULT_OK;
}

#endif
