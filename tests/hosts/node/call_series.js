// SPDX-License-Identifier: MIT
// call_series: quvin from Node.js through koffi alone (pinned in
// package.json), the raw declaration for a program that does without the
// quvin package.
//
//   npm ci --ignore-scripts && node call_series.js LIBRARY OUTDIR
//
// Makes the fixed series of calls of tests/hosts/dll_host.c, every file in OUTDIR,
// and prints "name: result" for each call.
//
// LIBRARY is the path of quvin.so or quvin.dll (32-bit or 64-bit as Node
// is). Give a path with a slash, or at least the full file name: koffi hands
// the name to the system's loader, and a bare 'quvin' can find the quvin
// command (an executable, not a library) where it lies beside the library.
'use strict';

const koffi = require('koffi');

// __stdcall applies on 32-bit Windows and is ignored everywhere else.
// const char * takes a string (passed as a NUL-terminated UTF-8 copy) or null.
function loadEan128(library) {
    return koffi.load(library).func('int32_t __stdcall EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode)');
}

const EXAMPLE = '95990913234012345678901234560112310012500';
const BYTE_0A = '56508899579032892184011070434192541224824';
const BAD_PAIR = '9A990913234012345678901234560112310012500';
// Every letter token: Start C, FNC1, the check values 100 and 101, stop.
const LETTERS = 'STFCH0H1PSS9F7P0959132340123456789012345H';

// Where a call writes: OUTDIR/<name>.bmp, a null path, a file in a folder
// that does not exist, or OUTDIR itself.
const OWN = 'own', NONE = 'none', MISSING_DIRECTORY = 'missing-directory', DIRECTORY = 'directory';

const CALLS = [
    // name                  layout data                 path               res  fine
    ['standard',             10,    EXAMPLE,             OWN,               300, 0],
    ['fine-reduced',         10,    EXAMPLE,             OWN,               600, 1],
    ['fine',                 10,    EXAMPLE,             OWN,               600, 2],
    ['byte-0a',              10,    BYTE_0A,             OWN,               300, 0],
    ['letter-pairs',         10,    LETTERS,             OWN,               300, 0],
    ['letter-pairs-fine',    10,    LETTERS,             OWN,               600, 2],
    ['bad-layout',           9,     '0123',              OWN,               500, 0],
    ['data-40',              10,    EXAMPLE.slice(1),    OWN,               300, 0],
    ['data-42',              10,    EXAMPLE + '0',       OWN,               300, 0],
    ['data-empty',           10,    '',                  OWN,               300, 0],
    ['data-null',            10,    null,                OWN,               300, 0],
    ['path-null',            10,    EXAMPLE,             NONE,              300, 0],
    ['resolution-500',       10,    EXAMPLE,             OWN,               500, 0],
    ['resolution-and-data',  10,    BAD_PAIR,            OWN,               500, 0],
    ['bad-data',             10,    BAD_PAIR,            OWN,               300, 0],
    ['missing-directory',    10,    EXAMPLE,             MISSING_DIRECTORY, 300, 0],
    ['path-is-directory',    10,    EXAMPLE,             DIRECTORY,         300, 0],
];

function pathOf(name, target, outdir) {
    switch (target) {
    case OWN: return `${outdir}/${name}.bmp`;
    case MISSING_DIRECTORY: return `${outdir}/no-such-directory/${name}.bmp`;
    case DIRECTORY: return outdir;
    default: return null;
    }
}

function main(args) {
    if (args.length !== 2) {
        console.error('usage: node call_series.js LIBRARY OUTDIR');
        return 2;
    }
    const [library, outdir] = args;
    const EAN128 = loadEan128(library);
    for (const [name, layoutCode, data, target, resolution, fineMode] of CALLS) {
        const result = EAN128(layoutCode, data, pathOf(name, target, outdir), resolution, fineMode);
        process.stdout.write(`${name}: ${result}\n`);
    }
    return 0;
}

process.exitCode = main(process.argv.slice(2));
