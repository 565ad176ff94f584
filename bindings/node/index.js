// SPDX-License-Identifier: MIT
// quvin: GS1-128 bar code images as 1-bit BMP files, through the quvin
// library, loaded with koffi.
'use strict';

const fs = require('fs');
const path = require('path');
const url = require('url');
const util = require('util');

// What each result code of EAN128 means.
const MEANINGS = Object.freeze({
    0: 'the file was written completely and closed',
    101: 'the layout code is not 10',
    102: 'an argument is not accepted',
    110: 'a data pair is not two digits',
    201: 'the file could not be created',
    202: 'the header did not reach the file',
    203: 'a legend row did not reach the file',
    204: 'a bar row did not reach the file, or closing it failed',
});

// The .code of each argument error, after Node's ERR_ names.
const ARGUMENT_CODES = Object.freeze({
    101: 'ERR_QUVIN_BAD_LAYOUT',
    102: 'ERR_QUVIN_BAD_ARGUMENT',
    110: 'ERR_QUVIN_BAD_DATA',
});

const LAYOUT_CODE = 10;
const WINDOWS = process.platform === 'win32';
const LIBRARY_NAME = WINDOWS ? 'quvin.dll' : 'quvin.so';

function describe(result) {
    return `EAN128 returned ${result} (${MEANINGS[result] || 'an unknown result code'})`;
}

// A call of EAN128 that did not write the label. .result is its result code
// and .path the path it was given. For 201 to 204, as Node's fs errors:
// .code the system's name for the error ('ENOENT'), .errno its negative
// number, .syscall 'open' (201) or 'write' (202 to 204, which include a
// failed close). For 101, 102 and 110, .code is ERR_QUVIN_BAD_LAYOUT,
// ERR_QUVIN_BAD_ARGUMENT or ERR_QUVIN_BAD_DATA.
class QuvinError extends Error {
    constructor(result, filePath, system) {
        super(system ? `${describe(result)}: ${filePath}: ${system.message}` : describe(result));
        this.name = 'QuvinError';
        this.result = result;
        this.path = filePath;
        if (system) {
            this.code = system.code;
            this.errno = system.errno;
            this.syscall = result === 201 ? 'open' : 'write';
        } else {
            this.code = ARGUMENT_CODES[result] || 'ERR_QUVIN_UNKNOWN_RESULT';
        }
    }
}

let loaded = null;

// Where the library is looked for, in order: QUVIN_LIBRARY alone when it is
// set; else the package's own copy, where it has one; else the system's
// loader, by the library's full file name.
function candidates() {
    const chosen = process.env.QUVIN_LIBRARY;
    if (chosen) {
        return [chosen];
    }
    const bundled = path.join(__dirname, LIBRARY_NAME);
    return fs.existsSync(bundled) ? [bundled, LIBRARY_NAME] : [LIBRARY_NAME];
}

function load() {
    if (loaded) {
        return loaded;
    }
    const koffi = require('koffi');
    const failures = [];
    for (const name of candidates()) {
        let library;
        try {
            library = koffi.load(name);
        } catch (error) {
            failures.push(`${name} (${error.message})`);
            continue;
        }
        // __stdcall applies on 32-bit Windows and is ignored elsewhere.
        const ean128 = library.func('int32_t __stdcall EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode)');
        let lastError = () => koffi.errno();
        if (WINDOWS) {
            const getLastError = koffi.load('kernel32.dll').func('uint32_t __stdcall GetLastError()');
            lastError = () => getLastError();
        }
        loaded = { ean128, lastError };
        return loaded;
    }
    throw new Error(`the quvin library could not be loaded; tried ${failures.join('; ')}`);
}

// The system's error after a 2xx: its name, negative number and message as
// Node's own errors have them (libuv's names and numbers).
function systemError(number) {
    if (WINDOWS) {
        // The Windows error code, which libuv has no public mapping for.
        return { code: 'UNKNOWN', errno: number, message: `Windows error ${number}` };
    }
    const [code, message] = util.getSystemErrorMap().get(-number) || ['UNKNOWN', `error ${number}`];
    return { code, errno: -number, message: message.charAt(0).toUpperCase() + message.slice(1) };
}

function int32Option(options, name, fallback) {
    const value = options[name];
    if (value === undefined) {
        return fallback;
    }
    if (typeof value !== 'number') {
        throw argumentTypeError(`options.${name}`, 'a number', value);
    }
    // koffi would cut a fraction or the bits above 32 and pass another value.
    if (!Number.isInteger(value) || value < -2147483648 || value > 2147483647) {
        return null;
    }
    return value;
}

function argumentTypeError(name, wanted, value) {
    const shown = value === null ? 'null' : typeof value;
    const error = new TypeError(`The "${name}" argument must be ${wanted}. Received ${shown}`);
    error.code = 'ERR_INVALID_ARG_TYPE';
    return error;
}

/**
 * Writes the GS1-128 image of (91) + data + check digit to filePath.
 * Throws QuvinError when EAN128 returns anything but 0, TypeError for a
 * value of the wrong type.
 */
function ean128(data, filePath, options) {
    if (typeof data !== 'string') {
        throw argumentTypeError('data', 'of type string', data);
    }
    if (filePath instanceof URL) {
        filePath = url.fileURLToPath(filePath);
    }
    if (typeof filePath !== 'string') {
        throw argumentTypeError('path', 'of type string or an instance of URL', filePath);
    }
    if (options === undefined || options === null) {
        options = {};
    } else if (typeof options !== 'object') {
        throw argumentTypeError('options', 'of type object', options);
    }
    const resolution = int32Option(options, 'resolution', 300);
    const fineMode = int32Option(options, 'fineMode', 0);
    // The library would read the string up to a NUL: shorter data, or a
    // path to another file.
    if (resolution === null || fineMode === null || data.includes('\0') || filePath.includes('\0')) {
        throw new QuvinError(102, filePath);
    }
    // koffi passes UTF-8; a character outside ASCII becomes '?', never part
    // of a data pair, so the data keep their length and the library refuses
    // them as it refuses any other wrong character.
    const ascii = data.replace(/[^\x00-\x7f]/gu, '?');
    const { ean128: call, lastError } = load();
    const result = call(LAYOUT_CODE, ascii, filePath, resolution, fineMode);
    if (result === 0) {
        return;
    }
    const number = lastError();
    throw new QuvinError(result, filePath, result >= 200 && result < 300 ? systemError(number) : null);
}

module.exports = { ean128, QuvinError, MEANINGS };
