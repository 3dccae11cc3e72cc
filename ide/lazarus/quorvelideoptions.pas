{ The package's settings: where quorvel-sort is. Kept in quorvelide.xml in the
  IDE's configuration folder. }
unit QuorvelIDEOptions;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils;

const
  QuorvelSortName = 'quorvel-sort';

type
  TQuorvelIDEOptions = class
  private
    FProgramPath: string;
  public
    { Reads the settings; missing ones keep their defaults. }
    procedure Load;
    { Writes the settings. Raises an exception when they cannot be written. }
    procedure Save;
    { The program to run: ProgramPath, or quorvel-sort found on PATH. Empty
      when there is no such program file. }
    function ResolvedProgram: string;
    { The program's path as set; empty: quorvel-sort on PATH. }
    property ProgramPath: string read FProgramPath write FProgramPath;
  end;

{ The settings of this IDE session, made on first use. }
function QuorvelOptions: TQuorvelIDEOptions;

implementation

uses
  FileUtil, LazFileUtils, LazConfigStorage, BaseIDEIntf;

const
  OptionsFile = 'quorvelide.xml';
  ProgramPathKey = 'QuorvelSort/Program/Value';

var
  Options: TQuorvelIDEOptions = nil;

function QuorvelOptions: TQuorvelIDEOptions;
begin
  if Options = nil then
    Options := TQuorvelIDEOptions.Create;
  Result := Options;
end;

procedure TQuorvelIDEOptions.Load;
var
  Config: TConfigStorage;
begin
  Config := GetIDEConfigStorage(OptionsFile, True);
  try
    FProgramPath := Config.GetValue(ProgramPathKey, '');
  finally
    Config.Free;
  end;
end;

procedure TQuorvelIDEOptions.Save;
var
  Config: TConfigStorage;
begin
  Config := GetIDEConfigStorage(OptionsFile, False);
  try
    Config.SetDeleteValue(ProgramPathKey, FProgramPath, '');
    Config.WriteToDisk;
  finally
    Config.Free;
  end;
end;

function TQuorvelIDEOptions.ResolvedProgram: string;
begin
  if FProgramPath = '' then
    Result := FindDefaultExecutablePath(QuorvelSortName)
  else if ExtractFilePath(FProgramPath) = '' then
    Result := FindDefaultExecutablePath(FProgramPath)
  else if FileExistsUTF8(FProgramPath) and not DirPathExists(FProgramPath) then
    Result := FProgramPath
  else
    Result := '';
end;

finalization
  FreeAndNil(Options);
end.
