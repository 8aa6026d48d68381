#pragma once
#include <QWidget>

struct WindowContext;

// The home page: a banner, a thin line and an empty tile area, built at the context's
// scale and text size.
class TF_welcom : public QWidget {
  Q_OBJECT
 public:
  explicit TF_welcom(const WindowContext& ctx, QWidget* parent = nullptr);
};
