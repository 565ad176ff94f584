// SPDX-License-Identifier: MIT
{ quvin: GS1-128 labels as 1-bit BMP files, for Delphi and Free Pascal.

  WriteEan128 writes one label and raises EQuvinError when anything is
  wrong; RenderEan128 gives the same file's bytes in memory; EAN128 is the
  library's function itself, returning its result code.

    uses quvin;
    ...
    WriteEan128('95990913234012345678901234560112310012500', 'label.bmp');

  The library is loaded at the first call: the file named by the
  environment variable QUVIN_LIBRARY when it is set (that file only), else
  quvin.dll (Windows) or quvin.so, then libquvin.so (elsewhere) where the
  system's loader looks. When none loads, EQuvinLoadError names each file
  tried and why it did not load: missing, not a shared library, built for
  another processor (read from its ELF or PE header), or without EAN128. Calls from several threads at once are safe (on Unix, put cthreads
  first in the program's uses clause, as for any threaded program). }
unit quvin;

{$IFDEF FPC}{$MODE DELPHI}{$H+}{$ENDIF}

interface

uses
  SysUtils;

const
  { The version of quvin this unit belongs to. }
  QuvinVersion = '1.3.1';

  QUVIN_LAYOUT_CODE = 10;
  QUVIN_DATA_LENGTH = 41;

  RESULT_OK = 0;
  RESULT_BAD_LAYOUT = 101;
  RESULT_BAD_ARGUMENT = 102;
  RESULT_BAD_DATA = 110;
  RESULT_OPEN_FAILED = 201;
  RESULT_HEADER_WRITE_FAILED = 202;
  RESULT_LEGEND_WRITE_FAILED = 203;
  RESULT_BAR_WRITE_FAILED = 204;

type
  { A result of EAN128 other than 0. Code is the result code; for 201 to 204
    SystemError is the system's error of the call that failed (errno on
    Unix, GetLastError on Windows) and Path the path given, for 1xx they are
    0 and ''. }
  EQuvinError = class(Exception)
  private
    FCode: Int32;
    FSystemError: Int32;
    FPath: AnsiString;
  public
    constructor Create(ACode, ASystemError: Int32; const APath: AnsiString);
    { An argument error: Why says what is wrong, in the quvin command's words. }
    constructor CreateRefused(ACode: Int32; const Why: string);
    property Code: Int32 read FCode;
    property SystemError: Int32 read FSystemError;
    property Path: AnsiString read FPath;
  end;

  { The library could not be loaded; the message names each file tried. }
  EQuvinLoadError = class(Exception);

{ The meaning of a result code, in the words of quvin.h. }
function QuvinMessage(Code: Int32): AnsiString;

{ The library's function: writes the label and returns the result code.
  Int32, not Integer: Free Pascal's default mode has a 16-bit Integer. }
function EAN128(LayoutCode: Int32; Data, Path: PAnsiChar; Resolution, FineMode: Int32): Int32;

{ Writes the label of (91), the 41 data digits and their check digit to
  Path; resolution 300, 400, 600 or 1200; at 600 FineMode 1 is the fine
  image with bar reduction, another nonzero value the fine image without it.
  Raises EQuvinError for any result other than 0. }
procedure WriteEan128(const Data, Path: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0);

{ The bytes of the file WriteEan128 writes for the same arguments, made in
  memory: the library writes a private temporary (an anonymous memory file
  on Linux; on Windows a file in the temporary folder, read back opened
  deleted-on-close) and nothing is left behind, whatever the outcome.
  Argument errors are raised before any temporary is made. }
function RenderEan128(const Data: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0): TBytes;

implementation

{ Windows: LoadLibrary and GetLastError; Free Pascal elsewhere: dynlibs;
  Delphi: SyncObjs for the lock. }
uses
{$IF DEFINED(MSWINDOWS) AND DEFINED(FPC)}
  Windows, Classes;
{$ELSEIF DEFINED(MSWINDOWS)}
  Windows, Classes, SyncObjs;
{$ELSEIF DEFINED(FPC)}
  dynlibs, Classes;
{$ELSE}
  Classes, SyncObjs;
{$IFEND}

type
  TEan128Function = function(LayoutCode: Int32; Data, Path: PAnsiChar;
                             Resolution, FineMode: Int32): Int32;
    {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF}

const
  { What an argument error says, in the quvin command's words: each text
    filled by Format, then ' (error CODE: MEANING)'. }
  RefusedNul = '%s holds a NUL at character %d';
  RefusedLength = 'DATA is %d characters long, not %d';
  RefusedPasted = '; DATA is the 41 digits after (91), without the check digit: ' +
                  'quvin adds the (91) and the check digit';
  RefusedResolution = 'resolution %d is not %s';
  RefusedPair = 'characters %d and %d of DATA (%s) are not two digits';
  RefusedLast = 'character %d of DATA (%s) is not a digit';
  RefusedCode = '%s (error %d: %s)';

  Resolutions: array[0..3] of Int32 = (300, 400, 600, 1200);

  { The processor this program runs on, named as a library's header names it. }
{$IF DEFINED(CPUX86_64) OR DEFINED(CPUX64)}
  ThisMachine = 'x86-64';
{$ELSEIF DEFINED(CPUI386) OR DEFINED(CPUX86)}
  ThisMachine = 'x86';
{$ELSEIF DEFINED(CPUAARCH64) OR DEFINED(CPUARM64)}
  ThisMachine = 'aarch64';
{$ELSEIF DEFINED(CPUARM)}
  ThisMachine = 'arm';
{$ELSE}
  ThisMachine = 'another processor';
{$IFEND}

var
  { Held while the library is looked up: Free Pascal's own critical section
    (no unit beyond System), Delphi's from SyncObjs. }
  Lock: {$IFDEF FPC} TRTLCriticalSection {$ELSE} TCriticalSection {$ENDIF};
  LoadedFunction: TEan128Function = nil;

{ The library sets the C library's errno, which Free Pascal's own
  GetLastOSError does not read on Unix. }
{$IF DEFINED(FPC) AND DEFINED(LINUX)}
function ErrnoLocation: PInteger; cdecl; external 'c' name '__errno_location';
{$ELSEIF DEFINED(FPC) AND (DEFINED(DARWIN) OR DEFINED(BSD))}
function ErrnoLocation: PInteger; cdecl; external 'c' name '__error';
{$IFEND}

{ The system's error of the library's last failed call on this thread:
  GetLastError on Windows (Delphi's GetLastError is errno elsewhere). }
function LastSystemError: Int32;
begin
{$IF DEFINED(MSWINDOWS) OR NOT DEFINED(FPC)}
  Result := Int32(GetLastError);
{$ELSE}
  Result := ErrnoLocation^;
{$IFEND}
end;

procedure Acquire;
begin
{$IFDEF FPC} EnterCriticalSection(Lock); {$ELSE} Lock.Acquire; {$ENDIF}
end;

procedure Release;
begin
{$IFDEF FPC} LeaveCriticalSection(Lock); {$ELSE} Lock.Release; {$ENDIF}
end;

function QuvinMessage(Code: Int32): AnsiString;
begin
  case Code of
    0: Result := 'the file was written completely and closed';
    101: Result := 'the layout code is not 10';
    102: Result := 'an argument is not accepted';
    110: Result := 'a data pair is not two digits';
    201: Result := 'the file could not be created';
    202: Result := 'the header did not reach the file';
    203: Result := 'a legend row did not reach the file';
    204: Result := 'a bar row did not reach the file, or closing it failed';
  else
    Result := 'an unknown result code';
  end;
end;

constructor EQuvinError.Create(ACode, ASystemError: Int32; const APath: AnsiString);
var
  Text: string;
begin
  Text := Format('EAN128 returned %d (%s)', [ACode, QuvinMessage(ACode)]);
  if ACode >= 200 then
    Text := Text + ': ' + string(APath) + ': ' + SysErrorMessage(ASystemError);
  inherited Create(Text);
  FCode := ACode;
  FSystemError := ASystemError;
  FPath := APath;
end;

constructor EQuvinError.CreateRefused(ACode: Int32; const Why: string);
begin
  inherited Create(Format(RefusedCode, [Why, ACode, QuvinMessage(ACode)]));
  FCode := ACode;
  FSystemError := 0;
  FPath := '';
end;

function IsDigit(C: AnsiChar): Boolean;
begin
  Result := (C >= '0') and (C <= '9');
end;

{ Characters of the data as the command shows them: control characters
  (and the C1 controls in UTF-8) as escapes. }
function Shown(const Text: AnsiString): string;
var
  I: Integer;
  B: Byte;
begin
  Result := '';
  I := 1;
  while I <= Length(Text) do
  begin
    B := Ord(Text[I]);
    if B = 13 then
      Result := Result + '\r'
    else if B = 10 then
      Result := Result + '\n'
    else if B = 9 then
      Result := Result + '\t'
    else if (B < $20) or (B = $7F) then
      Result := Result + '\x' + IntToHex(B, 2)
    else if (B = $C2) and (I < Length(Text)) and (Ord(Text[I + 1]) >= $80) and (Ord(Text[I + 1]) <= $9F) then
    begin
      Result := Result + '\xC2\x' + IntToHex(Ord(Text[I + 1]), 2);
      Inc(I);
    end
    else
      Result := Result + string(Text[I]);
    Inc(I);
  end;
end;

{ Raises the argument error EAN128 would return for these arguments,
  naming the first of: a NUL, the length of the data, the resolution, the
  first pair that is not two digits. }
procedure CheckArguments(const Data, Path: AnsiString; Resolution: Int32);
var
  I: Integer;
  Digits, Known: Boolean;
  List, Why: string;
begin
  if Pos(#0, Data) > 0 then
    raise EQuvinError.CreateRefused(RESULT_BAD_ARGUMENT, Format(RefusedNul, ['DATA', Pos(#0, Data)]));
  if Pos(#0, Path) > 0 then
    raise EQuvinError.CreateRefused(RESULT_BAD_ARGUMENT, Format(RefusedNul, ['PATH', Pos(#0, Path)]));
  if Length(Data) <> QUVIN_DATA_LENGTH then
  begin
    Digits := True;
    for I := 1 to Length(Data) do
      Digits := Digits and IsDigit(Data[I]);
    Why := Format(RefusedLength, [Length(Data), QUVIN_DATA_LENGTH]);
    { The whole element string pasted: "(91)" or "91" with the check digit,
      or the data with a check digit. }
    if (Copy(Data, 1, 4) = '(91)') or
       ((Length(Data) = QUVIN_DATA_LENGTH + 3) and Digits and (Copy(Data, 1, 2) = '91')) or
       ((Length(Data) = QUVIN_DATA_LENGTH + 1) and Digits) then
      Why := Why + RefusedPasted;
    raise EQuvinError.CreateRefused(RESULT_BAD_ARGUMENT, Why);
  end;
  Known := False;
  List := '';
  for I := Low(Resolutions) to High(Resolutions) do
  begin
    Known := Known or (Resolutions[I] = Resolution);
    if I = High(Resolutions) then
      List := List + ' or '
    else if I > Low(Resolutions) then
      List := List + ', ';
    List := List + IntToStr(Resolutions[I]);
  end;
  if not Known then
    raise EQuvinError.CreateRefused(RESULT_BAD_ARGUMENT, Format(RefusedResolution, [Resolution, List]));
  I := 1;
  while I < QUVIN_DATA_LENGTH do
  begin
    if not (IsDigit(Data[I]) and IsDigit(Data[I + 1])) then
      raise EQuvinError.CreateRefused(RESULT_BAD_DATA, Format(RefusedPair, [I, I + 1, Shown(Copy(Data, I, 2))]));
    Inc(I, 2);
  end;
  if not IsDigit(Data[QUVIN_DATA_LENGTH]) then
    raise EQuvinError.CreateRefused(RESULT_BAD_DATA,
      Format(RefusedLast, [QUVIN_DATA_LENGTH, Shown(Copy(Data, QUVIN_DATA_LENGTH, 1))]));
end;

{ What a library file's own header says against loading it here: '' when
  it is a shared library of this system and processor, else the reason,
  e.g. 'is built for aarch64; this process is x86-64'. }
function HeaderProblem(const FileName: string): string;
var
  Stream: TFileStream;
  Head: array[0..4095] of Byte;
  Got, PE: Integer;
  Machine: Word;
  Kind, Built: string;
begin
  Result := '';
  FillChar(Head, SizeOf(Head), 0);
  try
    Stream := TFileStream.Create(FileName, fmOpenRead or fmShareDenyNone);
    try
      Got := Stream.Read(Head, SizeOf(Head));
    finally
      Stream.Free;
    end;
  except
    on E: Exception do
    begin
      Result := 'cannot be read: ' + E.Message;
      Exit;
    end;
  end;
  Built := '';
  Kind := '';
  if (Got >= 20) and (Head[0] = $7F) and (Head[1] = Ord('E')) and (Head[2] = Ord('L')) and (Head[3] = Ord('F')) then
  begin
    Kind := 'ELF';
    if Head[5] = 2 then
      Machine := Head[18] shl 8 or Head[19]
    else
      Machine := Head[19] shl 8 or Head[18];
    case Machine of
      62: Built := 'x86-64';
      3: Built := 'x86';
      183: Built := 'aarch64';
      40: Built := 'arm';
      22: Built := 's390x';
    else
      Built := 'machine ' + IntToStr(Machine);
    end;
  end
  else if (Got >= $40) and (Head[0] = Ord('M')) and (Head[1] = Ord('Z')) then
  begin
    PE := Head[$3C] or Head[$3D] shl 8 or Head[$3E] shl 16 or Head[$3F] shl 24;
    if (PE > 0) and (PE + 6 <= Got) and (Head[PE] = Ord('P')) and (Head[PE + 1] = Ord('E')) and
       (Head[PE + 2] = 0) and (Head[PE + 3] = 0) then
    begin
      Kind := 'PE';
      Machine := Head[PE + 4] or Head[PE + 5] shl 8;
      case Machine of
        $8664: Built := 'x86-64';
        $14C: Built := 'x86';
        $AA64: Built := 'aarch64';
      else
        Built := 'machine 0x' + IntToHex(Machine, 4);
      end;
    end;
  end;
  if Kind = '' then
    Result := 'is not a shared library'
{$IFDEF MSWINDOWS}
  else if Kind <> 'PE' then
    Result := 'is not a Windows DLL (an ELF library for ' + Built + ')'
{$ELSE}
  else if Kind <> 'ELF' then
    Result := 'is not a shared library of this system (a Windows DLL for ' + Built + ')'
{$ENDIF}
  else if Built <> ThisMachine then
    Result := 'is built for ' + Built + '; this process is ' + ThisMachine;
end;

{ The file the system's loader would take for Name: Name itself when it
  has a folder, else the first in the folders the loader searches that this
  unit can list (the program's folder, the current folder and PATH on
  Windows, LD_LIBRARY_PATH elsewhere); '' when there is none. }
function Located(const Name: string): string;
var
  Folders, Folder: string;
  Split: Integer;
begin
  Result := Name;
  if (Pos(PathDelim, Name) > 0) or (Pos('/', Name) > 0) then
    Exit;
{$IFDEF MSWINDOWS}
  Folders := ExtractFilePath(ParamStr(0)) + PathSep + GetCurrentDir + PathSep +
             SysUtils.GetEnvironmentVariable('PATH');
{$ELSE}
  Folders := SysUtils.GetEnvironmentVariable('LD_LIBRARY_PATH');
{$ENDIF}
  while Folders <> '' do
  begin
    Split := Pos(PathSep, Folders);
    if Split = 0 then
      Split := Length(Folders) + 1;
    Folder := Copy(Folders, 1, Split - 1);
    Delete(Folders, 1, Split);
    if (Folder <> '') and FileExists(IncludeTrailingPathDelimiter(Folder) + Name) then
    begin
      Result := IncludeTrailingPathDelimiter(Folder) + Name;
      Exit;
    end;
  end;
  Result := '';
end;

{ Loads Name and finds EAN128 in it: '' then, else why it failed, naming
  the file. }
function TryLoad(const Name: string; out Found: TEan128Function): string;
var
  Handle: {$IF DEFINED(MSWINDOWS) OR NOT DEFINED(FPC)} HMODULE {$ELSE} TLibHandle {$IFEND};
  Loaded: Boolean;
  Loader, FileName, Problem: string;
begin
  Found := nil;
  Loader := '';
{$IF DEFINED(MSWINDOWS) OR NOT DEFINED(FPC)}
  Handle := LoadLibrary(PChar(Name));
  Loaded := Handle <> 0;
  if Loaded then
    @Found := GetProcAddress(Handle, 'EAN128')
  else
    Loader := SysErrorMessage(GetLastError);
{$ELSE}
  Handle := LoadLibrary(Name);
  Loaded := Handle <> NilHandle;
  if Loaded then
    @Found := GetProcedureAddress(Handle, 'EAN128')
  else
    Loader := GetLoadErrorStr;
{$IFEND}
  if Assigned(Found) then
    Result := ''
  else if Loaded then
    Result := Name + ' has no EAN128'
  else
  begin
    FileName := Located(Name);
    if FileName = '' then
      Result := Name + ' is not where the system''s loader looks'
    else if not FileExists(FileName) then
      Result := FileName + ' is missing'
    else
    begin
      Problem := HeaderProblem(FileName);
      if Problem <> '' then
        Result := FileName + ' ' + Problem
      else
        Result := FileName + ' does not load: ' + Trim(Loader);
    end;
  end;
end;

{ The library's EAN128, loaded once by whichever thread comes first. }
function LoadedEan128: TEan128Function;
const
{$IFDEF MSWINDOWS}
  Names: array[0..0] of string = ('quvin.dll');
{$ELSE}
{$IFDEF DARWIN}
  Names: array[0..1] of string = ('quvin.dylib', 'libquvin.dylib');
{$ELSE}
  Names: array[0..1] of string = ('quvin.so', 'libquvin.so');
{$ENDIF}
{$ENDIF}
var
  Chosen, Why, Tried: string;
  I: Integer;
begin
  Acquire;
  try
    if not Assigned(LoadedFunction) then
    begin
      Chosen := SysUtils.GetEnvironmentVariable('QUVIN_LIBRARY');
      if Chosen <> '' then
      begin
        Why := TryLoad(Chosen, LoadedFunction);
        if Why <> '' then
          raise EQuvinLoadError.Create('quvin: QUVIN_LIBRARY names a library that does not load: ' + Why);
      end
      else
      begin
        Tried := '';
        for I := Low(Names) to High(Names) do
        begin
          Why := TryLoad(Names[I], LoadedFunction);
          if Why = '' then
            Break;
          Tried := Tried + ' ' + Why + '.';
        end;
        if not Assigned(LoadedFunction) then
          raise EQuvinLoadError.Create('quvin: no library loads.' + Tried +
                                       ' Set QUVIN_LIBRARY to the library''s file.');
      end;
    end;
    Result := LoadedFunction;
  finally
    Release;
  end;
end;

function EAN128(LayoutCode: Int32; Data, Path: PAnsiChar; Resolution, FineMode: Int32): Int32;
begin
  Result := LoadedEan128()(LayoutCode, Data, Path, Resolution, FineMode);
end;

{ EAN128 on arguments already checked; raises for any result but 0. }
procedure CallLibrary(const Data, Path: AnsiString; Resolution, FineMode: Int32);
var
  Call: TEan128Function;
  Code, SystemError: Int32;
begin
  Call := LoadedEan128();
  Code := Call(QUVIN_LAYOUT_CODE, PAnsiChar(Data), PAnsiChar(Path), Resolution, FineMode);
  SystemError := LastSystemError;
  if Code = RESULT_OK then
    Exit;
  if Code < 200 then
    raise EQuvinError.Create(Code, 0, '');
  raise EQuvinError.Create(Code, SystemError, Path);
end;

procedure WriteEan128(const Data, Path: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0);
begin
  { A NUL inside the path would end it early, at another file. }
  CheckArguments(Data, Path, Resolution);
  CallLibrary(Data, Path, Resolution, FineMode);
end;

{$IF DEFINED(FPC) AND DEFINED(LINUX)}
function memfd_create(Name: PAnsiChar; Flags: Cardinal): Integer; cdecl; external 'c';

function RenderEan128(const Data: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0): TBytes;
const
  MFD_CLOEXEC = 1;
var
  Memory, Size: Integer;
  Path: AnsiString;
begin
  Result := nil;
  CheckArguments(Data, '', Resolution);
  Memory := memfd_create('quvin-label', MFD_CLOEXEC);
  if Memory < 0 then
    raise EQuvinError.Create(RESULT_OPEN_FAILED, LastSystemError, 'memfd_create');
  try
    { The library opens the memory file by its name in /proc and writes it
      through a descriptor of its own; it is read back through this one. }
    Path := AnsiString('/proc/self/fd/' + IntToStr(Memory));
    CallLibrary(Data, Path, Resolution, FineMode);
    Size := FileSeek(Memory, 0, 2);
    FileSeek(Memory, 0, 0);
    SetLength(Result, Size);
    if (Size > 0) and (FileRead(Memory, Result[0], Size) <> Size) then
      raise EQuvinError.Create(RESULT_OPEN_FAILED, LastSystemError, Path);
  finally
    FileClose(Memory);
  end;
end;
{$ELSEIF DEFINED(MSWINDOWS)}
function RenderEan128(const Data: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0): TBytes;
var
  Folder, Name: array[0..MAX_PATH] of AnsiChar;
  Handle: THandle;
  Size, Got: DWORD;
begin
  Result := nil;
  CheckArguments(Data, '', Resolution);
  { GetTempFileName makes the file, under a name no other call has. }
  if (GetTempPathA(MAX_PATH, Folder) = 0) or (GetTempFileNameA(Folder, 'qvn', 0, Name) = 0) then
    raise EQuvinError.Create(RESULT_OPEN_FAILED, Int32(GetLastError), AnsiString(Folder));
  try
    CallLibrary(Data, AnsiString(Name), Resolution, FineMode);
    { Deleted on close: gone once read, even should DeleteFile below fail. }
    Handle := CreateFileA(Name, GENERIC_READ, FILE_SHARE_READ or FILE_SHARE_WRITE or FILE_SHARE_DELETE,
                          nil, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY or FILE_FLAG_DELETE_ON_CLOSE, 0);
    if Handle = INVALID_HANDLE_VALUE then
      raise EQuvinError.Create(RESULT_OPEN_FAILED, Int32(GetLastError), AnsiString(Name));
    try
      Size := GetFileSize(Handle, nil);
      SetLength(Result, Size);
      Got := 0;
      if (Size > 0) and not (ReadFile(Handle, Result[0], Size, Got, nil) and (Got = Size)) then
        raise EQuvinError.Create(RESULT_OPEN_FAILED, Int32(GetLastError), AnsiString(Name));
    finally
      CloseHandle(Handle);
    end;
  finally
    DeleteFileA(Name);
  end;
end;
{$ELSE}
function RenderEan128(const Data: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0): TBytes;
var
  Name: string;
  Stream: TFileStream;
begin
  Result := nil;
  CheckArguments(Data, '', Resolution);
  Name := GetTempFileName(GetTempDir, 'quvin-');
  try
    CallLibrary(Data, AnsiString(Name), Resolution, FineMode);
    Stream := TFileStream.Create(Name, fmOpenRead or fmShareDenyNone);
    try
      SetLength(Result, Stream.Size);
      if Stream.Size > 0 then
        Stream.ReadBuffer(Result[0], Stream.Size);
    finally
      Stream.Free;
    end;
  finally
    SysUtils.DeleteFile(Name);
  end;
end;
{$IFEND}

initialization
{$IFDEF FPC} InitCriticalSection(Lock); {$ELSE} Lock := TCriticalSection.Create; {$ENDIF}

finalization
{$IFDEF FPC} DoneCriticalSection(Lock); {$ELSE} Lock.Free; {$ENDIF}

end.
