{ The source editor's text as lines, and its replacement by a sorted text as
  one undoable edit of the lines that differ. }
unit QuorvelBuffer;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils, SrcEditorIntf;

{ The editor's text, each line ended by LF. }
function EditorText(Editor: TSourceEditorInterface): string;

{ Replaces the editor's text by NewText (lines ended by LF, CR LF or CR) as
  one undo step that covers only the lines from the first that differs to the
  last; the caret keeps its line and column. False, and nothing done, when
  NewText has the editor's lines already. }
function ReplaceEditorText(Editor: TSourceEditorInterface; const NewText: string): Boolean;

implementation

function EditorText(Editor: TSourceEditorInterface): string;
var
  Lines: TStrings;
  I: Integer;
  Parts: TStringList;
begin
  Lines := Editor.Lines;
  Parts := TStringList.Create;
  try
    Parts.Capacity := Lines.Count;
    for I := 0 to Lines.Count - 1 do
      Parts.Add(Lines[I]);
    Parts.LineBreak := #10;
    Parts.TrailingLineBreak := True;
    Result := Parts.Text;
  finally
    Parts.Free;
  end;
end;

{ The lines of Text, split at LF, CR LF or CR; a last line end adds no line. }
procedure SplitLines(const Text: string; Lines: TStrings);
var
  Start, I: Integer;
begin
  Lines.Clear;
  Start := 1;
  I := 1;
  while I <= Length(Text) do
  begin
    if Text[I] in [#10, #13] then
    begin
      Lines.Add(Copy(Text, Start, I - Start));
      if (Text[I] = #13) and (I < Length(Text)) and (Text[I + 1] = #10) then
        Inc(I);
      Start := I + 1;
    end;
    Inc(I);
  end;
  if Start <= Length(Text) then
    Lines.Add(Copy(Text, Start, MaxInt));
end;

function ReplaceEditorText(Editor: TSourceEditorInterface; const NewText: string): Boolean;
var
  Old: TStrings;
  New: TStringList;
  Head, Tail, I: Integer;
  Replacement: string;
  Caret: TPoint;
  Top: Integer;
begin
  Old := Editor.Lines;
  New := TStringList.Create;
  Result := False;
  try
    SplitLines(NewText, New);
    Head := 0;
    while (Head < Old.Count) and (Head < New.Count) and (Old[Head] = New[Head]) do
      Inc(Head);
    if (Old.Count = 0) or ((Head = Old.Count) and (Head = New.Count)) then
      Exit(False);
    Tail := 0;
    while (Tail < Old.Count - Head) and (Tail < New.Count - Head) and
      (Old[Old.Count - 1 - Tail] = New[New.Count - 1 - Tail]) do
      Inc(Tail);
    // Each side keeps at least one line, as lines are replaced, not inserted.
    while (Old.Count - Head - Tail < 1) or (New.Count - Head - Tail < 1) do
      if Head > 0 then
        Dec(Head)
      else
        Dec(Tail);
    for I := New.Count - 1 downto New.Count - Tail do
      New.Delete(I);
    for I := 1 to Head do
      New.Delete(0);
    New.LineBreak := LineEnding;
    New.TrailingLineBreak := False;
    Replacement := New.Text;
    Caret := Editor.CursorTextXY;
    Top := Editor.TopLine;
    Editor.BeginUndoBlock;
    try
      Editor.ReplaceLines(Head + 1, Old.Count - Tail, Replacement);
      if Caret.Y > Editor.LineCount then
        Caret.Y := Editor.LineCount;
      Editor.CursorTextXY := Caret;
      Editor.TopLine := Top;
    finally
      Editor.EndUndoBlock;
    end;
    Result := True;
  finally
    New.Free;
  end;
end;

end.
