#pragma once
#include <QDateEdit>

// The date edit of a list page's date range: year-month-day, calendar pop-up.
inline QDateEdit* ListDateEdit(const char* name) {
  auto* d = new QDateEdit();
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(150);
  return d;
}
