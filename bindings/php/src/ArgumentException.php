<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * 101, 102 or 110: the arguments or the data were refused, and no file was
 * touched. getCode() is the result code; the message says what is wrong, in
 * the quvin command's words.
 */
final class ArgumentException extends \InvalidArgumentException implements QuvinException
{
    public function __construct(int $code, ?string $message = null)
    {
        parent::__construct($message ?? Barcode::describe($code), $code);
    }
}
