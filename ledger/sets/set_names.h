#pragma once
// A set's name is whatever the user typed. Where it names an INI section or part of
// a file name it is escaped, so that no name reaches another section or key, or a
// file outside its folder. Ordinary names pass unchanged.
#include <QString>

// Section text for a set name: "[", "]", "=", ";", "#", "%", control characters and
// blanks at either end (which INI readers trim) become %XX of their UTF-8 bytes.
QString AccountSetSection(const QString& name);

// File-name part for a set name: path separators, characters no file system takes,
// "%" and control characters become %XX; a name of dots only has them escaped too.
QString AccountSetFilePart(const QString& name);
