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

    /** The project's version, which the package's version test holds to it. */
    public const VERSION = '1.3.1';

    /**
     * What the caller is told for each refusal, in the quvin command's words.
     * The first that applies is named: a NUL, the length of the data, the
     * resolution, the first pair that is not two digits.
     */
    public const REFUSALS = [
        'nul' => '%s holds a NUL at character %d',
        'length' => 'DATA is %d characters long, not 41',
        'pasted' => '; DATA is the 41 digits after (91), without the check digit: quvin adds the (91) and the check digit',
        'resolution' => 'resolution %d is not 300, 400, 600 or 1200',
        'fine mode' => 'fine mode %d does not fit 32 bits',
        'pair' => 'characters %d and %d of DATA (%s) are not two digits',
        'last' => 'character 41 of DATA (%s) is not a digit',
        'code' => '(error %d: %s)',
    ];

    private const LAYOUT_CODE = 10;
    private const DATA_LENGTH = 41;
    private const RESOLUTIONS = [300, 400, 600, 1200];

    /** Processors by ELF e_machine and by PE Machine. */
    private const ELF_MACHINES = [3 => 'x86', 8 => 'mips', 20 => 'powerpc', 21 => 'powerpc64', 22 => 's390x',
                                  40 => 'arm', 62 => 'x86-64', 183 => 'aarch64', 243 => 'riscv'];
    private const PE_MACHINES = [0x14C => 'x86', 0x8664 => 'x86-64', 0xAA64 => 'aarch64', 0x1C4 => 'arm'];

    private static ?\FFI $library = null;
    private static ?\Closure $systemError = null;
    private static ?\FFI $libc = null;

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
     * @throws ArgumentException 101, 102, 110, saying what is wrong
     * @throws WriteException    201 to 204
     * @throws LoadException     when the library cannot be loaded
     */
    public static function ean128(string $data, string $path, int $resolution = 300, int $fineMode = 0): void
    {
        self::check($data, $resolution, $fineMode, $path);
        self::write(self::load(), $data, $path, $path, $resolution, $fineMode);
    }

    /**
     * The image ean128() would write for these arguments, as a string, byte
     * for byte the same file. EAN128 writes it into a private temporary: on
     * Linux a memory file of this call's own (memfd_create), read back
     * through its descriptor; elsewhere a new temporary file, deleted before
     * render returns. Nothing is left behind, on an error too. Throws as
     * ean128() does; argument errors before anything is made.
     */
    public static function render(string $data, int $resolution = 300, int $fineMode = 0): string
    {
        self::check($data, $resolution, $fineMode, null);
        $wrong = self::wrong($data, $resolution);
        if ($wrong !== null) {
            throw new ArgumentException($wrong[0], self::refusal($wrong[0], $data, $resolution));
        }
        $library = self::load();
        if (PHP_OS_FAMILY === 'Linux' && is_dir('/proc/self/fd')) {
            return self::renderInMemory($library, $data, $resolution, $fineMode);
        }
        $path = tempnam(sys_get_temp_dir(), 'quvin');
        if ($path === false) {
            throw new \RuntimeException('no temporary file could be made in ' . sys_get_temp_dir());
        }
        try {
            self::write($library, $data, $path, $path, $resolution, $fineMode);
            return (string) file_get_contents($path);
        } finally {
            @unlink($path);
        }
    }

    private static function renderInMemory(\FFI $library, string $data, int $resolution, int $fineMode): string
    {
        $libc = self::$libc ??= \FFI::cdef('int memfd_create(const char *name, unsigned int flags);
            long read(int fd, void *buffer, size_t count); long lseek(int fd, long offset, int whence);
            int close(int fd); int *__errno_location(void);');
        $fd = $libc->memfd_create('quvin-label', 1); // MFD_CLOEXEC
        if ($fd < 0) {
            $number = $libc->__errno_location()[0];
            throw new \RuntimeException("no memory file could be made (errno $number)");
        }
        try {
            // EAN128 opens the memory file anew by this name; it is read back
            // through the descriptor, as PHP's own file functions would resolve
            // the name to "/memfd:... (deleted)".
            $path = "/proc/self/fd/$fd";
            self::write($library, $data, $path, $path, $resolution, $fineMode);
            $size = $libc->lseek($fd, 0, 2); // SEEK_END
            $libc->lseek($fd, 0, 0);
            if ($size <= 0) {
                return '';
            }
            $buffer = $libc->new("char[$size]");
            $done = 0;
            while ($done < $size) {
                $count = $libc->read($fd, \FFI::addr($buffer[$done]), $size - $done);
                if ($count <= 0) {
                    throw new \RuntimeException('the memory file could not be read back');
                }
                $done += $count;
            }
            return \FFI::string($buffer, $size);
        } finally {
            $libc->close($fd);
        }
    }

    /**
     * Throws for what the library would refuse, or could not be given,
     * before anything is made: a NUL (the library would read a string only
     * up to it: shorter data, or a path to another file) and a resolution or
     * fine mode beyond 32 bits (FFI would keep the low 32 and pass another
     * value).
     */
    private static function check(string $data, int $resolution, int $fineMode, ?string $path): void
    {
        foreach (['DATA' => $data, 'PATH' => $path] as $name => $text) {
            $at = $text === null ? false : strpos($text, "\0");
            if ($at !== false) {
                throw new ArgumentException(102, sprintf(self::REFUSALS['nul'], $name, $at + 1) . ' '
                    . sprintf(self::REFUSALS['code'], 102, self::MEANINGS[102]));
            }
        }
        if (!self::isInt32($resolution)) {
            throw new ArgumentException(102, self::refusal(102, $data, $resolution));
        }
        if (!self::isInt32($fineMode)) {
            throw new ArgumentException(102, sprintf(self::REFUSALS['fine mode'], $fineMode) . ' '
                . sprintf(self::REFUSALS['code'], 102, self::MEANINGS[102]));
        }
    }

    private static function write(\FFI $library, string $data, string $path, string $shown, int $resolution,
                                  int $fineMode): void
    {
        $result = $library->EAN128(self::LAYOUT_CODE, $data, $path, $resolution, $fineMode);
        if ($result === 0) {
            return;
        }
        if ($result >= 200 && $result < 300) {
            [$number, $reason] = (self::$systemError)();
            throw new WriteException($result, $number, $shown, $reason);
        }
        throw new ArgumentException($result, self::refusal($result, $data, $resolution));
    }

    /**
     * [code, what is wrong] for arguments EAN128 refuses, or null when it
     * takes them.
     */
    private static function wrong(string $data, int $resolution): ?array
    {
        $length = strlen($data);
        if ($length !== self::DATA_LENGTH) {
            $why = sprintf(self::REFUSALS['length'], $length);
            // The whole element string pasted: "(91)" or "91", the digits and
            // the check digit, or the digits and a check digit.
            $digits = $data !== '' && ctype_digit($data);
            if (str_starts_with($data, '(91)')
                || ($length === self::DATA_LENGTH + 3 && str_starts_with($data, '91') && $digits)
                || ($length === self::DATA_LENGTH + 1 && $digits)) {
                $why .= self::REFUSALS['pasted'];
            }
            return [102, $why];
        }
        if (!in_array($resolution, self::RESOLUTIONS, true)) {
            return [102, sprintf(self::REFUSALS['resolution'], $resolution)];
        }
        for ($i = 0; $i + 1 < self::DATA_LENGTH; $i += 2) {
            $pair = substr($data, $i, 2);
            if (!ctype_digit($pair)) {
                return [110, sprintf(self::REFUSALS['pair'], $i + 1, $i + 2, self::shown($pair))];
            }
        }
        $last = substr($data, -1);
        if (!ctype_digit($last)) {
            return [110, sprintf(self::REFUSALS['last'], self::shown($last))];
        }
        return null;
    }

    /** The message of result code 102 or 110 for these arguments. */
    private static function refusal(int $code, string $data, int $resolution): string
    {
        $wrong = self::wrong($data, $resolution);
        if ($wrong === null || $wrong[0] !== $code) {
            return self::describe($code);
        }
        return $wrong[1] . ' ' . sprintf(self::REFUSALS['code'], $code, self::MEANINGS[$code] ?? 'an unknown result code');
    }

    /** Bytes as the command shows them: control characters escaped. */
    private static function shown(string $text): string
    {
        $shown = '';
        foreach (str_split($text) as $char) {
            $byte = ord($char);
            $shown .= match (true) {
                $byte === 0x0D => '\\r',
                $byte === 0x0A => '\\n',
                $byte === 0x09 => '\\t',
                $byte < 0x20 || $byte >= 0x7F => sprintf('\\x%02X', $byte),
                default => $char,
            };
        }
        return $shown;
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
     * only that file); else the quvin.so (quvin.dll) in the package's own
     * folder, when there is one; else quvin.so (quvin.dll) as the system's
     * loader finds it.
     *
     * @throws LoadException naming each file tried and why it did not load
     */
    private static function load(): \FFI
    {
        if (self::$library !== null) {
            return self::$library;
        }
        $windows = PHP_OS_FAMILY === 'Windows';
        $file = $windows ? 'quvin.dll' : 'quvin.so';
        $chosen = getenv('QUVIN_LIBRARY');
        $bundled = dirname(__DIR__) . DIRECTORY_SEPARATOR . $file;
        if ($chosen !== false && $chosen !== '') {
            $names = [$chosen];
        } else {
            $names = file_exists($bundled) ? [$bundled, $file] : [$file];
        }
        // EAN128 is __stdcall on 32-bit Windows; PHP's FFI refuses that
        // convention elsewhere ("Unsupported calling convention").
        $stdcall = $windows && PHP_INT_SIZE === 4 ? '__stdcall ' : '';
        $tried = [];
        foreach ($names as $name) {
            try {
                self::$library = \FFI::cdef("int32_t {$stdcall}EAN128(int32_t layoutCode, const char *data, const char *path, int32_t resolution, int32_t fineMode);", $name);
            } catch (\FFI\Exception $error) {
                $tried[$name] = self::whyNotLoaded($name, $error->getMessage());
                continue;
            }
            self::$systemError = self::systemErrorReader($windows);
            return self::$library;
        }
        throw new LoadException($tried);
    }

    /** The reason the library at $name did not load, in a few words. */
    private static function whyNotLoaded(string $name, string $error): string
    {
        if (str_contains($error, 'EAN128')) {
            return 'it has no EAN128';
        }
        if (!str_contains($name, '/') && !str_contains($name, DIRECTORY_SEPARATOR)) {
            return "not found by the system's loader ($error)";
        }
        if (!file_exists($name)) {
            return 'there is no such file';
        }
        if (is_dir($name)) {
            return 'it is a folder, not a shared library';
        }
        $builtFor = self::machine($name);
        if ($builtFor === '') {
            return 'it is not a shared library';
        }
        $process = self::machine(PHP_BINARY);
        if ($builtFor !== null && $process !== null && $process !== '' && $builtFor !== $process) {
            return basename($name) . " is built for $builtFor; this process is $process";
        }
        return $error;
    }

    /**
     * The processor the file at $path is built for, from its ELF or PE
     * header; '' when it is neither, null when it cannot be read.
     */
    private static function machine(string $path): ?string
    {
        $file = @fopen($path, 'rb');
        if ($file === false) {
            return null;
        }
        try {
            $header = (string) fread($file, 64);
            if (strlen($header) >= 20 && str_starts_with($header, "\x7fELF")) {
                $number = unpack($header[5] === "\x01" ? 'v' : 'n', $header, 18)[1];
                return self::ELF_MACHINES[$number] ?? "machine $number";
            }
            if (strlen($header) >= 64 && str_starts_with($header, 'MZ')) {
                fseek($file, unpack('V', $header, 0x3C)[1]);
                $pe = (string) fread($file, 6);
                if (strlen($pe) === 6 && str_starts_with($pe, "PE\0\0")) {
                    $number = unpack('v', $pe, 4)[1];
                    // "Windows ..." tells a DLL from an ELF library of the same processor.
                    return 'Windows ' . (self::PE_MACHINES[$number] ?? sprintf('machine 0x%X', $number));
                }
            }
            return '';
        } finally {
            fclose($file);
        }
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
