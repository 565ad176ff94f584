// SPDX-License-Identifier: MIT
{ call_series: quvin from Delphi or Free Pascal through the raw declaration,
  without the unit quvin.

    fpc call_series.pas        (Free Pascal: -Fl<folder of libquvin.so> to link)
    ./call_series OUTDIR

  Makes the fixed series of calls of tests/hosts/dll_host.c, every file in OUTDIR,
  and prints "name: result" for each call.

  On Windows the program loads quvin.dll from the DLL search path when it
  starts. Elsewhere Free Pascal links it as -lquvin, through the libquvin.so
  link that the build and the install make, and the program needs quvin.so
  where the system's loader finds it (LD_LIBRARY_PATH, ldconfig's cache, or a
  run path). }
program call_series;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

{ Int32, not Integer: Free Pascal's default mode has a 16-bit Integer. }
function EAN128(layoutCode: Int32; data, path: PAnsiChar; resolution, fineMode: Int32): Int32;
  {$IFDEF MSWINDOWS} stdcall; external 'quvin.dll'; {$ELSE} cdecl; external 'quvin'; {$ENDIF}

const
  Example = '95990913234012345678901234560112310012500';
  Byte0A = '56508899579032892184011070434192541224824';
  { Every letter token: Start C, FNC1, the check values 100 and 101, stop. }
  Letters = 'STFCH0H1PSS9F7P0959132340123456789012345H';
  BadPair = '9A990913234012345678901234560112310012500';

type
  { Where a call writes: OUTDIR/<name>.bmp, a null path, a file in a folder
    that does not exist, or OUTDIR itself. }
  TTarget = (Own, NoPath, MissingDirectory, Directory);
  TCall = record
    Name: AnsiString;
    LayoutCode: Integer;
    Data: PAnsiChar;
    Target: TTarget;
    Resolution, FineMode: Integer;
  end;

const
  { data-40 is Example without its first character. }
  Calls: array[0..16] of TCall = (
    (Name: 'standard';            LayoutCode: 10; Data: Example;                                       Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'fine-reduced';        LayoutCode: 10; Data: Example;                                       Target: Own;              Resolution: 600; FineMode: 1),
    (Name: 'fine';                LayoutCode: 10; Data: Example;                                       Target: Own;              Resolution: 600; FineMode: 2),
    (Name: 'byte-0a';             LayoutCode: 10; Data: Byte0A;                                        Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'letter-pairs';        LayoutCode: 10; Data: Letters;                                       Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'letter-pairs-fine';   LayoutCode: 10; Data: Letters;                                       Target: Own;              Resolution: 600; FineMode: 2),
    (Name: 'bad-layout';          LayoutCode: 9;  Data: '0123';                                        Target: Own;              Resolution: 500; FineMode: 0),
    (Name: 'data-40';             LayoutCode: 10; Data: '5990913234012345678901234560112310012500';    Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'data-42';             LayoutCode: 10; Data: Example + '0';                                 Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'data-empty';          LayoutCode: 10; Data: '';                                            Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'data-null';           LayoutCode: 10; Data: nil;                                           Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'path-null';           LayoutCode: 10; Data: Example;                                       Target: NoPath;           Resolution: 300; FineMode: 0),
    (Name: 'resolution-500';      LayoutCode: 10; Data: Example;                                       Target: Own;              Resolution: 500; FineMode: 0),
    (Name: 'resolution-and-data'; LayoutCode: 10; Data: BadPair;                                       Target: Own;              Resolution: 500; FineMode: 0),
    (Name: 'bad-data';            LayoutCode: 10; Data: BadPair;                                       Target: Own;              Resolution: 300; FineMode: 0),
    (Name: 'missing-directory';   LayoutCode: 10; Data: Example;                                       Target: MissingDirectory; Resolution: 300; FineMode: 0),
    (Name: 'path-is-directory';   LayoutCode: 10; Data: Example;                                       Target: Directory;        Resolution: 300; FineMode: 0));

var
  Outdir, Path: AnsiString;
  I: Integer;
  Code: Int32;
  PathPointer: PAnsiChar;
begin
  if ParamCount <> 1 then
  begin
    WriteLn(ErrOutput, 'usage: call_series OUTDIR');
    Halt(2);
  end;
  Outdir := ParamStr(1);
  for I := Low(Calls) to High(Calls) do
  begin
    case Calls[I].Target of
      Own: Path := Outdir + '/' + Calls[I].Name + '.bmp';
      MissingDirectory: Path := Outdir + '/no-such-directory/' + Calls[I].Name + '.bmp';
      Directory: Path := Outdir;
    end;
    if Calls[I].Target = NoPath then
      PathPointer := nil
    else
      PathPointer := PAnsiChar(Path);
    Code := EAN128(Calls[I].LayoutCode, Calls[I].Data, PathPointer, Calls[I].Resolution,
                     Calls[I].FineMode);
    Write(Calls[I].Name, ': ', Code, #10);
  end;
end.
