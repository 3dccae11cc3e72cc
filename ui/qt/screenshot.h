#pragma once

// Pictures of the real window, for the README (make screenshot) and for
// checking the look by eye.

#include <QImage>
#include <QString>

class QWidget;
class TForm;

// The form as the user sees it: its client area as Qt paints it, in a window
// frame drawn by the current style (a sizeable border and a caption with the
// icon, the form's caption and the system boxes), so that the picture has the
// window's outer size.
QImage WindowPicture(TForm* Form);
QImage WindowPicture(QWidget* Form);

// Shows Form, waits until it is painted, and saves WindowPicture as a PNG
// image under FileName. Returns false, with the reason in Error, when the
// image cannot be written.
bool SaveWindowPicture(TForm* Form, const QString& FileName, QString* Error);
