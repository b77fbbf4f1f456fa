#include <QString>

#include "UnicodeCase.h"

namespace sv {

std::string UnicodeUpper(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toUpper()
      .toStdString();
}

}  // namespace sv
