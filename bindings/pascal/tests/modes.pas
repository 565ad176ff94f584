// SPDX-License-Identifier: MIT
{ The unit quvin used from a program compiled in any of Free Pascal's modes
  (-Mfpc, the default, -Mobjfpc, -Mdelphi): the program sets no mode of its
  own. It writes the three layouts to OUTDIR, and EAN128 must return 101 for
  the layout code 65546, which a 16-bit Integer would turn into 10. Exits 1
  when anything fails.

    modes OUTDIR }
program modes;

uses
  quvin;

const
  Example = '95990913234012345678901234560112310012500';

var
  OutDir: AnsiString;
begin
  OutDir := ParamStr(1) + DirectorySeparator;
  WriteEan128(Example, OutDir + 'standard.bmp');
  WriteEan128(Example, OutDir + 'fine-reduced.bmp', 600, 1);
  WriteEan128(Example, OutDir + 'fine.bmp', 600, 2);
  if EAN128(65546, Example, PAnsiChar(OutDir + 'wrong.bmp'), 300, 0) <> RESULT_BAD_LAYOUT then
  begin
    WriteLn('EAN128(65546, ...) did not return 101');
    Halt(1);
  end;
end.
