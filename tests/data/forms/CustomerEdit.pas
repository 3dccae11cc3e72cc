unit CustomerEdit;

interface

uses
  Classes, Controls, Forms, StdCtrls, DBGrids, BaseForm;

type
  TCustomerValidator = class(TObject)
    MaxNameLength: Integer;
    AllowEmptyZip: Boolean;
  end;

  TCustomerEdit=class (TBaseForm)
    NameEdit: TEdit;
    Grid: TDBGrid;
    SaveButton: TButton;
    NameLabel: TLabel;
  protected
    procedure Loaded; override;
  end;

implementation

{$R *.DFM}

procedure TCustomerEdit.Loaded;
begin
  inherited;
end;

end.
