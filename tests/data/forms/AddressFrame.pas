unit AddressFrame;

interface

uses
  Windows, Classes, Controls, Forms, StdCtrls;

type
  TAddressFrame = class(TFrame)
    StreetEdit: TEdit;
    CityEdit: TEdit;
    ZipEdit: TEdit;
    CountryCombo: TComboBox;
    CityLabel: TLabel;
    procedure ZipEditExit(Sender: TObject);
  private
    FOnChange: TNotifyEvent;
  public
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
  end;

implementation

{$R *.dfm}

procedure TAddressFrame.ZipEditExit(Sender: TObject);
begin
  if Assigned(FOnChange) then FOnChange(Self);
end;

end.
