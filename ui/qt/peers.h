#pragma once

// The Qt backend's windows behind the layer's objects, for the backend
// itself, the screenshot and the tests: each control is a Qt widget, the form
// a QDialog, the application a QApplication.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

#include "ui/vcl/application.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/forms.h"

struct TControl::Peer {
  QPointer<QWidget> widget;
};

struct TApplication::Peer {
  std::unique_ptr<QApplication> application;  // null when the tests made it
};

// The widget of a control or a form; null when it has none.
QWidget* QtWidget(const TControl* Control);
QDialog* QtWidget(const TForm* Form);
QLabel* QtWidget(const TLabel* Label);
QLineEdit* QtWidget(const TEdit* Edit);
QPushButton* QtWidget(const TBitBtn* Button);

// The layer's UTF-8 text as Qt's, and back.
inline QString QtString(const String& Text) { return QString::fromStdString(Text); }
inline String LayerString(const QString& Text) { return Text.toStdString(); }
