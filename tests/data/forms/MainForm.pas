unit MainForm;

interface

uses
  Classes, Controls, Forms, ComCtrls, Menus, ExtForm;

type
  TMainForm = class(TExtForm)
    StatusBar: TStatusBar;
    MainMenu: TMainMenu;
    FileMenu: TMenuItem;
    ExitItem: TMenuItem;
    AboutItem: TMenuItem;
    procedure ExitItemClick(Sender: TObject);
  end;

var
  MainForm: TMainForm;

implementation

{$R *.DFM}

procedure TMainForm.ExitItemClick(Sender: TObject);
begin
  Close;
end;

end.
