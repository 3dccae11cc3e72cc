object AddressFrame: TAddressFrame
  Left = 0
  Top = 0
  Width = 320
  Height = 120
  TabOrder = 0
  object CityLabel: TLabel
    Left = 8
    Top = 40
    Caption = 'City'
  end
end
