#pragma once
// What the template reader must hold for any input: it either reads or refuses with
// its own error (keeping what it read), never crashes, and whatever it read is
// written and read back unchanged.
#include <stdexcept>
#include <string>

#include "printlib/model/template_io.h"

namespace template_check {

// Returns an empty text when the input held; otherwise what went wrong.
inline std::string Check(const std::string& input) {
  TprintScene scene(QStringLiteral("F"), 210, 297);
  try {
    LoadSceneText(scene, input, QStringLiteral("F"), QString());
  } catch (const TemplateError&) {
    // refused: the items read before the fault stay and must write cleanly
  }
  const std::string first = SceneToTemplateText(scene, QStringLiteral("F"), QStringLiteral("模板"));
  TprintScene again(QStringLiteral("F"), 210, 297);
  try {
    LoadSceneText(again, first, QStringLiteral("F"), QString());
  } catch (const TemplateError& e) {
    return std::string("the writer's own template was refused: ") + e.what();
  }
  const std::string second = SceneToTemplateText(again, QStringLiteral("F"), QStringLiteral("模板"));
  if (first != second) return "write-read-write differs:\n" + first + "\n" + second;
  return {};
}

}  // namespace template_check
