// SPDX-License-Identifier: MIT
{ The unit quvin against the library it loads, on Linux and under wine.

    unit_test OUTDIR
      writes the three layouts to OUTDIR/standard.bmp, fine-reduced.bmp and
      fine.bmp (the caller compares them with the quvin command's files),
      checks the exception of each kind of failure, and has 8 threads write
      labels at once, each file compared with the one written alone;
    unit_test load-error TEXT
      the first call must raise EQuvinLoadError whose message holds TEXT.

  Prints one line per failed check and exits 1 if there was any. }
program unit_test;

{$MODE DELPHI}

uses
{$IFDEF UNIX}
  cthreads,
{$ENDIF}
  SysUtils, Classes, quvin;

const
  Example = '95990913234012345678901234560112310012500';
  Rounds = 50;
{$IFDEF MSWINDOWS}
  { ERROR_PATH_NOT_FOUND }
  MissingFolderError = 3;
  Separator = '\';
{$ELSE}
  { ENOENT }
  MissingFolderError = 2;
  Separator = '/';
{$ENDIF}

type
  TLayout = record
    Name: string;
    Resolution, FineMode: Int32;
  end;

const
  Layouts: array[0..2] of TLayout = (
    (Name: 'standard'; Resolution: 300; FineMode: 0),
    (Name: 'fine-reduced'; Resolution: 600; FineMode: 1),
    (Name: 'fine'; Resolution: 600; FineMode: 2));

var
  Failures: Integer = 0;
  OutDir: string;

procedure Check(Ok: Boolean; const What: string);
begin
  if not Ok then
  begin
    WriteLn(ErrOutput, 'FAILED: ', What);
    Inc(Failures);
  end;
end;

function Contents(const FileName: string): RawByteString;
var
  Stream: TFileStream;
begin
  Result := '';
  if not FileExists(FileName) then
    Exit;
  Stream := TFileStream.Create(FileName, fmOpenRead or fmShareDenyNone);
  try
    SetLength(Result, Stream.Size);
    if Stream.Size > 0 then
      Stream.ReadBuffer(Result[1], Stream.Size);
  finally
    Stream.Free;
  end;
end;

{ WriteEan128 must raise EQuvinError with Code and, for 1xx, SystemError 0
  and Path ''; Message must be the message. }
procedure ExpectError(const What, Data, Path: AnsiString; Resolution, Code: Int32;
                      const Message: string);
begin
  try
    WriteEan128(Data, Path, Resolution);
    Check(False, What + ': no exception');
  except
    on E: EQuvinError do
    begin
      Check(E.Code = Code, What + ': code ' + IntToStr(E.Code));
      Check(E.Message = Message, What + ': message ''' + E.Message + '''');
      if Code < 200 then
        Check((E.SystemError = 0) and (E.Path = ''), What + ': a system error or path after 1xx');
    end;
    on E: Exception do
      Check(False, What + ': another exception: ' + E.ClassName + ' ' + E.Message);
  end;
end;

procedure LayoutsAndErrors;
var
  I: Integer;
  Missing: AnsiString;
begin
  for I := Low(Layouts) to High(Layouts) do
    WriteEan128(Example, OutDir + Separator + Layouts[I].Name + '.bmp', Layouts[I].Resolution,
                Layouts[I].FineMode);
  WriteEan128(Example, OutDir + Separator + 'defaults.bmp');
  Check(Contents(OutDir + Separator + 'defaults.bmp') = Contents(OutDir + Separator + 'standard.bmp'),
        'WriteEan128(Data, Path) differs from resolution 300, fine mode 0');
  DeleteFile(OutDir + Separator + 'defaults.bmp');

  ExpectError('resolution 500', Example, OutDir + Separator + 'bad.bmp', 500, 102,
              'EAN128 returned 102 (an argument is not accepted)');
  ExpectError('40 characters', Copy(Example, 2, 40), OutDir + Separator + 'bad.bmp', 300, 102,
              'EAN128 returned 102 (an argument is not accepted)');
  ExpectError('a NUL inside the path', Example, OutDir + Separator + 'bad.bmp'#0'x', 300, 102,
              'EAN128 returned 102 (an argument is not accepted)');
  ExpectError('the pair 1A', '1A' + Copy(Example, 3, 39), OutDir + Separator + 'bad.bmp', 300, 110,
              'EAN128 returned 110 (a data pair is not two digits)');
  Check(not FileExists(OutDir + Separator + 'bad.bmp'), 'a refused call created bad.bmp');

  Missing := OutDir + Separator + 'no-such-folder' + Separator + 'x.bmp';
  try
    WriteEan128(Example, Missing);
    Check(False, 'a missing folder: no exception');
  except
    on E: EQuvinError do
    begin
      Check(E.Code = 201, 'a missing folder: code ' + IntToStr(E.Code));
      Check(E.SystemError = MissingFolderError,
            'a missing folder: system error ' + IntToStr(E.SystemError));
      Check(E.Path = Missing, 'a missing folder: path ' + E.Path);
      Check(E.Message = 'EAN128 returned 201 (the file could not be created): ' + Missing + ': ' +
                        SysErrorMessage(MissingFolderError),
            'a missing folder: message ''' + E.Message + '''');
{$IFDEF LINUX}
      Check(SysErrorMessage(E.SystemError) = 'No such file or directory',
            'a missing folder: the reason reads ' + SysErrorMessage(E.SystemError));
{$ENDIF}
    end;
  end;
{$IFDEF LINUX}
  try
    WriteEan128(Example, '/dev/full');
    Check(False, '/dev/full: no exception');
  except
    on E: EQuvinError do
      { ENOSPC }
      Check((E.Code = 202) and (E.SystemError = 28), '/dev/full: ' + E.Message);
  end;
{$ENDIF}

  { The function itself takes 32-bit integers in every mode: 65546 is not 10. }
  Check(EAN128(65546, Example, PAnsiChar(AnsiString(OutDir + Separator + 'bad.bmp')), 300, 0) = 101,
        'EAN128(65546, ...) is not 101');
end;

type
  TWriter = class(TThread)
  private
    FIndex: Integer;
  protected
    procedure Execute; override;
  public
    Errors: Integer;
    constructor Create(Index: Integer);
  end;

constructor TWriter.Create(Index: Integer);
begin
  FIndex := Index;
  Errors := 0;
  inherited Create(False);
end;

procedure TWriter.Execute;
var
  Round, I: Integer;
begin
  for Round := 1 to Rounds do
    for I := Low(Layouts) to High(Layouts) do
      try
        WriteEan128(Example, OutDir + Separator + 'thread-' + IntToStr(FIndex) + '-' +
                    Layouts[I].Name + '.bmp', Layouts[I].Resolution, Layouts[I].FineMode);
      except
        on E: EQuvinError do
          Inc(Errors);
      end;
end;

procedure Threads;
var
  Writers: array[0..7] of TWriter;
  T, I: Integer;
  Name: string;
begin
  for T := Low(Writers) to High(Writers) do
    Writers[T] := TWriter.Create(T);
  for T := Low(Writers) to High(Writers) do
  begin
    Writers[T].WaitFor;
    Check(Writers[T].Errors = 0, 'thread ' + IntToStr(T) + ': ' + IntToStr(Writers[T].Errors) +
                                 ' calls raised');
    Writers[T].Free;
  end;
  for T := Low(Writers) to High(Writers) do
    for I := Low(Layouts) to High(Layouts) do
    begin
      Name := OutDir + Separator + 'thread-' + IntToStr(T) + '-' + Layouts[I].Name + '.bmp';
      Check(Contents(Name) = Contents(OutDir + Separator + Layouts[I].Name + '.bmp'),
            Name + ' differs from the file written by one thread');
      DeleteFile(Name);
    end;
end;

begin
  if (ParamCount = 2) and (ParamStr(1) = 'load-error') then
  begin
    try
      WriteEan128(Example, 'never.bmp');
      Check(False, 'the library loaded');
    except
      on E: EQuvinLoadError do
        Check(Pos(ParamStr(2), E.Message) > 0, 'the message does not name ' + ParamStr(2) + ': ' +
                                               E.Message);
      on E: Exception do
        Check(False, 'another exception: ' + E.ClassName + ' ' + E.Message);
    end;
  end
  else if ParamCount = 1 then
  begin
    OutDir := ParamStr(1);
    try
      LayoutsAndErrors;
      Threads;
    except
      on E: Exception do
        Check(False, 'unexpected exception: ' + E.ClassName + ' ' + E.Message);
    end;
  end
  else
  begin
    WriteLn(ErrOutput, 'usage: unit_test OUTDIR | unit_test load-error TEXT');
    Halt(2);
  end;
  if Failures > 0 then
    Halt(1);
  WriteLn('quvin.pas: every check passed');
end.
