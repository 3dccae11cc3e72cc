{ The page "Quorvel" under Tools > Options > Environment: the path of
  quorvel-sort. }
unit QuorvelOptionsFrame;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils, Forms, Controls, StdCtrls, EditBtn,
  IDEOptionsIntf, IDEOptEditorIntf;

type
  TQuorvelOptionsFrame = class(TAbstractIDEOptionsEditor)
    ProgramLabel: TLabel;
    ProgramEdit: TFileNameEdit;
    ProgramNote: TLabel;
  public
    function GetTitle: string; override;
    procedure Setup(ADialog: TAbstractOptionsEditorDialog); override;
    procedure ReadSettings({%H-}AOptions: TAbstractIDEOptions); override;
    procedure WriteSettings({%H-}AOptions: TAbstractIDEOptions); override;
    class function SupportedOptionsClass: TAbstractIDEOptionsClass; override;
  end;

implementation

uses
  QuorvelIDEOptions;

{$R *.lfm}

function TQuorvelOptionsFrame.GetTitle: string;
begin
  Result := 'Quorvel';
end;

procedure TQuorvelOptionsFrame.Setup(ADialog: TAbstractOptionsEditorDialog);
begin
  if ADialog = nil then ;
  ProgramLabel.Caption := 'Path of quorvel-sort:';
  ProgramNote.Caption := 'Leave it empty to run the quorvel-sort found on PATH.';
end;

procedure TQuorvelOptionsFrame.ReadSettings(AOptions: TAbstractIDEOptions);
begin
  ProgramEdit.FileName := QuorvelOptions.ProgramPath;
end;

procedure TQuorvelOptionsFrame.WriteSettings(AOptions: TAbstractIDEOptions);
begin
  if QuorvelOptions.ProgramPath = Trim(ProgramEdit.FileName) then
    Exit;
  QuorvelOptions.ProgramPath := Trim(ProgramEdit.FileName);
  QuorvelOptions.Save;
end;

class function TQuorvelOptionsFrame.SupportedOptionsClass: TAbstractIDEOptionsClass;
begin
  Result := IDEEditorGroups.GetByIndex(GroupEnvironment)^.GroupClass;
end;

end.
