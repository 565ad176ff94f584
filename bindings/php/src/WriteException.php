<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * 201 to 204: the file could not be created or written in full. getCode()
 * is the result code, getSystemError() the system's error number (errno;
 * GetLastError() on Windows) and getPath() the path given.
 */
final class WriteException extends \RuntimeException implements QuvinException
{
    public function __construct(int $code, private int $systemError, private string $path, string $reason)
    {
        parent::__construct(Barcode::describe($code) . ": $path: $reason", $code);
    }

    public function getSystemError(): int
    {
        return $this->systemError;
    }

    public function getPath(): string
    {
        return $this->path;
    }
}
