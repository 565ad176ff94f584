<?php
// SPDX-License-Identifier: MIT
declare(strict_types=1);

namespace Quvin;

/**
 * The quvin library could not be loaded. getTried() gives each file tried,
 * in order, with the reason it did not load; the message names them all.
 * getCode() is 0.
 */
final class LoadException extends \RuntimeException implements QuvinException
{
    /** @param array<string, string> $tried */
    public function __construct(private array $tried)
    {
        $parts = [];
        foreach ($tried as $file => $reason) {
            $parts[] = "$file: $reason";
        }
        parent::__construct('the quvin library could not be loaded: ' . implode('; ', $parts));
    }

    /** @return array<string, string> file => reason */
    public function getTried(): array
    {
        return $this->tried;
    }
}
