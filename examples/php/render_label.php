<?php
// SPDX-License-Identifier: MIT
// Writes a GS1-128 label image with the quvin/quvin package.
//
//   composer require quvin/quvin    (from a path repository: bindings/php)
//   php render_label.php OUTPUT.bmp [DATA]
//
// Finds the library by QUVIN_LIBRARY, else as the system's loader finds
// quvin.so (quvin.dll).
declare(strict_types=1);

require 'vendor/autoload.php';

use Quvin\Barcode;
use Quvin\QuvinException;

const SAMPLE_DATA = '95990913234012345678901234560112310012500';

if ($argc < 2 || $argc > 3) {
    fwrite(STDERR, "usage: php render_label.php OUTPUT.bmp [DATA]\n");
    exit(2);
}
try {
    Barcode::ean128($argv[2] ?? SAMPLE_DATA, $argv[1]);
} catch (QuvinException $error) { // ArgumentException or WriteException
    fwrite(STDERR, "render_label.php: {$error->getMessage()}\n");
    exit(1);
}
