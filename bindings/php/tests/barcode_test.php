<?php
// SPDX-License-Identifier: MIT
// Quvin\Barcode installed with Composer, against the build's quvin command.
//
//   php barcode_test.php AUTOLOAD CLI LIBRARY REFUSALS
//
// AUTOLOAD is the vendor/autoload.php of a project that requires
// quvin/quvin, CLI the quvin command, LIBRARY the build's quvin.so (the
// tests set QUVIN_LIBRARY to it), REFUSALS tests/support/refusals.tsv. Prints a line for each failed check and
// "N passed, N failed" at the end; exits 1 when any check failed.
declare(strict_types=1);

use Quvin\ArgumentException;
use Quvin\Barcode;
use Quvin\LoadException;
use Quvin\QuvinException;
use Quvin\WriteException;

[, $autoload, $cli, $library, $refusals] = $argv;
require $autoload;
putenv("QUVIN_LIBRARY=$library");

const EXAMPLE = '95990913234012345678901234560112310012500';
const BAD_PAIR = '1A' . '990913234012345678901234560112310012500'; // "1A" is no digit pair
const LAYOUTS = ['standard' => [300, 0], 'fine-reduced' => [600, 1], 'fine' => [600, 2]];
// Linux's numbers.
const ENOENT = 2;
const EISDIR = 21;
const EFBIG = 27;
const ENOSPC = 28;

$passed = 0;
$failed = 0;
function check(bool $ok, string $what): void
{
    global $passed, $failed;
    if ($ok) {
        $passed++;
    } else {
        $failed++;
        echo "FAILED: $what\n";
    }
}

/** The exception $call throws, or null. */
function thrown(callable $call): ?Throwable
{
    try {
        $call();
    } catch (Throwable $error) {
        return $error;
    }
    return null;
}

$folder = sys_get_temp_dir() . '/quvin-php-' . getmypid();
@mkdir($folder);
$parent = getmypid();
register_shutdown_function(static function () use ($folder, $parent): void {
    if (getmypid() !== $parent) {
        return; // a child of the 8-process test
    }
    // The files in the subfolders first, then the subfolders.
    foreach (array_reverse(glob("$folder/{,*/}*", GLOB_BRACE) ?: []) as $file) {
        is_dir($file) ? rmdir($file) : unlink($file);
    }
    @rmdir($folder);
});

function reference(string $name): string
{
    global $folder, $cli;
    $file = "$folder/reference-$name.bmp";
    if (!file_exists($file)) {
        [$resolution, $fineMode] = LAYOUTS[$name];
        exec(escapeshellarg($cli) . ' ' . EXAMPLE . ' ' . escapeshellarg($file)
             . " --resolution $resolution --fine-mode $fineMode", $output, $status);
        check($status === 0, "the quvin command wrote $file");
    }
    return (string) file_get_contents($file);
}

/** Runs PHP code in a fresh process, with $env added; returns its output. */
function runPhp(string $code, array $env): string
{
    global $autoload;
    $process = proc_open([PHP_BINARY, '-r', "require '$autoload'; $code"], [1 => ['pipe', 'w']], $pipes,
                         null, $env + getenv());
    $output = stream_get_contents($pipes[1]);
    proc_close($process);
    return (string) $output;
}

// ---- Each layout gives the bytes of the quvin command ----
foreach (LAYOUTS as $name => [$resolution, $fineMode]) {
    Barcode::ean128(EXAMPLE, "$folder/$name.bmp", $resolution, $fineMode);
    check(file_get_contents("$folder/$name.bmp") === reference($name), "$name equals the command's file");
}
Barcode::ean128(EXAMPLE, "$folder/default.bmp");
check(file_get_contents("$folder/default.bmp") === reference('standard'), 'the defaults give the standard image');

// ---- Argument errors: the code, what is wrong in the command's words, no file ----
const SUFFIX = ' (error 102: an argument is not accepted)';
$cases = [];
foreach (file($refusals, FILE_IGNORE_NEW_LINES) as $line) {
    if ($line !== '' && $line[0] !== '#') {
        [$code, $data, $path, $resolution, $message] = explode("\t", $line);
        $cases[] = [str_replace('\0', "\0", $data), str_replace('\0', "\0", $path), (int) $resolution, 0,
                    (int) $code, $message];
    }
}
// Refusals only a PHP caller can make.
$cases[] = [EXAMPLE, 'label.bmp', 2 ** 32 + 300, 0, 102, 'resolution 4294967596 is not 300, 400, 600 or 1200' . SUFFIX];
$cases[] = [substr(EXAMPLE, 1), 'label.bmp', 2 ** 32 + 300, 0, 102, 'DATA is 40 characters long, not 41' . SUFFIX];
$cases[] = [EXAMPLE, 'label.bmp', 600, 2 ** 32, 102, 'fine mode 4294967296 does not fit 32 bits' . SUFFIX];
$cases[] = ["\xC3\xA9" . substr(EXAMPLE, 1), 'label.bmp', 300, 0, 102, 'DATA is 42 characters long, not 41' . SUFFIX];
$cases[] = [substr(EXAMPLE, 0, 39) . "\x01" . substr(EXAMPLE, 40), 'label.bmp', 300, 0, 110,
            'characters 39 and 40 of DATA (5\\x01) are not two digits (error 110: a data pair is not two digits)'];
chdir($folder); // the table's paths are relative
foreach ($cases as [$data, $path, $resolution, $fineMode, $code, $message]) {
    $label = json_encode([$data, $path, $resolution]);
    $calls = ['ean128' => static fn () => Barcode::ean128($data, $path, $resolution, $fineMode)];
    if (!str_starts_with($message, 'PATH')) {
        $calls['render'] = static fn () => Barcode::render($data, $resolution, $fineMode);
    }
    foreach ($calls as $name => $call) {
        $error = thrown($call);
        check($error instanceof ArgumentException && $error instanceof InvalidArgumentException
              && $error instanceof QuvinException, "$name $label: ArgumentException, not " . get_debug_type($error));
        check($error?->getCode() === $code, "$name $label: code $code, not " . $error?->getCode());
        check($error?->getMessage() === $message, "$name $label: message " . $error?->getMessage());
        check(!file_exists(explode("\0", $path)[0]), "$name $label: no file");
    }
}

// ---- Write errors: the code, the system's error, the path ----
$cases = [
    // path, code, errno
    ["$folder/labels/x.bmp", 201, ENOENT],
    [$folder, 201, EISDIR],
    ['/dev/full', 202, ENOSPC],
];
foreach ($cases as [$path, $code, $number]) {
    $error = thrown(static fn () => Barcode::ean128(EXAMPLE, $path));
    check($error instanceof WriteException && $error instanceof RuntimeException
          && $error instanceof QuvinException, "$path: WriteException, not " . get_debug_type($error));
    check($error?->getCode() === $code, "$path: code $code, not " . $error?->getCode());
    check($error?->getSystemError() === $number, "$path: errno $number, not " . $error?->getSystemError());
    check($error?->getPath() === $path, "$path: getPath()");
}
$error = thrown(static fn () => Barcode::ean128(EXAMPLE, 'labels/x.bmp'));
check($error?->getMessage()
      === 'EAN128 returned 201 (the file could not be created): labels/x.bmp: No such file or directory',
      'the message of 201: ' . $error?->getMessage());

// ulimit -f counts 512-byte blocks: the limit falls in the legend rows.
$limited = "$folder/limited.bmp";
$code = "try { Quvin\\Barcode::ean128('" . EXAMPLE . "', '$limited'); } "
      . "catch (Quvin\\WriteException \$e) { echo \$e->getCode(), ' ', \$e->getSystemError(); }";
exec('ulimit -f 1 && QUVIN_LIBRARY=' . escapeshellarg($library) . ' ' . escapeshellarg(PHP_BINARY)
     . ' -r ' . escapeshellarg("require '$autoload'; $code"), $output, $status);
check($status === 0 && $output === ['203 ' . EFBIG] && filesize($limited) === 512,
      'a file-size limit: 203 and EFBIG, not ' . implode(' ', $output));

// ---- Loading: each file tried and why it did not load ----
@mkdir("$folder/loading");
file_put_contents("$folder/loading/text.so", "not a library\n");
// The build's library with the ELF header of a 64-bit ARM one.
$image = (string) file_get_contents($library);
file_put_contents("$folder/loading/quvin.so", substr_replace($image, pack('v', 183), 18, 2));
// The headers of a 64-bit Windows DLL.
file_put_contents("$folder/loading/quvin.dll", 'MZ' . str_repeat("\0", 0x3A) . pack('V', 0x40) . "PE\0\0"
                  . pack('v', 0x8664) . str_repeat("\0", 256));
$cases = [
    "$folder/loading/quvin.dll" => 'quvin.dll is built for Windows x86-64; this process is x86-64',
    "$folder/loading/no-such-folder/quvin.so" => 'there is no such file',
    "$folder/loading/text.so" => 'it is not a shared library',
    "$folder/loading" => 'it is a folder, not a shared library',
    "$folder/loading/quvin.so" => 'quvin.so is built for aarch64; this process is x86-64',
    'libm.so.6' => 'it has no EAN128',
];
foreach ($cases as $file => $reason) {
    $output = runPhp("try { Quvin\\Barcode::render('" . EXAMPLE . "'); } "
                     . "catch (Quvin\\LoadException \$e) { echo get_class(\$e), ' ', json_encode(\$e->getTried()), ' ', "
                     . "\$e instanceof RuntimeException && \$e instanceof Quvin\\QuvinException ? 'yes' : 'no', ' ', \$e->getMessage(); }",
                     ['QUVIN_LIBRARY' => $file]);
    check($output === 'Quvin\LoadException ' . json_encode([$file => $reason])
          . " yes the quvin library could not be loaded: $file: $reason", "loading $file: $output");
}
// An argument error comes before the library is loaded, and before any temporary.
$output = runPhp("try { Quvin\\Barcode::render('1'); } catch (Exception \$e) { echo get_class(\$e); }",
                 ['QUVIN_LIBRARY' => "$folder/loading/text.so"]);
check($output === 'Quvin\ArgumentException', "an argument error before loading: $output");
$output = runPhp("Quvin\\Barcode::ean128('" . EXAMPLE . "', '/dev/null'); "
                 . "echo implode(\"\\n\", preg_grep('/quvin\\.so/', file('/proc/self/maps')));",
                 ['QUVIN_LIBRARY' => $library]);
check(str_contains($output, realpath($library)), "QUVIN_LIBRARY is the file loaded: $output");

// ---- The version ----
exec(escapeshellarg($cli) . ' --version', $output, $status);
check($output === ['quvin ' . Barcode::VERSION], 'Barcode::VERSION is the command\'s: ' . implode(' ', $output));

// ---- The image in memory ----
foreach (LAYOUTS as $name => [$resolution, $fineMode]) {
    check(Barcode::render(EXAMPLE, $resolution, $fineMode) === reference($name), "render $name equals the command's file");
}
check(Barcode::render(EXAMPLE) === reference('standard'), 'render with the defaults gives the standard image');
$descriptors = static fn (): array => scandir('/proc/self/fd');
$before = $descriptors();
for ($i = 0; $i < 50; $i++) {
    Barcode::render(EXAMPLE);
    thrown(static fn () => Barcode::render(BAD_PAIR));
}
check($descriptors() === $before, 'render leaves no descriptor open, so no memory file either');
$code = "\$fds = count(scandir('/proc/self/fd')); try { Quvin\\Barcode::render('" . EXAMPLE . "'); } "
      . "catch (Quvin\\WriteException \$e) { echo \$e->getCode(), ' ', \$e->getSystemError(), ' ', count(scandir('/proc/self/fd')) - \$fds; }";
$output = [];
exec('ulimit -f 1 && QUVIN_LIBRARY=' . escapeshellarg($library) . ' ' . escapeshellarg(PHP_BINARY)
     . ' -r ' . escapeshellarg("require '$autoload'; $code"), $output, $status);
check($output === ['203 ' . EFBIG . ' 0'], 'render past a file-size limit: 203, EFBIG and no descriptor left, not ' . implode(' ', $output));

// ---- Wrong types: TypeError under strict_types ----
$cases = [
    'data a number' => static fn () => Barcode::ean128(12345, "$folder/x.bmp"),
    'data null' => static fn () => Barcode::ean128(null, "$folder/x.bmp"),
    'path null' => static fn () => Barcode::ean128(EXAMPLE, null),
    'resolution a string' => static fn () => Barcode::ean128(EXAMPLE, "$folder/x.bmp", '300'),
    'fine mode a float' => static fn () => Barcode::ean128(EXAMPLE, "$folder/x.bmp", 600, 1.0),
];
foreach ($cases as $label => $call) {
    $error = thrown($call);
    check($error instanceof TypeError, "$label: TypeError, not " . get_debug_type($error));
    check(!file_exists("$folder/x.bmp"), "$label: no file");
}

// ---- 8 processes calling at once (PHP's command line has no threads) ----
$rounds = 20;
$children = [];
$go = [];
for ($number = 0; $number < 8; $number++) {
    [$parentEnd, $childEnd] = stream_socket_pair(STREAM_PF_UNIX, STREAM_SOCK_STREAM, STREAM_IPPROTO_IP);
    $pid = pcntl_fork();
    if ($pid === 0) {
        fclose($parentEnd);
        fread($childEnd, 1); // every child starts when the parent says so
        $status = 0;
        try {
            for ($round = 0; $round < $rounds; $round++) {
                foreach (LAYOUTS as $name => [$resolution, $fineMode]) {
                    Barcode::ean128(EXAMPLE, "$folder/p$number-$round-$name.bmp", $resolution, $fineMode);
                }
            }
        } catch (Throwable $error) {
            fwrite(STDERR, "process $number: {$error->getMessage()}\n");
            $status = 1;
        }
        exit($status);
    }
    fclose($childEnd);
    $children[] = $pid;
    $go[] = $parentEnd;
}
foreach ($go as $end) {
    fwrite($end, 'g');
}
foreach ($children as $number => $pid) {
    pcntl_waitpid($pid, $status);
    check(pcntl_wifexited($status) && pcntl_wexitstatus($status) === 0, "process $number exited 0");
}
$wrong = [];
for ($number = 0; $number < 8; $number++) {
    for ($round = 0; $round < $rounds; $round++) {
        foreach (array_keys(LAYOUTS) as $name) {
            if (@file_get_contents("$folder/p$number-$round-$name.bmp") !== reference($name)) {
                $wrong[] = "p$number-$round-$name.bmp";
            }
        }
    }
}
check($wrong === [], '8 processes at once wrote correct files; wrong: ' . implode(' ', array_slice($wrong, 0, 5)));

echo "$passed passed, $failed failed\n";
exit($failed === 0 ? 0 : 1);
