#include "ui/controls.h"

#include <QFontInfo>
#include <QPainter>
#include <QPalette>

#include "ui/forms.h"
#include "ui/pictures.h"

QFont VclFont(const QString& Name, int Height) {
  // Every property set, as a VCL font has them all: nothing is taken from
  // the parent's font.
  QFont font(Name);
  font.setPixelSize(Height);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  if (Name == QLatin1String("System") && QFontInfo(font).family() != Name) {
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
  }
  return font;
}

TLabel::TLabel(QWidget* Owner) : QLabel(Owner) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
}

void TLabel::SetFontColor(const QColor& Color) {
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, Color);
  setPalette(colours);
}

TBevel::TBevel(QWidget* Owner) : QWidget(Owner) {}

void TBevel::paintEvent(QPaintEvent*) {
  // bsLowered: the button-shadow colour above, the highlight below.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 1, width() - 1, 1);
}

TEdit::TEdit(QWidget* Owner) : QLineEdit(Owner) {
  // A dropped file goes to the form, which takes its name.
  setAcceptDrops(false);
}

TBitBtn::TBitBtn(QWidget* Owner) : QPushButton(Owner) {
  setAutoDefault(true);  // the focused button takes Enter
  setIconSize(QSize(16, 16));
  // The handler runs through the application object, which must exist.
  connect(this, &QPushButton::clicked, this, [this] {
    Q_ASSERT(Application != nullptr);
    if (OnClick) Application->Dispatch([this] { OnClick(this); });
  });
}

void TBitBtn::SetKind(TBitBtnKind Kind) {
  kind_ = Kind;
  switch (Kind) {
    case bkOK:
      SetCaption(QStringLiteral("OK"));
      SetGlyph(Picture(QStringLiteral("ok")));
      SetDefault(true);
      break;
    case bkCancel:
      SetCaption(QStringLiteral("Cancel"));
      SetGlyph(Picture(QStringLiteral("cancel")));
      SetCancel(true);
      break;
    case bkCustom:
      break;
  }
}

void TBitBtn::SetCancel(bool Cancel) {
  auto* form = dynamic_cast<TForm*>(window());
  if (form == nullptr) return;
  if (Cancel) {
    form->SetCancelButton(this);
  } else if (form->CancelButton() == this) {
    form->SetCancelButton(nullptr);
  }
}
