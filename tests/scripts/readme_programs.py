#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The README's code blocks that are complete programs, for the tests that run them.

A block is a program when the line right before its opening fence is

    <!-- program -->

and its fence names the language (```python, ```js, ```php, ```c, ```cpp,
```csharp, ```java, ```pascal). Such a block must run exactly as it stands.

    readme_programs.py list README.md
        prints "LINE LANGUAGE" for each program block
    readme_programs.py extract README.md LANGUAGE OUT
        writes the one program block of LANGUAGE to OUT, byte for byte
    readme_programs.py check README.md LANGUAGE...
        fails unless the program blocks are exactly one for each LANGUAGE
        named (the languages whose tests run them)
"""
import sys

MARK = "<!-- program -->"


def programs(path):
    """Yields (line number of the fence, language, text) for each program block."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if line.strip() != MARK:
            continue
        fence = lines[i + 1] if i + 1 < len(lines) else ""
        if not fence.startswith("```") or not fence[3:].strip():
            sys.exit(f"{path}:{i + 1}: {MARK} is not followed by a fence naming a language")
        end = i + 2
        while end < len(lines) and not lines[end].startswith("```"):
            end += 1
        if end == len(lines):
            sys.exit(f"{path}:{i + 2}: the program block is not closed")
        yield i + 2, fence[3:].strip(), "\n".join(lines[i + 2:end]) + "\n"


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, readme = argv[1], argv[2]
    found = list(programs(readme))
    if command == "list":
        for line, language, _ in found:
            print(line, language)
    elif command == "extract" and len(argv) == 5:
        matches = [text for _, language, text in found if language == argv[3]]
        if len(matches) != 1:
            sys.exit(f"{readme}: {len(matches)} program blocks in {argv[3]}, not 1")
        with open(argv[4], "w", encoding="utf-8", newline="") as out:
            out.write(matches[0])
    elif command == "check":
        wanted = sorted(argv[3:])
        languages = sorted(language for _, language, _ in found)
        if languages != wanted:
            sys.exit(f"{readme}: program blocks in {languages}; the tests run {wanted}")
        print(f"{readme}: one program block for each of {', '.join(wanted)}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
