{ This file was automatically created by Lazarus. Do not edit!
  This source is only used to compile and install the package.
 }

unit quorvel_ide;

{$warn 5023 off : no warning about unused units}
interface

uses
  QuorvelIDERegister, QuorvelSortCommand, QuorvelBuffer, QuorvelErrors, 
  QuorvelFilter, QuorvelIDEOptions, QuorvelOptionsFrame, LazarusPackageIntf;

implementation

procedure Register;
begin
  RegisterUnit('QuorvelIDERegister', @QuorvelIDERegister.Register);
end;

initialization
  RegisterPackage('quorvel_ide', @Register);
end.
