// SPDX-License-Identifier: MIT
// quvin: GS1-128 bar code images as 1-bit BMP files, through the quvin
// library, loaded with koffi.
'use strict';

const fs = require('fs');
const os = require('os');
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

// What EAN128 accepts.
const LAYOUT_CODE = 10;
const DATA_LENGTH = 41;
const RESOLUTIONS = Object.freeze([300, 400, 600, 1200]);
const OPTIONS = Object.freeze(['resolution', 'fineMode']);

// Why an argument is refused, in the quvin command's words: the one table of
// these texts. Each message ends in the code's own words, REFUSALS.code.
const REFUSALS = Object.freeze({
    nul: (argument, position) => `${argument} holds a NUL at character ${position}`,
    length: (length) => `DATA is ${length} characters long, not ${DATA_LENGTH}`,
    pasted: `DATA is the ${DATA_LENGTH} digits after (91), without the check digit: quvin adds the (91) and the check digit`,
    resolution: (value) => `resolution ${value} is not ${RESOLUTIONS.slice(0, -1).join(', ')} or ${RESOLUTIONS[RESOLUTIONS.length - 1]}`,
    fineMode: (value) => `fineMode ${value} is not a whole number from -2147483648 to 2147483647`,
    pair: (first, shown) => `characters ${first} and ${first + 1} of DATA (${shown}) are not two digits`,
    last: (shown) => `character ${DATA_LENGTH} of DATA (${shown}) is not a digit`,
    code: (result) => `(error ${result}: ${MEANINGS[result]})`,
});

const WINDOWS = process.platform === 'win32';
const PLATFORM = `${process.platform}-${process.arch}`;
// The package's own library for each platform: prebuilds/<platform>/<file>.
const BUNDLED = Object.freeze({
    'linux-x64': 'quvin.so',
    'linux-arm64': 'quvin.so',
    'win32-x64': 'quvin.dll',
    'win32-ia32': 'quvin.dll',
});
const LIBRARY_NAME = WINDOWS ? 'quvin.dll' : 'quvin.so';

// A call that did not write the label, or a library that did not load.
// For the result codes: .result and .path (the path given; undefined for
// render). For 201 to 204, as Node's fs errors: .code the system's name for
// the error ('ENOENT'), .errno its number (negative on Linux, as in fs
// errors; the Windows error code on Windows), .syscall 'open' (201) or
// 'write' (202 to 204, which include a failed close). For 101, 102 and 110,
// .code is ERR_QUVIN_BAD_LAYOUT, ERR_QUVIN_BAD_ARGUMENT or ERR_QUVIN_BAD_DATA.
// For a library that did not load, .code is ERR_QUVIN_LOAD, .platform the
// process's platform and .tried each file tried with why it failed.
class QuvinError extends Error {
    constructor(message, properties) {
        super(message);
        this.name = 'QuvinError';
        Object.assign(this, properties);
    }
}

function argumentError(result, filePath, why) {
    return new QuvinError(`${why} ${REFUSALS.code(result)}`,
                          { result, path: filePath, code: ARGUMENT_CODES[result] });
}

// ---- The arguments ----

function argumentTypeError(name, wanted, value) {
    const shown = value === null ? 'null' : typeof value;
    const error = new TypeError(`The "${name}" argument must be ${wanted}. Received ${shown}`);
    error.code = 'ERR_INVALID_ARG_TYPE';
    return error;
}

function readOptions(options, caller) {
    if (options === undefined || options === null) {
        return { resolution: 300, fineMode: 0 };
    }
    if (typeof options !== 'object' || Array.isArray(options)) {
        throw argumentTypeError('options', 'of type object', options);
    }
    // A misspelt option would otherwise leave its default in place unseen.
    for (const name of Object.keys(options)) {
        if (!OPTIONS.includes(name)) {
            const error = new TypeError(`The property 'options.${name}' is not an option of ${caller}; ` +
                                        `its options are ${OPTIONS.join(' and ')}. Received ${util.inspect(options[name])}`);
            error.code = 'ERR_INVALID_ARG_VALUE';
            throw error;
        }
    }
    const read = (name, fallback) => {
        const value = options[name];
        if (value === undefined) {
            return fallback;
        }
        if (typeof value !== 'number') {
            throw argumentTypeError(`options.${name}`, 'a number', value);
        }
        return value;
    };
    return { resolution: read('resolution', 300), fineMode: read('fineMode', 0) };
}

const isDigit = (c) => c >= '0' && c <= '9';
// koffi would cut a fraction or the bits above 32 and pass another value.
const isInt32 = (value) => Number.isInteger(value) && value >= -2147483648 && value <= 2147483647;

// A character as the quvin command shows it: controls escaped.
function shown(text) {
    return Array.from(text, (c) => {
        const code = c.codePointAt(0);
        if (c === '\r') return '\\r';
        if (c === '\n') return '\\n';
        if (c === '\t') return '\\t';
        if (code < 0x20 || code === 0x7f) return `\\x${code.toString(16).toUpperCase().padStart(2, '0')}`;
        if (code >= 0x80 && code <= 0x9f) return `\\xC2\\x${code.toString(16).toUpperCase()}`;
        return c;
    }).join('');
}

// Why EAN128 would refuse these arguments: [result, why], or null. The
// first of these is named: a NUL, the length of the data, the resolution,
// the fine mode, the first pair that is not two digits. Characters are
// counted as Unicode code points.
function refusal(data, filePath, resolution, fineMode) {
    const characters = Array.from(data);
    // The library reads a string only up to a NUL: shorter data, or a path
    // to another file.
    const nulInData = characters.indexOf('\0');
    if (nulInData >= 0) {
        return [102, REFUSALS.nul('DATA', nulInData + 1)];
    }
    if (filePath !== undefined && filePath.includes('\0')) {
        return [102, REFUSALS.nul('PATH', Array.from(filePath).indexOf('\0') + 1)];
    }
    const length = characters.length;
    if (length !== DATA_LENGTH) {
        const digits = characters.every(isDigit);
        const pasted = data.startsWith('(91)') || (digits && length === DATA_LENGTH + 3 && data.startsWith('91')) ||
                       (digits && length === DATA_LENGTH + 1);
        return [102, REFUSALS.length(length) + (pasted ? `; ${REFUSALS.pasted}` : '')];
    }
    if (!isInt32(resolution) || !RESOLUTIONS.includes(resolution)) {
        return [102, REFUSALS.resolution(resolution)];
    }
    if (!isInt32(fineMode)) {
        return [102, REFUSALS.fineMode(fineMode)];
    }
    // The pairs 1-2 to 39-40, then 41 with the check digit, a digit.
    for (let i = 0; i + 1 < DATA_LENGTH; i += 2) {
        if (!isDigit(characters[i]) || !isDigit(characters[i + 1])) {
            return [110, REFUSALS.pair(i + 1, shown(characters[i] + characters[i + 1]))];
        }
    }
    if (!isDigit(characters[DATA_LENGTH - 1])) {
        return [110, REFUSALS.last(shown(characters[DATA_LENGTH - 1]))];
    }
    return null;
}

// ---- The library ----

// The platform a library file is built for, from its ELF or PE header:
// { os, arch } with Node's names, null for a file that is no shared library,
// arch undefined for a processor not named here.
const ELF_MACHINES = { '2:62': 'x64', '1:3': 'ia32', '2:183': 'arm64', '1:40': 'arm' };
const PE_MACHINES = { 0x8664: 'x64', 0x14c: 'ia32', 0xaa64: 'arm64' };
const PROCESSORS = { x64: 'x86-64', ia32: 'x86', arm64: 'aarch64', arm: 'arm' };
const SYSTEMS = { linux: 'Linux', win32: 'Windows' };

function builtFor(header) {
    if (header.length >= 20 && header.readUInt32BE(0) === 0x7f454c46) {
        const little = header[5] === 1;
        const type = little ? header.readUInt16LE(16) : header.readUInt16BE(16);
        const machine = little ? header.readUInt16LE(18) : header.readUInt16BE(18);
        return type === 3 ? { os: 'linux', arch: ELF_MACHINES[`${header[4]}:${machine}`] } : null;
    }
    if (header.length >= 0x40 && header.toString('latin1', 0, 2) === 'MZ') {
        const pe = header.readUInt32LE(0x3c);
        if (pe + 24 <= header.length && header.toString('latin1', pe, pe + 4) === 'PE\0\0') {
            const characteristics = header.readUInt16LE(pe + 22);
            // IMAGE_FILE_DLL: a program is no library.
            return characteristics & 0x2000 ? { os: 'win32', arch: PE_MACHINES[header.readUInt16LE(pe + 4)] } : null;
        }
    }
    return null;
}

function describePlatform(platform, withSystem) {
    const processor = PROCESSORS[platform.arch] || platform.arch || 'another processor';
    return withSystem ? `${SYSTEMS[platform.os] || platform.os} ${processor}` : processor;
}

// Why the library file did not load, where the file itself tells: missing,
// no shared library, or built for another platform; else the loader's words.
function whyNotLoaded(file, error) {
    const loader = error.message.replace(/^Failed to load shared library: /, '');
    if (!file.includes('/') && !file.includes(path.sep)) {
        return `${file} was not loaded by the system's loader (${loader})`;
    }
    let header;
    try {
        if (fs.statSync(file).isDirectory()) {
            return `${file} is a directory, not a shared library`;
        }
        const fd = fs.openSync(file, 'r');
        try {
            header = Buffer.alloc(4096);
            header = header.subarray(0, fs.readSync(fd, header, 0, header.length, 0));
        } finally {
            fs.closeSync(fd);
        }
    } catch (failure) {
        return failure.code === 'ENOENT' ? `${file} is missing` : `${file} cannot be read (${failure.message})`;
    }
    const platform = builtFor(header);
    if (!platform) {
        return `${file} is not a shared library`;
    }
    if (platform.os !== process.platform || platform.arch !== process.arch) {
        const both = platform.os !== process.platform;
        return `${file} is built for ${describePlatform(platform, both)}; this process is ${describePlatform({ os: process.platform, arch: process.arch }, both)}`;
    }
    return `${file} did not load (${loader})`;
}

// Where the library is looked for, in order: QUVIN_LIBRARY alone when it is
// set; else the package's own copy for this platform, where it has one;
// else the system's loader, by the library's full file name.
function candidates(notes) {
    const chosen = process.env.QUVIN_LIBRARY;
    if (chosen) {
        return [chosen];
    }
    const bundled = BUNDLED[PLATFORM] && path.join(__dirname, 'prebuilds', PLATFORM, BUNDLED[PLATFORM]);
    if (bundled && fs.existsSync(bundled)) {
        return [bundled, LIBRARY_NAME];
    }
    notes.push(`the package holds no quvin library for ${PLATFORM} ` +
               `(it is made for ${Object.keys(BUNDLED).join(', ')}); QUVIN_LIBRARY can name one`);
    return [LIBRARY_NAME];
}

let loaded = null;

function loadError(tried, notes) {
    const lines = [...notes, ...tried.map((entry) => entry.reason)];
    return new QuvinError(`the quvin library could not be loaded on ${PLATFORM}:\n  ${lines.join('\n  ')}`,
                          { code: 'ERR_QUVIN_LOAD', platform: PLATFORM, tried });
}

function load() {
    if (loaded) {
        return loaded;
    }
    const notes = [];
    let koffi;
    try {
        koffi = require('koffi');
    } catch (error) {
        throw loadError([], [`koffi, which loads the library, did not load: ${error.message.split('\n')[0]}`]);
    }
    const tried = [];
    for (const file of candidates(notes)) {
        let library;
        try {
            library = koffi.load(file);
        } catch (error) {
            tried.push({ path: file, reason: whyNotLoaded(file, error) });
            continue;
        }
        let ean128;
        try {
            // __stdcall applies on 32-bit Windows and is ignored elsewhere.
            ean128 = library.func('int32_t __stdcall EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode)');
        } catch (error) {
            tried.push({ path: file, reason: `${file} has no EAN128, so it is not the quvin library (${error.message})` });
            continue;
        }
        let lastError = () => koffi.errno();
        let memory = null;
        if (WINDOWS) {
            // koffi keeps each call's GetLastError() for the next call.
            const getLastError = koffi.load('kernel32.dll').func('uint32_t __stdcall GetLastError()');
            lastError = () => getLastError();
        } else if (process.platform === 'linux') {
            try {
                // Closed with the C library's close: fs.closeSync warns in a
                // worker thread for a descriptor that fs did not open.
                const libc = koffi.load(null);
                memory = { create: libc.func('int memfd_create(const char *name, unsigned int flags)'),
                           close: libc.func('int close(int fd)') };
            } catch {
                memory = null; // an older C library: render uses a private folder
            }
        }
        loaded = { ean128, lastError, memory };
        return loaded;
    }
    throw loadError(tried, notes);
}

// ---- Errors of the file ----

// libuv's name for each Windows error the library can meet; the rest are
// 'UNKNOWN'.
const WINDOWS_ERRORS = Object.freeze({
    2: 'ENOENT', 3: 'ENOENT', 5: 'EPERM', 15: 'ENOENT', 19: 'EROFS', 32: 'EBUSY', 33: 'EBUSY', 39: 'ENOSPC',
    109: 'EOF', 112: 'ENOSPC', 123: 'ENOENT', 161: 'ENOENT', 206: 'ENAMETOOLONG', 232: 'EPIPE', 267: 'ENOTDIR',
});

// The system's error after a 2xx: its name, number and message as Node's
// own errors have them (libuv's names and messages).
function systemError(number) {
    const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);
    if (WINDOWS) {
        const code = WINDOWS_ERRORS[number] || 'UNKNOWN';
        const entry = [...util.getSystemErrorMap().values()].find(([name]) => name === code);
        const message = entry && code !== 'UNKNOWN' ? `${capital(entry[1])} (Windows error ${number})` : `Windows error ${number}`;
        return { code, errno: number, message };
    }
    const [code, message] = util.getSystemErrorMap().get(-number) || ['UNKNOWN', `error ${number}`];
    return { code, errno: -number, message: capital(message) };
}

function resultError(result, filePath, system, where) {
    const described = `EAN128 returned ${result} (${MEANINGS[result] || 'an unknown result code'})`;
    if (result >= 200 && result < 300) {
        return new QuvinError(`${described}: ${where}: ${system.message}`, {
            result, path: filePath, code: system.code, errno: system.errno, syscall: result === 201 ? 'open' : 'write',
        });
    }
    return new QuvinError(described, { result, path: filePath, code: ARGUMENT_CODES[result] || 'ERR_QUVIN_UNKNOWN_RESULT' });
}

function call(data, target, resolution, fineMode, filePath, where) {
    const { ean128: native, lastError } = load();
    const result = native(LAYOUT_CODE, data, target, resolution, fineMode);
    if (result === 0) {
        return;
    }
    const system = result >= 200 && result < 300 ? systemError(lastError()) : null;
    throw resultError(result, filePath, system, where);
}

// ---- The calls ----

function checkData(data) {
    if (typeof data !== 'string') {
        throw argumentTypeError('data', 'of type string', data);
    }
}

/**
 * Writes the GS1-128 image of (91) + data + check digit to filePath.
 * Throws QuvinError when EAN128 returns anything but 0 or the library does
 * not load, TypeError for a value of the wrong type or an unknown option.
 */
function ean128(data, filePath, options) {
    checkData(data);
    if (filePath instanceof URL) {
        filePath = url.fileURLToPath(filePath);
    }
    if (typeof filePath !== 'string') {
        throw argumentTypeError('path', 'of type string or an instance of URL', filePath);
    }
    const { resolution, fineMode } = readOptions(options, 'ean128');
    const refused = refusal(data, filePath, resolution, fineMode);
    if (refused) {
        throw argumentError(refused[0], filePath, refused[1]);
    }
    call(data, filePath, resolution, fineMode, filePath, filePath);
}

function readAll(fd) {
    const image = Buffer.alloc(fs.fstatSync(fd).size);
    let done = 0;
    while (done < image.length) {
        const read = fs.readSync(fd, image, done, image.length - done, done);
        if (read === 0) {
            break;
        }
        done += read;
    }
    return image.subarray(0, done);
}

const MFD_CLOEXEC = 1;

// EAN128 into an anonymous memory file, read back through its descriptor;
// undefined where there is none, or no /proc to reach it by.
function renderInMemory(memory, data, resolution, fineMode) {
    const fd = memory.create('quvin-render', MFD_CLOEXEC);
    if (fd < 0) {
        return undefined;
    }
    try {
        const target = `/proc/self/fd/${fd}`;
        if (!fs.existsSync(target)) {
            return undefined;
        }
        call(data, target, resolution, fineMode, undefined, 'the image in memory');
        return readAll(fd);
    } finally {
        memory.close(fd);
    }
}

// EAN128 into a file in a folder of its own that only this user can open
// (mkdtemp makes it 0700), removed at once: the file is opened, its name
// removed (on Windows: deleted when closed), read, closed.
function renderInPrivateFolder(data, resolution, fineMode) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quvin-'));
    try {
        const file = path.join(folder, 'label.bmp');
        call(data, file, resolution, fineMode, undefined, 'the temporary file');
        const fd = fs.openSync(file, 'r');
        try {
            fs.unlinkSync(file);
            return readAll(fd);
        } finally {
            fs.closeSync(fd);
        }
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

/**
 * Returns the BMP image EAN128 writes for these arguments, as a Buffer.
 * Throws as ean128 does; argument errors come before any temporary file.
 */
function render(data, options) {
    checkData(data);
    const { resolution, fineMode } = readOptions(options, 'render');
    const refused = refusal(data, undefined, resolution, fineMode);
    if (refused) {
        throw argumentError(refused[0], undefined, refused[1]);
    }
    const { memory } = load();
    const image = memory && renderInMemory(memory, data, resolution, fineMode);
    return image || renderInPrivateFolder(data, resolution, fineMode);
}

module.exports = { ean128, render, QuvinError, MEANINGS };
