{ Registers the package with the IDE: the command, its default shortcut, its
  entry in the Source menu and the options page. }
unit QuorvelIDERegister;

{$mode objfpc}{$H+}

interface

uses
  Classes, SysUtils;

procedure Register;

implementation

uses
  LCLType, IDECommands, MenuIntf, IDEOptionsIntf, IDEOptEditorIntf,
  QuorvelIDEOptions, QuorvelOptionsFrame, QuorvelSortCommand;

const
  CategoryName = 'Quorvel';
  CommandName = 'QuorvelSortComponentDeclarations';
  CommandCaption = 'Sort Component Declarations';

var
  OptionsPageIndex: Integer = 1100;

procedure Register;
var
  Category: TIDECommandCategory;
  Command: TIDECommand;
begin
  QuorvelOptions.Load;
  Category := IDECommandList.CreateCategory(nil, CategoryName, 'Quorvel',
    IDECmdScopeSrcEditOnly);
  Command := RegisterIDECommand(Category, CommandName, CommandCaption,
    IDEShortCut(VK_S, [ssCtrl, ssAlt, ssShift]), nil, @SortActiveEditor);
  RegisterIDEMenuCommand(itmSourceTools, CommandName, CommandCaption, nil,
    @SortActiveEditor, Command);
  OptionsPageIndex := RegisterIDEOptionsEditor(GroupEnvironment, TQuorvelOptionsFrame,
    OptionsPageIndex)^.Index;
end;

end.
