<?php
// SPDX-License-Identifier: MIT
// call_series: quvin from PHP through FFI alone (PHP 7.4 and later; Debian:
// php-cli, which enables FFI for command-line scripts), the raw declaration
// for a program that does without the quvin/quvin package.
//
//   php call_series.php LIBRARY OUTDIR
//
// Makes the fixed series of calls of tests/hosts/dll_host.c, every file in OUTDIR,
// and prints "name: result" for each call.
//
// LIBRARY is the path of quvin.so or quvin.dll (32-bit or 64-bit as PHP is),
// or its full file name where the system's loader finds it: FFI::cdef adds
// no "lib" prefix and no ".so", so "quvin" alone is not found.

// A PHP string goes as a pointer to its bytes, which PHP keeps
// NUL-terminated; null goes as a null pointer. EAN128 is __stdcall on 32-bit
// Windows; PHP's FFI refuses that convention elsewhere ("Unsupported calling
// convention"), so it is named there only.
function loadQuvin(string $library): FFI
{
    $stdcall = PHP_OS_FAMILY === 'Windows' && PHP_INT_SIZE === 4 ? '__stdcall ' : '';
    return FFI::cdef("int32_t {$stdcall}EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode);", $library);
}

const EXAMPLE = '95990913234012345678901234560112310012500';
const BYTE_0A = '56508899579032892184011070434192541224824';
const BAD_PAIR = '9A990913234012345678901234560112310012500';
// Every letter token: Start C, FNC1, the check values 100 and 101, stop.
const LETTERS = 'STFCH0H1PSS9F7P0959132340123456789012345H';

// Where a call writes: OUTDIR/<name>.bmp, a null path, a file in a folder
// that does not exist, or OUTDIR itself.
const OWN = 'own';
const NONE = 'none';
const MISSING_DIRECTORY = 'missing-directory';
const DIRECTORY = 'directory';

function calls(): array
{
    return [
        // name                  layout data                     path               res  fine
        ['standard',             10,    EXAMPLE,                 OWN,               300, 0],
        ['fine-reduced',         10,    EXAMPLE,                 OWN,               600, 1],
        ['fine',                 10,    EXAMPLE,                 OWN,               600, 2],
        ['byte-0a',              10,    BYTE_0A,                 OWN,               300, 0],
        ['letter-pairs',         10,    LETTERS,                 OWN,               300, 0],
        ['letter-pairs-fine',    10,    LETTERS,                 OWN,               600, 2],
        ['bad-layout',           9,     '0123',                  OWN,               500, 0],
        ['data-40',              10,    substr(EXAMPLE, 1),      OWN,               300, 0],
        ['data-42',              10,    EXAMPLE . '0',           OWN,               300, 0],
        ['data-empty',           10,    '',                      OWN,               300, 0],
        ['data-null',            10,    null,                    OWN,               300, 0],
        ['path-null',            10,    EXAMPLE,                 NONE,              300, 0],
        ['resolution-500',       10,    EXAMPLE,                 OWN,               500, 0],
        ['resolution-and-data',  10,    BAD_PAIR,                OWN,               500, 0],
        ['bad-data',             10,    BAD_PAIR,                OWN,               300, 0],
        ['missing-directory',    10,    EXAMPLE,                 MISSING_DIRECTORY, 300, 0],
        ['path-is-directory',    10,    EXAMPLE,                 DIRECTORY,         300, 0],
    ];
}

function pathOf(string $name, string $target, string $outdir): ?string
{
    switch ($target) {
    case OWN: return "$outdir/$name.bmp";
    case MISSING_DIRECTORY: return "$outdir/no-such-directory/$name.bmp";
    case DIRECTORY: return $outdir;
    default: return null;
    }
}

function main(array $args): int
{
    if (count($args) !== 2) {
        fwrite(STDERR, "usage: php call_series.php LIBRARY OUTDIR\n");
        return 2;
    }
    [$library, $outdir] = $args;
    $quvin = loadQuvin($library);
    foreach (calls() as [$name, $layoutCode, $data, $target, $resolution, $fineMode]) {
        $result = $quvin->EAN128($layoutCode, $data, pathOf($name, $target, $outdir), $resolution, $fineMode);
        echo "$name: $result\n";
    }
    return 0;
}

exit(main(array_slice($argv, 1)));
