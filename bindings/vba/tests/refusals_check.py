#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""quvin.bas refuses as the table every binding is held to says, read from
the module (VBA cannot run here):

    refusals_check.py quvin.bas refusals.tsv

- every message of the table is one of the module's REFUSED_ texts (its %1,
  %2, ... standing for any value; REFUSED_PASTED only after REFUSED_LENGTH),
  followed by REFUSED_CODE filled with the code and QuvinMessage's meaning,
  and every text serves some row;
- data and path are searched for a NUL with InStr(..., vbNullChar) before
  the DLL is called;
- the error numbers are vbObjectError + 513 up, one for each result code.
"""
import re
import sys


def vba_strings(module, pattern):
    """Values of the string literals matched by pattern's group 1 (VBA's "" is a quote)."""
    return [m.replace('""', '"') for m in re.findall(pattern, module, re.M)]


def main():
    bas_path, table_path = sys.argv[1], sys.argv[2]
    module = open(bas_path, encoding="ascii").read().replace("\r\n", "\n")
    texts = dict((name, value.replace('""', '"')) for name, value in
                 re.findall(r'^Private Const (REFUSED_\w+) As String = "((?:[^"]|"")*)"$', module, re.M))
    meanings = dict((int(code), text.replace('""', '"')) for code, text in
                    re.findall(r'^\s*Case (\d+): QuvinMessage = "((?:[^"]|"")*)"$', module, re.M))
    failures = []
    code_text = texts.pop("REFUSED_CODE", None)
    pasted = texts.pop("REFUSED_PASTED", None)
    if code_text is None or pasted is None or "REFUSED_LENGTH" not in texts:
        sys.exit(f"{bas_path}: no REFUSED_CODE, REFUSED_PASTED or REFUSED_LENGTH")

    def pattern(text):
        return "".join("(.+?)" if re.fullmatch(r"%\d", part) else re.escape(part)
                       for part in re.split(r"(%\d)", text))

    forms = {name: pattern(text) for name, text in texts.items()}
    forms["REFUSED_LENGTH+REFUSED_PASTED"] = pattern(texts["REFUSED_LENGTH"] + pasted)
    used = set()
    rows = 0
    for line in open(table_path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        rows += 1
        code, _, _, _, message = line.split("\t")
        tail = code_text.replace("%1", code).replace("%2", meanings.get(int(code), "?"))
        if not message.endswith(tail):
            failures.append(f"{message!r} does not end in REFUSED_CODE filled: {tail!r}")
            continue
        why = message[:-len(tail)]
        matched = [name for name, form in forms.items() if re.fullmatch(form, why)]
        if len(matched) != 1:
            failures.append(f"{why!r} is {'none' if not matched else 'more than one'} of quvin.bas's "
                            f"texts {matched or ''}")
        used.update(matched)
    unused = sorted(set(forms) - used - {"REFUSED_LENGTH"})
    if unused:
        failures.append(f"texts no row of the table uses: {unused}")
    if rows == 0:
        failures.append(f"no rows in {table_path}")
    for argument in ("data", "path"):
        if f"If InStr({argument}, vbNullChar) > 0 Then Refuse 102, " not in module:
            failures.append(f"a NUL in {argument} is not refused with 102 after InStr({argument}, vbNullChar)")
    check_at = module.find("CheckArguments data, path, resolution")
    call_at = module.find("code = EAN128(")
    if not 0 <= check_at < call_at:
        failures.append("WriteEan128 does not check its arguments before calling EAN128")
    numbers = re.findall(r"^\s*quvin\w+ = vbObjectError \+ (\d+)\s+' (\d+) ", module, re.M)
    expected = [(str(513 + i), str(code)) for i, code in enumerate(sorted(meanings)[1:])]
    if numbers != expected:
        failures.append(f"the QuvinError numbers and codes are {numbers}, not {expected}")
    if failures:
        sys.exit("\n".join(f"{bas_path}: {f}" for f in failures))
    print(f"{bas_path}: {rows} refusals in the table's words, {len(numbers)} error numbers from 513")


if __name__ == "__main__":
    main()
