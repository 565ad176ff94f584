// SPDX-License-Identifier: MIT
{ write_label: one GS1-128 label through the unit quvin (bindings/pascal).

    fpc -Fu<folder of quvin.pas> write_label.pas
    ./write_label OUTPUT.bmp [DATA]

  DATA is the 41 data digits; without it the program writes a sample. The
  unit finds the library by QUVIN_LIBRARY, else by its name (quvin.dll,
  quvin.so). Exits 0 when the file is written, 1 with the reason otherwise. }
program write_label;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

uses
  SysUtils, quvin;

var
  Data: AnsiString;
begin
  if (ParamCount < 1) or (ParamCount > 2) then
  begin
    WriteLn(ErrOutput, 'usage: write_label OUTPUT.bmp [DATA]');
    Halt(2);
  end;
  Data := '95990913234012345678901234560112310012500';
  if ParamCount = 2 then
    Data := AnsiString(ParamStr(2));
  try
    WriteEan128(Data, AnsiString(ParamStr(1)));
  except
    on E: EQuvinError do
    begin
      WriteLn(ErrOutput, 'write_label: ', E.Message);
      Halt(1);
    end;
  end;
end.
