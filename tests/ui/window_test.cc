// Tests of the window: the real TfrmMain on Qt's offscreen
// platform, driven by real clicks and keys. Units live in temporary folders.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "generated/version.h"
#include "tests/support/units.h"
#include "ui/Main.h"
#include "ui/qt/file_names.h"
#include "ui/qt/open_dialog.h"
#include "ui/qt/peers.h"
#include "ui/qt/pictures.h"
#include "ui/qt/screenshot.h"

namespace {

// A form unit whose block (four component lines) is out of order, and the
// same unit sorted.
const QByteArray kUnit = QByteArray::fromStdString(quorvel::testing::kTypicalUnit);
const QByteArray kSortedUnit = QByteArray::fromStdString(quorvel::testing::kTypicalUnitSorted);
// A form with one component: a block of one line is no usable block.
const QByteArray kUnitWithoutBlock =
    "unit Unit2;\n"
    "interface\n"
    "type\n"
    "  TForm2 = class(TForm)\n"
    "    Button1: TButton;\n"
    "    procedure Button1Click(Sender: TObject);\n"
    "  end;\n"
    "implementation\n"
    "end.\n";

// Short waits: a failing check should not stall the run.
constexpr int kWait = 3000;

// Makes the missing parent folders first, so a test can name "sub/Unit3.pas" without making "sub"
// itself. An existing file is overwritten. A failed check here marks the test as failed but
// returns only from this helper; the calling test runs on.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile file(Path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(Path));
  QCOMPARE(file.write(Bytes), Bytes.size());
}

// A file that cannot be opened gives a marker with its path instead of empty bytes, so a missing
// file never compares equal to an empty one. Two reads of the same missing file do compare equal,
// which dialogKeepsNoSettings relies on.
QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing " + QFile::encodeName(Path) + ">";
  return file.readAll();
}

// Every file under Folder, by relative path, with its bytes and time.
QMap<QString, QString> Snapshot(const QString& Folder) {
  QMap<QString, QString> files;
  // Hidden and system files are asked for too, so that a leftover temporary file with a leading
  // dot would show up in the comparison.
  QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    // The value is the bytes in hex, a space and the modification time in milliseconds. With the
    // time in it, a file rewritten with the very same bytes still makes two snapshots differ. A
    // folder without files gives an empty map.
    files[QDir(Folder).relativeFilePath(path)] =
        QString::fromLatin1(ReadFile(path).toHex()) + QLatin1Char(' ') +
        QString::number(info.lastModified().toMSecsSinceEpoch());
  }
  return files;
}

// Waits, also inside a modal loop, for a visible modal widget of class T and
// calls Act with it once. Gives up after Timeout milliseconds, or when the
// returned watch is destroyed: keep it while the modal widget may come.
using Watch = std::unique_ptr<QTimer>;

template <class T>
[[nodiscard]] Watch WhenModal(std::function<void(T*)> Act, int Timeout = kWait) {
  // The timer is what gets a test into a modal dialog: the click that opens the dialog does not
  // return until the dialog closes, but the dialog's own event loop goes on firing timers. So the
  // watch has to be started before the click.
  auto timer = std::make_unique<QTimer>();
  QTimer* ticks = timer.get();
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // The slot holds only a plain pointer to the timer, which the returned watch owns; destroying
  // the watch drops the connection with it. Act often refers to local variables of the caller, so
  // declare those before the watch: locals are destroyed in reverse order, and the watch then goes
  // first.
  QObject::connect(ticks, &QTimer::timeout, [ticks, clock, Act, Timeout] {
    // The cast gives null both when no modal widget is up and when one of another class is, so a
    // watch for a file dialog lets a message box pass and goes on waiting until its time is up.
    auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if (modal != nullptr && modal->isVisible()) {
      // Stopped before Act is called, because Act may run the event loop itself, as the QTRY
      // checks do, and the next tick 10 ms later would call Act again inside the first call.
      ticks->stop();
      Act(modal);
    } else if (clock->elapsed() > Timeout) {
      ticks->stop();
    }
  });
  ticks->start(10);
  return timer;
}

// What a message box showed.
struct Box {
  // Stays false when no box came. The other fields then keep their empty defaults, so a test that
  // expects no box checks this one.
  bool seen = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  // The middle of the box with its frame, in screen coordinates, to be compared with ScreenCentre.
  QPoint centre;
};

// Records the next message box and closes it by clicking its first button.
[[nodiscard]] Watch PressBoxButtonWhenShown(Box* Seen, int Timeout = kWait) {
  // Seen is filled in while the box is open and must outlive the returned watch. The values are
  // copied out before the click, because the box may be gone once its loop has ended.
  return WhenModal<QMessageBox>(
      [Seen](QMessageBox* box) {
        Seen->seen = true;
        Seen->title = box->windowTitle();
        Seen->text = box->text();
        Seen->icon = box->icon();
        for (QAbstractButton* button : box->buttons()) Seen->buttons << button->text();
        Seen->centre = box->frameGeometry().center();
        if (!box->buttons().isEmpty()) {
          QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        } else {
          // A box without buttons could not be clicked away, and the call that opened it would
          // never return to the test.
          box->reject();
        }
        // Covers a click that did not close the box: the timer has already stopped, so nothing
        // else would end the box's loop.
        if (box->isVisible()) box->reject();
      },
      Timeout);
}

// Closes the dialog when it is still open at the end of a scope, so that a
// failed check inside a dialog does not leave the test waiting.
struct RejectAtEnd {
  QDialog* dialog;
  ~RejectAtEnd() {
    // After a normal end the dialog is already hidden and nothing happens here. It matters when a
    // QVERIFY returns early from the function that Act runs: the watch fires once only, so the
    // dialog would otherwise stay open and block the click that opened it.
    if (dialog->isVisible()) dialog->reject();
  }
};

// Reads the names from the model under the list's root index, which is the folder being shown.
// Rows that are present but disabled are left out, since the user cannot choose them. When the
// dialog has no such list or no model yet, the result is empty, so callers first wait for a name
// they expect.
QStringList ListedFiles(QFileDialog* Dialog) {
  QStringList names;
  auto* list = Dialog->findChild<QListView*>(QStringLiteral("listView"));
  if (list == nullptr || list->model() == nullptr) return names;
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
    const QModelIndex index = model->index(row, 0, list->rootIndex());
    if (model->flags(index) & Qt::ItemIsEnabled) names << index.data().toString();
  }
  return names;
}

}  // namespace

// QtTest runs init before and cleanup after each test slot, and again for each row of a "_data"
// slot, so each run has a new folder, application object and main form. The helpers above the
// slots drive the form through QTest events. A check that fails inside a helper or a lambda
// returns only from there, though the test still counts as failed.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Made in init and removed in cleanup. It is also the current folder while a test runs, so
  // relative names resolve in it.
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<TApplication> application_;
  // The folder the run was started in. cleanup goes back to it, so that the process does not stand
  // in a folder that is being removed.
  QString start_folder_;

  QString Path(const QString& Name) const { return folder_->filePath(Name); }

  // Presses Find; in the dialog, types Typed into the file-name box (over
  // what it holds) and presses Return.
  void ChooseInDialog(const QString& Typed) {
    // Set by the watch's function while the click below is still blocked in the dialog's loop. If
    // it is still false after the click, no file dialog was seen, and none of the checks inside
    // ran.
    bool shown = false;
    const Watch watch = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      shown = true;
      RejectAtEnd guard{dialog};
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      // The user types where the focus is (Qt's dialog behaves otherwise
      // when the box has not got it).
      name->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWait);
      // Select all, so that the first key typed replaces the old text. A second Find opens with
      // the last choice filled in, and without this the new name would be added to the old one.
      QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
      // Key by key; a character that no key of QtTest's stands for, as its text.
      for (const QChar c : Typed) {
        if (c.unicode() < 0x80) {
          QTest::keyClick(name, c.toLatin1());
        } else {
          // The name in nameThatIsNoUtf8IsSorted needs this: its shown form contains U+FFFD, which
          // is above 0x7F and cannot be passed to keyClick as a Latin-1 character.
          QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
      }
      QTest::keyClick(name, Qt::Key_Return);
      // Waits here, inside the dialog's loop, because the dialog need not close within the key
      // event itself. If it stays open, the check fails and the guard rejects the dialog.
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWait);
    });
    // Returns only after the dialog has closed, so the callers can look at the box straight after
    // this helper.
    QTest::mouseClick(QtWidget(frmMain->btnFind), Qt::LeftButton);
    QVERIFY(shown);
  }

  // Presses Find and, in the dialog, calls Look and then presses Cancel.
  void LookInDialogAndCancel(const std::function<void(QFileDialog*)>& Look) {
    bool shown = false;
    const Watch watch = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      shown = true;
      RejectAtEnd guard{dialog};
      // A check that fails in Look returns from Look alone; Cancel is still pressed afterwards.
      // Look may change folders in the dialog but must leave it open, since the next lines need
      // its buttons.
      Look(dialog);
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QVERIFY(buttons != nullptr && buttons->button(QDialogButtonBox::Cancel) != nullptr);
      QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWait);
    });
    QTest::mouseClick(QtWidget(frmMain->btnFind), Qt::LeftButton);
    QVERIFY(shown);
  }

  // Presses OK with the mouse and returns the box it showed, if any.
  Box PressOK() {
    Box box;
    // The 500 ms limit only how long the watch looks for a box. If OK opens none, the click
    // returns at once, the watch is destroyed on return, and the result has `seen` false. An error
    // box counts as well as a confirmation, so callers check the title or text.
    const Watch watch = PressBoxButtonWhenShown(&box, 500);
    QTest::mouseClick(QtWidget(frmMain->btnOK), Qt::LeftButton);
    return box;
  }

  // Runs the message loop as the program does, doing Act once it runs.
  // Returns the loop's exit code; 99 when it did not end in time.
  int RunAndDo(const std::function<void()>& Act) {
    // Ends a loop that Act failed to end. 99 differs from the 0 of a normal end and from the 7
    // that otherKeysDoNotEndTheLoop uses, so the exit code tells the three apart.
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    give_up.start(5000);
    // Queued instead of called directly: asking the loop to exit before it runs has no effect in
    // Qt, so Act has to wait until Run has entered the loop.
    QTimer::singleShot(0, QtWidget(frmMain), Act);
    return Application->Run();
  }

  // The environment for running the program, with a runtime folder of its
  // own, so that Qt does not warn about a missing one.
  QProcessEnvironment QuietEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value that is already set is kept. The warning would go to standard error, which
    // programRefusesWhatItDoesNotTake and programWithoutDisplay compare whole, so one extra line
    // would fail them.
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_->path());
    return environment;
  }

  static QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->geometry().center(); }

  // Checks that `box` was a box with this caption, text, icon and one button,
  // centred on the screen.
  static void VerifyBox(const Box& box, const QString& title, const QString& text,
                        QMessageBox::Icon icon, const QString& button) {
    // Checked first, because without a box the fields below hold only defaults, and their
    // mismatches would hide the real reason.
    QVERIFY(box.seen);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    // Comparing whole lists also proves that there was exactly one button. The captions include
    // the ampersand of the shortcut, so "&OK" and "OK" are different boxes here.
    QCOMPARE(box.buttons, QStringList{button});
    // Leaves room for rounding when sizes are halved: an offset of one pixel each way adds up to 2
    // and passes, while 2 across and 1 down adds up to 3 and fails.
    QVERIFY((box.centre - ScreenCentre()).manhattanLength() <= 2);
  }

 private slots:
  void init() {
    start_folder_ = QDir::currentPath();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Goes before the application and form are made, so that they start in the test's folder.
    // findThenCancelLeavesTheBoxEmpty expects the dialog to open there.
    QVERIFY(QDir::setCurrent(folder_->path()));
    application_ = std::make_unique<TApplication>();
    Application->SetTitle("Quorvel");
    Application->CreateForm(frmMain);
    frmMain->Show();
    // Focus and key events need an active window, and activation arrives through the event loop,
    // so the tests must not start before it.
    QVERIFY(QTest::qWaitForWindowActive(QtWidget(frmMain)));
  }

  void cleanup() {
    // The application goes first, while its folder still exists. The global form pointer is then
    // cleared so that no test sees the form of the one before.
    application_.reset();
    frmMain = nullptr;
    QDir::setCurrent(start_folder_);
    // Qt names a file by a QString, so QTemporaryDir cannot remove a name
    // that is not UTF-8 (nameThatIsNoUtf8IsSorted makes some): by its bytes.
    std::error_code failed;
    // The overload with an error code does not throw. The result is checked only at the end, after
    // folder_ has been reset, so a failure to remove does not skip the rest of the cleanup.
    std::filesystem::remove_all(QFile::encodeName(folder_->path()).toStdString(), failed);
    folder_.reset();
    QVERIFY2(!failed, failed.message().c_str());
  }

  void programStartMakesTheMainForm() {
    QCOMPARE(QtString(Application->Title()), QStringLiteral("Quorvel"));
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(frmMain));
    QVERIFY(QtWidget(frmMain)->isVisible());
    QVERIFY(!QApplication::windowIcon().isNull());
    // A QIcon that is not null may still be unable to give a picture, so a pixmap is asked for as
    // well.
    QVERIFY(!QApplication::windowIcon().pixmap(32).isNull());
  }

  void startStateWindow() {
    QCOMPARE(QtWidget(frmMain)->windowTitle(), QStringLiteral("Utilities"));
    // The outer size 247 x 212 less the frame: 4-pixel borders and a 20-pixel caption.
    QCOMPARE(QtWidget(frmMain)->size(), QSize(239, 184));
    QCOMPARE(QtWidget(frmMain)->frameGeometry().topLeft(), QPoint(240, 150));
    // A main window: sizeable, with system menu, minimise, maximise and close boxes.
    QCOMPARE(QtWidget(frmMain)->windowType(), Qt::Window);
    // QFontInfo tells the size of the font actually in use, whereas QFont would only repeat what
    // was asked for.
    QCOMPARE(QFontInfo(QtWidget(frmMain)->font()).pixelSize(), 13);
    QVERIFY(QtWidget(frmMain)->font().bold());
    // The form's font is its own: dialogs and message boxes keep the system's.
    QCOMPARE(QApplication::font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  }

  void startStateControls() {
    struct Expected {
      QWidget* control;
      QRect bounds;
    };
    // Each row is x, y, width and height inside the form's client area of 239 x 184. The tightest
    // fit is Label2 at the bottom: 168 + 15 = 183, one pixel short of the height.
    const Expected table[] = {
        {QtWidget(frmMain->Label3), QRect(16, 5, 207, 19)},
        {QtWidget(frmMain->Bevel1), QRect(8, 32, 217, 9)},
        {QtWidget(frmMain->btnFind), QRect(36, 44, 169, 25)},
        {QtWidget(frmMain->Label1), QRect(63, 76, 115, 16)},
        {QtWidget(frmMain->editFile), QRect(16, 96, 209, 24)},
        {QtWidget(frmMain->btnOK), QRect(16, 136, 89, 25)},
        {QtWidget(frmMain->btnCancel), QRect(136, 136, 89, 25)},
        {QtWidget(frmMain->Label2), QRect(64, 168, 121, 15)},
    };
    for (const Expected& row : table) {
      QCOMPARE(row.control->geometry(), row.bounds);
      QVERIFY2(QtWidget(frmMain)->rect().contains(row.control->geometry()),
               qPrintable(row.control->metaObject()->className()));
      QVERIFY(row.control->isVisible());
    }
    // The open dialog is not a visible control and so has no row in the table; its tie to the form
    // is its owner. The cast gives both sides one type, which QCOMPARE needs.
    QCOMPARE(frmMain->OpenDialog1->Owner(), static_cast<TComponent*>(frmMain));
  }

  void startStateCaptionsAndFonts() {
    QCOMPARE(QtWidget(frmMain->Label3)->text(), QStringLiteral("Quorvel"));
    QCOMPARE(QtWidget(frmMain->btnFind)->text(), QStringLiteral("Find .PAS file.."));
    QCOMPARE(QtWidget(frmMain->Label1)->text(), QStringLiteral("Delphi file to sort:"));
    QCOMPARE(QtWidget(frmMain->btnOK)->text(), QStringLiteral("OK"));
    QCOMPARE(QtWidget(frmMain->btnCancel)->text(), QStringLiteral("Cancel"));
    QCOMPARE(QtWidget(frmMain->Label2)->text(), QStringLiteral("By Brannoch  3/1/96"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), QString());
    QVERIFY(QtWidget(frmMain->editFile)->isReadOnly());

    // Times New Roman resolves to Liberation Serif; "System" to a bold sans-serif.
    const QFontInfo label3(QtWidget(frmMain->Label3)->font());
    // QFontInfo names the family that was really picked, so these checks pass only where the
    // Liberation fonts are installed and chosen as substitutes.
    QCOMPARE(label3.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(label3.pixelSize(), 17);
    QVERIFY(!label3.bold());
    const QFontInfo label2(QtWidget(frmMain->Label2)->font());
    QCOMPARE(label2.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(label2.pixelSize(), 13);
    QVERIFY(!label2.bold());
    const QFontInfo label1(QtWidget(frmMain->Label1)->font());
    QCOMPARE(label1.pixelSize(), 13);
    QVERIFY(label1.bold());
    QCOMPARE(label1.family(), QStringLiteral("Liberation Sans"));
    // The casts are needed because a braced list in a range-for must have one element type, and
    // the controls are push buttons and a line edit.
    for (QWidget* control : {static_cast<QWidget*>(QtWidget(frmMain->btnFind)),
                             static_cast<QWidget*>(QtWidget(frmMain->btnOK)),
                             static_cast<QWidget*>(QtWidget(frmMain->btnCancel)),
                             static_cast<QWidget*>(QtWidget(frmMain->editFile))}) {
      QCOMPARE(QFontInfo(control->font()).family(), label1.family());
      QCOMPARE(QFontInfo(control->font()).pixelSize(), 13);
    }

    // Colours: window text, navy, grey.
    QCOMPARE(QtWidget(frmMain->Label3)->palette().color(QPalette::WindowText),
             QtWidget(frmMain)->palette().color(QPalette::WindowText));
    QCOMPARE(QtWidget(frmMain->Label1)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(QtWidget(frmMain->Label2)->palette().color(QPalette::WindowText),
             QColor(128, 128, 128));

    // Every caption fits its control.
    for (QLabel* label :
         {QtWidget(frmMain->Label1), QtWidget(frmMain->Label2), QtWidget(frmMain->Label3)}) {
      const QFontMetrics metrics(label->font());
      QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
               qPrintable(label->text()));
      // The text may be one pixel taller than its label, and no more.
      QVERIFY2(metrics.ascent() + metrics.descent() <= label->height() + 1,
               qPrintable(label->text()));
    }
    for (QPushButton* button :
         {QtWidget(frmMain->btnFind), QtWidget(frmMain->btnOK), QtWidget(frmMain->btnCancel)}) {
      const QFontMetrics metrics(button->font());
      // 16 is the width of the icon, and 12 more pixels are kept for the space around icon and
      // text. So btnOK and btnCancel, 89 wide, leave 61 pixels for their captions, and btnFind,
      // 169 wide, leaves 141.
      QVERIFY2(16 + 4 + metrics.horizontalAdvance(button->text()) + 8 <= button->width(),
               qPrintable(button->text()));
    }
  }

  void startStateButtonsAndPictures() {
    // The focused button is the default while it has the focus; btnOK is the
    // form's default button, which Enter presses when no button has it.
    QVERIFY(QtWidget(frmMain->btnFind)->isDefault());
    // Shift+Tab moves from btnFind back to the file box. No button has the focus there, so the
    // default mark has to return to btnOK.
    QTest::keyClick(QtWidget(frmMain->btnFind), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                              static_cast<QWidget*>(QtWidget(frmMain->editFile)), kWait);
    QVERIFY(QtWidget(frmMain->btnOK)->isDefault());
    QVERIFY(!QtWidget(frmMain->btnFind)->isDefault());
    QCOMPARE(frmMain->btnOK->Kind(), bkOK);
    QCOMPARE(frmMain->btnCancel->Kind(), bkCancel);
    QCOMPARE(frmMain->btnFind->Kind(), bkCustom);
    QCOMPARE(frmMain->CancelButton(), frmMain->btnCancel);
    for (QPushButton* button :
         {QtWidget(frmMain->btnFind), QtWidget(frmMain->btnOK), QtWidget(frmMain->btnCancel)}) {
      QVERIFY(!button->icon().isNull());
      QCOMPARE(button->iconSize(), QSize(16, 16));
      QVERIFY(!button->icon().pixmap(16).isNull());
    }
    // The Find glyph has its own greyed image for the disabled state.
    const QImage normal = QtWidget(frmMain->btnFind)->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage disabled =
        QtWidget(frmMain->btnFind)->icon().pixmap(16, QIcon::Disabled).toImage();
    QVERIFY(!disabled.isNull());
    QVERIFY(normal != disabled);
    // Transparent pixels are skipped, as their colour is not seen. A saturation of up to 10 out of
    // 255 still counts as grey, so a faint tint does not fail the test.
    bool grey = true;
    for (int y = 0; y < disabled.height(); ++y) {
      for (int x = 0; x < disabled.width(); ++x) {
        const QColor pixel = disabled.pixelColor(x, y);
        if (pixel.alpha() > 0 && pixel.saturation() > 10) grey = false;
      }
    }
    QVERIFY(grey);
    QVERIFY(!Picture(QStringLiteral("ok")).isNull());
    QVERIFY(!Picture(QStringLiteral("cancel")).isNull());
    // An unknown name must give a null icon, which also shows that the two checks before it can
    // fail.
    QVERIFY(Picture(QStringLiteral("no-such-picture")).isNull());
  }

  void picturesLookAsTheirSvgDrawnByQtSvg() {
    // The pictures come drawn at build time for the usual sizes and are drawn
    // from the SVG at others (18, 100); either way each pixel is the SVG's.
    struct Case {
      const char* picture;
      QIcon::Mode mode;
      const char* svg;  // what that mode shows
    };
    const Case cases[] = {
        {"find", QIcon::Normal, "find"},       {"find", QIcon::Disabled, "find-disabled"},
        {"ok", QIcon::Normal, "ok"},           {"cancel", QIcon::Normal, "cancel"},
        {"quorvel", QIcon::Normal, "quorvel"},
    };
    // Each picture is compared at seven sizes with the same SVG rendered here, so the pictures
    // made at build time cannot drift from their source. The greyed Find picture has an SVG of its
    // own, hence the separate column for it.
    for (const Case& row : cases) {
      QSvgRenderer svg(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(row.svg)));
      QVERIFY(svg.isValid());
      for (const int size : {16, 18, 24, 32, 48, 100, 128}) {
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        svg.render(&painter, QRectF(0, 0, size, size));
        // Painting has to be finished before the image is read for the comparison.
        painter.end();
        // The pixel ratio is fixed at 1.0 so that a scaled screen does not give a larger pixmap.
        // Both images are brought to one format, because QImage treats images of different formats
        // as unequal.
        const QImage shown = Picture(QLatin1String(row.picture))
                                 .pixmap(QSize(size, size), 1.0, row.mode)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1 at %2").arg(row.svg).arg(size)));
      }
    }
  }

  void startStateFocusAndTabOrder() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(QtWidget(frmMain->btnFind)));
    // Tab order: editFile 0, btnFind 1, btnOK 2, btnCancel 3.
    const QList<QWidget*> order = {QtWidget(frmMain->btnOK), QtWidget(frmMain->btnCancel),
                                   QtWidget(frmMain->editFile), QtWidget(frmMain->btnFind)};
    // The focus starts on btnFind, number 1, so the walk goes 2, 3, 0 and back to 1, which also
    // proves that Tab wraps round at the end.
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), next, kWait);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                              static_cast<QWidget*>(QtWidget(frmMain->editFile)), kWait);
  }

  void openDialogSettings() {
    QCOMPARE(QtString(frmMain->OpenDialog1->DefaultExt()), QStringLiteral("PAS"));
    QCOMPARE(QtString(frmMain->OpenDialog1->Filter()),
             QStringLiteral("Pascal Files|*.PAS|All Files|*.*"));
    // The index counts from 1: here it stands for "Pascal Files", and
    // allFilesListsAFileWithoutExtension ends with 2 for "All Files".
    QCOMPARE(frmMain->OpenDialog1->FilterIndex(), 1);
    QCOMPARE(QtString(frmMain->OpenDialog1->FileName()), QString());
    // The pattern "*.*" has to become "*" for Qt, where "*.*" asks for a dot in the name and would
    // leave out a file such as README.
    QCOMPARE(
        QtNameFilters(QtString(frmMain->OpenDialog1->Filter())),
        QStringList({QStringLiteral("Pascal Files (*.PAS)"), QStringLiteral("All Files (*)")}));
  }

  void okBeforeAnyChoiceWarns() {
    // A unit lies ready in the current folder to show that OK does not pick one up by itself while
    // the box is empty.
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    const auto before = Snapshot(folder_->path());
    const Box box = PressOK();
    VerifyBox(box, QStringLiteral("Warning"), QStringLiteral("You must specify a .PAS file!"),
              QMessageBox::Warning, QStringLiteral("&OK"));
    QCOMPARE(Snapshot(folder_->path()), before);
    QCOMPARE(QtWidget(frmMain->editFile)->text(), QString());
  }

  void findThenCancelLeavesTheBoxEmpty() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    LookInDialogAndCancel([&](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Open"));
      // The tests find the dialog's parts by the object names of Qt's own dialog; a native dialog
      // would have none of these children.
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      QCOMPARE(dialog->directory().absolutePath(), QDir(folder_->path()).absolutePath());
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QVERIFY(types != nullptr);
      QStringList captions;
      for (int i = 0; i < types->count(); ++i) captions << types->itemText(i);
      QCOMPARE(captions,
               QStringList({QStringLiteral("Pascal Files"), QStringLiteral("All Files")}));
      QCOMPARE(types->currentText(), QStringLiteral("Pascal Files"));
      auto* read_only = dialog->findChild<QCheckBox*>(QStringLiteral("readOnlyCheckBox"));
      QVERIFY(read_only != nullptr && read_only->isVisible());
      QCOMPARE(read_only->text(), QStringLiteral("&Read only"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      QCOMPARE(name->text(), QString());
    });
    QCOMPARE(QtWidget(frmMain->editFile)->text(), QString());
    QCOMPARE(QtString(frmMain->OpenDialog1->FileName()), QString());
  }

  void findAndChooseShowsThePath() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    // Choosing a file must only fill in the box. The snapshot, which includes the times, shows
    // that nothing is written before OK is pressed.
    const auto before = Snapshot(folder_->path());
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
    QCOMPARE(Snapshot(folder_->path()), before);
    QVERIFY(!QFile::exists(Path(QStringLiteral("Unit1.BAK"))));
  }

  void findAgainAndCancelKeepsTheFirstChoice() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
    LookInDialogAndCancel([&](QFileDialog* dialog) {
      // The dialog opens with the last choice filled in.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      // The box holds the name alone; the folder is carried by the dialog's directory, which is
      // checked next.
      QCOMPARE(name->text(), QStringLiteral("Unit1.pas"));
      QCOMPARE(dialog->directory().absolutePath(), QDir(folder_->path()).absolutePath());
    });
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
  }

  void enterInTheDialogTakesTheChoiceToo() {
    WriteFile(Path(QStringLiteral("sub/Unit3.pas")), kUnit);
    ChooseInDialog(Path(QStringLiteral("sub/Unit3.pas")));  // a full path typed
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("sub/Unit3.pas")));
  }

  void typedNameWithoutExtensionFindsTheUnit() {
    WriteFile(Path(QStringLiteral("unit1.pas")), kUnit);
    // The file is "unit1.pas" but the default extension is "PAS", so the name has to be matched to
    // the file without regard to case, and the box must show the file's real spelling.
    ChooseInDialog(QStringLiteral("unit1"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("unit1.pas")));
  }

  void typedNameInOtherCaseFindsTheUnit() {
    WriteFile(Path(QStringLiteral("unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("UNIT1.PAS"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("unit1.pas")));
  }

  void typedNameMatchingTwoFilesStaysAsTyped() {
    WriteFile(Path(QStringLiteral("unit1.pas")), kUnit);
    // Needs a file system that tells case apart; elsewhere the two names would be one file.
    WriteFile(Path(QStringLiteral("Unit1.Pas")), kUnit);
    ChooseInDialog(QStringLiteral("unit1"));
    // "unit1" with the default extension is "unit1.PAS". Both files match that when case is
    // ignored and neither matches exactly, so no file is picked and the typed name with its
    // extension stands.
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("unit1.PAS")));
  }

  void pascalFilesListsUnitsInAnyCase() {
    WriteFile(Path(QStringLiteral("unit1.pas")), kUnit);
    WriteFile(Path(QStringLiteral("UNIT2.PAS")), kUnit);
    WriteFile(Path(QStringLiteral("README")), "read me\n");
    WriteFile(Path(QStringLiteral("notes.txt")), "notes\n");
    LookInDialogAndCancel([&](QFileDialog* dialog) {
      // The dialog's model reads the folder in the background, so the names are waited for. The
      // checks for absent names come after these, because a list that is still empty would pass
      // them.
      QTRY_VERIFY_WITH_TIMEOUT(ListedFiles(dialog).contains(QStringLiteral("UNIT2.PAS")), kWait);
      QTRY_VERIFY_WITH_TIMEOUT(ListedFiles(dialog).contains(QStringLiteral("unit1.pas")), kWait);
      QVERIFY(!ListedFiles(dialog).contains(QStringLiteral("README")));
      QVERIFY(!ListedFiles(dialog).contains(QStringLiteral("notes.txt")));
    });
  }

  void allFilesListsAFileWithoutExtension() {
    WriteFile(Path(QStringLiteral("unit1.pas")), kUnit);
    WriteFile(Path(QStringLiteral("README")), "read me\n");
    bool shown = false;
    // Written out instead of using ChooseInDialog, because the file type must be changed and the
    // name typed while the same dialog is open.
    const Watch watch = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      shown = true;
      RejectAtEnd guard{dialog};
      QTRY_VERIFY_WITH_TIMEOUT(ListedFiles(dialog).contains(QStringLiteral("unit1.pas")), kWait);
      QVERIFY(!ListedFiles(dialog).contains(QStringLiteral("README")));
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QVERIFY(types != nullptr);
      types->setFocus();
      // The Down key moves from the first file type to the second, as a user would do it, so the
      // dialog itself has to react to the change.
      QTest::keyClick(types, Qt::Key_Down);
      QCOMPARE(types->currentText(), QStringLiteral("All Files"));
      QTRY_VERIFY_WITH_TIMEOUT(ListedFiles(dialog).contains(QStringLiteral("README")), kWait);
      QVERIFY(ListedFiles(dialog).contains(QStringLiteral("unit1.pas")));
      // Choosing it gives that file, not README.PAS.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      name->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWait);
      QTest::keyClicks(name, QStringLiteral("README"));
      QTest::keyClick(name, Qt::Key_Return);
      QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), kWait);
    });
    QTest::mouseClick(QtWidget(frmMain->btnFind), Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("README")));
    // The dialog keeps the filter chosen.
    QCOMPARE(frmMain->OpenDialog1->FilterIndex(), 2);
  }

  void dialogShowsWholeColumnsAndFitsTheScreen() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    {
      QFile big(Path(QStringLiteral("Big.pas")));
      // resize gives the file a nine-digit size without writing that many bytes, so that the size
      // column has a wide entry. The block closes the file before the dialog lists it.
      QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(123456789));
    }
    QVERIFY(QDir().mkpath(Path(QStringLiteral("sub"))));
    LookInDialogAndCancel([&](QFileDialog* dialog) {
      // Run again at QT_SCALE_FACTOR=2: make sure the scale took.
      if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(dialog->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
      const QRect screen = dialog->screen()->availableGeometry();
      QVERIFY2(screen.contains(dialog->frameGeometry()),
               qPrintable(QStringLiteral("%1 x %2 at %3, %4 on a screen of %5 x %6")
                              .arg(dialog->frameGeometry().width())
                              .arg(dialog->frameGeometry().height())
                              .arg(dialog->frameGeometry().x())
                              .arg(dialog->frameGeometry().y())
                              .arg(screen.width())
                              .arg(screen.height())));
      auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      QVERIFY(details != nullptr && details->isVisible());
      // Three rows: Unit1.pas, Big.pas and the folder "sub". The widths below mean something only
      // once all of them are there.
      QTRY_COMPARE_WITH_TIMEOUT(details->model()->rowCount(details->rootIndex()), 3, kWait);
      const QHeaderView* header = details->header();
      QCOMPARE(header->count(), 4);
      // The widest size, type and date of the rows, and the heading, fit.
      const auto widest = [details](int column) {
        int width = 0;
        for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row)
          width = std::max(
              width,
              details->sizeHintForIndex(details->model()->index(row, column, details->rootIndex()))
                  .width());
        return width;
      };
      // Starts at column 1: the name column is not held to this rule and may be cut short.
      for (int column = 1; column < 4; ++column) {
        const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
        // Tried repeatedly, because the rows and the column widths may still be changing while the
        // dialog fills in.
        QTRY_VERIFY2_WITH_TIMEOUT(widest(column) <= header->sectionSize(column),
                                  qPrintable(heading), kWait);
        QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column),
                 qPrintable(heading));
        // The right edge of each column must lie within the visible area, so that nobody has to
        // scroll sideways to read it.
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                     details->viewport()->width(),
                 qPrintable(heading));
      }
      // The folder box shows the whole path as its tooltip.
      auto* folder = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
      QVERIFY(folder != nullptr);
      QCOMPARE(folder->toolTip(), QDir(folder_->path()).absolutePath());
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      name->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(name->hasFocus(), kWait);
      QTest::keyClicks(name, QStringLiteral("sub"));
      // Return on a folder's name goes into the folder and leaves the dialog open, as
      // LookInDialogAndCancel needs.
      QTest::keyClick(name, Qt::Key_Return);  // opens the folder
      QTRY_COMPARE_WITH_TIMEOUT(folder->toolTip(), QDir(Path(QStringLiteral("sub"))).absolutePath(),
                                kWait);
    });
  }

  void dialogKeepsNoSettings() {
    // Qt's own file dialog would write its history to the settings file
    // that Qt programs share; the program keeps no state between runs.
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/QtProject.conf");
    const QByteArray before = ReadFile(shared);
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    // After one dialog that was accepted, one that is cancelled: neither way of closing may write
    // settings.
    LookInDialogAndCancel([](QFileDialog*) {});
    QCOMPARE(ReadFile(shared), before);
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    // The file must not exist at all, so the test needs a settings folder in which no other Qt
    // program has left one.
    QVERIFY2(!QFile::exists(settings.fileName()), qPrintable(settings.fileName()));
  }

  void okSortsARealUnit() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    const Box box = PressOK();
    VerifyBox(box, QStringLiteral("Confirm"), QStringLiteral("The file was sorted!"),
              QMessageBox::Question, QStringLiteral("&OK"));
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.pas"))), kSortedUnit);
    // The backup takes the name with its last three letters replaced and holds the bytes from
    // before sorting, CR LF line ends included.
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.BAK"))), kUnit);
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
  }

  void okTwiceBacksUpTheSortedUnit() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    const Box first = PressOK();
    QVERIFY(first.seen);
    QCOMPARE(first.text, QStringLiteral("The file was sorted!"));
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.BAK"))), kUnit);
    const Box second = PressOK();
    QVERIFY(second.seen);
    QCOMPARE(second.title, QStringLiteral("Confirm"));
    QCOMPARE(second.text, QStringLiteral("The file was sorted!"));
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.pas"))), kSortedUnit);
    // The second run copies the unit as it then stands, already sorted, over the first backup.
    // From here on the unsorted text exists nowhere in the folder.
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.BAK"))), kSortedUnit);
  }

  void unitWithoutUsableBlockShowsAndWritesNothing() {
    WriteFile(Path(QStringLiteral("Unit2.pas")), kUnitWithoutBlock);
    ChooseInDialog(QStringLiteral("Unit2.pas"));
    const auto before = Snapshot(folder_->path());
    const Box box = PressOK();
    // PressOK has already returned; the extra 100 ms give a box that opens late the time to appear
    // before the next check looks for one.
    QTest::qWait(100);
    QVERIFY(!box.seen);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Snapshot(folder_->path()), before);
    QVERIFY(!QFile::exists(Path(QStringLiteral("Unit2.BAK"))));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit2.pas")));
  }

  void unitThatSortingWouldBreakShowsWhereAndWritesNothing() {
    // The sixth line, "Button1: TButton", lacks its semicolon. Sorting would move it in front of
    // "Edit1: TEdit;" and so run the two declarations together, which is why the unit has to be
    // refused with that line's number.
    WriteFile(Path(QStringLiteral("Torn.pas")),
              "unit Torn;\r\ninterface\r\ntype\r\n  TForm1 = class(TForm)\r\n"
              "    Edit1: TEdit;\r\n    Button1: TButton\r\n  end;\r\nend.\r\n");
    ChooseInDialog(QStringLiteral("Torn.pas"));
    const auto before = Snapshot(folder_->path());
    const QString path = Path(QStringLiteral("Torn.pas"));
    VerifyBox(PressOK(), QStringLiteral("Quorvel"),
              path + QStringLiteral(":6: Cannot sort the declaration block: the declaration that "
                                    "starts here runs past the end of the block."),
              QMessageBox::Critical, QStringLiteral("OK"));
    QVERIFY(QtWidget(frmMain)->isVisible());
    QCOMPARE(Snapshot(folder_->path()), before);
  }

  void missingFileShowsTheErrorAndTheWindowGoesOn() {
    ChooseInDialog(QStringLiteral("missing.pas"));
    const QString path = Path(QStringLiteral("missing.pas"));
    QCOMPARE(QtWidget(frmMain->editFile)->text(), path);
    const Box box = PressOK();
    VerifyBox(box, QStringLiteral("Quorvel"),
              QStringLiteral("Cannot open file ") + path + QLatin1Char('.'), QMessageBox::Critical,
              QStringLiteral("OK"));
    QVERIFY(QtWidget(frmMain)->isVisible());
    QCOMPARE(QtWidget(frmMain->editFile)->text(), path);
    // An empty map: the failed attempt must not leave a backup or an empty file behind.
    QCOMPARE(Snapshot(folder_->path()), (QMap<QString, QString>()));
    // The window goes on: the same error again, then a real unit.
    const Box again = PressOK();
    QCOMPARE(again.text, box.text);
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    ChooseInDialog(QStringLiteral("Unit1.pas"));
    QCOMPARE(PressOK().text, QStringLiteral("The file was sorted!"));
  }

  void errorBoxCaptionIsTheTitleCutTo63Characters() {
    // Changes the title for this test only; init sets it again for the next one.
    Application->SetTitle(String(100, 'T'));
    ChooseInDialog(QStringLiteral("missing.pas"));
    const Box box = PressOK();
    QVERIFY(box.seen);
    QCOMPARE(box.title, QString(63, QLatin1Char('T')));
  }

  void enterAtStartPressesFind() {
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(QtWidget(frmMain->btnFind)));
    bool shown = false;
    const Watch watch = WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      shown = true;
      dialog->reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(shown);
    QCOMPARE(QtWidget(frmMain->editFile)->text(), QString());
  }

  void enterOnTheBoxPressesOK() {
    // Three times Tab from btnFind: btnOK, btnCancel, and then the file box, where no button has
    // the focus and Enter falls to the default button.
    for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                              static_cast<QWidget*>(QtWidget(frmMain->editFile)), kWait);
    Box box;
    const Watch watch = PressBoxButtonWhenShown(&box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("You must specify a .PAS file!"));
  }

  void enterOnOKAndSpaceOnFindPressThem() {
    QtWidget(frmMain->btnOK)->setFocus();
    Box box;
    const Watch watch = PressBoxButtonWhenShown(&box);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);  // the keypad's Enter
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Warning"));
  }

  void escEndsTheLoopFromAnywhere_data() {
    QTest::addColumn<QString>("control");
    // The rows carry names and not pointers, because QtTest calls this function before init, when
    // the form that the row will use does not exist yet.
    for (const char* name : {"btnFind", "editFile", "btnOK", "btnCancel"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }

  void escEndsTheLoopFromAnywhere() {
    QFETCH(QString, control);
    QWidget* target = nullptr;
    if (control == QLatin1String("btnFind")) target = QtWidget(frmMain->btnFind);
    if (control == QLatin1String("editFile")) target = QtWidget(frmMain->editFile);
    if (control == QLatin1String("btnOK")) target = QtWidget(frmMain->btnOK);
    if (control == QLatin1String("btnCancel")) target = QtWidget(frmMain->btnCancel);
    QVERIFY(target != nullptr);
    bool focused = false;
    const int code = RunAndDo([&] {
      target->setFocus();
      // Recorded inside the loop, before Escape ends it, and checked afterwards. Otherwise a
      // control that refused the focus would go unnoticed and the row would test some other
      // control.
      focused = QApplication::focusWidget() == target;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(focused);
    QCOMPARE(code, 0);
    QVERIFY(Application->Terminated());
  }

  void cancelEndsTheLoop() {
    const int code =
        RunAndDo([] { QTest::mouseClick(QtWidget(frmMain->btnCancel), Qt::LeftButton); });
    QCOMPARE(code, 0);
  }

  void enterOnCancelEndsTheLoop() {
    const int code = RunAndDo([] {
      QtWidget(frmMain->btnCancel)->setFocus();
      QTest::keyClick(QtWidget(frmMain->btnCancel), Qt::Key_Return);
    });
    QCOMPARE(code, 0);
  }

  void closeBoxEndsTheLoop() {
    // As the window manager's close box does: a close request to the window.
    const int code = RunAndDo([] { QtWidget(frmMain)->windowHandle()->close(); });
    QCOMPARE(code, 0);
    QVERIFY(!QtWidget(frmMain)->isVisible());
  }

  void otherKeysDoNotEndTheLoop() {
    const int code = RunAndDo([] {
      QTest::keyClick(QtWidget(frmMain->btnFind), Qt::Key_Escape, Qt::ShiftModifier);
      QTest::keyClick(QtWidget(frmMain->btnFind), Qt::Key_X);
      // The timer ends the loop after 200 ms, well before RunAndDo gives up. Getting 7 back proves
      // that the loop was still running then; had one of the keys ended it, the code would be
      // another.
      QTimer::singleShot(200, [] { QCoreApplication::exit(7); });
    });
    QCOMPARE(code, 7);
    QVERIFY(!Application->Terminated());
  }

  void longPathWorks() {
    const QString path =
        Path(QStringLiteral("a-folder-with-a-rather-long-name/another-folder-whose-name-is-long-"
                            "too/and-one-more-folder/Unit1.pas"));
    QVERIFY(path.size() > 80);
    WriteFile(path, kUnit);
    ChooseInDialog(path);
    QCOMPARE(QtWidget(frmMain->editFile)->text(), path);
    QCOMPARE(QtWidget(frmMain->editFile)->toolTip(), path);  // the box is too short for it
    const Box box = PressOK();
    QCOMPARE(box.text, QStringLiteral("The file was sorted!"));
    QCOMPARE(ReadFile(path), kSortedUnit);
    // Drops "pas" and adds "BAK", which gives the backup's name in the same folder.
    QCOMPARE(ReadFile(path.chopped(3) + QStringLiteral("BAK")), kUnit);
    // A long missing name is shown whole in the error.
    const QString missing = path.chopped(9) + QStringLiteral("Missing1.pas");
    ChooseInDialog(missing);
    QCOMPARE(PressOK().text, QStringLiteral("Cannot open file ") + missing + QLatin1Char('.'));
  }

  void dropOfOneFileFillsTheBox() {
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    const auto before = Snapshot(folder_->path());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("Unit1.pas")))});
    QWindow* window = QtWidget(frmMain)->windowHandle();
    const QPoint at = QtWidget(frmMain->editFile)->geometry().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    // The action offered first is a move. If the window took it, the program the file is dragged
    // from might delete its copy, so the window has to answer with a link.
    enter.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::LinkAction);  // never a move
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QVERIFY(move.isAccepted());
    Box box;
    // Only 300 ms, shorter than the 400 ms wait further down, so the watch has run its whole time
    // before `seen` is checked.
    const Watch watch = PressBoxButtonWhenShown(&box, 300);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
    QTest::qWait(400);
    QVERIFY(!box.seen);
    QCOMPARE(Snapshot(folder_->path()), before);
    // As if chosen in the dialog: Find opens with it, and Cancel keeps it.
    QCOMPARE(QtString(frmMain->OpenDialog1->FileName()), Path(QStringLiteral("Unit1.pas")));
    LookInDialogAndCancel([&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name != nullptr);
      QCOMPARE(name->text(), QStringLiteral("Unit1.pas"));
      QCOMPARE(dialog->directory().absolutePath(), QDir(folder_->path()).absolutePath());
    });
    QCOMPARE(QtWidget(frmMain->editFile)->text(), Path(QStringLiteral("Unit1.pas")));
    // OK then sorts it.
    QCOMPARE(PressOK().text, QStringLiteral("The file was sorted!"));
    QCOMPARE(ReadFile(Path(QStringLiteral("Unit1.pas"))), kSortedUnit);
  }

  // A name that is not UTF-8, in a folder whose name is not either, comes
  // into the box with its bytes, from each way a name comes in, and is sorted.
  void nameThatIsNoUtf8IsSorted_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("dialog") << QStringLiteral("dialog");
    QTest::newRow("drop") << QStringLiteral("drop");
    QTest::newRow("command line") << QStringLiteral("command line");
  }

  void nameThatIsNoUtf8IsSorted() {
    QFETCH(QString, how);
    // The bytes FE and FF never occur in UTF-8. Each escape ends by itself because "/" and "n" are
    // not hex digits; a letter from a to f straight after one would be read as part of it.
    const std::string relative = "f\xFE/bad\xFFname.pas";
    const std::string unit = QFile::encodeName(folder_->path()).toStdString() + "/" + relative;
    const std::string backup = unit.substr(0, unit.size() - 3) + "BAK";
    // Uses the standard library and not WriteFile above, since that takes a QString, which cannot
    // carry these bytes.
    std::filesystem::create_directory(std::filesystem::path(unit).parent_path());
    std::ofstream(unit, std::ios::binary) << kUnit.toStdString();
    const QString shown = QtFileName(unit);
    // Shows that the text in the box is for display only: it contains a replacement character and
    // so does not spell the file's real name. Sorting can work only if the bytes are kept apart
    // from it.
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    if (how == QLatin1String("dialog")) {
      ChooseInDialog(shown);
    } else if (how == QLatin1String("drop")) {
      QMimeData data;
      // The list is written by hand so that the raw bytes get through: FE becomes "%FE" and the
      // slashes stay. A URL made from a QString would already have lost them.
      data.setData(QStringLiteral("text/uri-list"),
                   "file://" + QByteArray::fromStdString(unit).toPercentEncoding("/") + "\r\n");
      QWindow* window = QtWidget(frmMain)->windowHandle();
      const QPoint at = QtWidget(frmMain->editFile)->geometry().center();
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(window, &drop);
      QVERIFY(drop.isAccepted());
    } else {
      // A relative name, as typed in a shell; it resolves because init made the test's folder the
      // current one. argv needs writable characters, hence the copy.
      std::string argument = relative;
      char program[] = "quorvel";
      char* argv[] = {program, argument.data(), nullptr};
      // The function gets both the raw argv and Qt's decoded text of the same argument; the box
      // must show the same text as for the other two ways in.
      frmMain->ChooseFile(CommandLineFileName(2, argv, QFile::decodeName(argv[1])));
    }
    QCOMPARE(QtWidget(frmMain->editFile)->text(), shown);
    QCOMPARE(PressOK().text, QStringLiteral("The file was sorted!"));
    const auto bytes = [](const std::string& name) {
      std::ifstream in(name, std::ios::binary);
      return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    };
    QCOMPARE(bytes(unit), kSortedUnit.toStdString());
    QCOMPARE(bytes(backup), kUnit.toStdString());
  }

  void dropOfAnythingElseIsRefused_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two files") << QStringList{QStringLiteral("Unit1.pas"),
                                              QStringLiteral("Unit2.pas")};
    QTest::newRow("a folder") << QStringList{QStringLiteral("sub")};
    // An empty list stands for a drag that carries no URLs, only text.
    QTest::newRow("text") << QStringList{};
  }

  void dropOfAnythingElseIsRefused() {
    QFETCH(QStringList, names);
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    WriteFile(Path(QStringLiteral("Unit2.pas")), kUnit);
    QVERIFY(QDir().mkpath(Path(QStringLiteral("sub"))));
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& name : names) urls << QUrl::fromLocalFile(Path(name));
    if (urls.isEmpty()) {
      // The text is the path of a real unit, so this shows that a path dragged as plain text is
      // refused and not merely a path that leads nowhere.
      data.setText(Path(QStringLiteral("Unit1.pas")));
    } else {
      data.setUrls(urls);
    }
    const QPoint at = QtWidget(frmMain->editFile)->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(QtWidget(frmMain)->windowHandle(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    // Sent to the form itself and not to its window as above, so that the form's own answer to a
    // drop is checked even though the drag was refused on entry.
    QCoreApplication::sendEvent(QtWidget(frmMain), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(QtWidget(frmMain->editFile)->text(), QString());
  }

  void screenshotHasTheOuterSize() {
    const QImage picture = WindowPicture(frmMain);
    // The picture includes the frame: 239 + 2 * 4 = 247 wide and 184 + 2 * 4 + 20 = 212 high.
    // Dividing by the pixel ratio makes the check hold on a scaled screen too.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(247, 212));
  }

  void programTellsItsOptions() {
    QProcess program;
    program.start(QStringLiteral(QUORVEL_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(help.contains(QStringLiteral("--screenshot <FILE>")), qPrintable(help));
    QVERIFY2(help.contains(QStringLiteral("--quit-after-paint")), qPrintable(help));
  }

  void programRefusesWhatItDoesNotTake_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")}
                                    << QStringLiteral("quorvel: Unknown option 'bogus'.\n");
    QTest::newRow("two files") << QStringList{QStringLiteral("Unit1.pas"),
                                              QStringLiteral("Unit2.pas")}
                               << QStringLiteral("quorvel: takes one FILE at most, not 2\n");
  }

  void programRefusesWhatItDoesNotTake() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QProcess program;
    program.setProcessEnvironment(QuietEnvironment());
    // If the program accepted the arguments by mistake, this option would make it end after
    // painting, so the test would fail on the exit code and not on the ten-second wait.
    program.start(QStringLiteral(QUORVEL_PROGRAM),
                  arguments << QStringLiteral("--quit-after-paint"));
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), error);
  }

  // Without a display: the texts work, the window is refused in one line.
  void programWithoutDisplay_data() {
    // An empty display means that the variable is not set at all. The output is compared whole
    // except in the "--help" row, where "Usage: " is only the beginning.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    const QString version = QStringLiteral("quorvel " QUORVEL_VERSION "\n");
    QTest::newRow("--version") << QString() << QStringList{QStringLiteral("--version")} << 0
                               << version << QString();
    QTest::newRow("-v") << QString() << QStringList{QStringLiteral("-v")} << 0 << version
                        << QString();
    QTest::newRow("--help") << QString() << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("Usage: ") << QString();
    QTest::newRow("no display")
        << QString() << QStringList{} << 1 << QString()
        << QStringLiteral(
               "quorvel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
               "is set)\n");
    QTest::newRow("a file, no display")
        << QString() << QStringList{QStringLiteral("Unit1.pas")} << 1 << QString()
        << QStringLiteral(
               "quorvel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
               "is set)\n");
    QTest::newRow("a display that is not there")
        << QStringLiteral(":4093") << QStringList{} << 1 << QString()
        << QStringLiteral("quorvel: cannot open the window: display :4093 cannot be reached\n");
  }

  void programWithoutDisplay() {
    QFETCH(QString, display);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QProcessEnvironment environment = QuietEnvironment();
    // The platform variable goes too: with it set to "offscreen", for instance, the program would
    // open its window without a display and the refusal would not be tested.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVEL_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(10000));
    // An exit code means something only after a normal exit. Qt aborts by itself when it cannot
    // load a platform, and this check tells such a crash from the program's own refusal.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    if (output == QLatin1String("Usage: ")) {
      QVERIFY2(out.startsWith(output) && out.contains(QStringLiteral("[FILE]")), qPrintable(out));
    } else {
      QCOMPARE(out, output);
    }
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), error);
  }

  void programOpensWithTheFileNamed() {
    // quorvel FILE: the window as after choosing FILE in the dialog.
    WriteFile(Path(QStringLiteral("Unit1.pas")), kUnit);
    frmMain->ChooseFile(LayerString(Path(QStringLiteral("Unit1.pas"))));
    // Lets the changed text be laid out and painted before the picture is taken.
    QCoreApplication::processEvents();
    // All three pictures are brought to this format, since images that differ only in format, such
    // as one read from a PNG file, would not compare equal.
    const QImage chosen = WindowPicture(frmMain).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QtString(frmMain->OpenDialog1->FileName()), Path(QStringLiteral("Unit1.pas")));

    QProcess program;
    // The program is given the bare name "Unit1.pas" and must find it from its own working folder;
    // it then shows the same full path as the form here.
    program.setWorkingDirectory(folder_->path());
    program.start(QStringLiteral(QUORVEL_PROGRAM),
                  {QStringLiteral("Unit1.pas"), QStringLiteral("--screenshot"),
                   Path(QStringLiteral("named.png"))});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // A second run without a file. Its picture has to differ from the first, which proves that the
    // file's name can be seen in the picture and that the final comparison says something.
    program.start(QStringLiteral(QUORVEL_PROGRAM),
                  {QStringLiteral("--screenshot"), Path(QStringLiteral("none.png"))});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QImage named =
        QImage(Path(QStringLiteral("named.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage none =
        QImage(Path(QStringLiteral("none.png"))).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(named.size(), chosen.size());
    QVERIFY(named != none);
    QVERIFY(named == chosen);
  }

  void programEndsWithZeroAfterTheFirstPaint() {
    QProcess program;
    program.start(QStringLiteral(QUORVEL_PROGRAM), {QStringLiteral("--quit-after-paint")});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }

  void programSavesTheScreenshot() {
    const QString picture = Path(QStringLiteral("window.png"));
    QProcess program;
    program.start(QStringLiteral(QUORVEL_PROGRAM), {QStringLiteral("--screenshot"), picture});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    const QImage image(picture);
    // The saved file is compared in its own pixels, with no division by a pixel ratio, so this
    // expects a run at scale 1.
    QCOMPARE(image.size(), QSize(247, 212));

    program.start(QStringLiteral(QUORVEL_PROGRAM),
                  {QStringLiteral("--screenshot"), Path(QStringLiteral("no/such/folder.png"))});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAllStandardError().contains("quorvel: cannot write"));
  }
};

// Supplies main, with a QApplication that lives through all the tests. The include after it brings
// in the code moc makes for this class, needed here because a class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
