// The headers most sources of a target read, compiled once per target (see
// tarvex_precompile_headers in TarvexHelpers.cmake). Each is taken only where the
// target can see it, so a target that does not use Qt's widgets gets none of them.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#endif
#if __has_include(<SQLiteCpp/SQLiteCpp.h>)
#include <SQLiteCpp/SQLiteCpp.h>
#endif
#if __has_include(<QString>)
#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#endif
#if __has_include(<QWidget>)
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#endif
