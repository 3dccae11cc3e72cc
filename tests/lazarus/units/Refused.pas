unit Refused;

{$mode objfpc}{$H+}

interface

uses
  Classes, Forms, StdCtrls;

type
  TForm2 = class(TForm)
    Memo1: TMemo;
    Label1: TLabel
  end;

var
  Form2: TForm2;

implementation

{$R *.lfm}

end.
