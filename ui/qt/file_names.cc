// File names between Qt and the layer, bytes kept.

#include "ui/qt/file_names.h"

#include <QFile>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// The entry of Folder that Qt shows as Name, as the folder spells it; none
// when no entry or more than one does.
std::optional<QByteArray> OnlyEntryShownAs(const QByteArray& Folder, const QString& Name) {
  std::optional<QByteArray> found;
  std::error_code error;
  std::filesystem::directory_iterator entry(Folder.isEmpty() ? "." : Folder.toStdString(), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const QByteArray spelt = QByteArray::fromStdString(entry->path().filename().string());
    if (QFile::decodeName(spelt) != Name) continue;
    if (found) return std::nullopt;
    found = spelt;
  }
  return found;
}

}  // namespace

QString QtFileName(const String& Name) {
  return QFile::decodeName(QByteArray::fromStdString(Name));
}

String LayerFileName(const QString& Path) {
  // Qt's text of a name that is not UTF-8 holds a replacement character.
  if (!Path.contains(QChar::ReplacementCharacter)) return QFile::encodeName(Path).toStdString();
  QByteArray built;
  const QStringList parts = Path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QByteArray folder = built;
    if (i > 0) built += '/';
    std::optional<QByteArray> spelt;
    if (parts[i].contains(QChar::ReplacementCharacter))
      spelt = OnlyEntryShownAs(i == 1 && folder.isEmpty() ? QByteArray("/") : folder, parts[i]);
    built += spelt ? *spelt : QFile::encodeName(parts[i]);
  }
  return built.toStdString();
}

String LayerFileName(const QUrl& Url) {
  return QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

String CommandLineFileName(int argc, char** argv, const QString& Argument) {
  QByteArray given = QFile::encodeName(Argument);
  for (int i = argc - 1; i >= 1; --i) {
    if (QFile::decodeName(argv[i]) == Argument) {
      given = argv[i];
      break;
    }
  }
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(given.toStdString()), error);
  return error ? given.toStdString() : absolute.lexically_normal().string();
}
