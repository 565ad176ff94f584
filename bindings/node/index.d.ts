// SPDX-License-Identifier: MIT
/** What the call accepts besides the data and the path. */
export interface Ean128Options {
    /** 300 (the default), 400, 600 or 1200. */
    resolution?: number;
    /** At resolution 600: 0 (the default) the standard image, 1 the fine image with bar reduction, any other value the fine image without it. */
    fineMode?: number;
}

/**
 * Writes the GS1-128 image of (91) + data + check digit to path, creating or
 * overwriting the file. Throws QuvinError when the file was not written in
 * full, TypeError for a value of the wrong type.
 */
export function ean128(data: string, path: string | URL, options?: Ean128Options): void;

/**
 * Returns the BMP image that ean128 writes for the same data and options,
 * byte for byte, made through a private temporary that is gone when this
 * returns. Throws as ean128 does.
 */
export function render(data: string, options?: Ean128Options): Buffer;

/** A file the library was looked for in, and why it did not load. */
export interface QuvinLoadAttempt {
    readonly path: string;
    readonly reason: string;
}

/** A call of EAN128 that did not write the label, or a library that did not load. */
export class QuvinError extends Error {
    /** The result code of EAN128: 101, 102, 110 or 201 to 204; undefined for ERR_QUVIN_LOAD. */
    readonly result?: number;
    /** The path ean128 was given; undefined for render and ERR_QUVIN_LOAD. */
    readonly path?: string;
    /** 'ENOENT' and the like for 201 to 204; 'ERR_QUVIN_BAD_LAYOUT', 'ERR_QUVIN_BAD_ARGUMENT' or 'ERR_QUVIN_BAD_DATA' for 101, 102, 110; 'ERR_QUVIN_LOAD' when the library did not load. */
    readonly code: string;
    /** 201 to 204: the system's error number, negative as in Node's fs errors; on Windows the Windows error code (GetLastError()). */
    readonly errno?: number;
    /** 201: 'open'; 202 to 204: 'write'. */
    readonly syscall?: 'open' | 'write';
    /** ERR_QUVIN_LOAD: the process's platform, as `${process.platform}-${process.arch}`. */
    readonly platform?: string;
    /** ERR_QUVIN_LOAD: each file tried, in order, and why it did not load. */
    readonly tried?: readonly QuvinLoadAttempt[];
}

/** The meaning of each result code. */
export const MEANINGS: Readonly<Record<number, string>>;
