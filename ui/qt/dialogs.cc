// The dialogs on Qt: Qt's own file dialog (never the desktop's, so that it
// behaves the same everywhere and tests can drive it) and QMessageBox.

#include "ui/vcl/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTreeView>
#include <algorithm>

#include "ui/qt/file_names.h"
#include "ui/qt/open_dialog.h"
#include "ui/qt/peers.h"
#include "ui/texts.h"

namespace {

// A message box that opens in the middle of the screen, as the VCL's message
// dialog and the system's message box do, rather than over its window.
class CentredBox : public QMessageBox {
 public:
  CentredBox() : QMessageBox(QApplication::activeWindow()) { setTextFormat(Qt::PlainText); }

 protected:
  void showEvent(QShowEvent* Event) override {
    QMessageBox::showEvent(Event);  // fixes the box's size
    if (const QScreen* on = screen()) {
      const QRect frame = frameGeometry();
      move(on->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
  }
};

// The one file in the folder of Info whose name is Info's without regard to
// case, with its real name; empty when there is none or more than one.
QString OnlyFileNamedLike(const QFileInfo& Info) {
  const QDir folder = Info.absoluteDir();
  QString found;
  int count = 0;
  for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (entry.compare(Info.fileName(), Qt::CaseInsensitive) == 0) {
      found = entry;
      ++count;
    }
  }
  return count == 1 ? folder.filePath(found) : QString();
}

// Qt's dialog sizes its columns for sample texts with no room for the
// margins, so that sizes, types and dates are cut. Size them to what they
// show instead; the name takes the rest.
void SizeColumnsToContents(QFileDialog* Dialog) {
  auto* details = Dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (details == nullptr) return;
  QHeaderView* header = details->header();
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("Name")));
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// The folder box cuts a long path; its tooltip shows the whole of it.
void ShowWholePathAsTooltip(QFileDialog* Dialog) {
  auto* folder = Dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
  if (folder == nullptr) return;
  const auto show = [folder](const QString& Path) {
    folder->setToolTip(QDir::toNativeSeparators(Path));
  };
  show(Dialog->directory().absolutePath());
  // The dialog shows a folder by making it its model's root.
  if (auto* files = Dialog->findChild<QFileSystemModel*>())
    QObject::connect(files, &QFileSystemModel::rootPathChanged, folder, show);
}

// Qt's dialog asks for about 620 x 440 pixels, which at a scale of 2 is
// taller than a screen 800 pixels high. Keep the dialog, frame included,
// on the screen of its parent: the frame of the parent stands for the frame
// the window manager will give the dialog.
void FitOnScreen(QFileDialog* Dialog, const QWidget* Parent) {
  const QScreen* on = Parent != nullptr ? Parent->screen() : QGuiApplication::primaryScreen();
  if (on == nullptr) return;
  QSize frame(0, 0);
  if (Parent != nullptr && Parent->isWindow())
    frame = Parent->frameGeometry().size() - Parent->geometry().size();
  const QRect room = on->availableGeometry();
  const QSize size =
      Dialog->sizeHint().boundedTo(room.size() - frame).expandedTo(Dialog->minimumSizeHint());
  Dialog->resize(size);
  // Centred over the parent, as Qt places it, but moved onto the screen.
  QRect outer(QPoint(0, 0), size + frame);
  outer.moveCenter(Parent != nullptr ? Parent->frameGeometry().center() : room.center());
  outer.moveLeft(std::max(room.left(), std::min(outer.left(), room.right() + 1 - outer.width())));
  outer.moveTop(std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - outer.height())));
  Dialog->move(outer.topLeft());  // a window's position is that of its frame
}

}  // namespace

QStringList QtNameFilters(const QString& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (QString pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      pattern = pattern.trimmed();
      // Qt's *.* skips names without a dot; on Windows it matched every file.
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
      patterns << pattern;
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString RealFileName(const QString& Name, const QString& DefaultExt) {
  const QFileInfo info(Name);
  if (Name.isEmpty() || info.exists()) return Name;
  if (const QString real = OnlyFileNamedLike(info); !real.isEmpty()) return real;
  const QString suffix = QLatin1Char('.') + DefaultExt;
  if (!DefaultExt.isEmpty() && Name.endsWith(suffix)) {
    const QString bare = Name.chopped(suffix.size());
    const QFileInfo bare_info(bare);
    // Qt appends the default extension only to a name without a dot.
    if (!bare_info.fileName().isEmpty() && !bare_info.fileName().contains(QLatin1Char('.'))) {
      if (bare_info.isFile()) return bare;
      if (const QString real = OnlyFileNamedLike(bare_info); !real.isEmpty()) return real;
    }
  }
  return Name;
}

bool TOpenDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow(),
                     title_.empty() ? QString::fromUtf8(texts::kOpenCaption) : QtString(title_));
  // The captions of the filters stand alone, as on the original platform.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Neither the file nor its folder need exist.
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(QtString(filter_));
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (filter_index_ >= 1 && filter_index_ <= filters.size())
      dialog.selectNameFilter(filters[filter_index_ - 1]);
  }
  dialog.setDefaultSuffix(QtString(default_ext_));
  if (file_name_.empty()) {
    dialog.setDirectory(QDir::currentPath());
  } else {
    dialog.selectFile(QFileInfo(QtFileName(file_name_)).absoluteFilePath());
  }
  // The standard read-only check box. Its state is not used.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    auto* read_only = new QCheckBox(QString::fromUtf8(texts::kReadOnly), &dialog);
    read_only->setObjectName(QStringLiteral("readOnlyCheckBox"));
    grid->addWidget(read_only, grid->rowCount(), 1);
  }
  SizeColumnsToContents(&dialog);
  ShowWholePathAsTooltip(&dialog);
  FitOnScreen(&dialog, dialog.parentWidget());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  file_name_ = LayerFileName(RealFileName(files.first(), QtString(default_ext_)));
  // Qt gives the filter whole or, as the dialog shows it, its caption alone.
  const QString chosen = dialog.selectedNameFilter();
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (chosen == filters[i] ||
        chosen == filters[i].left(filters[i].lastIndexOf(QStringLiteral(" ("))))
      filter_index_ = static_cast<int>(i) + 1;
  }
  return true;
}

int MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
               [[maybe_unused]] int HelpCtx) {
  CentredBox box;
  box.setWindowTitle(QtString(MessageDlgCaption(DlgType)));
  switch (DlgType) {
    case mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
  }
  box.setText(QtString(Msg));
  for (const TMsgDlgBtn button : Buttons) {
    switch (button) {
      case mbOK:
        box.addButton(QString::fromUtf8(texts::kBoxOK), QMessageBox::AcceptRole);
        break;
    }
  }
  box.exec();
  return mrOk;
}

void ShowErrorBox(const String& Caption, const String& Text) {
  CentredBox box;
  box.setWindowTitle(QtString(Caption));
  box.setIcon(QMessageBox::Critical);
  box.setText(QtString(Text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}
