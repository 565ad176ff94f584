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

/** A call of EAN128 that did not write the label. */
export class QuvinError extends Error {
    /** The result code of EAN128: 101, 102, 110 or 201 to 204. */
    readonly result: number;
    /** The path the call was given. */
    readonly path: string;
    /** 'ENOENT' and the like for 201 to 204; 'ERR_QUVIN_BAD_LAYOUT', 'ERR_QUVIN_BAD_ARGUMENT' or 'ERR_QUVIN_BAD_DATA' for 101, 102, 110. */
    readonly code: string;
    /** 201 to 204: the system's error number, negative, as in Node's fs errors. */
    readonly errno?: number;
    /** 201: 'open'; 202 to 204: 'write'. */
    readonly syscall?: 'open' | 'write';
}

/** The meaning of each result code. */
export const MEANINGS: Readonly<Record<number, string>>;
