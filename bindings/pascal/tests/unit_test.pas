// SPDX-License-Identifier: MIT
{ The unit quvin against the library it loads, on Linux and under wine.

    unit_test OUTDIR [REFUSALS]
      writes the three layouts to OUTDIR/standard.bmp, fine-reduced.bmp and
      fine.bmp (the caller compares them with the quvin command's files),
      checks the exception of each kind of failure, has 8 threads write
      labels at once, each file compared with the one written alone, and
      renders each layout in memory, from 8 threads too, leaving no file and
      no descriptor behind; with REFUSALS (tests/support/refusals.tsv) every
      row of it must be refused by WriteEan128 and RenderEan128 with its code
      and message, no file touched;
    unit_test load-error TEXT...
      the first call must raise EQuvinLoadError whose message holds each TEXT.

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
  OutDir, Table: string;
  Arg: Integer;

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

  Check(QuvinVersion <> '', 'no QuvinVersion');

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

{ The table's rows, tab-separated: code, data, path, resolution, message;
  '\0' in the data and the path stands for a NUL. }
function WithNuls(const Field: string): AnsiString;
begin
  Result := AnsiString(StringReplace(Field, '\0', #0, [rfReplaceAll]));
end;

procedure Refusals(const Table: string);
var
  Lines, Fields: TStringList;
  I, Rows: Integer;
  Data, Path: AnsiString;
  Message: string;
  Code, Resolution: Int32;
begin
  Lines := TStringList.Create;
  Fields := TStringList.Create;
  try
    Lines.LoadFromFile(Table);
    Fields.Delimiter := #9;
    Fields.StrictDelimiter := True;
    Rows := 0;
    for I := 0 to Lines.Count - 1 do
    begin
      if (Lines[I] = '') or (Lines[I][1] = '#') then
        Continue;
      Fields.DelimitedText := Lines[I];
      Check(Fields.Count = 5, 'not five fields: ' + Lines[I]);
      if Fields.Count <> 5 then
        Continue;
      Inc(Rows);
      Code := StrToInt(Fields[0]);
      Data := WithNuls(Fields[1]);
      Path := WithNuls(Fields[2]);
      Resolution := StrToInt(Fields[3]);
      Message := Fields[4];
      ExpectError('WriteEan128 ''' + Message + '''', Data, Path, Resolution, Code, Message);
      if Pos(#0, Path) = 0 then
        try
          RenderEan128(Data, Resolution);
          Check(False, 'RenderEan128 ''' + Message + ''': no exception');
        except
          on E: EQuvinError do
            Check((E.Code = Code) and (E.Message = Message),
                  'RenderEan128 ''' + Message + ''': ' + IntToStr(E.Code) + ' ''' + E.Message + '''');
        end;
      Check(not FileExists(Path) and not FileExists('a'), 'a refused call wrote ' + string(Path));
    end;
    Check(Rows > 0, 'no rows in ' + Table);
  finally
    Fields.Free;
    Lines.Free;
  end;
end;

{ Open descriptors of this process (Linux), -1 elsewhere. }
function OpenDescriptors: Integer;
var
  Found: TSearchRec;
begin
  Result := -1;
{$IFDEF LINUX}
  Result := 0;
  if FindFirst('/proc/self/fd/*', faAnyFile, Found) = 0 then
  begin
    repeat
      if (Found.Name <> '.') and (Found.Name <> '..') then
        Inc(Result);
    until FindNext(Found) <> 0;
    FindClose(Found);
  end;
{$ENDIF}
end;

{ Files the unit left in the temporary folder. }
function Temporaries: Integer;
var
  Found: TSearchRec;
begin
  Result := 0;
  if FindFirst(IncludeTrailingPathDelimiter(GetTempDir) + '*', faAnyFile, Found) = 0 then
  begin
    repeat
      if (Pos('qvn', Found.Name) = 1) or (Pos('quvin-', Found.Name) = 1) then
        Inc(Result);
    until FindNext(Found) <> 0;
    FindClose(Found);
  end;
end;

function AsString(const Bytes: TBytes): RawByteString;
begin
  SetLength(Result, Length(Bytes));
  if Length(Bytes) > 0 then
    Move(Bytes[0], Result[1], Length(Bytes));
end;

type
  TRenderer = class(TThread)
  protected
    procedure Execute; override;
  public
    Wrong: Integer;
    Expected: RawByteString;
  end;

procedure TRenderer.Execute;
var
  Round: Integer;
begin
  for Round := 1 to Rounds do
  begin
    if AsString(RenderEan128(Example, 600, 1)) <> Expected then
      Inc(Wrong);
    try
      RenderEan128(Example, 301);
      Inc(Wrong);
    except
      on E: EQuvinError do ;
    end;
  end;
end;

procedure InMemory;
var
  I, Descriptors, Files: Integer;
  Renderers: array[0..7] of TRenderer;
begin
  Descriptors := OpenDescriptors;
  Files := Temporaries;
  for I := Low(Layouts) to High(Layouts) do
    Check(AsString(RenderEan128(Example, Layouts[I].Resolution, Layouts[I].FineMode)) =
          Contents(OutDir + Separator + Layouts[I].Name + '.bmp'),
          'RenderEan128 differs from the file of ' + Layouts[I].Name);
  Check(AsString(RenderEan128(Example)) = AsString(RenderEan128(Example, 300, 0)),
        'RenderEan128(Data) differs from resolution 300, fine mode 0');
  for I := Low(Renderers) to High(Renderers) do
  begin
    Renderers[I] := TRenderer.Create(True);
    Renderers[I].Expected := Contents(OutDir + Separator + 'fine-reduced.bmp');
    Renderers[I].Start;
  end;
  for I := Low(Renderers) to High(Renderers) do
  begin
    Renderers[I].WaitFor;
    Check(Renderers[I].Wrong = 0, 'renderer ' + IntToStr(I) + ': ' + IntToStr(Renderers[I].Wrong) + ' wrong');
    Renderers[I].Free;
  end;
  Check(OpenDescriptors = Descriptors, 'RenderEan128 left ' + IntToStr(OpenDescriptors - Descriptors) +
                                       ' descriptors open');
  Check(Temporaries = Files, 'RenderEan128 left a file in ' + GetTempDir);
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
  if (ParamCount >= 2) and (ParamStr(1) = 'load-error') then
  begin
    try
      WriteEan128(Example, 'never.bmp');
      Check(False, 'the library loaded');
    except
      on E: EQuvinLoadError do
        for Arg := 2 to ParamCount do
          Check(Pos(ParamStr(Arg), E.Message) > 0, 'the message does not say ''' + ParamStr(Arg) +
                                                   ''': ' + E.Message);
      on E: Exception do
        Check(False, 'another exception: ' + E.ClassName + ' ' + E.Message);
    end;
  end
  else if (ParamCount = 1) or (ParamCount = 2) then
  begin
    OutDir := ParamStr(1);
    try
      LayoutsAndErrors;
      Threads;
      InMemory;
      if ParamCount = 2 then
      begin
        Table := ExpandFileName(ParamStr(2));
        SetCurrentDir(OutDir);
        Refusals(Table);
      end;
    except
      on E: Exception do
        Check(False, 'unexpected exception: ' + E.ClassName + ' ' + E.Message);
    end;
  end
  else
  begin
    WriteLn(ErrOutput, 'usage: unit_test OUTDIR [REFUSALS] | unit_test load-error TEXT...');
    Halt(2);
  end;
  if Failures > 0 then
    Halt(1);
  WriteLn('quvin.pas: every check passed');
end.
