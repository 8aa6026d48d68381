/*
 * Escapes set names one character at a time, with a separate predicate for each use, writing each
 * unsafe character as uppercase %XX of its UTF-8 bytes.
 */
#include "ledger/sets/set_names.h"

namespace {

QString Escaped(const QString& name, bool (*unsafe)(QChar c, bool atEnd)) {
  QString out;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    // Only the first and last characters count as ends, so " a b " becomes "%20a b%20" while the
    // inner blank stays.
    const bool atEnd = i == 0 || i == name.size() - 1;
    // A surrogate pair is one character and never unsafe: copy both halves.
    if (c.isHighSurrogate() && i + 1 < name.size()) {
      out += c;
      out += name[++i];
      continue;
    }
    if (!unsafe(c, atEnd)) {
      out += c;
      continue;
    }
    // "]" becomes "%5D", and "%" itself becomes "%25", so a typed "%5D" is never taken for an
    // escaped "]".
    for (char b : QString(c).toUtf8()) out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

bool UnsafeInSection(QChar c, bool atEnd) {
  static const QString kSpecial = QStringLiteral("[]=;#%");
  return c.unicode() < 0x20 || c.unicode() == 0x7f || kSpecial.contains(c) || (atEnd && c.isSpace());
}

bool UnsafeInFileName(QChar c, bool atEnd) {
  static const QString kSpecial = QStringLiteral("/\\:*?\"<>|%");
  return c.unicode() < 0x20 || c.unicode() == 0x7f || kSpecial.contains(c) || (atEnd && c.isSpace());
}

}  // namespace

QString AccountSetSection(const QString& name) { return Escaped(name, UnsafeInSection); }

QString AccountSetFilePart(const QString& name) {
  QString out = Escaped(name, UnsafeInFileName);
  // A name of dots only, such as "..", becomes "%2E%2E"; an empty name stays empty.
  if (!out.isEmpty() && out.count(QLatin1Char('.')) == out.size()) out.replace(QLatin1Char('.'), QStringLiteral("%2E"));
  return out;
}
