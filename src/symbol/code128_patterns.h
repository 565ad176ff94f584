// SPDX-License-Identifier: MIT
// Code 128 symbol characters as element widths, after the symbol character
// table of ISO/IEC 15417.
//
// Each entry lists widths in modules, bar first, alternating bar and space.
// Values 0..105 are six elements summing to 11 modules, their bars to an
// even number; 106, the stop character, is stored with its termination bar
// as seven elements summing to 13.
#pragma once

constexpr int STOP_VALUE = 106;
constexpr int PATTERN_COUNT = STOP_VALUE + 1;  // values 0..105, then stop
constexpr int CHARACTER_MODULES = 11;
constexpr int STOP_MODULES = 13;
// Start C + FNC1 + 22 pairs ("91", data, check digit) + symbol check, 11
// modules each, then 13 for the stop character with its termination bar.
constexpr int SYMBOL_MODULES = (1 + 1 + 22 + 1) * CHARACTER_MODULES + STOP_MODULES;
static_assert(SYMBOL_MODULES == 288, "");

constexpr const char *PATTERN_TABLE[PATTERN_COUNT] = {
    /*   0 */ "212222", "222122", "222221", "121223", "121322",
    /*   5 */ "131222", "122213", "122312", "132212", "221213",
    /*  10 */ "221312", "231212", "112232", "122132", "122231",
    /*  15 */ "113222", "123122", "123221", "223211", "221132",
    /*  20 */ "221231", "213212", "223112", "312131", "311222",
    /*  25 */ "321122", "321221", "312212", "322112", "322211",
    /*  30 */ "212123", "212321", "232121", "111323", "131123",
    /*  35 */ "131321", "112313", "132113", "132311", "211313",
    /*  40 */ "231113", "231311", "112133", "112331", "132131",
    /*  45 */ "113123", "113321", "133121", "313121", "211331",
    /*  50 */ "231131", "213113", "213311", "213131", "311123",
    /*  55 */ "311321", "331121", "312113", "312311", "332111",
    /*  60 */ "314111", "221411", "431111", "111224", "111422",
    /*  65 */ "121124", "121421", "141122", "141221", "112214",
    /*  70 */ "112412", "122114", "122411", "142112", "142211",
    /*  75 */ "241211", "221114", "413111", "241112", "134111",
    /*  80 */ "111242", "121142", "121241", "114212", "124112",
    /*  85 */ "124211", "411212", "421112", "421211", "212141",
    /*  90 */ "214121", "412121", "111143", "111341", "131141",
    /*  95 */ "114113", "114311", "411113", "411311", "113141",
    /* 100 */ "114131", "311141", "411131", "211412", "211214",
    /* 105 */ "211232",  // Start C
    /* 106 */ "2331112", // stop + termination bar
};

namespace code128_detail {

constexpr int length(const char *p) { return p[0] == '\0' ? 0 : 1 + length(p + 1); }

constexpr int width(const char *p, int from, int step)
{
    int sum = 0;
    for (int j = from; j < length(p); j += step)
        sum += p[j] - '0';
    return sum;
}

constexpr bool wellFormed()
{
    for (int v = 0; v < PATTERN_COUNT; ++v) {
        const char *p = PATTERN_TABLE[v];
        const bool stop = v == STOP_VALUE;
        if (length(p) != (stop ? 7 : 6) || width(p, 0, 1) != (stop ? STOP_MODULES : CHARACTER_MODULES))
            return false;
        for (int j = 0; j < length(p); ++j)
            if (p[j] < '1' || p[j] > '4')
                return false;
        if (!stop && width(p, 0, 2) % 2 != 0)
            return false;
    }
    return true;
}

constexpr bool distinct()
{
    for (int a = 0; a < PATTERN_COUNT; ++a)
        for (int b = a + 1; b < PATTERN_COUNT; ++b) {
            int j = 0;
            while (PATTERN_TABLE[a][j] != '\0' && PATTERN_TABLE[a][j] == PATTERN_TABLE[b][j])
                ++j;
            if (PATTERN_TABLE[a][j] == PATTERN_TABLE[b][j])
                return false;
        }
    return true;
}

}  // namespace code128_detail

static_assert(code128_detail::wellFormed(), "widths 1-4, 11 modules (13 for stop), even bar sum");
static_assert(code128_detail::distinct(), "every value has its own pattern");
