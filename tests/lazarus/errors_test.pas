{ What the package makes of quorvel-sort's standard error: each line's kind,
  line number and text, for the shapes quorvel-sort writes. }
program errors_test;

{$mode objfpc}{$H+}

uses
  SysUtils, QuorvelErrors;

type
  TCase = record
    Errors: string;
    Kind: TToolMessageKind;
    Line: Integer;
    Text: string;
  end;

const
  UnitName = '/src/a:b/Unit1.pas';
  Cases: array[0..5] of TCase = (
    (Errors: '/src/a:b/Unit1.pas:14: Cannot sort the declaration block: the declaration ' +
       'that starts here runs past the end of the block.'#10;
     Kind: tmkError; Line: 14;
     Text: 'Cannot sort the declaration block: the declaration that starts here runs past ' +
       'the end of the block.'),
    (Errors: 'quorvel-sort: /src/a:b/Unit1.pas:9: Cannot sort the declaration block: x.'#13#10;
     Kind: tmkError; Line: 9; Text: 'Cannot sort the declaration block: x.'),
    (Errors: 'quorvel-sort: Text after end-of-file mark in /src/a:b/Unit1.pas.'#10;
     Kind: tmkError; Line: 0; Text: 'Text after end-of-file mark in /src/a:b/Unit1.pas.'),
    (Errors: 'quorvel-sort: warning: /src/a:b/Unit1.pas: the form file names no class.'#10;
     Kind: tmkWarning; Line: 0; Text: 'the form file names no class.'),
    (Errors: 'quorvel-sort: /src/a:b/Unit1.pas: no declaration block'#10;
     Kind: tmkError; Line: 0; Text: 'no declaration block'),
    (Errors: #10'  '#10'quorvel-sort: Invalid project file /q.toml: natural must be true or false.';
     Kind: tmkError; Line: 0; Text: 'Invalid project file /q.toml: natural must be true or false.'));

var
  I, Failures: Integer;
  Got: TToolMessages;
begin
  Failures := 0;
  for I := 0 to High(Cases) do
  begin
    Got := ParseToolMessages(Cases[I].Errors, UnitName);
    if (Length(Got) <> 1) or (Got[0].Kind <> Cases[I].Kind) or (Got[0].Line <> Cases[I].Line) or
      (Got[0].Text <> Cases[I].Text) then
    begin
      Inc(Failures);
      if Length(Got) <> 1 then
        WriteLn('case ', I, ': ', Length(Got), ' messages, not 1')
      else
        WriteLn('case ', I, ': kind ', Ord(Got[0].Kind), ', line ', Got[0].Line, ', "',
          Got[0].Text, '"');
    end;
  end;
  Got := ParseToolMessages('', UnitName);
  if Length(Got) <> 0 then
  begin
    Inc(Failures);
    WriteLn('no output: ', Length(Got), ' messages');
  end;
  if Failures > 0 then
    Halt(1);
  WriteLn('ok: ', Length(Cases) + 1, ' cases');
end.
