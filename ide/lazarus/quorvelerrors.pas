{ Reads what quorvel-sort wrote on standard error into messages, each with the
  line of the unit it names, if any. }
unit QuorvelErrors;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils;

type
  TToolMessageKind = (tmkError, tmkWarning);

  { One message of quorvel-sort about the unit. }
  TToolMessage = record
    Kind: TToolMessageKind;
    Line: Integer;  // counting from 1; 0 when the message names no line
    Text: string;   // without the program's name and the unit's
  end;
  TToolMessages = array of TToolMessage;

{ The messages of Errors, one for each line that is not blank. UnitName is the
  name the unit was given by --stdin-filename: a message that starts with
  "UNITNAME:LINE: " names that line, one that starts with "UNITNAME: " names
  no line. The prefix "quorvel-sort: " is dropped, and "warning: " after it
  makes a warning. }
function ParseToolMessages(const Errors, UnitName: string): TToolMessages;

implementation

const
  ProgramPrefix = 'quorvel-sort: ';
  WarningPrefix = 'warning: ';

{ True, with Rest after it, when Text starts with Prefix. }
function CutPrefix(const Text, Prefix: string; out Rest: string): Boolean;
begin
  Result := (Prefix <> '') and (Copy(Text, 1, Length(Prefix)) = Prefix);
  if Result then
    Rest := Copy(Text, Length(Prefix) + 1, MaxInt)
  else
    Rest := Text;
end;

{ The message of one line of standard error. }
function ParseLine(const Line, UnitName: string): TToolMessage;
var
  Text, Rest: string;
  Digits: Integer;
begin
  Result.Kind := tmkError;
  Result.Line := 0;
  CutPrefix(Line, ProgramPrefix, Text);
  if CutPrefix(Text, WarningPrefix, Rest) then
  begin
    Result.Kind := tmkWarning;
    Text := Rest;
  end;
  if CutPrefix(Text, UnitName + ':', Rest) then
  begin
    Digits := 0;
    while (Digits < Length(Rest)) and (Rest[Digits + 1] in ['0'..'9']) do
      Inc(Digits);
    if (Digits > 0) and (Digits <= 9) and (Copy(Rest, Digits + 1, 1) = ':') then
    begin
      Result.Line := StrToInt(Copy(Rest, 1, Digits));
      Text := Copy(Rest, Digits + 2, MaxInt);
    end
    else if Digits = 0 then
      Text := Rest;
  end;
  Result.Text := Trim(Text);
end;

function ParseToolMessages(const Errors, UnitName: string): TToolMessages;
var
  Lines: TStringList;
  I, Count: Integer;
begin
  Result := nil;
  Lines := TStringList.Create;
  try
    Lines.Text := Errors;
    SetLength(Result, Lines.Count);
    Count := 0;
    for I := 0 to Lines.Count - 1 do
      if Trim(Lines[I]) <> '' then
      begin
        Result[Count] := ParseLine(Lines[I], UnitName);
        Inc(Count);
      end;
    SetLength(Result, Count);
  finally
    Lines.Free;
  end;
end;

end.
