<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * Every exception of the package: ArgumentException and WriteException,
 * whose getCode() is EAN128's result code, and LoadException.
 */
interface QuvinException extends \Throwable
{
}
