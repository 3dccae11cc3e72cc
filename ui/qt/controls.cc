// The controls on Qt: QLabel, a painted bevel, QLineEdit and QPushButton.

#include "ui/vcl/controls.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "ui/qt/fonts.h"
#include "ui/qt/peers.h"
#include "ui/qt/pictures.h"

namespace {

QWidget* ParentWidget(TWinControl* Owner) {
  return Owner != nullptr ? QtWidget(static_cast<const TControl*>(Owner)) : nullptr;
}

std::unique_ptr<TControl::Peer> PeerFor(QWidget* Widget) {
  auto peer = std::make_unique<TControl::Peer>();
  peer->widget = Widget;
  return peer;
}

// bsTopLine in the style bsLowered: the button-shadow colour above, the
// highlight below.
class BevelLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
  }
};

}  // namespace

QWidget* QtWidget(const TControl* Control) {
  return Control != nullptr && Control->GetPeer() != nullptr ? Control->GetPeer()->widget.data()
                                                             : nullptr;
}
QLabel* QtWidget(const TLabel* Label) {
  return static_cast<QLabel*>(QtWidget(static_cast<const TControl*>(Label)));
}
QLineEdit* QtWidget(const TEdit* Edit) {
  return static_cast<QLineEdit*>(QtWidget(static_cast<const TControl*>(Edit)));
}
QPushButton* QtWidget(const TBitBtn* Button) {
  return static_cast<QPushButton*>(QtWidget(static_cast<const TControl*>(Button)));
}

TControl::TControl(TComponent* Owner) : TComponent(Owner) {}

TControl::~TControl() {
  DestroyComponents();  // their widgets live in this one
  if (peer_ != nullptr) delete peer_->widget.data();
}

void TControl::SetPeer(std::unique_ptr<Peer> Window) { peer_ = std::move(Window); }

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  QtWidget(this)->setGeometry(Left, Top, Width, Height);
}

TLabel::TLabel(TWinControl* Owner) : TControl(Owner) {
  auto* label = new QLabel(ParentWidget(Owner));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(false);
  SetPeer(PeerFor(label));
}

String TLabel::Caption() const { return LayerString(QtWidget(this)->text()); }

void TLabel::SetCaption(const String& Caption) { QtWidget(this)->setText(QtString(Caption)); }

void TLabel::SetFont(const TFont& Font) {
  QLabel* label = QtWidget(this);
  label->setFont(QtFont(Font));
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, QtColor(Font.Color, colours));
  label->setPalette(colours);
}

TBevel::TBevel(TWinControl* Owner) : TControl(Owner) {
  SetPeer(PeerFor(new BevelLine(ParentWidget(Owner))));
}

TEdit::TEdit(TWinControl* Owner) : TControl(Owner) {
  // A new line edit lays its text out once in the application's font before
  // it takes its owner's. The box never shows that font, and loading it
  // (font, fallbacks) would delay the first paint; so the application's
  // font is its owner's while the edit is made. Only Qt's own font is set,
  // not the widgets' (which keep theirs), and it is put back at once, for
  // the dialogs and message boxes.
  QWidget* parent = ParentWidget(Owner);
  const QFont application_font = QGuiApplication::font();
  if (parent != nullptr) QGuiApplication::setFont(parent->font());
  auto* edit = new QLineEdit(parent);
  if (parent != nullptr) QGuiApplication::setFont(application_font);
  // A dropped file goes to the form, which takes its name.
  edit->setAcceptDrops(false);
  SetPeer(PeerFor(edit));
}

namespace {

// The property of a box that keeps the text last set, as set: a file name's
// bytes, which need not be UTF-8, show with replacement characters.
constexpr const char* kTextAsSet = "quorvelTextAsSet";

}  // namespace

String TEdit::Text() const {
  const QLineEdit* edit = QtWidget(this);
  const String as_set = edit->property(kTextAsSet).toByteArray().toStdString();
  return QtString(as_set) == edit->text() ? as_set : LayerString(edit->text());
}

void TEdit::SetText(const String& Text) {
  QLineEdit* edit = QtWidget(this);
  edit->setProperty(kTextAsSet, QByteArray::fromStdString(Text));
  edit->setText(QtString(Text));
  edit->setToolTip(edit->text());
}

void TEdit::SetReadOnly(bool ReadOnly) { QtWidget(this)->setReadOnly(ReadOnly); }

TBitBtn::TBitBtn(TWinControl* Owner) : TControl(Owner) {
  auto* button = new QPushButton(ParentWidget(Owner));
  button->setAutoDefault(true);  // the focused button takes Enter
  button->setIconSize(QSize(16, 16));
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
  SetPeer(PeerFor(button));
}

String TBitBtn::Caption() const { return LayerString(QtWidget(this)->text()); }

void TBitBtn::SetCaption(const String& Caption) { QtWidget(this)->setText(QtString(Caption)); }

void TBitBtn::SetGlyph(const String& Name) { QtWidget(this)->setIcon(Picture(QtString(Name))); }

void TBitBtn::SetDefault(bool Default) {
  default_ = Default;
  QtWidget(this)->setDefault(Default);
}
