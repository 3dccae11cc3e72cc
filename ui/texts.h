#pragma once

// The texts the window's program shows or prints beside its form's own
// (Main.cc holds the form's captions and messages, as the form has them):
// those of the VCL and of the system's dialogs, on both backends, and those
// of the program's start on Qt (its command line, a display it cannot open).

namespace texts {

// The captions of MessageDlg's boxes, by type.
inline constexpr char kWarningCaption[] = "Warning";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kInformationCaption[] = "Information";
inline constexpr char kConfirmCaption[] = "Confirm";
// A message box's one button.
inline constexpr char kBoxOK[] = "&OK";
// The captions of TBitBtn's kinds bkOK and bkCancel.
inline constexpr char kOKKind[] = "OK";
inline constexpr char kCancelKind[] = "Cancel";
// What an exception that is no std::exception shows.
inline constexpr char kUnknownError[] = "Unknown error";
// The open dialog's caption when it is given none, and its check box.
inline constexpr char kOpenCaption[] = "Open";
inline constexpr char kReadOnly[] = "&Read only";

// The Qt program's command line (--help) and its errors, after "quorvel: ".
inline constexpr char kProgramDescription[] =
    "Opens the Quorvel window, in which a Delphi form unit is chosen and its\n"
    "component declarations are sorted. A FILE given is put into the window's\n"
    "box, as if chosen with \"Find .PAS file..\". The other options are for\n"
    "checking the window; Qt's own options, such as -platform NAME, work too.";
inline constexpr char kFileArgument[] = "The Delphi form unit to sort (optional).";
inline constexpr char kScreenshotOption[] =
    "Save a picture of the window as it opens to the PNG image FILE, "
    "then exit (with QT_QPA_PLATFORM=offscreen, no display is needed).";
inline constexpr char kQuitAfterPaintOption[] =
    "Open the window and exit with status 0 as soon as it has first "
    "been painted (for timing the start).";
inline constexpr char kTooManyFiles[] = "takes one FILE at most, not %1";  // the count
inline constexpr char kCannotWrite[] = "cannot write %1: %2";              // file, reason

// Why the window cannot open, after the program's name: the platform plugin
// %1 did not start; no display is set; the display %1 cannot be reached.
inline constexpr char kPluginDidNotStart[] =
    "cannot open the window: Qt's platform plugin \"%1\" did not start";
inline constexpr char kNoDisplay[] =
    "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
inline constexpr char kDisplayUnreachable[] =
    "cannot open the window: display %1 cannot be reached";

}  // namespace texts
