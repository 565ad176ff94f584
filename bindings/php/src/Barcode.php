<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * GS1-128 bar code images as 1-bit BMP files, through the quvin library,
 * loaded with FFI.
 */
final class Barcode
{
    /** What each result code of EAN128 means. */
    public const MEANINGS = [
        0 => 'the file was written completely and closed',
        101 => 'the layout code is not 10',
        102 => 'an argument is not accepted',
        110 => 'a data pair is not two digits',
        201 => 'the file could not be created',
        202 => 'the header did not reach the file',
        203 => 'a legend row did not reach the file',
        204 => 'a bar row did not reach the file, or closing it failed',
    ];

    private const LAYOUT_CODE = 10;

    private static ?\FFI $library = null;
    private static ?\Closure $systemError = null;

    /**
     * Writes the GS1-128 image of (91) + $data + check digit to $path,
     * creating or overwriting the file.
     *
     * @param string $data       41 digits
     * @param string $path       the file to write
     * @param int    $resolution 300, 400, 600 or 1200
     * @param int    $fineMode   at 600: 0 the standard image, 1 the fine image
     *                           with bar reduction, any other value the fine
     *                           image without it
     *
     * @throws ArgumentException 101, 102, 110
     * @throws WriteException    201 to 204
     * @throws \RuntimeException when the library cannot be loaded
     */
    public static function ean128(string $data, string $path, int $resolution = 300, int $fineMode = 0): void
    {
        // A PHP int has 64 bits; FFI would keep the low 32 and pass another
        // value. The library would read a string only up to a NUL: shorter
        // data, or a path to another file.
        if (!self::isInt32($resolution) || !self::isInt32($fineMode)
            || str_contains($data, "\0") || str_contains($path, "\0")) {
            throw new ArgumentException(102);
        }
        $library = self::load();
        $result = $library->EAN128(self::LAYOUT_CODE, $data, $path, $resolution, $fineMode);
        if ($result === 0) {
            return;
        }
        if ($result >= 200 && $result < 300) {
            [$number, $reason] = (self::$systemError)();
            throw new WriteException($result, $number, $path, $reason);
        }
        throw new ArgumentException($result);
    }

    /** "EAN128 returned 201 (the file could not be created)" */
    public static function describe(int $code): string
    {
        $meaning = self::MEANINGS[$code] ?? 'an unknown result code';
        return "EAN128 returned $code ($meaning)";
    }

    private static function isInt32(int $value): bool
    {
        return $value >= -2147483648 && $value <= 2147483647;
    }

    /**
     * The library, from the file QUVIN_LIBRARY names when it is set (and
     * only that file), else quvin.so (quvin.dll) as the system's loader
     * finds it.
     */
    private static function load(): \FFI
    {
        if (self::$library !== null) {
            return self::$library;
        }
        $windows = PHP_OS_FAMILY === 'Windows';
        $chosen = getenv('QUVIN_LIBRARY');
        $names = $chosen !== false && $chosen !== '' ? [$chosen] : [$windows ? 'quvin.dll' : 'quvin.so'];
        // EAN128 is __stdcall on 32-bit Windows; PHP's FFI refuses that
        // convention elsewhere ("Unsupported calling convention").
        $stdcall = $windows && PHP_INT_SIZE === 4 ? '__stdcall ' : '';
        $failures = [];
        foreach ($names as $name) {
            try {
                self::$library = \FFI::cdef("int32_t {$stdcall}EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode);", $name);
            } catch (\FFI\Exception $error) {
                $failures[] = "$name ({$error->getMessage()})";
                continue;
            }
            self::$systemError = self::systemErrorReader($windows);
            return self::$library;
        }
        throw new \RuntimeException('the quvin library could not be loaded; tried ' . implode('; ', $failures));
    }

    /**
     * Reads the error of the system call that failed, right after the call:
     * errno through the C library's own accessor, GetLastError() on Windows.
     * Returns a function giving [number, reason].
     */
    private static function systemErrorReader(bool $windows): \Closure
    {
        if ($windows) {
            $kernel32 = \FFI::cdef('uint32_t GetLastError(void);', 'kernel32.dll');
            return static fn (): array => [$number = $kernel32->GetLastError(), "Windows error $number"];
        }
        $libc = \FFI::cdef('char *strerror(int errnum);');
        $strerror = static fn (int $n): string => \FFI::string($libc->strerror($n));
        foreach (['__errno_location', '__error', '__errno'] as $accessor) {
            try {
                $errno = \FFI::cdef("int *$accessor(void);");
                $errno->$accessor();
            } catch (\FFI\Exception) {
                continue;
            }
            return static function () use ($errno, $accessor, $strerror): array {
                $number = $errno->$accessor()[0];
                return [$number, $strerror($number)];
            };
        }
        return static fn (): array => [0, 'the system error is unknown'];
    }
}
