<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * Every exception Barcode::ean128() throws for a result code of EAN128;
 * getCode() is that code.
 */
interface QuvinException extends \Throwable
{
}
