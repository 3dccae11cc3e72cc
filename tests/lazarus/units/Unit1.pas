unit Unit1;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils, Forms, Controls, StdCtrls, ExtCtrls;

type

  { TForm1 }

  TForm1 = class(TForm)
    OkButton: TButton;
    NameEdit: TEdit;
    Panel1: TPanel;
    CancelButton: TButton;
    procedure OkButtonClick(Sender: TObject);
  private

  public

  end;

var
  Form1: TForm1;

implementation

{$R *.lfm}

{ TForm1 }

procedure TForm1.OkButtonClick(Sender: TObject);
begin
  Close;
end;

end.
