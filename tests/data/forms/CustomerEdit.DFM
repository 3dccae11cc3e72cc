inherited CustomerEdit: TCustomerEdit
  Caption = 'Customer'
  inherited ButtonPanel: TPanel
    TabOrder = 2
  end
  object NameEdit: TEdit
    Left = 96
  end
end
