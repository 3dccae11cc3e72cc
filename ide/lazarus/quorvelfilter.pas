{ Runs a program as a filter: text in on standard input, standard output and
  standard error read while it runs, so that no pipe fills up and stalls it. }
unit QuorvelFilter;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils;

type
  { What a filter run gave back. }
  TFilterResult = record
    Output: string;      // standard output, as written
    Errors: string;      // standard error, as written
    ExitCode: Integer;   // the exit code, or -1 when the program was stopped by a signal
  end;

{ Runs Executable with Args in WorkDir (the current folder when empty), feeds it
  Input on standard input and closes it, and waits for it to end. Raises an
  exception when the program cannot be started. Call it from the main thread;
  it returns only when the program has ended. }
function RunFilter(const Executable: string; Args: TStrings; const WorkDir,
  Input: string): TFilterResult;

implementation

uses
  {$IFDEF UNIX}BaseUnix,{$ENDIF}
  Pipes, Process, UTF8Process;

type
  { Writes the whole input to the program's standard input, on a thread of
    its own, so that the program's output is read while it is written. }
  TInputWriter = class(TThread)
  private
    FHandle: THandle;
    FText: string;
  protected
    procedure Execute; override;
  public
    constructor Create(AHandle: THandle; const AText: string);
  end;

constructor TInputWriter.Create(AHandle: THandle; const AText: string);
begin
  FHandle := AHandle;
  FText := AText;
  inherited Create(False);
end;

procedure TInputWriter.Execute;
var
  Done, Written: SizeInt;
  {$IFDEF UNIX}
  Blocked: TSigSet;
  {$ENDIF}
begin
  {$IFDEF UNIX}
  // A program that ends before it has read everything must not take the IDE
  // with it: SIGPIPE stays pending on this thread, which then ends.
  Blocked := Default(TSigSet);
  FpSigEmptySet(Blocked);
  FpSigAddSet(Blocked, SIGPIPE);
  FpSigProcMask(SIG_BLOCK, @Blocked, nil);
  {$ENDIF}
  Done := 0;
  while Done < Length(FText) do
  begin
    Written := FileWrite(FHandle, FText[Done + 1], Length(FText) - Done);
    if Written <= 0 then
      Exit;  // the program closed its input
    Inc(Done, Written);
  end;
end;

{ Appends what Pipe holds now to Text; true when it held anything. }
function Drain(Pipe: TInputPipeStream; var Text: string): Boolean;
var
  Available, Got, Old: Integer;
begin
  Result := False;
  Available := Pipe.NumBytesAvailable;
  while Available > 0 do
  begin
    Old := Length(Text);
    SetLength(Text, Old + Available);
    Got := Pipe.Read(Text[Old + 1], Available);
    if Got < 0 then
      Got := 0;
    SetLength(Text, Old + Got);
    if Got = 0 then
      Exit;
    Result := True;
    Available := Pipe.NumBytesAvailable;
  end;
end;

function RunFilter(const Executable: string; Args: TStrings; const WorkDir,
  Input: string): TFilterResult;
var
  Child: TProcessUTF8;
  Writer: TInputWriter;
  InputOpen, Busy: Boolean;
begin
  Result.Output := '';
  Result.Errors := '';
  Result.ExitCode := -1;
  Child := TProcessUTF8.Create(nil);
  Writer := nil;
  try
    Child.Executable := Executable;
    Child.Parameters.Assign(Args);
    if WorkDir <> '' then
      Child.CurrentDirectory := WorkDir;
    Child.Options := [poUsePipes, poNoConsole];
    Child.Execute;
    Writer := TInputWriter.Create(Child.Input.Handle, Input);
    InputOpen := True;
    repeat
      Busy := Drain(Child.Output, Result.Output);
      Busy := Drain(Child.Stderr, Result.Errors) or Busy;
      if InputOpen and Writer.Finished then
      begin
        Writer.WaitFor;
        Child.CloseInput;
        InputOpen := False;
      end;
      if not Busy then
      begin
        if not Child.Running then
        begin
          // What the program wrote just before it ended.
          Drain(Child.Output, Result.Output);
          Drain(Child.Stderr, Result.Errors);
          Break;
        end;
        Sleep(1);
      end;
    until False;
    Writer.WaitFor;
    if Child.ExitStatus = 0 then
      Result.ExitCode := 0
    else if Child.ExitCode <> 0 then
      Result.ExitCode := Child.ExitCode;
  finally
    Writer.Free;
    Child.Free;
  end;
end;

end.
