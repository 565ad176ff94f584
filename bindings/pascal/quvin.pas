// SPDX-License-Identifier: MIT
{ quvin: GS1-128 labels as 1-bit BMP files, for Delphi and Free Pascal.

  WriteEan128 writes one label and raises EQuvinError when anything is
  wrong; EAN128 is the library's function itself, returning its result code.

    uses quvin;
    ...
    WriteEan128('95990913234012345678901234560112310012500', 'label.bmp');

  The library is loaded at the first call: the file named by the
  environment variable QUVIN_LIBRARY when it is set (that file only), else
  quvin.dll (Windows) or quvin.so, then libquvin.so (elsewhere) where the
  system's loader looks. When none loads, EQuvinLoadError says what was
  tried. Calls from several threads at once are safe (on Unix, put cthreads
  first in the program's uses clause, as for any threaded program). }
unit quvin;

{$IFDEF FPC}{$MODE DELPHI}{$H+}{$ENDIF}

interface

uses
  SysUtils;

const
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

implementation

{ Windows: LoadLibrary and GetLastError; Free Pascal elsewhere: dynlibs;
  Delphi: SyncObjs for the lock. }
uses
{$IF DEFINED(MSWINDOWS) AND DEFINED(FPC)}
  Windows;
{$ELSEIF DEFINED(MSWINDOWS)}
  Windows, SyncObjs;
{$ELSEIF DEFINED(FPC)}
  dynlibs;
{$ELSE}
  SyncObjs;
{$IFEND}

type
  TEan128Function = function(LayoutCode: Int32; Data, Path: PAnsiChar;
                             Resolution, FineMode: Int32): Int32;
    {$IFDEF MSWINDOWS} stdcall; {$ELSE} cdecl; {$ENDIF}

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

function TryLoad(const Name: string; out Found: TEan128Function): Boolean;
var
  Handle: {$IF DEFINED(MSWINDOWS) OR NOT DEFINED(FPC)} HMODULE {$ELSE} TLibHandle {$IFEND};
begin
{$IF DEFINED(MSWINDOWS) OR NOT DEFINED(FPC)}
  Handle := LoadLibrary(PChar(Name));
  Result := Handle <> 0;
  if Result then
    @Found := GetProcAddress(Handle, 'EAN128');
{$ELSE}
  Handle := LoadLibrary(Name);
  Result := Handle <> NilHandle;
  if Result then
    @Found := GetProcedureAddress(Handle, 'EAN128');
{$IFEND}
  Result := Result and Assigned(Found);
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
  Chosen: string;
  Tried: string;
  I: Integer;
begin
  Acquire;
  try
    if not Assigned(LoadedFunction) then
    begin
      Chosen := SysUtils.GetEnvironmentVariable('QUVIN_LIBRARY');
      if Chosen <> '' then
      begin
        if not TryLoad(Chosen, LoadedFunction) then
          raise EQuvinLoadError.Create('quvin: QUVIN_LIBRARY names ' + Chosen +
                                       ', which does not load or has no EAN128');
      end
      else
      begin
        Tried := '';
        for I := Low(Names) to High(Names) do
        begin
          if TryLoad(Names[I], LoadedFunction) then
            Break;
          if Tried <> '' then
            Tried := Tried + ', ';
          Tried := Tried + Names[I];
        end;
        if not Assigned(LoadedFunction) then
          raise EQuvinLoadError.Create('quvin: the library could not be loaded; tried ' + Tried +
                                       ' (set QUVIN_LIBRARY to its file)');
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

procedure WriteEan128(const Data, Path: AnsiString; Resolution: Int32 = 300; FineMode: Int32 = 0);
var
  Call: TEan128Function;
  Code, SystemError: Int32;
begin
  { A NUL inside the path would end it early, at another file. }
  if Pos(#0, Path) > 0 then
    raise EQuvinError.Create(RESULT_BAD_ARGUMENT, 0, '');
  Call := LoadedEan128();
  Code := Call(QUVIN_LAYOUT_CODE, PAnsiChar(Data), PAnsiChar(Path), Resolution, FineMode);
  SystemError := LastSystemError;
  if Code = RESULT_OK then
    Exit;
  if Code < 200 then
    raise EQuvinError.Create(Code, 0, '');
  raise EQuvinError.Create(Code, SystemError, Path);
end;

initialization
{$IFDEF FPC} InitCriticalSection(Lock); {$ELSE} Lock := TCriticalSection.Create; {$ENDIF}

finalization
{$IFDEF FPC} DoneCriticalSection(Lock); {$ELSE} Lock.Free; {$ENDIF}

end.
