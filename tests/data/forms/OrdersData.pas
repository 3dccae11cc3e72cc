unit OrdersData;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils, DB, SQLDB;

type
  TOrderPostedEvent = procedure(Sender: TObject; OrderId: Integer) of object;

  { TOrdersData }

  TOrdersData = class(TDataModule)
    OrdersQuery: TSQLQuery;
    Connection: TSQLConnector;
    Transaction: TSQLTransaction;
    OrdersSource: TDataSource;
    CustomersQuery: TSQLQuery;
    procedure DataModuleCreate(Sender: TObject);
  private
    FOnPosted: TOrderPostedEvent;
  end;

var
  OrdersData: TOrdersData;

implementation

{$R *.lfm}

procedure TOrdersData.DataModuleCreate(Sender: TObject);
begin
  Connection.Open;
end;

end.
