#pragma once
#include <QWidget>

// The home page: a banner, a thin line and an empty tile area.
class TF_welcom : public QWidget {
  Q_OBJECT
 public:
  explicit TF_welcom(QWidget* parent = nullptr);
};
