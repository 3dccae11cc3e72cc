#include "ui/qt/display_guard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/texts.h"

namespace {

const char* program_name = "";
QtMessageHandler previous_handler = nullptr;
// What Qt said while it started, passed on once it has started.
QList<std::pair<QtMsgType, QString>>* held_back = nullptr;

// The platform the start asks for: -platform NAME, else QT_QPA_PLATFORM.
QString PlatformAskedFor(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return QString::fromLocal8Bit(argv[i + 1]);
  }
  return qEnvironmentVariable("QT_QPA_PLATFORM");
}

QString why_text;  // set before the start; the fatal message reads it

void HoldBack(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) {
    // Qt could not start its platform plugin, and will abort when this
    // returns: say why in one line and end here instead.
    std::fprintf(stderr, "%s: %s\n", program_name, qPrintable(why_text));
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (held_back != nullptr) held_back->append({Type, Message});
}

}  // namespace

bool AsksOnlyForText(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--") == 0) break;
    for (const char* text_option : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
      if (std::strcmp(argument, text_option) == 0) return true;
    }
  }
  return false;
}

TApplication StartWindowSystemOrExit(int& argc, char** argv, const char* Program, bool Quiet) {
  program_name = Program;
  const QString platform = PlatformAskedFor(argc, argv);
  const QString x_display = qEnvironmentVariable("DISPLAY");
  const QString wayland_display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
      !platform.startsWith(QLatin1String("wayland"))) {
    why_text = QString::fromUtf8(texts::kPluginDidNotStart).arg(platform);
  } else if (x_display.isEmpty() && wayland_display.isEmpty()) {
    why_text = QString::fromUtf8(texts::kNoDisplay);
  } else {
    why_text = QString::fromUtf8(texts::kDisplayUnreachable)
                   .arg(x_display.isEmpty() ? wayland_display : x_display);
  }

  // Restores Qt's messages once the application object is made.
  struct Guard {
    bool quiet;
    QList<std::pair<QtMsgType, QString>> messages;
    explicit Guard(bool Quiet) : quiet(Quiet) {
      held_back = &messages;
      previous_handler = qInstallMessageHandler(HoldBack);
    }
    ~Guard() {
      qInstallMessageHandler(previous_handler);
      held_back = nullptr;
      if (quiet) return;
      const QMessageLogContext context;
      for (const auto& [type, text] : messages) {
        if (previous_handler != nullptr) {
          previous_handler(type, context, text);
        } else {
          std::fprintf(stderr, "%s\n", qPrintable(text));
        }
      }
    }
  } const guard(Quiet);
  return TApplication(argc, argv);
}
