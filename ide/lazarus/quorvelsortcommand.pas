{ The command "Sort Component Declarations": the active source editor's text
  through quorvel-sort, back into the editor as one undo step, and what
  quorvel-sort said into the Messages window. }
unit QuorvelSortCommand;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils;

{ Sorts the component declarations of the unit in the active source editor.
  Reports to the Messages window; raises nothing. }
procedure SortActiveEditor(Sender: TObject);

implementation

uses
  LazFileUtils, IDEExternToolIntf, IDEMsgIntf, LazIDEIntf, SrcEditorIntf,
  QuorvelBuffer, QuorvelErrors, QuorvelFilter, QuorvelIDEOptions;

const
  ViewCaption = 'Quorvel';
  // Names a file to which every message, and each unit sorted, is also
  // appended, for tests.
  MessageLogVariable = 'QUORVEL_IDE_MESSAGE_LOG';

{ Appends "FILE(LINE) TEXT" to the file that QUORVEL_IDE_MESSAGE_LOG names. }
procedure LogMessage(const FileName: string; Line: Integer; const Text: string);
var
  LogName, Entry: string;
  Log: TFileStream;
begin
  LogName := GetEnvironmentVariable(MessageLogVariable);
  if LogName = '' then
    Exit;
  Entry := FileName;
  if Line > 0 then
    Entry := Entry + '(' + IntToStr(Line) + ')';
  Entry := Entry + ' ' + Text + LineEnding;
  if FileExists(LogName) then
    Log := TFileStream.Create(LogName, fmOpenReadWrite or fmShareDenyNone)
  else
    Log := TFileStream.Create(LogName, fmCreate);
  try
    Log.Seek(0, soEnd);
    Log.WriteBuffer(Entry[1], Length(Entry));
  finally
    Log.Free;
  end;
end;

{ Puts one message about FileName (at Line, if not 0) into the Messages window. }
procedure Report(Urgency: TMessageLineUrgency; const FileName: string; Line: Integer;
  const Text: string);
var
  Column: Integer;
begin
  Column := 0;
  if Line > 0 then
    Column := 1;
  AddIDEMessage(Urgency, Text, FileName, Line, Column, ViewCaption);
  LogMessage(FileName, Line, Text);
end;

{ Removes the messages of the previous run. }
procedure ClearMessages;
var
  View: TExtToolView;
begin
  if IDEMessagesWindow = nil then
    Exit;
  View := IDEMessagesWindow.GetView(ViewCaption, False);
  if View <> nil then
    IDEMessagesWindow.DeleteView(View);
end;

{ Reports each message of quorvel-sort; true when one of them is an error. }
function ReportToolMessages(const FileName, Errors: string): Boolean;
var
  Messages: TToolMessages;
  I: Integer;
begin
  Result := False;
  Messages := ParseToolMessages(Errors, FileName);
  for I := 0 to High(Messages) do
    if Messages[I].Kind = tmkWarning then
      Report(mluWarning, FileName, Messages[I].Line, Messages[I].Text)
    else
    begin
      Report(mluError, FileName, Messages[I].Line, Messages[I].Text);
      Result := True;
    end;
end;

{ The arguments of quorvel-sort for the unit FileName on standard input. }
function SortArguments(const FileName: string): TStringList;
begin
  Result := TStringList.Create;
  Result.Add('--keep-line-ends');
  Result.Add('--stdin-filename');
  Result.Add(FileName);
  Result.Add('-');
end;

procedure SortEditor(Editor: TSourceEditorInterface);
var
  FileName, Exe, Input: string;
  Args: TStringList;
  Outcome: TFilterResult;
  Failed: Boolean;
begin
  FileName := Editor.FileName;
  if Editor.ReadOnly then
  begin
    Report(mluError, FileName, 0, 'The editor is read-only; nothing was sorted.');
    Exit;
  end;
  Exe := QuorvelOptions.ResolvedProgram;
  if Exe = '' then
  begin
    if QuorvelOptions.ProgramPath = '' then
      Report(mluError, FileName, 0, 'Cannot find ' + QuorvelSortName + ' on PATH. Install it, ' +
        'or set its path under Tools > Options > Environment > Quorvel.')
    else
      Report(mluError, FileName, 0, 'Cannot find the program ' + QuorvelOptions.ProgramPath +
        ' set under Tools > Options > Environment > Quorvel.');
    Exit;
  end;
  Input := EditorText(Editor);
  Args := SortArguments(FileName);
  try
    try
      Outcome := RunFilter(Exe, Args, ExtractFilePath(FileName), Input);
    except
      on E: Exception do
      begin
        Report(mluError, FileName, 0, 'Cannot run ' + Exe + ': ' + E.Message);
        Exit;
      end;
    end;
  finally
    Args.Free;
  end;
  Failed := ReportToolMessages(FileName, Outcome.Errors);
  if Outcome.ExitCode <> 0 then
  begin
    if not Failed then
      if Outcome.ExitCode < 0 then
        Report(mluError, FileName, 0, Exe + ' stopped before it ended.')
      else
        Report(mluError, FileName, 0, Exe + ' ended with exit status ' +
          IntToStr(Outcome.ExitCode) + '.');
    Exit;
  end;
  if Failed then
    Exit;
  if (Outcome.Output = '') and (Input <> '') then
  begin
    Report(mluError, FileName, 0, Exe + ' wrote no unit; nothing was changed.');
    Exit;
  end;
  if ReplaceEditorText(Editor, Outcome.Output) then
    LogMessage(FileName, 0, 'sorted')
  else
    Report(mluImportant, FileName, 0, 'Nothing to sort: the component declarations ' +
      'are in order, or there is no declaration block.');
end;

procedure SortActiveEditor(Sender: TObject);
var
  Editor: TSourceEditorInterface;
begin
  if SourceEditorManagerIntf = nil then
    Exit;
  Editor := SourceEditorManagerIntf.ActiveEditor;
  if Editor = nil then
    Exit;
  ClearMessages;
  try
    SortEditor(Editor);
  except
    on E: Exception do
      Report(mluError, Editor.FileName, 0, E.Message);
  end;
  if (IDEMessagesWindow <> nil) and (IDEMessagesWindow.GetView(ViewCaption, False) <> nil) then
    LazarusIDE.DoShowMessagesView(False);
end;

end.
